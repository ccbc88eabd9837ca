// The level's notebook, menu, leave-level and defeat dialogs in the running game on the headless
// host: every button pressed with a click where the demo layout puts it.
#include "GameFixture.h"

#include "framework/WidgetManager.h"
#include "game/CBaseDialog.h"
#include "game/CDialogGameMenu.h"
#include "game/CDialogNote.h"
#include "game/CFade.h"
#include "game/CGame.h"
#include "game/DialogIds.h"
#include "game/GameGlobals.h"
#include "game/minigames/MiniGameRegistry.h"
#include "platform/win32/User.h"
#include "scene/DataArchive.h"
#include "scene/PlayerProfiles.h"
#include "scene/sObjSprite.h"
#include "scene/sObjText.h"
#include "scene/TextTable.h"

#include <cstdio>
#include <filesystem>

namespace {

// Won or lost only when a test says so.
class DialogKind : public cObjMiniBase {};

// Plays the game with clicks, keys and counted updates, and then looks at the open dialogs, the
// level's playState, the focus and the shown screen. Open fades into a level and waits for its
// notebook, Enter also closes that, and Lose goes on from there to the defeat menu. Dialogs fade,
// so a press is normally followed by enough updates to finish the fade, and StepUntilIdle follows
// where the screen changes as well. The mini game kind is registered during static initialization,
// before a test runs.
const MiniGameRegistration registration("dialog_kind", [] { return std::make_unique<DialogKind>(); });

// The count is static because the game makes the probes through the registered factory and the
// tests hold no pointer to one.
struct TutorProbe : Kivo::LevelTutor {
  static inline int starts = 0;
  void Start() override { ++starts; }
};

struct Point {
  int x, y;
};

// Button centres of the demo layouts.
constexpr Point kHudMenu{740, 559}, kHudNotebook{740, 503};
constexpr Point kMenuResume{400, 190}, kMenuReplay{400, 250}, kMenuMap{400, 310}, kMenuOptions{400, 370},
    kMenuLeave{400, 430};
// The defeat layout has three buttons at heights of their own, so the menu's points cannot be used
// for it although Menu() returns both.
constexpr Point kDefeatReplay{400, 270}, kDefeatMap{400, 330}, kDefeatLeave{400, 390};
constexpr Point kYes{295, 370}, kNo{505, 370};
constexpr Point kNoteClose{400, 505};
constexpr Point kOptionsOk{400, 420};

// A dialog fades fully in or out in 51 updates.
constexpr int kFade = 60;

// With the numbers 1, 2, 1 the format lev_%d_%d_%d asks for lev_1_2_1. Formats with two numbers
// ignore c, as printf does with surplus arguments. The numbers in keys start at 1, while stage and
// location start at 0.
std::string Text(const char* format, int a, int b, int c = 0) {
  char key[48];
  std::snprintf(key, sizeof key, format, a, b, c);
  return GetText(key);
}

class LevelDialogs : public GameRun {
protected:
  // The archive and the tutor must be in place before a test enters a level. The count is static
  // and would carry over from the test before.
  void SetUp() override {
    GameRun::SetUp();
    UseArchive(KIVO_DIALOGS_ARCHIVE);
    Kivo::RegisterLevelTutor([](const std::string&) { return std::make_unique<TutorProbe>(); });
    TutorProbe::starts = 0;
    ToMainMenu("Bo");
  }

  // The registration does not belong to the fixture object, so it has to be taken back by hand or
  // it would outlast the test.
  void TearDown() override {
    Kivo::RegisterLevelTutor(nullptr);
    GameRun::TearDown();
  }

  // Into the profile's level, up to the notebook that opens by itself.
  void Open(int stage, int location, int levelsDone) {
    // A map of the test levels' places, whatever the demo map holds.
    gMapStages = {{{"forest", "lake"}, false}};
    FadeIntoLevel(stage, location, levelsDone);
    ASSERT_EQ(ShownScreen(), Kivo::kScreenLevel);
    Step(kFade);
    ASSERT_NE(Note(), nullptr) << "the notebook opens by itself";
  }

  // Into the level and past its notebook.
  void Enter(int stage, int location, int levelsDone) {
    Open(stage, location, levelsDone);
    Click(kNoteClose.x, kNoteClose.y);
    Step(kFade);
    ASSERT_EQ(Note(), nullptr);
    ASSERT_EQ(Game()->playState, Kivo::CGame::kPlaying);
  }

  // The default of 60 updates outlasts the 51 of a fade. Pass 0 to see the state right after the
  // click, while the dialog is still fading.
  void Press(Point at, int thenUpdates = kFade) {
    Click(at.x, at.y);
    Step(thenUpdates);
  }

