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
  if (path != name && GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    path = name;
  }
  return file.SetPath(path.c_str()) && LoadFileBuffer(file);
}

} // namespace

bool LoadGameData(const std::string& name) {
  gGameData.clear();
  FileBuffer file;
  if (!ReadDataFile(name, file)) {
    return false;
  }
  const std::size_t count = file.size / sizeof(GameDataRecord);
  gGameData.resize(count);
  if (count > 0) {
    std::memcpy(gGameData.data(), file.data, count * sizeof(GameDataRecord));
  }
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
  if (file.size < 4) {
    const std::string line = std::string("High scores ") + file.path + ": too short to hold its count\n";
    OutputDebugStringA(line.c_str());
    return false;
  }
  const std::uint32_t count = file.data[0] | (static_cast<std::uint32_t>(file.data[1]) << 8) |
                              (static_cast<std::uint32_t>(file.data[2]) << 16) |
                              (static_cast<std::uint32_t>(file.data[3]) << 24);
  const std::size_t present = (file.size - 4) / sizeof(HighScoreEntry);
  if (count > present) {
    const std::string line = std::string("High scores ") + file.path + ": names " + std::to_string(count) +
                             " entries but holds " + std::to_string(present) + "\n";
    OutputDebugStringA(line.c_str());
  }
  const std::size_t taken = std::min<std::size_t>(count, present);
  gHighScores.resize(taken);
  if (taken > 0) {
    std::memcpy(gHighScores.data(), file.data + 4, taken * sizeof(HighScoreEntry));
  }
  return true;
}
