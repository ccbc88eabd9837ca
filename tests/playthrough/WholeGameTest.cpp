// The whole demo game on the headless host: from the main menu to the map, every level of every
// place in map order (story scenes clicked through, tutorials left out), each one completed in the
// level screen's test mode, until the won screen shows and the saved profile has the last stage done.
#include "GameFixture.h"

#include "framework/WidgetManager.h"
#include "game/CBaseDialog.h"
#include "game/CFade.h"
#include "game/CGame.h"
#include "game/CMapMenu.h"
#include "game/CMenuDialogs.h"
#include "game/GameGlobals.h"
#include "scene/DataArchive.h"
#include "scene/PlayerProfiles.h"
#include "scene/sObj.h"
#include "tests/support/SavedProfiles.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <list>
#include <string>
#include <vector>

namespace {

std::string LevelName(int stage, int location, int level) {
  char name[64];
  std::snprintf(name, sizeof name, "Level_%d_%d_%d", stage + 1, location + 1, level + 1);
  return name;
}

class WholeGame : public GameRun {
protected:
  void SetUp() override {
    GameRun::SetUp();
    // The tutorials have tests of their own; here they would only hold the levels up.
    std::filesystem::remove_all(data / "data" / "tutorial");
    std::filesystem::create_directories(data / "data" / "tutorial");
    Kivo::GameApp::RegisterLevelScreen(nullptr);
    Kivo::gLevelTestMode = false;
    Kivo::gTypedChars.clear();
  }
  void TearDown() override {
    Kivo::gLevelTestMode = false;
    GameRun::TearDown();
  }

  void ToMainMenu() { GameRun::ToMainMenu("Pia", true); }

  void Press(const Kivo::CBaseMenu* screen, const std::string& object) {
    ASSERT_NE(screen, nullptr);
    const sObj* found = FindObject(screen->scene, object);
    ASSERT_NE(found, nullptr) << object;
    Click(static_cast<int>(found->center.x), static_cast<int>(found->center.y));
  }

  // Steps until a settled screen other than the story's shows, clicking the story's lines away.
  void ThroughStory() {
    for (int i = 0; i < 3000; ++i) {
      Step();
      auto* story = dynamic_cast<Kivo::CMenuDialogs*>(app->ScreenAt(Kivo::kScreenStory));
      if (story == nullptr && app->fader->state == Kivo::Idle && ShownScreen() != Kivo::kScreenStory) {
        return;
      }
      if (story != nullptr && story->waitingClick) {
        Click(400, 300);
      }
    }
    ADD_FAILURE() << "the story scene never ended";
  }

  // The notebook opens by itself as a level starts; its result closes it.
  void ToPlaying(Kivo::CGame* level) {
    for (int i = 0; i < 200 && level->playState != Kivo::CGame::kPlaying; ++i) {
      Step();
      if (auto* dialog = dynamic_cast<Kivo::CBaseDialog*>(app->widgetManager->mBaseModalWidget)) {
        dialog->OnDialogResult("btnClose");
      }
    }
    ASSERT_EQ(level->playState, Kivo::CGame::kPlaying);
  }
};

} // namespace

TEST_F(WholeGame, EveryLevelOfBothStagesInMapOrderLeadsToTheWonScreen) {
  ToMainMenu();
  ASSERT_EQ(gMapStages.size(), 2u);
  std::vector<std::string> expected;
  for (std::size_t s = 0; s < gMapStages.size(); ++s) {
    for (std::size_t l = 0; l < gMapStages[s].locations.size(); ++l) {
      for (int n = 0; HasScene(LevelName(static_cast<int>(s), static_cast<int>(l), n)); ++n) {
        expected.push_back(LevelName(static_cast<int>(s), static_cast<int>(l), n));
      }
    }
  }
  ASSERT_GE(expected.size(), gMapStages[0].locations.size() + gMapStages[1].locations.size());

  Press(app->ScreenAt(Kivo::kScreenMainMenu), "btnStart");
  StepUntilIdle();
  ASSERT_EQ(ShownScreen(), Kivo::kScreenMap);

  std::vector<std::string> played;
  for (int turn = 0; turn < 100 && ShownScreen() != Kivo::kScreenWin; ++turn) {
    if (ShownScreen() == Kivo::kScreenMap) {
      auto* map = dynamic_cast<Kivo::CMapMenu*>(app->ScreenAt(Kivo::kScreenMap));
      ASSERT_NE(map, nullptr);
      Step(20);
      // The arrow stands on the first place not done; choosing it on the map and playing it.
      const int stage = gCurrentProfile->stage;
      int next = 0;
      while (gCurrentProfile->locationDone[next] != 0) {
        ++next;
      }
      ASSERT_LT(next, static_cast<int>(gMapStages[static_cast<std::size_t>(stage)].locations.size()));
      EXPECT_EQ(gCurrentProfile->location, next);
      const std::string& place =
          gMapStages[static_cast<std::size_t>(stage)].locations[static_cast<std::size_t>(next)];
      ASSERT_NE(place, "secret") << "the secret place follows its neighbour, the map never offers it";
      Press(map, "spr_" + place);
      Step();
      EXPECT_EQ(gCurrentProfile->location, next) << place;
      Press(map, "btnGame");
    }
    ThroughStory();
    if (ShownScreen() == Kivo::kScreenWin) {
      break;
    }
    ASSERT_EQ(ShownScreen(), Kivo::kScreenLevel) << "after " << played.size() << " levels";
    Kivo::CGame* level = Game();
    ASSERT_NE(level, nullptr);
    const std::string name =
        LevelName(gCurrentProfile->stage, gCurrentProfile->location, gCurrentProfile->levelsDone);
    ASSERT_FALSE(level->scene.empty());
    EXPECT_EQ(level->scene.front()->name, name);
    played.push_back(name);
    ToPlaying(level);
    if (!Kivo::gLevelTestMode) {
      Type("plomb");
    }
    ASSERT_TRUE(Kivo::gLevelTestMode) << name;
    Type("e");
    ASSERT_TRUE(level->completed) << name;
    Step();
    StepUntilIdle();
  }

  ASSERT_EQ(ShownScreen(), Kivo::kScreenWin);
  EXPECT_EQ(played, expected);
  const int last = static_cast<int>(gMapStages.size()) - 1;
  const PlayerProfile saved = SavedProfiles::InGameFile(gCurrentProfile->name);
  EXPECT_EQ(saved.stage, last);
  EXPECT_EQ(saved.highestStage, last);
  for (std::size_t l = 0; l < gMapStages.back().locations.size(); ++l) {
    EXPECT_EQ(saved.locationDone[l], 1) << gMapStages.back().locations[l];
  }
}
