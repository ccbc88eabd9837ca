// The level screen in the running game on the headless host: a test kind in test levels of the
// test's own scene archive; the clock, misclicks, the hint, the pause overlay, the test word and
// the way on after a level, with the profile saved.
#include "GameFixture.h"

#include "framework/WidgetManager.h"
#include "game/CBaseDialog.h"
#include "game/CDialogGameMenu.h"
#include "game/CFade.h"
#include "game/CGame.h"
#include "game/DialogIds.h"
#include "game/minigames/MiniGameRegistry.h"
#include "game/WaveBanner.h"
#include "platform/win32/kernel/DebugOutput.h"
#include "scene/FileHelpers.h"
#include "scene/PlayerProfiles.h"
#include "scene/sObj.h"
#include "scene/sObjButton.h"
#include "scene/sObjProgress.h"
#include "scene/sObjText.h"
#include "scene/sQuad.h"
#include "tests/support/SavedProfiles.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <vector>

namespace {

// A press inside the level's "target" wins; any other press is a misclick.
class TestKind : public cObjMiniBase {
public:
  // Characters that the screen handed on, in order, so that a test can see which ones reached the
  // kind.
  std::string keys;
  bool HasHint() override { return true; }
  void OnMouseDown(int x, int y, int clickCode) override {
    (void)clickCode;
    sObj* target = FindObject("target");
    // The press comes in as whole pixels and is tested against the target's quad as floats. A
    // level without a "target" treats each press as a misclick.
    if (target != nullptr && IsPointInQuad(target->quad, static_cast<float>(x), static_cast<float>(y))) {
      won = true;
      ResetMisclicks();
      SendEvent("found");
      return;
    }
    // The point and the pending flag go together: the level screen picks them up in a later step
    // and centres its cross there. OnMisclick then does the counting that can lead to the penalty.
    crossPoint = sVector2{static_cast<float>(x), static_cast<float>(y)};
    crossPending = true;
    OnMisclick();
  }
  void OnKey(char character) override { keys.push_back(character); }
};

// A namespace-scope object, so its constructor registers the kind before the tests run and the
// level screen can create it from the name in the test levels.
const MiniGameRegistration registration("test_kind", [] { return std::make_unique<TestKind>(); });

// Records what the level asks of its tutorial.
struct TutorProbe : Kivo::LevelTutor {
  // These are static because the level screen gets its probe from the factory and the tests hold
  // no pointer to it. They outlive each probe, so SetUp has to reset them.
  static inline std::vector<std::string> events;
  static inline bool blockPresses = false;
  static inline int starts = 0;
  // Returning false keeps the press from the mini-game.
  bool FilterMouseDown(int, int, int) override { return !blockPresses; }
  void OnLevelEvent(std::string name) override { events.push_back(name); }
  void Start() override { ++starts; }
};

constexpr int kTargetX = 150, kTargetY = 150; // inside "target"
constexpr int kMissX = 400, kMissY = 400;     // the play field beside it
constexpr int kHintX = 740, kHintY = 200;     // "btnHint" of the HUD

// Runs the game from the test archive up to the main menu with a profile named "Bo". Tests then
// call Enter to get into a level and move time on with Step, where 100 steps are one second. The
// clock freeze, the test mode, the typed characters and the tutor factory are global, so they are
// reset around each test.
class Level : public GameRun {
protected:
  void SetUp() override {
    GameRun::SetUp();
    UseArchive(KIVO_LEVEL_ARCHIVE);
    // The factory must be in place before a level is entered, because each level screen takes its
    // tutor from it. The level name passed in is ignored.
    Kivo::RegisterLevelTutor([](const std::string&) { return std::make_unique<TutorProbe>(); });
    TutorProbe::events.clear();
    TutorProbe::blockPresses = false;
    TutorProbe::starts = 0;
    Kivo::gLevelTestMode = false;
    Kivo::gTypedChars.clear();
    ToMainMenu("Bo");
  }

  void TearDown() override {
    // The global state is put back before the base class takes the game down, so nothing of it
    // carries over into the next test.
    Kivo::RegisterLevelTutor(nullptr);
    gClockFreeze = false;
    Kivo::gLevelTestMode = false;
    GameRun::TearDown();
  }

