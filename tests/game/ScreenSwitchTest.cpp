// Screen changes behind the black fader, each screen's music, and the dialogs' own fade; then
// the start on damaged data.
#include "GameFixture.h"

#include "audio/MusicInterface.h"
#include "framework/WidgetManager.h"
#include "game/CBaseDialog.h"
#include "game/CBaseMenu.h"
#include "game/CFade.h"
#include "game/DialogIds.h"
#include "platform/host/headless/HeadlessHost.h"
#include "scene/PlayerProfiles.h"

#include <cmath>

#include <fstream>
#include <functional>

namespace {

// The main menu at rest with one player, reached directly through the fader.
class Switching : public GameRun {
protected:
  // The base SetUp has to run before ToMainMenu, which starts and steps the game. Each Switching
  // test therefore begins with the main menu shown, one profile present and the fader idle.
  void SetUp() override {
    GameRun::SetUp();
    ToMainMenu("Bo");
  }
};

} // namespace

// The fader adds 5 to gFadeAlpha per update, so black takes 255 / 5 = 51 updates, and the screens
// are swapped only in the update that reaches 255. A second request made on the way replaces the
// screen to drop but does not restart the darkening: 10 updates give 50, 40 more give 250, one
// more gives 255.
TEST_F(Switching, AFadeOutTakes51UpdatesAndTheLastOfTwoRequestsWins) {
  app->FadeToScreen(Kivo::kScreenWin, Kivo::kScreenMainMenu, 0);
  Step(10);
  EXPECT_EQ(gFadeAlpha, 50);
  app->FadeToScreen(Kivo::kScreenWin, -1, 0); // the same screen, with nothing deleted
  Step(40);
  EXPECT_EQ(gFadeAlpha, 250);
  EXPECT_NE(app->ScreenAt(Kivo::kScreenMainMenu), nullptr) << "not black yet";
  Step(1);
  EXPECT_EQ(gFadeAlpha, 255);
  EXPECT_EQ(app->fader->state, Kivo::FadingIn);
  EXPECT_NE(app->ScreenAt(Kivo::kScreenWin), nullptr);
  EXPECT_NE(app->ScreenAt(Kivo::kScreenMainMenu), nullptr) << "the second request deletes nothing";
  // Brightening runs at the same rate, 51 updates from 255 down to 0. Only then is the fader Idle
  // and the focus expected on the new screen.
  Step(51);
  EXPECT_EQ(app->fader->state, Kivo::Idle);
  EXPECT_EQ(app->widgetManager->mFocusWidget, static_cast<Kivo::Widget*>(app->ScreenAt(Kivo::kScreenWin)));
}

// A request during the fade-in turns the fader round at its present alpha. After 51 updates of
// darkening and 20 of brightening it stands at 255 - 20 * 5 = 155, the next update gives 160, and
// 19 more reach 255. The swap thus comes 20 updates after the request instead of 51.
TEST_F(Switching, ARequestDuringAFadeInDarkensAgainFromThere) {
  app->FadeToScreen(Kivo::kScreenWin, Kivo::kScreenMainMenu, 0);
  Step(51 + 20);
  ASSERT_EQ(app->fader->state, Kivo::FadingIn);
  EXPECT_EQ(gFadeAlpha, 155);
  app->FadeToScreen(Kivo::kScreenMainMenu, Kivo::kScreenWin, 0);
  Step(1);
  EXPECT_EQ(gFadeAlpha, 160);
  Step(19);
  EXPECT_EQ(app->ScreenAt(Kivo::kScreenWin), nullptr);
  EXPECT_NE(app->ScreenAt(Kivo::kScreenMainMenu), nullptr);
}

TEST_F(Switching, AShownScreenThatIsNotDeletedOnlyFades) {
  Kivo::CBaseMenu* menu = app->ScreenAt(Kivo::kScreenMainMenu);
  // Asking for the screen already shown, with -1 as the one to drop, must run the whole fade and
  // leave the same object in the slot. The pointer is compared, so a menu built anew at another
  // address would fail.
  app->FadeToScreen(Kivo::kScreenMainMenu, -1, 0);
  StepUntilIdle();
  EXPECT_EQ(app->ScreenAt(Kivo::kScreenMainMenu), menu);
}

TEST_F(Switching, AMissingLevelGivesAFreshMainMenu) {
  ASSERT_NE(gCurrentProfile, nullptr);
  gCurrentProfile->levelsDone = 8; // the demo has no ninth level anywhere
  app->FadeToScreen(Kivo::kScreenLevel, Kivo::kScreenMainMenu, 0);
  // The request names the main menu as the screen to drop, yet its slot must be filled at the end:
  // when the level can't be had, the game falls back to a menu instead of staying on black.
  StepUntilIdle();
  EXPECT_EQ(app->ScreenAt(Kivo::kScreenLevel), nullptr);
  ASSERT_NE(app->ScreenAt(Kivo::kScreenMainMenu), nullptr);
}

