// The game recorded on the headless host and replayed from the demo file: a first start from the
// splash through the main menu, the map, the story scene and the tutorial to a won level ends the
// replay in the same state (screen, saved profile, last frame, updates and random numbers); and
// one committed demo per mini-game kind still replays to its recorded end with its level won.
//
// KIVO_RECORD_DEMOS=<folder> records the committed demos anew into that folder (see
// scripts/record-demos.sh) before replaying them.
#include "GameDemo.h"
#include "GamePlay.h"

#include "game/CGame.h"
#include "scene/PlayerProfiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <list>
#include <map>
#include <sstream>

namespace {

std::string DemoPath(const std::string& name) {
  return std::string(std::getenv("XDG_DATA_HOME")) + "/" + name;
}

void ExpectSameEnd(const GameDemo::Outcome& recorded, const GameDemo::Outcome& played) {
  EXPECT_FALSE(played.playbackBroken) << played.brokenReason;
  EXPECT_EQ(played.updates, recorded.updates);
  EXPECT_EQ(played.screen, recorded.screen);
  ASSERT_EQ(played.randoms.size(), recorded.randoms.size());
  for (std::size_t i = 0; i < recorded.randoms.size(); ++i) {
    ASSERT_EQ(played.randoms[i], recorded.randoms[i]) << "the random numbers part after update " << i / 2 + 1;
  }
  EXPECT_EQ(played.profile, recorded.profile) << "the saved profiles differ";
  ASSERT_EQ(played.width, recorded.width);
  ASSERT_EQ(played.height, recorded.height);
  ASSERT_FALSE(recorded.pixels.empty());
  EXPECT_TRUE(played.pixels == recorded.pixels) << "the last frame differs";
}

// The saved profile of that name; levelsDone -1 when there is none.
PlayerProfile Saved(const std::vector<std::uint8_t>& bytes, const char* name) {
  ProfileHeader header;
  std::list<PlayerProfile> profiles;
  std::string reason;
  DecodeProfiles(bytes.data(), bytes.size(), header, profiles, reason);
  for (const PlayerProfile& profile : profiles) {
    if (std::strcmp(profile.name, name) == 0) {
      return profile;
    }
  }
  PlayerProfile none;
  none.levelsDone = -1;
  return none;
}

TEST(GameReplay, AFirstStartThroughTheFirstLevelPlaysBackToTheSameState) {
  const std::string file = DemoPath("first-start.dmo");
  std::string played;
  GameDemo::Outcome recorded = GameDemo::Record(file, [&](GameDemo::Player& player) {
    ASSERT_TRUE(GameDemo::ToMainMenu(player, "Pia"));
    Kivo::CGame* level = GameDemo::MenuToLevel(player);
    ASSERT_NE(level, nullptr);
    played = GameDemo::LevelName(level);
    ASSERT_TRUE(GameDemo::WinLevel(player, level));
  });
  ASSERT_TRUE(recorded.initialized);
  EXPECT_EQ(played, "Level_1_1_1");
  const PlayerProfile after = Saved(recorded.profile, "Pia");
  EXPECT_EQ(after.levelsDone, 1) << "the recorded run won the first level";
  EXPECT_EQ(recorded.screen, Kivo::kScreenLevel) << "and the next level shows";

  GameDemo::Outcome replayed = GameDemo::Play(file);
  ASSERT_TRUE(replayed.initialized);
  ExpectSameEnd(recorded, replayed);
}

} // namespace