  // Into the level of the profile's place, past the notebook that opens by itself.
  void Enter(int stage, int location, int levelsDone) {
    // A failed ASSERT in here leaves only this helper and the calling test runs on, which is why
    // several tests check Kind() for null afterwards. The tutorial is expected to have started
    // exactly once, so a test that enters a second level must first set the counter back to 0.
    FadeIntoLevel(stage, location, levelsDone);
    ASSERT_EQ(ShownScreen(), Kivo::kScreenLevel);
    Step();
    ASSERT_NE(Notebook(), nullptr) << "the notebook opens by itself";
    EXPECT_EQ(Game()->playState, Kivo::CGame::kDialogOpen);
    CloseNotebook();
    ASSERT_EQ(Game()->playState, Kivo::CGame::kPlaying);
    EXPECT_EQ(TutorProbe::starts, 1) << "closing the first notebook starts the tutorial";
  }

  TestKind* Kind() const { return LevelKind<TestKind>(); }

  // The current profile as the file on disk holds it.
  PlayerProfile Saved() const { return SavedProfiles::InGameFile(gCurrentProfile->name); }
};

} // namespace

TEST_F(Level, TheClockRunningOutGivesTheTimeUpMessageAndThreeSecondsLaterTheDefeatMenu) {
  Enter(0, 0, 0);
  ASSERT_NE(Kind(), nullptr);
  EXPECT_EQ(Game()->timeText->text, "0:59") << "a full minute shows as the minute below";
  // Half a second is 50 steps, so the 55 below carry the clock just past zero.
  Kind()->timeLimit.remaining = 0.5f;
  Step(55);
  EXPECT_EQ(Game()->timeText->text, "0:00");
  EXPECT_TRUE(Kind()->IsLost());
  EXPECT_TRUE(gWaveBanner.active) << "the no-time message";
  // The loss came about 5 steps before this point. With these 290 the wait is near 2.95 s, still
  // short of three seconds; the 15 that follow take it to about 3.1 s.
  Step(290);
  EXPECT_EQ(app->GetDialog(Kivo::kDialogGameMenu), nullptr);
  Step(15);
  auto* defeat = dynamic_cast<Kivo::CBaseDialog*>(app->GetDialog(Kivo::kDialogGameMenu));
  ASSERT_NE(defeat, nullptr);
  EXPECT_EQ(Game()->playState, Kivo::CGame::kDialogOpen);
  // Won and lost are final: the HUD buttons do nothing more.
  Game()->OnButtonPressed("btnHint");
  // An accepted hint would have left the button disabled, so the normal state shows that the press
  // was ignored.
  EXPECT_EQ(Game()->hintButton->state, sObjButton::kNormal);
}

TEST_F(Level, MisclicksInQuickSuccessionCostThePenaltyAndEachShowsTheCross) {
  Enter(0, 0, 0);
  ASSERT_NE(Kind(), nullptr);
  // The presses are 102 steps apart, about a second, and so stay inside the misclick window. Each
  // lies 10 pixels further right, at 400, 410 and 420, so a cross left at an earlier place would
  // be noticed.
  for (int i = 0; i < 3; ++i) {
    Click(kMissX + 10 * i, kMissY);
    Step(2);
    ASSERT_EQ(Kind()->misclickCount, i + 1);
    EXPECT_FLOAT_EQ(Game()->cross->center.x, static_cast<float>(kMissX + 10 * i)) << "centred on the press";
    EXPECT_NE(Game()->cross->currentAnimation, nullptr) << "the cross plays \"go\"";
    Step(100);
  }
  EXPECT_FALSE(gWaveBanner.active);
  // Read before the fourth press, which starts the penalty. The 2 and 98 steps that follow make
  // one second, in which the clock loses about 10 s instead of 1.
  const float before = Kind()->timeLimit.remaining;
  Click(kMissX, kMissY);
  Step(2);
  EXPECT_TRUE(gWaveBanner.active) << "the penalty message";
  EXPECT_FALSE(Kind()->penaltyStarted) << "the screen took the signal";
  Step(98);
  EXPECT_NEAR(before - Kind()->timeLimit.remaining, 10.0f, 0.3f);
  // Four misclicks have sent no game event; the winning press below sends the first.
  EXPECT_TRUE(TutorProbe::events.empty());
  Click(kTargetX, kTargetY);
  Step(2);
  EXPECT_EQ(TutorProbe::events, std::vector<std::string>{"found"}) << "game events reach the tutorial";
}