  // Null both when the dialog is closed and when it is of another class, so the tests use it to
  // check for open and for closed.
  Kivo::CDialogNote* Note() const {
    return dynamic_cast<Kivo::CDialogNote*>(app->GetDialog(Kivo::kDialogNote));
  }
  Kivo::CDialogGameMenu* Menu() const {
    return dynamic_cast<Kivo::CDialogGameMenu*>(app->GetDialog(Kivo::kDialogGameMenu));
  }
  Kivo::Widget* Focus() const { return app->widgetManager->mFocusWidget; }

  // Runs the clock out and waits for the defeat menu.
  void Lose() {
    // Leaves the clock 0.02 to run, so it is out almost at once; the 400 updates give the defeat
    // time to bring up its menu.
    Game()->miniGame->timeLimit.remaining = 0.02f;
    Step(400);
    ASSERT_NE(Menu(), nullptr) << "the defeat menu";
    ASSERT_EQ(Menu()->level, Game());
    Step(kFade);
  }
};

} // namespace

TEST_F(LevelDialogs, TheNotebookOfTheThirdLevelTicksTheTwoDoneAndMarksTheOneBeingPlayed) {
  Open(0, 0, 2);
  Kivo::CDialogNote* note = Note();
  EXPECT_TRUE(note->openedAtStart);
  EXPECT_EQ(Game()->playState, Kivo::CGame::kDialogOpen);
  const int ticks[4] = {2, 2, 1, 0}; // cel column, 0 hidden
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    char name[32];
    std::snprintf(name, sizeof name, "sprChk%d", i + 1);
    auto* tick = dynamic_cast<sObjSprite*>(FindObject(note->scene, name));
    ASSERT_NE(tick, nullptr);
    EXPECT_EQ(tick->visible, ticks[i] != 0);
    if (ticks[i] != 0) {
      EXPECT_EQ(tick->celColumn, ticks[i]);
    }
    sObjText* line = note->purposes[i];
    ASSERT_NE(line, nullptr);
    const std::string task = Text("lev_%d_%d_%d", 1, 1, i + 1);
    EXPECT_EQ(line->text, task);
    EXPECT_EQ(line->visible, i <= 2);
    const bool doneColour = line->red == 197 && line->green == 157 && line->blue == 105;
    EXPECT_EQ(doneColour, i < 2);
  }
  // Two empty texts would be equal as well, so the comparisons above need this to mean something;
  // the null check on the image further down does the same for the picture.
  EXPECT_FALSE(note->purposes[0]->text.empty()) << "the demo's tasks of the first place";
  EXPECT_NE(note->purposes[0]->text, note->purposes[1]->text);
  EXPECT_EQ(note->dataInfo->text, Text("data_%d_%d", 1, 1));
  EXPECT_EQ(note->docjeInfo->text, Text("docj_%d_%d", 1, 1));
  EXPECT_EQ(note->factInfo->text, Text("fact_%d_%d", 1, 1));
  EXPECT_FALSE(note->factInfo->text.empty());
  ASSERT_NE(note->picture, nullptr);
  EXPECT_NE(note->picture->image, nullptr);
  EXPECT_EQ(note->picture->image, GetResImage("img_1_1"));
}

TEST_F(LevelDialogs, TheNotebookOfAnotherPlaceShowsItsOwnTasks) {
  Open(0, 1, 0);
  Kivo::CDialogNote* note = Note();
  EXPECT_EQ(note->purposes[0]->text, Text("lev_%d_%d_%d", 1, 2, 1));
  EXPECT_NE(note->purposes[0]->text, Text("lev_%d_%d_%d", 1, 1, 1));
  for (int i = 1; i < 4; ++i) {
    EXPECT_FALSE(note->purposes[i]->visible) << i;
  }
  EXPECT_EQ(note->picture->image, GetResImage("img_1_2"));
}

TEST_F(LevelDialogs, ClosingTheFirstNotebookResumesTheLevelAndStartsTheTutorialOnlyOnce) {
  Open(0, 0, 0);
  Press(kNoteClose);
  EXPECT_EQ(Note(), nullptr);
  EXPECT_EQ(Game()->playState, Kivo::CGame::kPlaying);
  EXPECT_EQ(Focus(), Game());
  EXPECT_EQ(TutorProbe::starts, 1);

  Press(kHudNotebook);
  ASSERT_NE(Note(), nullptr) << "the HUD's notebook button";
  EXPECT_FALSE(Note()->openedAtStart);
  EXPECT_EQ(Game()->playState, Kivo::CGame::kDialogOpen);
  Press(kNoteClose);
  EXPECT_EQ(Note(), nullptr);
  EXPECT_EQ(Game()->playState, Kivo::CGame::kPlaying);
  EXPECT_EQ(Focus(), Game());
  EXPECT_EQ(TutorProbe::starts, 1) << "a notebook opened later starts no tutorial";
}

