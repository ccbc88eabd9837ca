// State that every screen, dialog and mini-game reaches without a reference: the application,
// the loading state, the current profile's options, the code page, the map and the music.
#pragma once

#include "scene/GameOptions.h"
#include "scene/sMatrix4.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

struct HICON__;
class sObjMain;

namespace Kivo {
class GameApp;
}

// A profile has ten location-done flags, so a stage holds at most ten locations.
inline constexpr std::size_t kMapLocationsPerStage = 10;

struct MapStage {
  std::vector<std::string> locations; // "secret" marks a secret location
  bool final = false;
};

inline constexpr int kMusicTracks = 6;
inline constexpr int kMusicStages = 12;
inline constexpr int kMusicLocations = 4;
inline constexpr int kMusicLevelsPerLocation = 4;
inline constexpr int kMusicLevelCount = kMusicStages * kMusicLocations * kMusicLevelsPerLocation;

extern Kivo::GameApp* gGameApp;
// 0 while content loads, 1 once it has loaded, 2 once the loading screen asks for a click.
extern unsigned char gLoadingState;
// 0 clear .. 255 black.
extern int gFadeAlpha;
// gOptFullScreen and gOptCustomCursors (scene/GameOptions.h) are the current profile's.
extern bool gOptHardware3D;
extern int gCodePage;
extern sObjMain* gMainObject;
extern std::vector<MapStage> gMapStages;
// Index stage * 16 + location * 4 + level, all from 0.
extern std::array<int, kMusicLevelCount> gMusicLevels;
extern HICON__* gArrowCursor;
extern sMatrix4 gBannerWorld;
extern sMatrix4 gBannerProjection;
extern sMatrix4 gBannerView;

// "menu" 0, "music1".."music5" 1..5; anything else, "" included, 1.
int MusicIndexByName(const std::string& name);
const char* MusicTrackFile(int track);
// Reads the stages of a map description; a stage ends the list when its section is missing.
std::vector<MapStage> ReadMapStages(const char* file);
// The track of every level from the "music_levels" section of a settings file.
std::array<int, kMusicLevelCount> ReadMusicLevels(const char* file);