TEST_F(Level, ThePressesThatTheTutorialHoldsNeverReachTheGame) {
  Enter(0, 0, 0);
  TutorProbe::blockPresses = true;
  Click(kTargetX, kTargetY);
  Step(2);
  // The press lies on the target, so letting it through would have won. The zero count shows that
  // it was not taken for a misclick either.
  EXPECT_FALSE(Kind()->IsWon());
  EXPECT_EQ(Kind()->misclickCount, 0);
}

TEST_F(Level, TheHintRechargesForAMinuteAndIsRefusedWhileCharging) {
  Enter(0, 0, 1); // untimed, so that the level outlasts the recharge
  sObjButton* hint = Game()->hintButton;
  ASSERT_NE(hint, nullptr);
  EXPECT_FALSE(Game()->coverHint->visible) << "a kind with a hint uncovers the button";
  Click(kHintX, kHintY);
  Step(2);
  EXPECT_EQ(hint->state, sObjButton::kDisabled);
  EXPECT_EQ(hint->alpha, 100);
  EXPECT_TRUE(Game()->hintBar->visible);
  ASSERT_TRUE(Game()->hintRecharge.IsRunning());
  // Ten of the sixty seconds of recharge, which leaves about 50.
  Step(1000);
  const float left = Game()->hintRecharge.remaining;
  EXPECT_NEAR(left, 50.0f, 0.1f);
  Click(kHintX, kHintY);
  Step(2);
  EXPECT_LT(Game()->hintRecharge.remaining, left) << "a press while charging does not restart it";
  EXPECT_EQ(hint->state, sObjButton::kDisabled);
  // Since the hint was used 2 + 1000 + 2 + 4970 = 5974 steps have passed, or 59.74 s, just short
  // of the minute. The next 40 steps go past it, to 60.14 s.
  Step(4970);
  EXPECT_EQ(hint->state, sObjButton::kDisabled) << Game()->hintRecharge.remaining;
  Step(40);
  EXPECT_EQ(hint->state, sObjButton::kNormal);
  EXPECT_EQ(hint->alpha, 255);
  EXPECT_FALSE(Game()->hintBar->visible);
}

TEST_F(Level, ThePauseOverlayFreezesTheLevelWhileTheWindowIsInactive) {
  Enter(0, 0, 0);
  Frame();
  // The strip from x 680 to 800 is the HUD. Its brightness while playing is the measure for the
  // darkened picture later.
  const double playing = Brightness(680, 0, 120, 600);
  const float clock = Kind()->timeLimit.remaining;
  app->OnAppDeactivated();
  // The overlay gains 4 a step, so 39 steps give 156. One more reaches 160, where it stays however
  // long the window is inactive.
  Step(39);
  EXPECT_EQ(Game()->pauseAlpha, 156);
  Step(20);
  EXPECT_EQ(Game()->pauseAlpha, 160);
  Frame();
  EXPECT_LT(Brightness(680, 0, 120, 600), playing * 0.6) << "the overlay darkens the window";
  EXPECT_GT(Brightness(300, 260, 200, 60), Brightness(0, 0, 200, 60)) << "\"PAUSE\" in the middle";
  app->OnAppActivated();
  // It fades at the same rate, 160 - 39 * 4 = 4. The level is still frozen at this last remnant,
  // and the clock must show exactly the value from before the pause.
  Step(39);
  EXPECT_EQ(Game()->pauseAlpha, 4);
  EXPECT_FLOAT_EQ(Kind()->timeLimit.remaining, clock) << "the clock stands still until the overlay is gone";
  // The first of these steps brings the overlay to 0, and the others let the clock run again.
  Step(10);
  EXPECT_EQ(Game()->pauseAlpha, 0);
  EXPECT_LT(Kind()->timeLimit.remaining, clock);
}

