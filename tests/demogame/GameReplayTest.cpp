// The game recorded on the headless host and replayed from the demo file: a first start from the
// splash through the main menu, the map, the story scene and the tutorial to a won level ends the
// replay in the same state (screen, saved profile, last frame, updates and random numbers); and
// one committed demo per mini-game kind still replays to its recorded end with its level won.
//
// KIVO_RECORD_DEMOS=<folder> records the committed demos anew into that folder (see
// scripts/record-demos.sh) before replaying them.
#include "GameDemo.h"
#include "GamePlay.h"

#include "framework/SystemInfo.h"
#include "game/CGame.h"
#include "platform/win32/Windows.h"
#include "scene/PlayerProfiles.h"
#include "tests/support/SavedProfiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <list>
#include <map>
#include <ostream>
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
  PlayerProfile none;
  none.levelsDone = -1;
  return SavedProfiles::Named(bytes, name).value_or(none);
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

TEST(GameReplay, NumberedRecordingsGoToThePerUserFolderKeepTheNewestAndTheNewestPlaysBack) {
  auto shortRun = [](GameDemo::Player& player) { ASSERT_TRUE(GameDemo::ToMainMenu(player, "Nia")); };
  auto numbered = [](int n) {
    std::string path = Kivo::GetSharedDataFolder() + "kivoapp" + std::to_string(n) + ".dmo";
    for (char& c : path) {
      c = c == '\\' ? '/' : c;
    }
    return path;
  };
  GameDemo::Outcome last;
  for (int run = 1; run <= 3; ++run) {
    last = GameDemo::RunWith({"-recnum=2"}, shortRun);
    ASSERT_TRUE(last.initialized);
    EXPECT_EQ(_access(numbered(run).c_str(), 0), 0) << numbered(run);
  }
  EXPECT_NE(_access(numbered(1).c_str(), 0), 0) << "two are kept: the oldest went";
  EXPECT_EQ(_access(numbered(2).c_str(), 0), 0);

  GameDemo::Outcome played = GameDemo::RunWith({"-playnum"}, nullptr);
  ASSERT_TRUE(played.initialized);
  EXPECT_FALSE(played.playbackBroken) << played.brokenReason;
  EXPECT_EQ(played.updates, last.updates) << "the newest recording played";
  EXPECT_EQ(played.randoms, last.randoms);
}

// Full screen on a wide desktop scales and letterboxes the game's picture; the recording keeps
// the positions the game saw, so the same run replays alike in a window on another desktop.
TEST(GameReplay, AFullScreenRecordingOnAWideDesktopReplaysAlikeInAWindow) {
  const std::string file = DemoPath("wide.dmo");
  PlayerProfile start;
  std::snprintf(start.name, sizeof start.name, "%s", "Pia");
  start.fullScreen = 1;
  start.customCursors = 1;
  GameDemo::SetDesktop(1920, 1080);
  bool clickedThrough = false;
  GameDemo::Outcome recorded = GameDemo::Record(
      file,
      [&](GameDemo::Player& player) {
        ASSERT_TRUE(GameDemo::ToMainMenu(player, "Pia"));
        ASSERT_FALSE(player.app.isWindowedNow) << "recorded full screen";
        clickedThrough = GameDemo::MenuToLevel(player) != nullptr;
      },
      start);
  GameDemo::SetDesktop(1024, 768);
  ASSERT_TRUE(recorded.initialized);
  ASSERT_TRUE(clickedThrough);
  EXPECT_EQ(recorded.screen, Kivo::kScreenLevel);

  start.fullScreen = 0;
  GameDemo::Outcome played = GameDemo::Play(file, start);
  ASSERT_TRUE(played.initialized);
  // The frames differ in size (the desktop, the window); the runs are the same.
  EXPECT_FALSE(played.playbackBroken) << played.brokenReason;
  EXPECT_EQ(played.updates, recorded.updates);
  EXPECT_EQ(played.screen, Kivo::kScreenLevel) << "the replayed clicks reached the level";
  EXPECT_TRUE(played.randoms == recorded.randoms);
  EXPECT_EQ(played.profile, recorded.profile);
}

