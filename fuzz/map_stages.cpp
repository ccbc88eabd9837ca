// Reads the input as the map description and as the settings: the game's stages and level music.
#include "game/GameGlobals.h"
#include "platform/win32/kernel/DebugOutput.h"
#include "platform/win32/Windows.h"
#include "scene/IniReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

// Writes the input to a temporary file and gives that path to both readers, then traps if a
// location is longer than 63 characters or a track lies outside 0 to kMusicTracks - 1.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (KivoDebugOutput::SetSink([](std::string_view) {}), true);
  (void)quiet;
  // The process id keeps fuzzers running side by side from overwriting each other's file.
  static const std::string path = (std::filesystem::temp_directory_path() /
                                   ("kivo-fuzz-map-" + std::to_string(GetCurrentProcessId()) + ".ini"))
                                      .string();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    return 0;
  }
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  // The path is the same for every input, so anything cached from the last one must go before the
  // reads.
  ReleaseIniCache();
  const auto stages = ReadMapStages(path.c_str());
  for (const MapStage& stage : stages) {
    for (const std::string& location : stage.locations) {
      if (location.size() > 63) {
        __builtin_trap();
      }
    }
  }
  const auto levels = ReadMusicLevels(path.c_str());
  for (int track : levels) {
    if (track < 0 || track >= kMusicTracks) {
      __builtin_trap();
    }
  }
  ReleaseIniCache();
  std::remove(path.c_str());
  return 0;
}