TEST_F(Level, TheTestWordSwitchesTheTestModeAndItsKeyCompletesTheLevel) {
  Enter(0, 0, 0);
  // The same key that completes a level in the test mode, pressed before the mode is on: it must
  // neither count the level nor reach the kind.
  Type("e");
  Step();
  EXPECT_TRUE(Kind()->keys.empty()) << "outside the test mode keys do not reach the kind";
  EXPECT_EQ(gCurrentProfile->levelsDone, 0);
  // The word is recognised at the end of what was typed, so the "e" and the two "x" before it do
  // no harm.
  Type("xxplomb");
  Step();
  EXPECT_TRUE(Kivo::gLevelTestMode);
  // In the test mode "d" freezes the clock, which the 50 steps below confirm.
  Type("d");
  Step();
  EXPECT_TRUE(gClockFreeze);
  const float clock = Kind()->timeLimit.remaining;
  Step(50);
  EXPECT_FLOAT_EQ(Kind()->timeLimit.remaining, clock);
  Type("e");
  Step();
  // The closing "b" of the word is already handed on because the mode is on by then; the "d" and
  // "e" follow it.
  EXPECT_EQ(Kind()->keys, "bde") << "from the character that switched the mode on";
  EXPECT_EQ(gCurrentProfile->levelsDone, 1);
  EXPECT_EQ(app->fader->targetScreen, Kivo::kScreenStory) << "the story scene of the next level";
  EXPECT_EQ(Saved().levelsDone, 1) << "the advance is saved at once";
  // The level is already fading out, and a second "e" must not advance the profile again.
  Type("e");
  Step();
  EXPECT_EQ(gCurrentProfile->levelsDone, 1) << "a level counts once";
}

TEST_F(Level, NoLevelDialogOutlivesItsLevelScreen) {
  // Esc and the menu button while the completed level fades away open nothing.
  Enter(0, 0, 0);
  Type("plomb");
  Step();
  ASSERT_TRUE(Kivo::gLevelTestMode);
  Type("e");
  Step();
  // The checks below depend on this state: the level is complete, but its screen still exists and
  // can receive input.
  ASSERT_TRUE(Game()->IsLeaving());
  Key(VK_ESCAPE);
  Step();
  EXPECT_EQ(app->GetDialog(Kivo::kDialogGameMenu), nullptr);
  Game()->OnButtonPressed("btnMenu");
  // The buttons are called directly because the HUD has its own way in, apart from the Esc key.
  // Neither the menu nor the notebook may open.
  Game()->OnButtonPressed("btnPurpose");
  EXPECT_EQ(app->GetDialog(Kivo::kDialogGameMenu), nullptr);
  EXPECT_EQ(app->GetDialog(Kivo::kDialogNote), nullptr);
  StepUntilIdle();
  // Input after the level has been left. No value is compared; the steps show that the game
  // survives a key and a press with no level behind them.
  Key(VK_ESCAPE);
  Click(kMissX, kMissY);
  Step(5);

  // The menu and the options it opened, over a level that is taken away: they go with it.
  Kivo::gLevelTestMode = false;
  // Enter expects exactly one start of the tutorial, and the first level of this test has used it
  // up.
  TutorProbe::starts = 0;
  Enter(0, 0, 0);
  Game()->OnButtonPressed("btnMenu");
  Step();
  auto* menu = dynamic_cast<Kivo::CBaseDialog*>(app->GetDialog(Kivo::kDialogGameMenu));
  ASSERT_NE(menu, nullptr);
  // Ownership is what takes the dialogs away: the menu belongs to the level screen, and the
  // options were opened from the menu, so both must go when the screen does.
  EXPECT_TRUE(menu->BelongsTo(Game()));
  menu->OnButtonPressed(Kivo::kButtonSettings);
  Step();
  ASSERT_NE(app->GetDialog(Kivo::kDialogOptions), nullptr);
  // Leaves the level from outside, without closing a dialog first.
  app->FadeToScreen(Kivo::kScreenMap, Kivo::kScreenLevel, 0);
  StepUntilIdle();
  EXPECT_EQ(app->ScreenAt(Kivo::kScreenLevel), nullptr);
  EXPECT_EQ(app->GetDialog(Kivo::kDialogGameMenu), nullptr);
  EXPECT_EQ(app->GetDialog(Kivo::kDialogOptions), nullptr);
  Key(VK_ESCAPE);
  Click(400, 300);
  Step(5);
  EXPECT_EQ(ShownScreen(), Kivo::kScreenMap);
}

