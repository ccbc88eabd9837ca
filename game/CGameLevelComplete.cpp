// Level completion: counts the level in the profile, picks what comes next (the next level, a
// following secret location, the map, the next stage or the won screen), saves the profile and
// fades there, discarding the level screen.
#include "game/CGame.h"
#include "game/GameApp.h"
#include "platform/win32/Windows.h"
#include "scene/DataArchive.h"
#include "scene/PlayerProfiles.h"

#include <cstdio>

namespace Kivo {

namespace {

bool LevelExists(int stage, int location, int level) {
  char name[64];
  std::snprintf(name, sizeof name, "Level_%d_%d_%d", stage, location, level);
  return HasScene(name);
}

int NextScreen(PlayerProfile& profile) {
  const int stage = profile.stage;
  const int location = profile.location;
  if (stage < 0 || static_cast<std::size_t>(stage) >= gMapStages.size()) {
    OutputDebugStringA("Level complete: the profile's stage lies outside the map; back to the map\n");
    return kScreenMap;
  }
  const MapStage& map = gMapStages[static_cast<std::size_t>(stage)];
  const int count = static_cast<int>(map.locations.size());
  if (count < 1 || count > PlayerProfile::kLocations || location < 0 || location >= count) {
    OutputDebugStringA("Level complete: the profile's location lies outside the map; back to the map\n");
    return kScreenMap;
  }
  ++profile.levelsDone;
  if (LevelExists(stage + 1, location + 1, profile.levelsDone + 1)) {
    return kScreenStory;
  }
  const auto names = [&](int i) -> const std::string& { return map.locations[static_cast<std::size_t>(i)]; };
  if (location < count - 1 && names(location + 1) == "secret") {
    profile.location = location + 1;
    profile.levelsDone = 0;
    return kScreenStory;
  }
  if (stage == profile.highestStage) {
    if (names(location) == "secret" && location > 0) {
      profile.locationDone[location - 1] = 1;
    }
    profile.locationDone[location] = 1;
  }
  for (int i = 0; i < count; ++i) {
    if (profile.locationDone[i] == 0) {
      profile.location = i;
      return kScreenMap;
    }
  }
  // The last stage of the map ends the game even when its locations were not finished in order:
  // there is no stage after it for the map to show.
  const bool lastStage = static_cast<std::size_t>(stage) + 1 >= gMapStages.size();
  if ((location == count - 1 && map.final) || lastStage) {
    profile.location = 0;
    profile.levelsDone = 0;
    return kScreenWin;
  }
  profile.stage = stage + 1;
  profile.location = 0;
  if (profile.stage > profile.highestStage) {
    profile.highestStage = profile.stage;
    for (int& done : profile.locationDone) {
      done = 0;
    }
  }
  return kScreenMap;
}

} // namespace

void CGame::LevelComplete() {
  if (gCurrentProfile == nullptr || gGameApp == nullptr || completed) {
    return;
  }
  completed = true;
  const int next = NextScreen(*gCurrentProfile);
  SaveProfiles();
  gGameApp->FadeToScreen(next, kScreenLevel, 0);
}

} // namespace Kivo
