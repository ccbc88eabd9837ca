/*
 * Finds each table's file, reads it into a temporary FileBuffer and copies whole records into the
 * global vectors, so nothing points into the file's bytes afterwards. The loaders clear their
 * vector first, so a failed load leaves it empty rather than stale.
 */
#include "scene/GameDataTables.h"

#include "platform/win32/Kernel.h"
#include "scene/FileHelpers.h"
#include "scene/PlayerProfiles.h"

#include <algorithm>
#include <cstring>

std::vector<GameDataRecord> gGameData;
std::vector<HighScoreEntry> gHighScores;

namespace {

bool ReadDataFile(const std::string& name, FileBuffer& file) {
  std::string path = UserDataPath(name);
  // When both paths are the same there is no second place to try, and the existence check is
  // skipped.
  if (path != name && GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    path = name;
  }
  return file.SetPath(path.c_str()) && LoadFileBuffer(file);
}

} // namespace

void DecodeGameData(const std::uint8_t* bytes, std::size_t size, std::vector<GameDataRecord>& records) {
  records.clear();
  // The division drops a partial record: 70 bytes give 2 records and leave 6 bytes unread.
  const std::size_t count = bytes != nullptr ? size / sizeof(GameDataRecord) : 0;
  records.resize(count);
  if (count > 0) {
    std::memcpy(records.data(), bytes, count * sizeof(GameDataRecord));
  }
}

bool DecodeHighScores(const std::uint8_t* bytes, std::size_t size, const char* name,
                      std::vector<HighScoreEntry>& entries) {
  entries.clear();
  if (bytes == nullptr || size < 4) {
    const std::string line = std::string("High scores ") + name + ": too short to hold its count\n";
    OutputDebugStringA(line.c_str());
    return false;
  }
  // The count is stored low byte first.
  const std::uint32_t count = bytes[0] | (static_cast<std::uint32_t>(bytes[1]) << 8) |
                              (static_cast<std::uint32_t>(bytes[2]) << 16) |
                              (static_cast<std::uint32_t>(bytes[3]) << 24);
  const std::size_t present = (size - 4) / sizeof(HighScoreEntry);
  if (count > present) {
    const std::string line = std::string("High scores ") + name + ": names " + std::to_string(count) +
                             " entries but holds " + std::to_string(present) + "\n";
    OutputDebugStringA(line.c_str());
  }
  // The file's count is never trusted beyond the bytes present: 100 bytes hold (100 - 4) / 24 = 4
  // entries, so a count of 6 is reported and 4 are taken, still as a success.
  const std::size_t taken = std::min<std::size_t>(count, present);
  entries.resize(taken);
  if (taken > 0) {
    std::memcpy(entries.data(), bytes + 4, taken * sizeof(HighScoreEntry));
  }
  return true;
}

bool LoadGameData(const std::string& name) {
  gGameData.clear();
  FileBuffer file;
  if (!ReadDataFile(name, file)) {
    return false;
  }
  DecodeGameData(file.data, file.size, gGameData);
  return true;
}

void ClearGameData() {
  gGameData.clear();
}

bool LoadHighScores(const std::string& name) {
  gHighScores.clear();
  FileBuffer file;
  if (!ReadDataFile(name, file)) {
    return false;
  }
  return DecodeHighScores(file.data, file.size, file.path, gHighScores);
}