TEST_F(Level, TheTestWordComesFromTheSettings) {
  std::ifstream in(data / "settings.ini");
  std::string settings((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Closed before the same file is opened again for writing.
  in.close();
  // Replaces the six characters of "[main]" with themselves and a new line after them, so the key
  // lands in that section. If the section were absent, find would return npos and replace would
  // throw, which fails the test.
  settings.replace(settings.find("[main]"), 6, "[main]\ntest_word=zzq");
  // The stream is a temporary, flushed and closed at the end of this statement, so the file is
  // complete before the game starts again.
  std::ofstream(data / "settings.ini", std::ios::trunc) << settings;
  // A restart makes the game read the changed settings.
  Finish();
  Start();
  // Only the word of the settings switches the mode now.
  EXPECT_EQ(Kivo::LevelTestWord(), "zzq");
  Kivo::gTypedChars = "plomb";
  EXPECT_FALSE(Kivo::MatchTypedWord(Kivo::LevelTestWord()));
  // One stray character before the word does not prevent the match. A match also uses up the typed
  // characters, so the same typing cannot switch the mode twice.
  Kivo::gTypedChars = "xzzq";
  EXPECT_TRUE(Kivo::MatchTypedWord(Kivo::LevelTestWord()));
  EXPECT_TRUE(Kivo::gTypedChars.empty());
}

TEST_F(Level, WinningALevelWithAFurtherLevelGoesOnAfterATenthOfASecondWithoutAMessage) {
  Enter(0, 0, 0);
  Click(kTargetX, kTargetY);
  Step(2);
  ASSERT_TRUE(Kind()->IsWon());
  EXPECT_FALSE(gWaveBanner.active);
  // A tenth of a second is 10 steps. The 2 already made and the 12 below go past it.
  EXPECT_FLOAT_EQ(Game()->winDelay.total, 0.1f);
  Step(12);
  EXPECT_EQ(app->fader->targetScreen, Kivo::kScreenStory);
  EXPECT_EQ(gCurrentProfile->levelsDone, 1);
  EXPECT_EQ(Saved().levelsDone, 1);
}

TEST_F(Level, WinningTheLastLevelOfALocationShowsTheMessageAndOpensTheNextLocation) {
  // With location 0 done beforehand and location 1 won here, the first one not done is 2, which is
  // the place expected below.
  gCurrentProfile->locationDone[0] = 1;
  Enter(0, 1, 0);
  Click(kTargetX, kTargetY);
  Step(2);
  EXPECT_TRUE(gWaveBanner.active) << "the congratulation";
  EXPECT_FLOAT_EQ(Game()->winDelay.total, 3.0f);
  // 282 steps since the press are 2.82 s, inside the three seconds of the message, so the fader
  // must still be idle. The 30 that follow pass the limit at 3.12 s.
  Step(280);
  EXPECT_EQ(app->fader->state, Kivo::Idle);
  Step(30);
  EXPECT_EQ(app->fader->targetScreen, Kivo::kScreenMap);
  EXPECT_EQ(gCurrentProfile->locationDone[1], 1);
  EXPECT_EQ(gCurrentProfile->location, 2) << "the first location not done";
  const PlayerProfile saved = Saved();
  EXPECT_EQ(saved.location, 2);
  EXPECT_EQ(saved.locationDone[1], 1);
  StepUntilIdle();
  EXPECT_EQ(app->ScreenAt(Kivo::kScreenLevel), nullptr) << "the level screen is discarded";
}

TEST_F(Level, FinishingTheFinalStageLeadsToTheWinScreen) {
  // The final stage of one location, whatever the demo map holds.
  gMapStages = {{{"forest", "lake", "mill", "garden"}, false}, {{"tower"}, true}};
  // The stage being played must also be the highest one reached; a win in an earlier stage only
  // leads back to the map.
  gCurrentProfile->highestStage = 1;
  Enter(1, 0, 0);
  Click(kTargetX, kTargetY);
  Step(2);
  EXPECT_FALSE(gWaveBanner.active) << "\"_iDrawCongra\" 0";
  Step(12);
  EXPECT_EQ(app->fader->targetScreen, Kivo::kScreenWin);
  StepUntilIdle();
  EXPECT_EQ(ShownScreen(), Kivo::kScreenWin);
  // The place goes back to the start of the stage, while the flag of the finished location stays
  // set.
  EXPECT_EQ(gCurrentProfile->location, 0);
  EXPECT_EQ(gCurrentProfile->levelsDone, 0);
  EXPECT_EQ(Saved().locationDone[0], 1);
}

TEST_F(Level, AnUnknownKindIsReportedAndThePlayerLeavesTheLevel) {
  gCurrentProfile->location = 2;
  // Goes to the level directly, since Enter would wait for a notebook and a running game that this
  // level does not have.
  app->FadeToScreen(Kivo::kScreenLevel, Kivo::kScreenMainMenu, 0);
  StepUntilIdle();
  ASSERT_NE(Game(), nullptr);
  EXPECT_EQ(Game()->miniGame, nullptr) << "\"Test_kind\" differs in letter case";
  EXPECT_TRUE(Game()->unplayable);
  // One step lets the level screen start its own way out; the wait after it then covers that fade.
  Step();
  StepUntilIdle();
  EXPECT_EQ(app->ScreenAt(Kivo::kScreenLevel), nullptr);
  EXPECT_EQ(ShownScreen(), Kivo::kScreenMap);
}

TEST_F(Level, ALevelWhoseDataCannotBeWonIsRefusedAndThePlayerLeavesIt) {
  gCurrentProfile->location = 3;
  // Must exist before the fade, because the refusal is written while the level is being loaded.
  KivoDebugOutput::Capture capture;
  app->FadeToScreen(Kivo::kScreenLevel, Kivo::kScreenMainMenu, 0);
  StepUntilIdle();
  ASSERT_NE(Game(), nullptr);
  EXPECT_TRUE(Game()->unplayable);
  EXPECT_EQ(Game()->miniGame, nullptr);
  // The profile counts from 0 and the level names from 1: stage 0, location 3 and no level done
  // give "Level_1_4_1".
  EXPECT_NE(capture.Text().find("Level \"Level_1_4_1\" refused: no \"_iNumCard\""), std::string::npos)
      << capture.Text();
  Step();
  StepUntilIdle();
  EXPECT_EQ(app->ScreenAt(Kivo::kScreenLevel), nullptr);
  EXPECT_EQ(ShownScreen(), Kivo::kScreenMap);
  EXPECT_EQ(gCurrentProfile->levelsDone, 0) << "nothing is counted";
}

TEST_F(Level, AProfileOutsideTheMapStartsNoLevel) {
  struct Place {
    int stage, location, levelsDone;
  };
  // Each place has one number out of range and the other two valid: a stage and a location beyond
  // the map, a negative stage and a negative level count.
  for (const Place place : {Place{7, 0, 0}, Place{0, 9, 0}, Place{-1, 0, 0}, Place{0, 0, -3}}) {
    gCurrentProfile->stage = place.stage;
    gCurrentProfile->location = place.location;
    gCurrentProfile->levelsDone = place.levelsDone;
    app->FadeToScreen(Kivo::kScreenLevel, ShownScreen(), 0);
    StepUntilIdle();
    EXPECT_EQ(app->ScreenAt(Kivo::kScreenLevel), nullptr) << place.stage << " " << place.location;
    // The main menu was shown when the fade was asked for, and it must still be shown afterwards.
    EXPECT_EQ(ShownScreen(), Kivo::kScreenMainMenu);
  }
}

// Calls LevelComplete on one open level screen again and again, with a map and a profile made up
// for each row, and compares the screen it fades to and the place it leaves in the profile.
TEST_F(Level, CompletionPicksTheNextPlace) {
  struct Case {
    const char* what;
    std::vector<MapStage> map;
    int stage, highest, location, levelsDone;
    // Flags of the first locations only; the others are cleared to 0 before each row.
    std::vector<int> doneBefore;
    int screen;
    int stageAfter, locationAfter, levelsAfter;
    std::vector<int> doneAfter;
  };
  const std::vector<MapStage> plain{{{"a", "b", "c"}, false}, {{"d"}, true}};
  const std::vector<MapStage> secret{{{"a", "secret", "c"}, false}, {{"d"}, true}};
  // With a secret location next, finishing location 0 moves straight into it and sets no flag yet;
  // finishing the secret one then marks both, giving {1, 1, 0}, and moves on to 2. With flags {1,
  // 0, 1}, finishing location 1 completes the stage, so stage 1 opens at location 0 with its flags
  // cleared. On the way to the map the level count is still raised, as from 1 to 2 in the second
  // row.
  const Case cases[] = {
      {"a further level", plain, 0, 0, 0, 0, {0, 0, 0}, Kivo::kScreenStory, 0, 0, 1, {0, 0, 0}},
      {"the last level of a location", plain, 0, 0, 0, 1, {0, 0, 0}, Kivo::kScreenMap, 0, 1, 2, {1, 0, 0}},
      {"a secret location follows", secret, 0, 0, 0, 1, {0, 0, 0}, Kivo::kScreenStory, 0, 1, 0, {0, 0, 0}},
      {"the secret location finished", secret, 0, 0, 1, 0, {0, 0, 0}, Kivo::kScreenMap, 0, 2, 1, {1, 1, 0}},
      {"the last open location opens the next stage",
       plain,
       0,
       0,
       1,
       0,
       {1, 0, 1},
       Kivo::kScreenMap,
       1,
       0,
       1,
       {0, 0, 0}},
      {"an earlier stage", plain, 0, 1, 0, 1, {0, 0, 0}, Kivo::kScreenMap, 0, 0, 2, {0, 0, 0}},
      {"the final stage", plain, 1, 1, 0, 0, {0, 0, 0}, Kivo::kScreenWin, 1, 0, 0, {1, 0, 0}},
      {"a last stage without its flag", {{{"a"}, false}}, 0, 0, 0, 1, {0}, Kivo::kScreenWin, 0, 0, 0, {1}},
      {"a location outside the map", plain, 0, 0, 6, 0, {0, 0, 0}, Kivo::kScreenMap, 0, 6, 0, {0, 0, 0}},
  };
  Enter(0, 0, 0);
  // The map is global, so the one from the archive is kept and put back after the last row.
  const std::vector<MapStage> demo = gMapStages;
  for (const Case& c : cases) {
    gMapStages = c.map;
    PlayerProfile& p = *gCurrentProfile;
    p.stage = c.stage;
    p.highestStage = c.highest;
    p.location = c.location;
    p.levelsDone = c.levelsDone;
    std::fill(std::begin(p.locationDone), std::end(p.locationDone), 0);
    for (std::size_t i = 0; i < c.doneBefore.size(); ++i) {
      p.locationDone[i] = c.doneBefore[i];
    }
    // A level counts once, so the mark from the preceding row has to be cleared or this call would
    // do nothing.
    Game()->completed = false;
    Game()->LevelComplete();
    // Read straight after the call, without a step, so the fade never gets to discard the screen
    // that the next row needs.
    EXPECT_EQ(app->fader->targetScreen, c.screen) << c.what;
    EXPECT_EQ(p.stage, c.stageAfter) << c.what;
    EXPECT_EQ(p.location, c.locationAfter) << c.what;
    EXPECT_EQ(p.levelsDone, c.levelsAfter) << c.what;
    for (std::size_t i = 0; i < c.doneAfter.size(); ++i) {
      EXPECT_EQ(p.locationDone[i], c.doneAfter[i]) << c.what << " flag " << i;
    }
    EXPECT_EQ(Saved().location, p.location) << c.what;
  }
  gMapStages = demo;
}
