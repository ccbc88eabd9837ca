// The program's application on the headless host, driven through its main window as the user
// would while StartApp runs its loop: a click on the button opens the dialog, a click on its OK
// closes it, Alt+Enter goes to full screen and back, and closing the window ends the run in order and keeps
// the settings.
#include "program/testscreen/TestApp.h"
#include "program/testscreen/TestScreen.h"

#include "framework/Dialog.h"
#include "framework/DialogButton.h"
#include "framework/WidgetManager.h"
#include "platform/win32/user/WindowHost.h"
#include "platform/win32/Windows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Plays the user from inside the loop, one step per update, and records what it saw.
class ScriptedApp : public TestApp {
public:
  enum Step { WAIT_FOR_SCREEN, CLICKED_BUTTON, CLICKED_OK, ASKED_FULL_SCREEN, ASKED_WINDOW, CLOSED };
  Step step = WAIT_FOR_SCREEN;
  int updates = 0;
  // Clock readings at the 100th and 200th update, and the screen's update count at each.
  DWORD timeAt100 = 0;
  DWORD timeAt200 = 0;
  int screenUpdatesAt100 = -1;
  int screenUpdatesAt200 = -1;
  // The frame the window showed before the click.
  std::vector<std::uint32_t> frame;
  int frameWidth = 0;
  int frameHeight = 0;
  bool threeD = false;
  int quadDraws = 0;
  bool dialogWasModal = false;
  bool dialogWasInTree = false;
  std::vector<std::string> steps;

  void UpdateOnce() override {
    TestApp::UpdateOnce();
    ++updates;
    TestScreen* screen = GetScreen();
    if (updates == 100) {
      timeAt100 = timeGetTime();
      screenUpdatesAt100 = screen->UpdatesSeen();
    } else if (updates == 200) {
      timeAt200 = timeGetTime();
      screenUpdatesAt200 = screen->UpdatesSeen();
    }
    Kivo::Dialog* dialog = GetDialog(TestScreen::kDialogId);
    switch (step) {
    case WAIT_FOR_SCREEN:
      if (updates == 200) {
        Kivo::ReadWindowFrame(hwnd, frame, frameWidth, frameHeight);
        threeD = IsHardware3DOn();
        quadDraws = screen->QuadDraws();
        const Kivo::Rect& b = TestScreen::kButtonRect;
        Click(b.mX + b.mWidth / 2, b.mY + b.mHeight / 2);
        step = CLICKED_BUTTON;
      }
      break;
    case CLICKED_BUTTON:
      if (dialog != nullptr && dialog->mFirstButton != nullptr) {
        steps.push_back("dialog opened");
        dialogWasModal = dialog->IsModal();
        dialogWasInTree = widgetManager->HasWidget(dialog);
        Kivo::DialogButton* ok = dialog->mFirstButton;
        Click(ok->mX + ok->mWidth / 2, ok->mY + ok->mHeight / 2);
        step = CLICKED_OK;
      }
      break;
    case CLICKED_OK:
      if (dialog == nullptr) {
        steps.push_back("dialog closed");
        AltEnter();
        step = ASKED_FULL_SCREEN;
      }
      break;
    case ASKED_FULL_SCREEN:
      if (!windowed) {
        steps.push_back(Kivo::IsWindowFullScreen(hwnd) ? "full screen" : "full screen asked, window not");
        AltEnter();
        step = ASKED_WINDOW;
      }
      break;
    case ASKED_WINDOW:
      if (windowed) {
        steps.push_back(Kivo::IsWindowFullScreen(hwnd) ? "windowed asked, still full screen" : "windowed");
        // A setting changed during the run must survive it.
        SetSfxVolume(0.5);
        PostMessageA(hwnd, WM_CLOSE, 0, 0);
        step = CLOSED;
      }
      break;
    case CLOSED:
      break;
    }
    // Twenty seconds without getting through the script: give up rather than hang.
    if (updates == 2000) {
      steps.push_back("gave up");
      ShutdownApp();
    }
  }
  void OnShutdownBegin() override {
    steps.push_back(IsWindowVisible(hwnd) ? "shutdown begins, window shown"
                                          : "shutdown begins, window hidden");
  }
  void OnRunLoopDone() override {
    steps.push_back(IsWindowVisible(hwnd) ? "loop done, window shown" : "loop done, window hidden");
  }
  void SaveSettings() override {
    TestApp::SaveSettings();
    steps.push_back("settings saved");
  }

  void Click(int x, int y) {
    LPARAM at = MAKELPARAM(x, y);
    PostMessageA(hwnd, WM_MOUSEMOVE, 0, at);
    PostMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(hwnd, WM_LBUTTONUP, 0, at);
  }

  // Alt is held: the key comes as a system key, with the context bit set.
  void AltEnter() {
    PostMessageA(hwnd, WM_SYSKEYDOWN, VK_RETURN, static_cast<LPARAM>(1 | 0x1C << 16 | 1 << 29));
    PostMessageA(hwnd, WM_SYSKEYUP, VK_RETURN, static_cast<LPARAM>(1 | 0x1C << 16 | 1 << 29 | 3u << 30));
  }

