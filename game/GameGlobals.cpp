/*
 * Holds the program-wide variables and reads the map stages and the music of the levels from ini
 * files. Both readers return their result by value and leave the globals alone, so the caller has
 * to store it in gMapStages or gMusicLevels. A position in kTracks is the track number:
 * MusicIndexByName yields it, ReadMusicLevels stores it and MusicTrackFile turns it back into a
 * path.
 */
#include "game/GameGlobals.h"

#include "platform/win32/Kernel.h"
#include "scene/IniReader.h"

#include <cstdio>

Kivo::GameApp* gGameApp = nullptr;
unsigned char gLoadingState = 0;
int gFadeAlpha = 255;
bool gOptHardware3D = true;
int gCodePage = 1251;
sObjMain* gMainObject = nullptr;
std::vector<MapStage> gMapStages;
std::array<int, kMusicLevelCount> gMusicLevels{};
HICON__* gArrowCursor = nullptr;
sMatrix4 gBannerWorld;
sMatrix4 gBannerProjection;
sMatrix4 gBannerView;

namespace {

struct Track {
  const char* name;
  const char* file;
};

// The order is part of the numbering: moving an entry changes the number its name resolves to, and
// index 1 is also the fallback track.
constexpr Track kTracks[kMusicTracks] = {
    {"menu", "data/sound/menu.ogg"},     {"music1", "data/sound/music1.ogg"},
    {"music2", "data/sound/music2.ogg"}, {"music3", "data/sound/music3.ogg"},
    {"music4", "data/sound/music4.ogg"}, {"music5", "data/sound/music5.ogg"},
};

} // namespace

int MusicIndexByName(const std::string& name) {
  for (int track = 0; track < kMusicTracks; ++track) {
    if (name == kTracks[track].name) {
      return track;
    }
  }
  return 1;
}

// A number outside 0..5 gives an empty path instead of a read past the table.
const char* MusicTrackFile(int track) {
  return track >= 0 && track < kMusicTracks ? kTracks[track].file : "";
}

std::vector<MapStage> ReadMapStages(const char* file) {
  std::vector<MapStage> stages;
  for (int n = 0;; ++n) {
    char section[32];
    std::snprintf(section, sizeof section, "stage%d", n);
    MapStage stage;
    int result = kIniFound;
    for (int i = 0;; ++i) {
      char key[32];
      std::snprintf(key, sizeof key, "loc%d", i);
      char value[64] = {};
      // The last result outlives the loop: a missing key closes this stage, which may be empty,
      // while a missing section or file ends the whole list.
      result = ReadIniString(file, section, key, value, sizeof value);
      if (result != kIniFound) {
        break;
      }
      stage.locations.emplace_back(value);
    }
    if (result == kIniNoSection || result == kIniNoFile) {
      break;
    }
    // The list ends at its first gap; a location written after it would silently vanish.
    const int gap = static_cast<int>(stage.locations.size());
    // Looks at ten keys past the gap, just to report them: with loc0, loc1 and loc3 present, gap
    // is 2 and loc3 is found and logged.
    for (int i = gap + 1; i <= gap + 10; ++i) {
      char key[32];
      std::snprintf(key, sizeof key, "loc%d", i);
      char value[64] = {};
      if (ReadIniString(file, section, key, value, sizeof value) == kIniFound) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "%s: [%s] has no loc%d; loc%d and the locations after it are not read\n", file, section,
                      gap, i);
        OutputDebugStringA(line);
        break;
      }
    }
    if (stage.locations.size() > kMapLocationsPerStage) {
      char line[160];
      std::snprintf(line, sizeof line, "%s: [%s] has more than %d locations; the rest are not read\n", file,
                    section, static_cast<int>(kMapLocationsPerStage));
      OutputDebugStringA(line);
      stage.locations.resize(kMapLocationsPerStage);
    }
    int final = 0;
    ReadIniInt(file, section, "final", final); // false when read; otherwise final stays 0
    stage.final = final != 0;
    stages.push_back(std::move(stage));
  }
  return stages;
}

std::array<int, kMusicLevelCount> ReadMusicLevels(const char* file) {
  std::array<int, kMusicLevelCount> levels{};
  for (int s = 0; s < kMusicStages; ++s) {
    for (int l = 0; l < kMusicLocations; ++l) {
      for (int n = 0; n < kMusicLevelsPerLocation; ++n) {
        char key[32];
        std::snprintf(key, sizeof key, "%d_%d_%d", s + 1, l + 1, n + 1);
        char value[64] = {};
        const bool found = ReadIniString(file, "music_levels", key, value, sizeof value) == kIniFound;
        // Keys count from 1 and the index from 0: "2_3_4" lands at 1 * 16 + 2 * 4 + 3 = 27. A key
        // that is not found passes "" and so gets track 1.
        levels[static_cast<std::size_t>(s * 16 + l * 4 + n)] = MusicIndexByName(found ? value : "");
      }
    }
  }
  return levels;
}
