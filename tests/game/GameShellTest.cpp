// The game shell from a first start: splash, loading, the click, the player's name, the main
// menu, options, exit; then a second run with the saved player.
#include "GameFixture.h"

#include "audio/MusicInterface.h"
#include "framework/WidgetManager.h"
#include "game/CBaseDialog.h"
#include "game/CDialogOptions.h"
#include "game/CFade.h"
#include "game/CLoadingMenuGame.h"
#include "game/CMainMenu.h"
#include "game/DialogIds.h"
#include "scene/AnimationRecord.h"
#include "scene/PlayerProfiles.h"
#include "scene/sObjEditBox.h"
#include "scene/sObjProgress.h"
#include "scene/sObjSprite.h"
#include "scene/sObjText.h"
#include "scene/TextTable.h"

namespace {

constexpr int kEnter = 0x0D;

// Places of the demo layouts, in window pixels.
struct Spot {
  int x, y;
};
constexpr Spot kMenuWelcome{400, 114};
constexpr Spot kMenuOptions{400, 348};
constexpr Spot kMenuExit{400, 488};
constexpr Spot kDialogOk{400, 420};      // the name, credits and options dialogs' button
constexpr Spot kDialogYes{295, 370};     // yes of a yes/no dialog
constexpr Spot kQuestionOk{400, 370};    // the button of a dialog that only says something
constexpr Spot kPlayerCreate{240, 420};  // the player dialog's "create"
constexpr Spot kMusicQuarter{379, 264};  // a quarter along the music bar
constexpr Spot kFullScreenBox{233, 316}; // the options' full-screen check box

std::string WelcomeText(Kivo::GameApp& app) {
  auto* menu = app.ScreenAt(Kivo::kScreenMainMenu);
  auto* welcome = menu != nullptr ? dynamic_cast<sObjText*>(FindObject(menu->scene, "welcome")) : nullptr;
  return welcome != nullptr ? welcome->text : "<none>";
}

Kivo::CBaseDialog* Dialog(Kivo::GameApp& app, int id) {
  return dynamic_cast<Kivo::CBaseDialog*>(app.GetDialog(id));
}

} // namespace

class GameShell : public GameRun {
protected:
  // From the start to the main menu at rest, checking the screens on the way.
  void ToMainMenu() {
    Start();
    ASSERT_EQ(ShownScreen(), Kivo::kScreenSplash);
    Frame();
    EXPECT_LT(Brightness(0, 0, 800, 600), 2.0) << "the window starts black";
    StepUntilIdle();
    Frame();
    EXPECT_GT(Brightness(0, 0, 800, 600), 20.0) << "the splash picture shows";
    for (int i = 0; i < 1000 && app->ScreenAt(Kivo::kScreenLoading) == nullptr; ++i) {
      Step();
    }
    ASSERT_EQ(app->ScreenAt(Kivo::kScreenSplash), nullptr) << "the splash screen is deleted";
    ASSERT_EQ(ShownScreen(), Kivo::kScreenLoading);
    StepUntilLoaded();
    StepUntilIdle();
    ASSERT_EQ(gLoadingState, 2);
    auto* prompt =
        dynamic_cast<sObjText*>(FindObject(app->ScreenAt(Kivo::kScreenLoading)->scene, "txtLoading"));
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->text, GetText("click"));
    EXPECT_TRUE(app->musicInterface->IsSongPlaying(0)) << "the menu music starts when loading ends";
    ASSERT_NE(gLoadingBar, nullptr);
    EXPECT_FLOAT_EQ(gLoadingBar->target, 1.0f) << "the loading thread filled the bar";
    Frame();
    const double loading = Brightness(0, 0, 800, 600);
    EXPECT_GT(loading, 20.0);

    Click(400, 300);
    Step();
    EXPECT_EQ(app->fader->state, Kivo::FadingOut);
    StepUntilIdle();
    ASSERT_EQ(ShownScreen(), Kivo::kScreenMainMenu);
    EXPECT_EQ(app->ScreenAt(Kivo::kScreenLoading), nullptr);
    EXPECT_TRUE(app->musicInterface->IsSongPlaying(0));
  }
};