// A replay of a full-screen run over a windowed player: the replay saves its profiles (full
// screen, as replayed) into a file of its own, and the player's file is neither moved to the
// per-user folder nor written.
TEST(GameReplay, AReplayWritesNoneOfThePlayersSaves) {
  const std::string file = DemoPath("do-nothing.dmo");
  GameDemo::Outcome recorded = GameDemo::Record(file, [](GameDemo::Player& player) { player.Step(30); });
  ASSERT_TRUE(recorded.initialized);

  PlayerProfile windowed;
  std::snprintf(windowed.name, sizeof windowed.name, "%s", "Wen");
  windowed.fullScreen = 0;
  windowed.customCursors = 1;
  GameDemo::Outcome played = GameDemo::Play(file, windowed);
  ASSERT_TRUE(played.initialized);
  EXPECT_FALSE(played.playbackBroken) << played.brokenReason;
  EXPECT_TRUE(played.playerFile.empty()) << "the replay wrote the player's per-user profile file";
  const std::optional<PlayerProfile> kept = SavedProfiles::Named(played.programFolderFile, "Wen");
  ASSERT_TRUE(kept.has_value()) << "the player's file is where it was";
  EXPECT_EQ(kept->fullScreen, 0);
  const std::optional<PlayerProfile> replayed = SavedProfiles::Named(played.profile, "Wen");
  ASSERT_TRUE(replayed.has_value()) << "the replay saved into its own file";
  EXPECT_EQ(replayed->fullScreen, 1) << "the replayed run was full screen";
}

// A committed demo: the level it plays and the profile the run starts with, standing on it.
struct CommittedDemo {
  const char* level;
  const char* kind;
  int stage;
  int location;
  int levelsDone;
};

// Names the demo in test listings instead of its bytes.
void PrintTo(const CommittedDemo& demo, std::ostream* out) {
  *out << demo.level << " (" << demo.kind << ")";
}

const CommittedDemo kCommittedDemos[] = {
    {"Level_1_1_1", "find_list_mask", 0, 0, 0},
    {"Level_1_1_2", "find_list_text", 0, 0, 1},
    {"Level_1_1_3", "find_list_object", 0, 0, 2},
    {"Level_1_1_4", "find_diff", 0, 0, 3},
    {"Level_1_2_1", "pict_move", 0, 1, 0},
    {"Level_1_2_2", "pict_rotate", 0, 1, 1},
    {"Level_1_2_3", "pict_15", 0, 1, 2},
    {"Level_1_2_4", "pict_puzzle", 0, 1, 3},
    {"Level_1_4_1", "find_ident", 0, 3, 0},
    {"Level_2_1_1", "balance", 1, 0, 0},
    {"Level_2_1_2", "akva", 1, 0, 1},
    {"Level_2_2_1", "cards", 1, 1, 0},
    {"Level_2_2_2", "lamps", 1, 1, 1},
    {"Level_2_2_3", "fusewright", 1, 1, 2},
    {"Level_2_2_4", "jumper", 1, 1, 3},
    {"Level_2_3_1", "quest", 1, 2, 0},
    {"Level_2_3_2", "dusk", 1, 2, 1},
    {"Level_2_3_3", "seif", 1, 2, 2},
};

constexpr const char* kDemoPlayer = "Demo";

PlayerProfile StartProfile(const CommittedDemo& demo) {
  PlayerProfile profile;
  std::snprintf(profile.name, sizeof profile.name, "%s", kDemoPlayer);
  profile.fullScreen = 1;
  profile.customCursors = 1;
  profile.stage = demo.stage;
  profile.highestStage = demo.stage;
  profile.location = demo.location;
  profile.levelsDone = demo.levelsDone;
  for (int l = 0; l < demo.location; ++l) {
    profile.locationDone[l] = 1;
  }
  return profile;
}

// What a committed demo's recorded run ended with, kept beside it as "key value" lines.
struct RecordedEnd {
  int updates = 0;
  int screen = 0;
  std::uint64_t randoms = 0;
  std::uint64_t frame = 0;
  std::uint64_t profile = 0;