TEST_F(Switching, QuitShutsDownAtFullBlackWithoutAScreen) {
  app->FadeToScreen(Kivo::kScreenQuit, Kivo::kScreenMainMenu, 0);
  // One update short of black the alpha is 250, which leaves about 2% of the picture's light. The
  // shutdown has to wait for the 51st update, so neither flag may be set yet.
  Step(50);
  Frame();
  EXPECT_LT(Brightness(0, 0, 800, 600), 2.0) << "nearly black";
  EXPECT_FALSE(app->shutdownRequested || app->quitting);
  Step(1);
  EXPECT_EQ(gFadeAlpha, 255);
  EXPECT_EQ(ShownScreen(), 0) << "no screen is created";
  EXPECT_TRUE(app->shutdownRequested || app->quitting);
}

TEST_F(Switching, MusicOfAScreenIsNotRestartedWhenPlaying) {
  ASSERT_TRUE(app->musicInterface->IsSongPlaying(0));
  app->PlayMusicTrack(0);
  EXPECT_TRUE(app->musicInterface->IsSongPlaying(0));
  app->PlayMusicTrack(2);
  // The change of track is gradual, so the old song is asked about only after 300 updates. Checked
  // at once, it could still be playing its fade-out.
  Step(300);
  EXPECT_TRUE(app->musicInterface->IsSongPlaying(2));
  EXPECT_FALSE(app->musicInterface->IsSongPlaying(0)) << "the old track fades out and stops";
}

TEST_F(Switching, TheMusicVolumeChangesWhatIsHeard) {
  Kivo::HeadlessHost& host = *Kivo::HeadlessHost::Active();
  // Loudness is the mean absolute value of the samples pulled from the host. An empty pull is
  // divided by 1 and gives 0, not a division by zero.
  auto loudness = [&host] {
    std::vector<std::int16_t> out;
    host.PullAudio(out, 4096);
    double sum = 0;
    for (std::int16_t sample : out) {
      sum += std::abs(static_cast<double>(sample));
    }
    return sum / static_cast<double>(out.empty() ? 1 : out.size());
  };
  Step(200); // the menu music has faded in
  const double full = loudness();
  // This lower bound gives the later comparison a meaning: half of silence would prove nothing. At
  // volume 0.1 the sound must drop below half but not to zero, since the music is turned down and
  // not stopped.
  EXPECT_GT(full, 50.0) << "the menu music is heard";
  app->SetMusicVolume(0.1);
  Step(2);
  const double quiet = loudness();
  EXPECT_LT(quiet, full * 0.5);
  EXPECT_GT(quiet, 0.0);
}

TEST_F(Switching, OnlyTheFirstPressOfADialogCountsAndItsResultFollowsTheFade) {
  // The subclass records what the dialog reports and then closes it, as a real handler would. The
  // vector is handed over through a pointer before Show and must outlive the dialog.
  struct Recording : Kivo::CBaseDialog {
    using CBaseDialog::CBaseDialog;
    std::vector<std::string>* results = nullptr;
    void OnDialogResult(std::string name) override {
      results->push_back(name);
      Close();
    }
  };
  std::vector<std::string> results;
  auto* dialog = new Recording("dlgExit", Kivo::kDialogExit, nullptr);
  dialog->results = &results;
  dialog->Show(app->ScreenAt(Kivo::kScreenMainMenu));
  Step(20);
  EXPECT_EQ(dialog->fader.backgroundAlpha, 100) << "the dim layer is complete after 20 updates";
  Step(40);
  // Both presses come without an update between them. The first starts the fade-out and fixes
  // pressedName; the second must neither replace the name nor add a result.
  dialog->OnButtonPressed("btnYes");
  dialog->OnButtonPressed("btnNo");
  EXPECT_EQ(dialog->pressedName, "btnYes");
  // The dialog's fade-out also lasts 51 updates, so after 50 the result must still be held back.
  Step(50);
  EXPECT_TRUE(results.empty()) << "the dialog still fades";
  Step(1);
  EXPECT_EQ(results, std::vector<std::string>{"btnYes"});
  Step(5);
  EXPECT_EQ(app->GetDialog(Kivo::kDialogExit), nullptr);
}

