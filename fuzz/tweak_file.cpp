// The tweaker's reader of marked-constant source files: any text, with sites marked on its first
// lines, parses or gives an error, and never reads past a line or hangs.
#include "framework/Tweaker.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

constexpr int kSites = 24;

// Two sites on each of the first lines, as a file with marked constants has them.
void RegisterSites() {
  static bool done = false;
  if (done) {
    return;
  }
  done = true;
  static std::string markers[kSites];
  static Kivo::TweakSite sites[kSites];
  for (int i = 0; i < kSites; ++i) {
    markers[i] = "KIVOMODVALfuzz.cpp," + std::to_string(i + 1) + "," + std::to_string(i / 2 + 1);
    sites[i].marker = markers[i].c_str();
    Kivo::RegisterTweakSite(sites[i]);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RegisterSites();
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  Kivo::ParseTweakText("fuzz.cpp", text, error);
  std::string value;
  int integer = 0;
  double number = 0;
  Kivo::ParseTweakString(text, value);
  Kivo::ParseTweakInteger(text, integer);
  Kivo::ParseTweakFloat(text, number);
  std::string file;
  int sequence = 0;
  int line = 0;
  Kivo::SplitMarkerText(text, file, sequence, line);
  return 0;
}
