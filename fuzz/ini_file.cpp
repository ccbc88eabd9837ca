// Reads the input as an INI file: the keys the game asks for, into buffers of several sizes.
#include "platform/win32/kernel/DebugOutput.h"
#include "scene/IniReader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (KivoDebugOutput::SetSink([](std::string_view) {}), true);
  (void)quiet;
  static const char* const kLookups[][2] = {
      {"main", "code_page"}, {"music_levels", "1_1_1"}, {"stage0", "loc0"}, {"stage1", "final"}, {"", ""}};
  for (const auto& lookup : kLookups) {
    for (std::size_t bufferSize : {std::size_t{1}, std::size_t{10}, std::size_t{64}}) {
      char buffer[64];
      FindIniValue(data, size, lookup[0], lookup[1], buffer, bufferSize);
    }
  }
  ReportMalformedIniLines(data, size, "input.ini");
  return 0;
}