  static RecordedEnd Of(const GameDemo::Outcome& outcome) {
    RecordedEnd end;
    end.updates = outcome.updates;
    end.screen = outcome.screen;
    end.randoms = GameDemo::Hash(outcome.randoms.data(), outcome.randoms.size() * sizeof(std::uint32_t));
    end.frame = GameDemo::Hash(outcome.pixels.data(), outcome.pixels.size() * sizeof(std::uint32_t));
    end.profile = GameDemo::Hash(outcome.profile.data(), outcome.profile.size());
    return end;
  }
  std::string Text() const {
    std::ostringstream out;
    out << "updates " << updates << "\nscreen " << screen << "\nrandoms " << std::hex << randoms << "\nframe "
        << frame << "\nprofile " << profile << "\n";
    return out.str();
  }
  static bool Read(const std::string& path, RecordedEnd& end) {
    std::ifstream in(path);
    std::map<std::string, std::string> values;
    std::string key, value;
    while (in >> key >> value) {
      values[key] = value;
    }
    if (values.size() != 5) {
      return false;
    }
    end.updates = std::stoi(values["updates"]);
    end.screen = std::stoi(values["screen"]);
    end.randoms = std::stoull(values["randoms"], nullptr, 16);
    end.frame = std::stoull(values["frame"], nullptr, 16);
    end.profile = std::stoull(values["profile"], nullptr, 16);
    return true;
  }
  bool operator==(const RecordedEnd&) const = default;
};

// Records the demo anew: from the start, by the map, to the level, which is won.
void RecordCommitted(const CommittedDemo& demo, const std::string& folder) {
  const std::string file = folder + "/" + demo.level + ".dmo";
  std::string played;
  GameDemo::Outcome recorded = GameDemo::Record(
      file,
      [&](GameDemo::Player& player) {
        ASSERT_TRUE(GameDemo::ToMainMenu(player, kDemoPlayer));
        Kivo::CGame* level = GameDemo::MenuToLevel(player);
        ASSERT_NE(level, nullptr);
        played = GameDemo::LevelName(level);
        ASSERT_EQ(played, demo.level);
        ASSERT_TRUE(GameDemo::WinLevel(player, level, false));
      },
      StartProfile(demo));
  ASSERT_EQ(played, demo.level);
  std::ofstream(folder + "/" + demo.level + ".txt") << RecordedEnd::Of(recorded).Text();
}

class CommittedDemos : public ::testing::TestWithParam<CommittedDemo> {};

TEST_P(CommittedDemos, ReplayToTheirRecordedEndWithTheLevelWon) {
  const CommittedDemo& demo = GetParam();
  std::string folder = KIVO_DEMOS_DIR;
  if (const char* target = std::getenv("KIVO_RECORD_DEMOS"); target != nullptr && *target != '\0') {
    folder = target;
    ASSERT_NO_FATAL_FAILURE(RecordCommitted(demo, folder));
  }
  RecordedEnd expected;
  ASSERT_TRUE(RecordedEnd::Read(folder + "/" + demo.level + ".txt", expected))
      << "no recorded end beside the demo; scripts/record-demos.sh makes both";

  GameDemo::Outcome played = GameDemo::Play(folder + "/" + demo.level + ".dmo", StartProfile(demo));
  ASSERT_TRUE(played.initialized);
  EXPECT_FALSE(played.playbackBroken) << played.brokenReason;
  const PlayerProfile start = StartProfile(demo);
  const PlayerProfile after = Saved(played.profile, kDemoPlayer);
  const bool won = after.stage != start.stage || after.location != start.location ||
                   after.levelsDone > start.levelsDone || after.locationDone[start.location] == 1;
  EXPECT_TRUE(won) << demo.level << " (" << demo.kind << ") is not won in the replayed profile: stage "
                   << after.stage << ", location " << after.location << ", levels done " << after.levelsDone;
  const RecordedEnd end = RecordedEnd::Of(played);
  EXPECT_EQ(end, expected) << "replayed:\n" << end.Text() << "recorded:\n" << expected.Text();
}

INSTANTIATE_TEST_SUITE_P(EveryKind, CommittedDemos, ::testing::ValuesIn(kCommittedDemos),
                         [](const ::testing::TestParamInfo<CommittedDemo>& info) {
                           return std::string(info.param.level) + "_" + info.param.kind;
                         });

} // namespace