TEST_F(GameShell, FirstStartNameMenuOptionsExitAndASecondRun) {
  ToMainMenu();
  // Without "profile.dat": full screen, the game's cursors, music 0.5 and sound 0.7.
  EXPECT_FALSE(app->windowed);
  EXPECT_TRUE(gOptCustomCursors);
  EXPECT_DOUBLE_EQ(app->GetMusicVolume(), 0.5);
  EXPECT_DOUBLE_EQ(app->GetSfxVolume(), 0.7);
  Frame();
  const double menuAlone = Brightness(0, 0, 120, 120);
  EXPECT_GT(menuAlone, 10.0);

  // Without a profile the menu asks for a name by itself, over a dimmed window.
  Step();
  ASSERT_NE(Dialog(*app, Kivo::kDialogName), nullptr);
  Step(60);
  Frame();
  EXPECT_LT(Brightness(0, 0, 120, 120), menuAlone * 0.8) << "the dialog dims the window";
  EXPECT_TRUE(gProfiles.empty());

  // An empty name is refused while no profile exists: the dialog stays.
  Key(kEnter);
  Click(kDialogOk.x, kDialogOk.y);
  Step(80);
  ASSERT_NE(Dialog(*app, Kivo::kDialogName), nullptr);
  EXPECT_TRUE(gProfiles.empty());

  Type("Anna");
  Key(kEnter);
  ASSERT_EQ(gProfiles.size(), 1u);
  EXPECT_STREQ(gCurrentProfile->name, "Anna");
  Step(60);
  EXPECT_EQ(Dialog(*app, Kivo::kDialogName), nullptr) << "the dialog has faded out and closed";
  EXPECT_EQ(WelcomeText(*app), GetText("welcome") + " Anna");
  Step(10);
  EXPECT_EQ(Dialog(*app, Kivo::kDialogName), nullptr) << "with a profile the name is not asked again";

  // Options: the volume and the screen mode are applied at once and kept in the profile.
  EXPECT_FALSE(app->windowed) << "a first start is full screen";
  Click(kMenuOptions.x, kMenuOptions.y);
  auto* options = dynamic_cast<Kivo::CDialogOptions*>(app->GetDialog(Kivo::kDialogOptions));
  ASSERT_NE(options, nullptr);
  Step(60);
  Click(kMusicQuarter.x, kMusicQuarter.y);
  EXPECT_NEAR(gCurrentProfile->musicVolume, 0.25f, 0.02f);
  EXPECT_NEAR(app->GetMusicVolume(), 0.25, 0.02);
  Click(kFullScreenBox.x, kFullScreenBox.y);
  EXPECT_FALSE(gOptFullScreen);
  EXPECT_EQ(gCurrentProfile->fullScreen, 0);
  EXPECT_TRUE(app->windowed) << "unchecking full screen switches to the window at once";
  Click(kDialogOk.x, kDialogOk.y);
  Step(60);
  EXPECT_EQ(app->GetDialog(Kivo::kDialogOptions), nullptr);
  Frame();
  EXPECT_NEAR(Brightness(0, 0, 120, 120), menuAlone, 3.0) << "the menu shows undimmed again";

  // Exit, confirmed: the window fades to black and the application shuts down.
  Click(kMenuExit.x, kMenuExit.y);
  ASSERT_NE(Dialog(*app, Kivo::kDialogExit), nullptr);
  Step(60);
  Click(kDialogYes.x, kDialogYes.y);
  Step(55);
  EXPECT_EQ(app->GetDialog(Kivo::kDialogExit), nullptr);
  EXPECT_EQ(app->fader->state, Kivo::FadingOut);
  Step(60);
  EXPECT_TRUE(app->shutdownRequested || app->quitting);
  EXPECT_EQ(app->ScreenAt(Kivo::kScreenMainMenu), nullptr);
  Finish();

  // The saved profile.
  ASSERT_TRUE(LoadProfiles(kProfileFileName));
  ASSERT_EQ(gProfiles.size(), 1u);
  EXPECT_STREQ(gProfiles.front().name, "Anna");
  EXPECT_NEAR(gProfiles.front().musicVolume, 0.25f, 0.02f);
  EXPECT_EQ(gProfiles.front().fullScreen, 0);
  CloseProfiles();

  // A second run starts with that player, in a window, and asks no name.
  ToMainMenu();
  Step(20);
  EXPECT_TRUE(app->windowed);
  EXPECT_EQ(app->GetDialog(Kivo::kDialogName), nullptr);
  EXPECT_EQ(WelcomeText(*app), GetText("welcome") + " Anna");
  EXPECT_NEAR(app->GetMusicVolume(), 0.25, 0.02);
}