TEST_F(LevelDialogs, TheMenuHoldsTheLevelAndResumesIt) {
  Enter(0, 0, 0);
  // Kept to prove that closing the menu returns to this very level and not to a new one.
  Kivo::CGame* level = Game();
  struct Case {
    const char* how;
    bool escape;
  } cases[] = {{"the resume button", false}, {"Esc", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Press(kHudMenu);
    ASSERT_NE(Menu(), nullptr);
    EXPECT_EQ(Menu()->level, level);
    EXPECT_EQ(level->playState, Kivo::CGame::kDialogOpen);
    // Read with the menu already open. Exact equality of floats is right here, since a stopped
    // clock must not subtract anything.
    const float remaining = level->miniGame->timeLimit.remaining;
    Step(100);
    EXPECT_EQ(level->miniGame->timeLimit.remaining, remaining) << "the clock stands while the menu is open";
    if (c.escape) {
      Key(VK_ESCAPE);
      Step(kFade);
    } else {
      Press(kMenuResume);
    }
    EXPECT_EQ(Menu(), nullptr);
    EXPECT_EQ(Game(), level);
    EXPECT_EQ(level->playState, Kivo::CGame::kPlaying);
    EXPECT_EQ(Focus(), level);
    Step(10);
    EXPECT_LT(level->miniGame->timeLimit.remaining, remaining) << "the clock runs again";
  }
}

TEST_F(LevelDialogs, ReplayStartsTheSameLevelAfresh) {
  Enter(0, 0, 1);
  Press(kHudMenu);
  // No updates after the click: the menu is then still fading and must have dropped its level
  // already, before the screen changes.
  Press(kMenuReplay, 0);
  ASSERT_NE(Menu(), nullptr);
  EXPECT_EQ(Menu()->level, nullptr) << "the menu lets go of the level it leaves";
  StepUntilIdle();
  Step(kFade);
  EXPECT_EQ(Menu(), nullptr);
  ASSERT_EQ(ShownScreen(), Kivo::kScreenLevel);
  ASSERT_NE(Note(), nullptr) << "a fresh level opens its notebook by itself";
  EXPECT_TRUE(Note()->openedAtStart);
  EXPECT_EQ(gCurrentProfile->levelsDone, 1);
  EXPECT_EQ(gCurrentProfile->location, 0);
}

TEST_F(LevelDialogs, TheMapButtonLeavesTheLevelForTheMap) {
  Enter(0, 0, 0);
  Press(kHudMenu);
  Press(kMenuMap, 0);
  StepUntilIdle();
  Step(kFade);
  EXPECT_EQ(Menu(), nullptr);
  EXPECT_EQ(ShownScreen(), Kivo::kScreenMap);
  EXPECT_EQ(Game(), nullptr);
}

TEST_F(LevelDialogs, TheOptionsOpenOverTheMenuAndGiveItBackTheFocus) {
  Enter(0, 0, 0);
  Press(kHudMenu);
  Kivo::CDialogGameMenu* menu = Menu();
  Press(kMenuOptions);
  auto* options = dynamic_cast<Kivo::CBaseDialog*>(app->GetDialog(Kivo::kDialogOptions));
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(options->parent, menu);
  EXPECT_EQ(Menu(), menu) << "the menu stays open";
  EXPECT_TRUE(menu->pressedName.empty());
  Press(kOptionsOk);
  EXPECT_EQ(app->GetDialog(Kivo::kDialogOptions), nullptr);
  EXPECT_EQ(Menu(), menu);
  EXPECT_EQ(Focus(), menu);
  EXPECT_EQ(Game()->playState, Kivo::CGame::kDialogOpen);
}

TEST_F(LevelDialogs, LeavingTheLevelAsksFirstAndYesGoesToTheMainMenuWithTheMenu) {
  Enter(0, 0, 0);
  Press(kHudMenu);
  Kivo::CDialogGameMenu* menu = Menu();
  Press(kMenuLeave);
  ASSERT_NE(app->GetDialog(Kivo::kDialogGameExit), nullptr);
  Press(kNo);
  EXPECT_EQ(app->GetDialog(Kivo::kDialogGameExit), nullptr);
  EXPECT_EQ(Menu(), menu) << "no closes only the question";
  EXPECT_EQ(Focus(), menu);
  EXPECT_EQ(ShownScreen(), Kivo::kScreenLevel);

  // The same button must work a second time, which shows that answering no left the menu usable.
  Press(kMenuLeave);
  ASSERT_NE(app->GetDialog(Kivo::kDialogGameExit), nullptr);
  Press(kYes); // the question fades out before the game leaves
  StepUntilIdle();
  Step(kFade);
  EXPECT_EQ(app->GetDialog(Kivo::kDialogGameExit), nullptr);
  EXPECT_EQ(Menu(), nullptr) << "the menu fades out with it";
  EXPECT_EQ(ShownScreen(), Kivo::kScreenMainMenu);
  EXPECT_EQ(Game(), nullptr);
}

TEST_F(LevelDialogs, TheDefeatMenuRetriesOrLeaves) {
  struct Case {
    const char* how;
    Point button;
    int screen;
  } cases[] = {{"retry", kDefeatReplay, Kivo::kScreenLevel}, {"map", kDefeatMap, Kivo::kScreenMap}};
  // The first case ends in a level, so Enter in the second one starts from there and not from the
  // main menu.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Enter(0, 0, 0);
    Lose();
    EXPECT_EQ(Game()->playState, Kivo::CGame::kDialogOpen);
    Press(c.button, 0);
    StepUntilIdle();
    Step(kFade);
    EXPECT_EQ(Menu(), nullptr);
    EXPECT_EQ(ShownScreen(), c.screen);
    if (c.screen == Kivo::kScreenLevel) {
      ASSERT_NE(Game(), nullptr);
      EXPECT_FALSE(Game()->miniGame->IsLost()) << "a fresh try";
      ASSERT_NE(Note(), nullptr);
      Press(kNoteClose);
    }
  }
}

