// Reads the input as "data.dat" and as "highscore.dat".
#include "platform/win32/kernel/DebugOutput.h"
#include "scene/GameDataTables.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Gives the same bytes to both decoders with debug output silenced.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (KivoDebugOutput::SetSink([](std::string_view) {}), true);
  (void)quiet;
  std::vector<GameDataRecord> records;
  DecodeGameData(data, size, records);
  std::vector<HighScoreEntry> entries;
  // A 4-byte lead and whole entries must fit in the input, so an accepted list cannot hold more.
  if (DecodeHighScores(data, size, "input.dat", entries) &&
      4 + entries.size() * sizeof(HighScoreEntry) > size) {
    __builtin_trap();
  }
  return 0;
}