TEST_F(Switching, APressWithTheEmptyNameLeavesTheDialogOpenToALaterPress) {
  std::vector<std::string> results;
  struct Recording : Kivo::CBaseDialog {
    using CBaseDialog::CBaseDialog;
    std::vector<std::string>* results = nullptr;
    void OnDialogResult(std::string name) override { results->push_back(name); }
  };
  auto* dialog = new Recording("dlgCredits", Kivo::kDialogCredits, nullptr);
  dialog->results = &results;
  dialog->Show(nullptr);
  Step(60);
  // The empty name starts the fade-out as well, but does not lock the dialog against another
  // press.
  dialog->OnButtonPressed("");
  Step(20);
  dialog->OnButtonPressed("btnOk");
  EXPECT_EQ(dialog->pressedName, "btnOk");
  // Counted from the second press, the full 51 updates are needed again. The list then holds btnOk
  // alone, so the empty press reported nothing.
  Step(51);
  EXPECT_EQ(results, std::vector<std::string>{"btnOk"}) << "the second press restarted the fade-out";
  // This handler does not close the dialog itself, so the test does it while the results vector
  // still exists.
  dialog->Close();
  Step(2);
}

TEST_F(Switching, LeavingFullScreenIsKeptInTheProfileAtTheEnd) {
  ASSERT_FALSE(app->windowed);
  app->SetWindowed(true); // what Alt+Enter does
  // Finish ends the run, and the profile file is read back from disk afterwards, so the check sees
  // what was saved and not what was left in memory.
  Finish();
  ASSERT_TRUE(LoadProfiles(kProfileFileName));
  EXPECT_EQ(gCurrentProfile->fullScreen, 0);
  CloseProfiles();
}

TEST_F(GameRun, AMissingSoundEndsTheLoadingWithTheErrorBox) {
  std::filesystem::remove(data / "data" / "sound" / "sfx" / "kamin.wav");
  // The sound may also lie there under another extension, so every file with the stem kamin is
  // removed.
  for (const auto& entry : std::filesystem::directory_iterator(data / "data" / "sound" / "sfx")) {
    if (entry.path().stem() == "kamin") {
      std::filesystem::remove(entry.path());
    }
  }
  testing::internal::CaptureStderr();
  Start();
  app->FadeToScreen(Kivo::kScreenLoading, Kivo::kScreenSplash, 0);
  StepUntilIdle();
  // Loading runs on its own thread. Waiting for it, then stepping the main loop, lets the error be
  // reported before the captured text is read.
  app->AwaitLoadingThread();
  Step(5);
  const std::string output = testing::internal::GetCapturedStderr();
  EXPECT_NE(output.find("kamin"), std::string::npos) << output;
  EXPECT_TRUE(app->startFailed);
  EXPECT_TRUE(app->quitting) << "the main loop ends";
  EXPECT_NE(gLoadingState, 2) << "no click prompt without the game's sounds";
}

// Based on GameRun and not on Switching, because the files must be damaged before the game starts.
TEST_F(GameRun, DamagedStartFilesEndTheRunInOrderWithTheirNames) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> damage;
    const char* named;
  };
  const Case cases[] = {
      {"a cut manifest",
       [](const auto& d) { std::ofstream(d / "data" / "data.xml") << "<ResourceManifest><Res"; }, "data.xml"},
      {"a missing font", [](const auto& d) { std::filesystem::remove(d / "data" / "fonts" / "small.txt"); },
       "small.txt"},
      {"a missing menu picture",
       [](const auto& d) { std::filesystem::remove(d / "data" / "images" / "menu" / "menu_back.png"); },
       "menu_back.png"},
      {"a missing preload picture",
       [](const auto& d) { std::filesystem::remove(d / "data" / "images" / "interface" / "hud_panel.png"); },
       "hud_panel.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new copy of the data for each case keeps the damage of the last one out of it, so the
    // error can only name this case's file. Finish at the end of the loop makes room for the next
    // Start.
    CopyData();
    c.damage(data);
    testing::internal::CaptureStderr();
    Start();
    app->FadeToScreen(Kivo::kScreenLoading, Kivo::kScreenSplash, 0);
    StepUntilIdle();
    app->AwaitLoadingThread();
    Step(5);
    const std::string output = testing::internal::GetCapturedStderr();
    EXPECT_NE(output.find(c.named), std::string::npos) << output;
    EXPECT_TRUE(app->startFailed);
    EXPECT_TRUE(app->quitting);
    Finish();
  }
}

TEST(GameStart, AMissingArchiveEndsTheStartWithAnErrorNamingTheFile) {
  // A fresh process: the engine's threads of earlier tests are not forked into it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The block runs in a child process, so the changed working directory does not reach the other
  // tests. InitApp must itself exit with code 1; returning from it fails the test. The last
  // argument is a pattern searched for in the child's error output.
  EXPECT_EXIT(
      {
        const std::filesystem::path empty = std::filesystem::path(std::getenv("HOME")) / "empty-game";
        std::filesystem::create_directories(empty);
        std::filesystem::current_path(empty);
        Kivo::GameApp app;
        app.changeDirectory = empty.string();
        app.commandLineRead = true;
        app.enforceSingleInstance = false;
        app.InitApp();
      },
      testing::ExitedWithCode(1), "data.dtm");
}