TEST_F(LevelDialogs, TheDefeatMenuLeavesForTheMainMenuThroughTheQuestion) {
  Enter(0, 0, 0);
  Lose();
  Press(kDefeatLeave);
  ASSERT_NE(app->GetDialog(Kivo::kDialogGameExit), nullptr);
  Press(kYes); // the question fades out before the game leaves
  StepUntilIdle();
  Step(kFade);
  EXPECT_EQ(Menu(), nullptr);
  EXPECT_EQ(ShownScreen(), Kivo::kScreenMainMenu);
}

TEST_F(LevelDialogs, OnlyTheFirstPressCountsOnceTheMenuFadesOut) {
  Enter(0, 0, 0);
  Press(kHudMenu);
  // After 5 of the 51 updates the menu is still up and its replay button can be hit; if that press
  // counted, the level and not the map would be shown.
  Press(kMenuMap, 5);
  Press(kMenuReplay, 0); // still drawn while it fades out
  StepUntilIdle();
  Step(kFade);
  EXPECT_EQ(ShownScreen(), Kivo::kScreenMap);
}

TEST_F(LevelDialogs, PlayWithAGameInProgressAsksWhetherToContinueTheLevelOrGoToTheMap) {
  constexpr Point kMainStart{400, 278};
  struct Case {
    const char* how;
    Point button;
    int screen;
  } cases[] = {{"yes: the story of the level", kYes, Kivo::kScreenStory},
               {"no: the map", kNo, Kivo::kScreenMap}};
  gMapStages = {{{"forest", "lake"}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // The second case starts where the first one ended, away from the main menu, and must go back
    // to find the start button.
    if (ShownScreen() != Kivo::kScreenMainMenu) {
      app->FadeToScreen(Kivo::kScreenMainMenu, ShownScreen(), 0);
      StepUntilIdle();
    }
    // One level done is what makes this a game in progress, so that the start button asks. Written
    // for each case, so that neither depends on what the other left behind.
    gCurrentProfile->stage = 0;
    gCurrentProfile->location = 0;
    gCurrentProfile->levelsDone = 1;
    Press(kMainStart);
    ASSERT_NE(app->GetDialog(Kivo::kDialogContinue), nullptr);
    Press(c.button);
    EXPECT_EQ(app->GetDialog(Kivo::kDialogContinue), nullptr);
    // Read before StepUntilIdle: the question is gone and the fader must already know its target.
    EXPECT_EQ(app->fader->targetScreen, c.screen);
    StepUntilIdle();
    EXPECT_EQ(app->ScreenAt(Kivo::kScreenMainMenu), nullptr) << "the main menu is discarded";
  }
}
