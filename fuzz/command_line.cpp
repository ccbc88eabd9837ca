// Reads the input as the program's command line: split into options and applied in order, as at
// start-up. Numbers out of range, quotes and equals signs anywhere must not upset it. The options
// that end the process by design (an unknown name, "-crash") are left out.
#include "framework/KivoAppBase.h"
#include "framework/SystemInfo.h"
#include "fuzz/support/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = (Kivo::SetSharedDataFolder(fuzz::Folder()), true);
  (void)ready;
  static const char* const kOptions[] = {"-play",     "-record",      "-recnum",   "-playnum",
                                         "-demofile", "-screensaver", "-changedir"};
  const std::string text(reinterpret_cast<const char*>(data), size);
  Kivo::KivoAppBase app;
  for (const auto& [name, value] : Kivo::KivoAppBase::CommandLineOptions(text)) {
    if (name.empty()) {
      std::abort(); // an option always has a name
    }
    for (const char* known : kOptions) {
      if (name == known) {
        app.ApplyCommandLineOption(name, value);
      }
    }
  }
  if (app.playingDemo && app.recordingDemo) {
    std::abort(); // the last of the two wins
  }
  app.recordingDemo = false; // nothing was recorded to write
  return 0;
}
