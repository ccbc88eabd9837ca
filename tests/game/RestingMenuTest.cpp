// The main menu at rest is not drawn again by itself, and still shows every change: what the
// window shows after the loop's own drawing equals a full redraw.
#include "GameFixture.h"

#include "framework/WidgetManager.h"
#include "game/CBaseMenu.h"
#include "platform/host/headless/HeadlessHost.h"
#include "platform/win32/user/WindowHost.h"
#include "render/DDInterface.h"
#include "scene/PlayerProfiles.h"
#include "scene/sObjButton.h"
#include "scene/sObjProgress.h"
#include "scene/sObjText.h"

namespace {

class RestingMenu : public GameRun {
protected:
  void ToMainMenu() {
    GameRun::ToMainMenu("Anna");
    menu = app->ScreenAt(Kivo::kScreenMainMenu);
    ASSERT_NE(menu, nullptr);
    Step(4);
    Shown();
  }

  // Draws what is dirty, as the main loop does, and reads the window back.
  std::vector<std::uint32_t> Shown() {
    app->widgetManager->DrawDirtyWidgets();
    EXPECT_TRUE(app->display->Redraw(nullptr));
    std::vector<std::uint32_t> pixels;
    int width = 0;
    int height = 0;
    EXPECT_TRUE(Kivo::ReadWindowFrame(app->hwnd, pixels, width, height));
    return pixels;
  }

  void MoveMouse(int gameX, int gameY) {
    const POINT at = ToWindow(gameX, gameY);
    Kivo::HostEvent e;
    e.type = Kivo::HostEventType::MouseMove;
    e.window = Kivo::HostWindowOf(app->hwnd);
    e.x = at.x;
    e.y = at.y;
    Kivo::HeadlessHost::Active()->InjectEvent(e);
    Pump();
  }

  // The shown frame after the loop's drawing is the frame a full redraw gives.
  void ExpectShownIsWhole(const char* what) {
    const std::vector<std::uint32_t> shown = Shown();
    Frame();
    EXPECT_TRUE(shown == frame) << what;
  }

  Kivo::CBaseMenu* menu = nullptr;
};

TEST_F(RestingMenu, AStillMenuIsNotDrawnAgainButEveryChangeShows) {
  ToMainMenu();
  Step(2);
  EXPECT_FALSE(menu->mDirty) << "nothing changed: no redraw";
  const std::vector<std::uint32_t> still = Shown();

  // A text the code changes between updates.
  auto* welcome = dynamic_cast<sObjText*>(FindObject(menu->scene, "welcome"));
  ASSERT_NE(welcome, nullptr);
  welcome->text = "Someone else";
  Step(2);
  EXPECT_TRUE(menu->mDirty);
  ExpectShownIsWhole("the changed text");
  EXPECT_FALSE(Shown() == still);
  Step(2);
  EXPECT_FALSE(menu->mDirty) << "at rest again";

  // The mouse on a button: the cross-fade to its hover picture draws on every second update.
  auto* options = dynamic_cast<sObjButton*>(FindObject(menu->scene, "btnOptions"));
  ASSERT_NE(options, nullptr);
  MoveMouse(400, 348);
  Shown();
  ASSERT_EQ(options->state, sObjButton::kHover);
  ASSERT_GT(options->fadeAlpha, 0);
  for (int i = 0; i < 3; ++i) {
    Step(2);
    EXPECT_TRUE(menu->mDirty) << "the cross-fade goes on";
    ExpectShownIsWhole("during the cross-fade");
  }
  Step(30);
  EXPECT_EQ(options->fadeAlpha, 0);
  ExpectShownIsWhole("the hovered button");
  Step(2);
  EXPECT_FALSE(menu->mDirty) << "the mouse rests on the button: no redraw";
}

// The loading screen rests too once its bar is full and it waits for its click; until then the
// bar's easing draws on every second update.
TEST_F(RestingMenu, TheLoadingScreenWaitingForItsClickIsNotDrawnAgain) {
  Start();
  app->FadeToScreen(Kivo::kScreenLoading, Kivo::kScreenSplash, 0);
  StepUntilIdle();
  Kivo::CBaseMenu* loading = app->ScreenAt(Kivo::kScreenLoading);
  ASSERT_NE(loading, nullptr);
  StepUntilLoaded();
  ASSERT_EQ(gLoadingState, 2);
  // The bar eases to full, then keeps still.
  bool drawing = true;
  for (int i = 0; i < 200 && drawing; ++i) {
    Step(2);
    drawing = loading->mDirty;
    Shown();
  }
  Step(2);
  EXPECT_FALSE(loading->mDirty) << "nothing changed: no redraw";
  ExpectShownIsWhole("the waiting loading screen");
  auto* bar = dynamic_cast<sObjProgress*>(FindObject(loading->scene, "loadingBar"));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->value, bar->target);
  // A bar that moves again is drawn again.
  bar->SetTarget(0.5f);
  Step(2);
  EXPECT_TRUE(loading->mDirty);
  ExpectShownIsWhole("the bar on its way");
}

} // namespace