TEST_F(GameShell, ADuplicateNameIsRefusedWithItsOwnDialog) {
  ToMainMenu();
  Step();
  Type("Anna");
  Key(kEnter);
  Step(60);
  ASSERT_EQ(gProfiles.size(), 1u);

  Click(kMenuWelcome.x, kMenuWelcome.y);
  ASSERT_NE(app->GetDialog(Kivo::kDialogPlayer), nullptr);
  Step(60);
  Click(kPlayerCreate.x, kPlayerCreate.y);
  auto* name = Dialog(*app, Kivo::kDialogName);
  ASSERT_NE(name, nullptr);
  Step(60);
  Type("Anna");
  Key(kEnter);
  EXPECT_NE(app->GetDialog(Kivo::kDialogDublicate), nullptr);
  EXPECT_EQ(Dialog(*app, Kivo::kDialogName), name) << "the name dialog stays open";
  EXPECT_EQ(gProfiles.size(), 1u);
  Step(60);
  Click(kQuestionOk.x, kQuestionOk.y);
  Step(60);
  EXPECT_EQ(app->GetDialog(Kivo::kDialogDublicate), nullptr);
  EXPECT_EQ(app->widgetManager->mFocusWidget, name) << "the focus is back on the name dialog";

  // With a profile, an empty name closes the dialog without creating one.
  auto* edit = dynamic_cast<sObjEditBox*>(FindObject(name->scene, "editBox"));
  ASSERT_NE(edit, nullptr);
  edit->SetText("");
  Key(kEnter);
  Step(60);
  EXPECT_EQ(app->GetDialog(Kivo::kDialogName), nullptr);
  EXPECT_EQ(gProfiles.size(), 1u);
  EXPECT_NE(app->GetDialog(Kivo::kDialogPlayer), nullptr) << "the player dialog is still open";
}

TEST_F(GameRun, ASplashClickCutsOnlyTheWaitShort) {
  Start();
  auto* splash = dynamic_cast<sObjSprite*>(FindObject(app->ScreenAt(Kivo::kScreenSplash)->scene, "splash"));
  ASSERT_NE(splash, nullptr);
  ASSERT_NE(splash->currentAnimation, nullptr);
  EXPECT_EQ(splash->currentAnimation->name, "splash_in");
  StepUntilIdle();
  Step(5);
  ASSERT_EQ(splash->currentAnimation->name, "splash_wait");
  Click(400, 300);
  EXPECT_EQ(splash->currentAnimation->name, "splash_out");
  Click(400, 300);
  EXPECT_EQ(splash->currentAnimation->name, "splash_out") << "a click during the fade-out changes nothing";
  EXPECT_EQ(app->fader->state, Kivo::Idle);
  Step(60);
  EXPECT_EQ(app->fader->state, Kivo::FadingOut) << "the only picture is done: on to the loading screen";
}

TEST_F(GameRun, TheLoadingScreenTakesAClickOnlyOnceItAsksForOne) {
  Start();
  app->FadeToScreen(Kivo::kScreenLoading, Kivo::kScreenSplash, 0);
  StepUntilIdle();
  StepUntilLoaded();
  ASSERT_EQ(gLoadingState, 2);
  gLoadingState = 0; // as while the thread still loads
  Click(400, 300, 2);
  Step(3);
  EXPECT_EQ(app->fader->state, Kivo::Idle) << "a press before the prompt is ignored";
  gLoadingState = 2;
  Click(400, 300, 2);
  Step();
  EXPECT_EQ(app->fader->state, Kivo::FadingOut) << "any button, once the prompt shows";
  StepUntilIdle();
  EXPECT_EQ(ShownScreen(), Kivo::kScreenMainMenu);
}

// Loading that ends while the loading screen still brightens: the prompt waits for the fader, so
// the first click on it is taken.
TEST_F(GameRun, AClickAsSoonAsTheLoadingScreenAsksForOneLeadsOn) {
  Start();
  app->FadeToScreen(Kivo::kScreenLoading, Kivo::kScreenSplash, 0);
  for (int i = 0; i < 200 && app->ScreenAt(Kivo::kScreenLoading) == nullptr; ++i) {
    Step();
  }
  ASSERT_NE(app->ScreenAt(Kivo::kScreenLoading), nullptr);
  app->AwaitLoadingThread();
  auto* prompt =
      dynamic_cast<sObjText*>(FindObject(app->ScreenAt(Kivo::kScreenLoading)->scene, "txtLoading"));
  ASSERT_NE(prompt, nullptr);
  for (int i = 0; i < 200 && prompt->text != GetText("click"); ++i) {
    Step();
  }
  ASSERT_EQ(prompt->text, GetText("click"));
  Click(400, 300);
  Step();
  EXPECT_EQ(app->fader->state, Kivo::FadingOut) << "the click the prompt asked for";
  StepUntilIdle();
  EXPECT_EQ(ShownScreen(), Kivo::kScreenMainMenu);
}
