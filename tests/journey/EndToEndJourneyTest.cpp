// The whole way on the headless host: main menu, map, story scene, the level screen with its
// tutorial, the level completed in the test mode, and back on the map with the profile advanced
// and saved.
#include "JourneyFixture.h"

#include "game/CBaseDialog.h"
#include "game/CFade.h"
#include "game/CGame.h"
#include "game/CMapMenu.h"
#include "game/CMenuDialogs.h"
#include "game/CMenuTutor.h"
#include "game/DialogIds.h"
#include "game/minigames/MiniGameRegistry.h"
#include "game/TutorialOverlay.h"
#include "scene/PlayerProfiles.h"
#include "scene/sObjSprite.h"
#include "scene/sObjText.h"
#include "scene/TextTable.h"
#include "tests/support/SavedProfiles.h"

#include <cstring>
#include <list>

namespace {

// A press inside "card0" wins; every press is counted.
class JourneyKind : public cObjMiniBase {
public:
  static inline int presses = 0;
  void OnMouseDown(int x, int y, int) override {
    ++presses;
    sObj* card = FindObject("card0");
    if (card != nullptr && IsPointInQuad(card->quad, static_cast<float>(x), static_cast<float>(y))) {
      won = true;
      SendEvent("found");
    }
  }
};

const MiniGameRegistration registration("journey_kind", [] { return std::make_unique<JourneyKind>(); });

class WholeJourney : public Journey {
protected:
  void SetUp() override {
    Journey::SetUp();
    Kivo::GameApp::RegisterLevelScreen(nullptr); // the real level screen
    Kivo::gLevelTestMode = false;
    Kivo::gTypedChars.clear();
    JourneyKind::presses = 0;
  }
  void TearDown() override {
    Kivo::gLevelTestMode = false;
    Journey::TearDown();
  }
  Kivo::CMenuTutor* Tutor() const {
    auto* overlay = Game() != nullptr ? dynamic_cast<Kivo::TutorialOverlay*>(Game()->tutor.get()) : nullptr;
    return overlay != nullptr ? &overlay->Menu() : nullptr;
  }
};

} // namespace

TEST_F(WholeJourney, FromTheMainMenuThroughTheStoryAndTheTutorialIntoTheLevelAndBack) {
  ToMainMenu();
  Click(400, 278); // "btnStart"
  StepUntilIdle();
  ASSERT_EQ(ShownScreen(), Kivo::kScreenMap);
  auto* map = dynamic_cast<Kivo::CMapMenu*>(app->ScreenAt(Kivo::kScreenMap));
  ASSERT_NE(map, nullptr);
  Step(20);

  Click(730, 570); // "btnGame"
  Step(51);
  auto* story = dynamic_cast<Kivo::CMenuDialogs*>(app->ScreenAt(Kivo::kScreenStory));
  ASSERT_NE(story, nullptr);
  EXPECT_EQ(app->ScreenAt(Kivo::kScreenMap), nullptr);
  ASSERT_NE(Game(), nullptr) << "the story screen built the level";
  StepUntilIdle();
  Step(80);
  for (int line = 0; line < 3; ++line) {
    ASSERT_TRUE(story->waitingClick) << line;
    Click(400, 300);
    Step(30);
  }
  StepUntilIdle();
  ASSERT_EQ(ShownScreen(), Kivo::kScreenLevel);
  ASSERT_EQ(app->ScreenAt(Kivo::kScreenStory), nullptr);

  // The notebook opens by itself; closing it starts the tutorial.
  Step();
  ASSERT_NE(Notebook(), nullptr);
  CloseNotebook();
  Kivo::CMenuTutor* tutor = Tutor();
  ASSERT_NE(tutor, nullptr);
  ASSERT_FALSE(tutor->finished);
  EXPECT_EQ(tutor->text->text, GetText("tut_1"));
  EXPECT_FALSE(tutor->IsInputBlocked()) << "the level runs under the panel: its list is dealt";
  EXPECT_TRUE(tutor->arrows[0]->visible);

  EXPECT_TRUE(tutor->waitingButton);
  Click(400, 400); // outside the framed list: the press reaches neither the tutorial nor the game
  Step();
  EXPECT_EQ(JourneyKind::presses, 0);
  EXPECT_EQ(tutor->text->text, GetText("tut_1"));
  Step(80);        // the panel fades in before its button takes a press
  Click(400, 190); // the panel's "ok"
  Step();
  EXPECT_EQ(tutor->text->text, GetText("tut_2"));
  EXPECT_FALSE(tutor->IsInputBlocked());
  Click(400, 400); // while the panel waits for its button, nothing reaches the game
  EXPECT_EQ(JourneyKind::presses, 0);
  Step(80);
  Click(400, 190);
  Step();
  EXPECT_TRUE(tutor->finished);
  Click(400, 400);
  EXPECT_EQ(JourneyKind::presses, 1) << "after the tutorial every press reaches the game";

  // The test word, then "e": the level is complete; the only level of the place leads to the map.
  Type("plomb");
  ASSERT_TRUE(Kivo::gLevelTestMode);
  Type("e");
  for (int i = 0; i < 800 && ShownScreen() != Kivo::kScreenMap; ++i) {
    Step();
  }
  StepUntilIdle();
  ASSERT_EQ(ShownScreen(), Kivo::kScreenMap);
  EXPECT_EQ(gCurrentProfile->locationDone[0], 1);
  EXPECT_EQ(SavedProfiles::InGameFile(gCurrentProfile->name).locationDone[0], 1)
      << "the advance is saved at once";
  map = dynamic_cast<Kivo::CMapMenu*>(app->ScreenAt(Kivo::kScreenMap));
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(gCurrentProfile->location, 1) << "the arrow moves on to the next place";
  EXPECT_EQ(dynamic_cast<sObjSprite*>(FindObject(map->scene, "sprCheck_forest"))->celColumn, 2);
}