  int Registry(const std::string& name) {
    int value = -12345;
    ReadRegistryInteger(name, &value);
    return value;
  }
};

bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift = 0; shift <= 16; shift += 8) {
    int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d < -tolerance || d > tolerance) {
      return false;
    }
  }
  return true;
}

// The display draws in software, or through Direct3D as a stored choice asks.
struct Mode {
  const char* name;
  bool direct3D;
};

// The real clock: the loop's helper threads sleep too, and each of their sleeps would move a
// virtual clock on under the loop.
class EndToEnd : public ::testing::TestWithParam<Mode> {
protected:
  void SetUp() override {
    // The test program's own arguments are no options of the application.
    char name[] = "kivo";
    char* argv[] = {name, nullptr};
    KivoSetCommandLine(1, argv);
  }
};

TEST_P(EndToEnd, AUserRunOpensTheDialogSwitchesModesAndShutsDownInOrder) {
  const Mode mode = GetParam();
  ScriptedApp app;
  app.WriteRegistryBoolean("Is3D", mode.direct3D);
  app.InitApp();
  ASSERT_TRUE(app.initialized);
  ASSERT_NE(app.hwnd, nullptr);
  ASSERT_NE(app.GetScreen(), nullptr);
  EXPECT_EQ(app.GetScreen()->GetBounds(), Kivo::Rect(0, 0, 800, 600));
  RECT client{};
  GetClientRect(app.hwnd, &client);
  EXPECT_EQ(client.right - client.left, 800);
  EXPECT_EQ(client.bottom - client.top, 600);
  EXPECT_EQ(app.Registry("InProgress"), 1) << "the run is marked as in progress";

  app.StartApp();

  // 100 updates a second on the real clock, each of which reaches the screen. The bounds leave
  // room for a late 100th update caught up in a burst and for a busy machine.
  EXPECT_EQ(app.screenUpdatesAt200 - app.screenUpdatesAt100, 100);
  EXPECT_GE(app.timeAt200 - app.timeAt100, 900u);
  EXPECT_LE(app.timeAt200 - app.timeAt100, 1600u);

  // What the window showed is the test screen, drawn the way the display was asked to draw.
  EXPECT_EQ(app.threeD, mode.direct3D);
  ASSERT_EQ(app.frameWidth, 800);
  ASSERT_EQ(app.frameHeight, 600);
  auto pixel = [&](int x, int y) { return app.frame[static_cast<size_t>(y) * 800 + x] & 0xFFFFFFu; };
  EXPECT_EQ(pixel(790, 10), 0x183860u);
  EXPECT_EQ(pixel(5, 595), 0x183860u);
  EXPECT_EQ(pixel(TestScreen::kButtonRect.mX + 6, TestScreen::kButtonRect.mY + 6), 0xE8A820u);
  const Kivo::Rect& checker = TestScreen::kCheckerRect;
  EXPECT_PRED3(Near, pixel(checker.mX + 2, checker.mY + 2), 0xFAFAFAu, 6);
  EXPECT_PRED3(Near, pixel(checker.mX + TestScreen::kCheckerCell + 2, checker.mY + 2), 0xC82828u, 6);
  // The centre of the turning pictures keeps the gradient's middle colour whatever the angle.
  const Kivo::Rect& spinner = TestScreen::kSpinnerRect;
  EXPECT_PRED3(Near, pixel(spinner.mX + 64, spinner.mY + 64), 0x7F7F60u, 10);
  const Kivo::Rect& quad = TestScreen::kQuadRect;
  if (mode.direct3D) {
    EXPECT_GT(app.quadDraws, 0);
    EXPECT_PRED3(Near, pixel(quad.mX + 64, quad.mY + 64), 0x7F7F60u, 10);
  } else {
    EXPECT_EQ(app.quadDraws, 0);
    EXPECT_EQ(pixel(quad.mX + 64, quad.mY + 4), 0x183860u);
  }
  int imageFontPixels = 0;
  for (int y = 326; y < 340; ++y) {
    for (int x = 40; x < 740; ++x) {
      imageFontPixels += Near(pixel(x, y), 0xFFE060u, 8);
    }
  }
  EXPECT_GT(imageFontPixels, 300);

  EXPECT_TRUE(app.dialogWasModal);
  EXPECT_TRUE(app.dialogWasInTree);
  EXPECT_TRUE(app.quitting);
  EXPECT_FALSE(app.loopRunning);
  EXPECT_FALSE(IsWindowVisible(app.hwnd));
  const std::vector<std::string> expected = {"dialog opened",
                                             "dialog closed",
                                             "full screen",
                                             "windowed",
                                             "shutdown begins, window shown",
                                             "settings saved",
                                             "loop done, window hidden",
                                             "settings saved"};
  EXPECT_EQ(app.steps, expected);
  EXPECT_EQ(app.Registry("InProgress"), 0);
  EXPECT_EQ(app.Registry("SfxVolume"), 50);
  EXPECT_EQ(app.Registry("ScreenMode"), 0);
}

INSTANTIATE_TEST_SUITE_P(Display, EndToEnd,
                         ::testing::Values(Mode{"Software", false}, Mode{"Direct3D", true}),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                           return std::string(info.param.name);
                         });

} // namespace
