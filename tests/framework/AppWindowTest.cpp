// The application on the headless host: start-up, the window procedure's queue, one queued
// message per pass, activation and minimising, the screen-mode key, letterboxed mouse mapping,
// the screen-saver mode's closing on input and the orderly shutdown on SIGTERM.
#include "framework/KivoAppBase.h"
#include "framework/WidgetManager.h"
#include "platform/d3d7/D3DTestHooks.h"
#include "platform/host/headless/HeadlessHost.h"
#include "platform/host/Host.h"
#include "platform/win32/kernel/Clock.h"
#include "platform/win32/Windows.h"
#include "render/D3DInterface.h"
#include "render/DDImage.h"
#include "render/DDInterface.h"
#include "render/SharedImage.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Smallest application the tests can start. The 800 by 600 size is what the client area check, the
// too-small desktop and the letterbox centre of 400,300 are measured against, so a change here
// changes those expectations too.
class WindowApp : public Kivo::KivoAppBase {
public:
  WindowApp() {
    width = 800;
    height = 600;
    productName = "WindowTest";
    // No settings key: one test's saved screen mode must not reach the next.
    commandLineRead = true; // the test program's own arguments are not options
  }
};

// GetHost is called for its effect and its result is dropped, so that Active is only asked
// afterwards. A missing headless host ends the program with abort, because the ASSERT macros need
// a function returning void and this one returns a reference.
Kivo::HeadlessHost& Headless() {
  Kivo::GetHost();
  Kivo::HeadlessHost* host = Kivo::HeadlessHost::Active();
  if (host == nullptr) {
    std::abort();
  }
  return *host;
}

// Reduces the application's own queue to its message numbers, in order, so a test can compare the
// whole queue at once. The parameters are dropped and the queue is left as it was.
std::vector<UINT> QueuedMessages(const WindowApp& app) {
  std::vector<UINT> ids;
  for (const MSG& msg : app.messageQueue) {
    ids.push_back(msg.message);
  }
  return ids;
}

class Startup : public ::testing::Test {
protected:
  // The desktop mode belongs to the host, which outlives a single test, so it is set again before
  // each one. A desktop of 1024 by 768 leaves room for the 800 by 600 window.
  void SetUp() override { Headless().SetDesktopMode({1024, 768, 32, 60}); }
};

TEST_F(Startup, BuildsTheWindowAndTheDisplayAtTheApplicationsSize) {
  WindowApp app;
  app.InitApp();
  ASSERT_TRUE(app.initialized);
  ASSERT_NE(app.hwnd, nullptr);
  ASSERT_NE(app.invisibleWindow, nullptr);
  RECT client{};
  GetClientRect(app.hwnd, &client);
  EXPECT_EQ(client.right - client.left, 800);
  EXPECT_EQ(client.bottom - client.top, 600);
  ASSERT_NE(app.display, nullptr);
  EXPECT_TRUE(app.display->mInitialized);
  EXPECT_TRUE(app.isWindowedNow);
  // The widgets must draw into the image the display presents; a widget manager left with another
  // image would paint where nobody looks.
  EXPECT_EQ(app.widgetManager->mImage, app.display->GetScreenImage());
  EXPECT_NE(app.notifyMessage, 0u);
  EXPECT_NE(app.handCursor, nullptr);
  EXPECT_NE(app.display->mTester, nullptr) << "the display runs the application's hardware test";
  EXPECT_EQ(app.cursorThreadWindow.load(), app.hwnd);
  app.ShutdownApp();
  EXPECT_TRUE(app.quitting);
}

// Runs one list of calls on an application that was never started and again on one already shut
// down. Most calls have no expectation of their own: coming through without a crash is the result.
TEST_F(Startup, DisplayAndWindowServicesAreSafeBeforeInitAndAfterShutdown) {
  for (bool started : {false, true}) {
    SCOPED_TRACE(started ? "after shutdown" : "before start-up");
    WindowApp app;
    if (started) {
      app.InitApp();
      app.ShutdownApp();
    }
    app.mouseInWindow = true;
    app.SetCursorKind(1);
    app.RefreshCursor();
    app.RecordDisplayMode();
    app.SetHardware3D(false, true);
    app.SetVideoMemoryDrawing(true);
    app.PresentScreen(nullptr);
    app.DrawFrame();
    app.BeginPopup();
    app.EndPopup();
    app.HandleNotifyMessage(0, 0);
    app.UpdateActiveState();
    // Gives ProcessQueuedMessage a running loop and one timer message to take, so that it has work
    // to do although there is no usable window.
    app.loopRunning = true;
    app.messageQueue.push_back(MSG{app.hwnd, WM_TIMER, 100, 0, 0, {0, 0}});
    app.ProcessQueuedMessage();
    app.PutTextOnClipboard("text");
    app.EnterCrashMode();
    Kivo::SharedImageHandle handle;
    app.AcquireSharedImage(handle, "!blank", "", nullptr);
    EXPECT_NE(handle.GetImage(), nullptr);
    handle.Release();
    app.PurgeUnusedSharedImages();
    // Only the application that was never started is asked to rebuild its display: the call has to
    // report a failure and leave the refresh rate at 100.
    if (!started) {
      EXPECT_NE(app.ReinitDisplay(), Kivo::DDInterface::RESULT_OK);
      EXPECT_EQ(app.refreshRate, 100);
    }
  }
}

TEST_F(Startup, ADirect3DThatDoesNotStartFallsBackAndTheNewWindowKeepsItsTimer) {
  WindowApp app;
  app.InitApp();
  // Asks for 3D before the display is rebuilt, so that ReapplyScreenMode reaches the Direct3D
  // query which the next line makes fail.
  app.display->mIs3D = true;
  D3D7Test::FailCall("QueryInterface IID_IDirect3D7", E_FAIL);
  app.ReapplyScreenMode();
  // The hook's state is global, so it is cleared as soon as the rebuild is over; shutdown and
  // later tests then run without the forced failure.
  D3D7Test::Reset();
  EXPECT_FALSE(app.IsHardware3DOn());
  EXPECT_TRUE(app.display->mInitialized);
  EXPECT_EQ(app.widgetManager->mImage, app.display->GetScreenImage());
  // KillTimer succeeds only if that window has a timer with this number, so it serves as a probe
  // for timer 100 on the window app.hwnd now names.
  EXPECT_TRUE(KillTimer(app.hwnd, 100)) << "mouse-leave detection and the web-address watch need it";
  app.ShutdownApp();
}

TEST_F(Startup, AWindowThatDoesNotFitTheScreenIsForcedToFullScreen) {
  // Replaces the fixture's mode before the application exists. A client area of 800 by 600 cannot
  // fit on 640 by 480, so start-up has to give up the window.
  Headless().SetDesktopMode({640, 480, 32, 60});
  WindowApp app;
  app.InitApp();
  EXPECT_FALSE(app.isWindowedNow);
  EXPECT_TRUE(app.forcedFullScreen);
  app.ShutdownApp();
}

// The statement of a death test runs in a child process, so the environment variable set there
// never hides a module from the tests that follow. It is set before WindowApp is constructed, and
// the expected exit code is 0, unlike the display failures further down, which end with 1.
TEST(StartupDeathTest, WithoutDirectDrawOrDirectSoundTheProgramEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const char* hidden : {"ddraw.dll", "dsound.dll"}) {
    EXPECT_EXIT(
        {
          setenv("KIVO_HIDE_MODULES", hidden, 1);
          WindowApp app;
          app.InitApp();
        },
        ::testing::ExitedWithCode(0), "You need DirectX")
        << hidden;
  }
}

// Keeps one started application for each test. When the assertion in SetUp fails, the test body is
// skipped but TearDown still runs, so ShutdownApp must cope with a start that did not finish.
class RunningApp : public ::testing::Test {
protected:
  void SetUp() override {
    Headless().SetDesktopMode({1024, 768, 32, 60});
    app.InitApp();
    ASSERT_TRUE(app.initialized);
    // Start-up queues messages of its own; without this the tests that compare or count the queue
    // would see them too.
    app.messageQueue.clear();
  }
  void TearDown() override { app.ShutdownApp(); }
  // Calls the window procedure directly instead of posting, so its effect on messageQueue can be
  // checked on the next line without running the pump. app.hwnd is read at each call, which
  // matters once the window has been rebuilt.
  LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return Kivo::MainWindowProc(app.hwnd, message, wParam, lParam);
  }
  WindowApp app;
};

// Seven messages go in and four remain. The second timer follows a timer and is dropped, the third
// follows a key and is kept, and the key and the click after the close are refused.
TEST_F(RunningApp, NothingIsQueuedAfterACloseAndTimersAreNotStacked) {
  Send(WM_TIMER, 100);
  Send(WM_TIMER, 100);
  Send(WM_KEYDOWN, 'A');
  Send(WM_TIMER, 100);
  Send(WM_CLOSE);
  Send(WM_KEYDOWN, 'B');
  Send(WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(QueuedMessages(app), (std::vector<UINT>{WM_TIMER, WM_KEYDOWN, WM_TIMER, WM_CLOSE}));
}

TEST_F(RunningApp, SystemKeysAreSwallowedExceptAltF4WhichCloses) {
  // Bit 29 of lParam is the Alt-held flag of a system key message. The result 0 tells Windows that
  // the key was handled, yet the message is still queued for the application.
  EXPECT_EQ(Send(WM_SYSKEYDOWN, 'X', 1 << 29), 0);
  EXPECT_EQ(QueuedMessages(app), std::vector<UINT>{WM_SYSKEYDOWN});
  app.messageQueue.clear();
  Send(WM_SYSKEYDOWN, VK_F4, 1 << 29);
  MSG msg;
  // The close does not reach the application's queue within Send. Posted messages have to be
  // dispatched first, which brings them to the window procedure and from there into messageQueue.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    DispatchMessageA(&msg);
  }
  std::vector<UINT> queued = QueuedMessages(app);
  // Searches for the close instead of comparing the whole queue, because dispatching may have
  // queued other messages as well.
  EXPECT_NE(std::find(queued.begin(), queued.end(), static_cast<UINT>(WM_CLOSE)), queued.end())
      << "Alt+F4 becomes a close";
}

TEST_F(RunningApp, ThePumpProcessesOneQueuedMessagePerPass) {
  // These keys are posted to the window, not put into messageQueue. The first pass collects all
  // three and processes one, which leaves two; the second pass leaves one.
  for (int key : {'A', 'B', 'C'}) {
    PostMessageA(app.hwnd, WM_KEYDOWN, key, 0);
  }
  // Setting the state back to 0 makes the next PumpStep begin a new pass, so each call here stands
  // for one pass.
  app.pumpState = 0;
  app.PumpStep(nullptr);
  EXPECT_EQ(app.messageQueue.size(), 2u);
  app.pumpState = 0;
  app.PumpStep(nullptr);
  EXPECT_EQ(app.messageQueue.size(), 1u);
}

TEST_F(RunningApp, LosingFocusOrMinimisingMutesAutomatically) {
  Send(WM_ACTIVATEAPP, 0);
  // The loop runs until ProcessQueuedMessage returns false. The further call must not mute a
  // second time, since both counts are expected to be exactly 1.
  while (app.ProcessQueuedMessage()) {
  }
  app.ProcessQueuedMessage();
  EXPECT_FALSE(app.active);
  EXPECT_FALSE(app.hasFocus);
  EXPECT_EQ(app.muteCount, 1);
  EXPECT_EQ(app.autoMuteCount, 1);

  // Getting the focus back takes away the automatic mute, so the count returns to 0 instead of
  // growing with each change of focus.
  Send(WM_ACTIVATEAPP, 1);
  app.ProcessQueuedMessage();
  EXPECT_TRUE(app.hasFocus);
  EXPECT_EQ(app.muteCount, 0);

  // No deactivation is sent here: minimising alone has to take the focus away and mute.
  Send(WM_SIZE, SIZE_MINIMIZED);
  app.ProcessQueuedMessage();
  EXPECT_TRUE(app.minimized);
  EXPECT_FALSE(app.hasFocus);
  EXPECT_TRUE(app.IsMuted());
  // WM_SIZE carries the new client width in the low word of lParam and the height in the high
  // word.
  Send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600));
  app.ProcessQueuedMessage();
  EXPECT_FALSE(app.minimized);
  EXPECT_FALSE(app.IsMuted());
}

TEST_F(RunningApp, AltEnterTogglesFullScreenUnlessItWasForced) {
  // Each press starts from an empty queue, so the single ProcessQueuedMessage call is sure to take
  // the Alt+Enter and not a leftover.
  auto altEnter = [this] {
    app.messageQueue.clear(); // what rebuilding the window queued
    Send(WM_SYSKEYDOWN, VK_RETURN, 1 << 29);
    app.ProcessQueuedMessage();
  };
  altEnter();
  EXPECT_FALSE(app.windowed);
  EXPECT_FALSE(app.isWindowedNow);
  EXPECT_TRUE(app.display->mInitialized);

  altEnter();
  EXPECT_TRUE(app.isWindowedNow);

  // Set by hand, because the window fits this desktop and start-up did not force anything. With
  // the flag set, a third press must leave the window as it is.
  app.forcedFullScreen = true;
  altEnter();
  EXPECT_TRUE(app.isWindowedNow) << "after a forced full screen the key only reaches the widgets";
}

class ScreenSaver : public ::testing::Test {
protected:
  void SetUp() override {
    Headless().SetDesktopMode({1024, 768, 32, 60});
    // Set before InitApp so that start-up already runs as a screen saver.
    app.screenSaverMode = true;
    app.InitApp();
    ASSERT_TRUE(app.initialized);
    // Virtual time stands still until a test advances it, so the one-second wait after the monitor
    // switches off can be checked exactly and without sleeping.
    KivoClock::UseVirtualTime(500000);
    // Messages posted during start-up are thrown away here, so a close found later comes from the
    // test's own input.
    DrainPosted();
    app.messageQueue.clear();
  }
  void TearDown() override {
    // The clock is shared by the whole program; leaving it virtual would freeze time for later
    // tests.
    KivoClock::UseRealTime();
    app.ShutdownApp();
  }
  LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return Kivo::MainWindowProc(app.hwnd, message, wParam, lParam);
  }
  // Each call goes one pixel further, so no move repeats a position. The system cursor is set to
  // the point named in the message, so both sources agree.
  void MoveMouse() {
    ++x;
    SetCursorPos(x, 100);
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(x, 100));
  }
  // Whether a close was posted to the main window since the last call.
  bool DrainPosted() {
    bool closed = false;
    MSG msg;
    // Messages are removed without being dispatched, so the window procedure never sees a close
    // found here; a test that wants it carried out has to send it.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      closed = closed || (msg.message == WM_CLOSE && msg.hwnd == app.hwnd);
    }
    return closed;
  }
  WindowApp app;
  int x = 10;
};

TEST_F(ScreenSaver, AKeyOrAClickClosesAtOnce) {
  struct Case {
    UINT message;
    WPARAM wParam;
  } cases[] = {{WM_KEYDOWN, 'A'},
               {WM_SYSKEYDOWN, VK_MENU},
               {WM_LBUTTONDOWN, 0},
               {WM_RBUTTONDOWN, 0},
               {WM_MBUTTONDOWN, 0}};
  for (const Case& c : cases) {
    // The flag stays set once a close is under way. Clearing it makes each case post a close of
    // its own.
    app.screenSaver.closing = false;
    Send(c.message, c.wParam);
    EXPECT_TRUE(DrainPosted()) << std::hex << c.message;
  }
}

TEST_F(ScreenSaver, SystemCommandsAreSwallowedAndThreeMovesAreForgiven) {
  for (WPARAM command : {SC_CLOSE, SC_NEXTWINDOW, SC_PREVWINDOW, SC_SCREENSAVE}) {
    EXPECT_EQ(Send(WM_SYSCOMMAND, command), 0);
  }
  for (int i = 0; i < 3; ++i) {
    MoveMouse();
  }
  EXPECT_TRUE(app.messageQueue.empty()) << "the first moves are handled by the filter alone";
  EXPECT_FALSE(DrainPosted());
  MoveMouse();
  EXPECT_TRUE(DrainPosted()) << "the fourth move closes";
  EXPECT_TRUE(app.screenSaver.closing);

  // The posted close then takes the ordinary way and ends the program.
  Send(WM_CLOSE);
  // DrainPosted removed the posted close without delivering it, so the test sent one itself;
  // working through the queue carries it out and sets quitting.
  while (app.ProcessQueuedMessage()) {
  }
  EXPECT_TRUE(app.quitting);
}

TEST_F(ScreenSaver, TheMonitorSwitchingOffIsNoInputForASecond) {
  // Four moves use up the three that are forgiven, so from here on a single move would close if
  // the monitor rule did not hold it back.
  for (int i = 0; i < 4; ++i) {
    MoveMouse();
  }
  DrainPosted();
  app.screenSaver.closing = false;
  // The value 2 means that the display is being switched off. The move, the deactivation and the
  // close that follow all fall in the same virtual instant and must post nothing.
  Send(WM_SYSCOMMAND, SC_MONITORPOWER, 2);
  MoveMouse();
  Send(WM_ACTIVATEAPP, 0);
  Send(WM_CLOSE);
  EXPECT_FALSE(DrainPosted());
  Send(WM_ACTIVATEAPP, 1);
  // Virtual time is in milliseconds, so this is the full second after which a move counts as input
  // again.
  KivoClock::Advance(1000);
  MoveMouse();
  EXPECT_TRUE(DrainPosted()) << "a move a second later closes";
  app.screenSaver.closing = false;
  // Starts the quiet second anew to show that it covers moves but not keys.
  Send(WM_SYSCOMMAND, SC_MONITORPOWER, 2);
  Send(WM_KEYDOWN, 'A');
  EXPECT_TRUE(DrainPosted()) << "a key closes even right after";
}

TEST(CloseSignal, ATermSignalShutsTheProgramDownInOrder) {
  Headless().SetDesktopMode({1024, 768, 32, 60});
  WindowApp app;
  // Settings are stored under this key, so it must be set before InitApp, which has to leave
  // InProgress at 1 there.
  app.registryKey = "SignalTest";
  app.InitApp();
  ASSERT_TRUE(app.initialized);
  // Starts at a value that is neither 0 nor 1, so it cannot be mistaken for a stored one.
  int inProgress = -1;
  ASSERT_TRUE(app.ReadRegistryInteger("InProgress", &inProgress));
  ASSERT_EQ(inProgress, 1);
  KivoHandleCloseSignals(true);
  // The handler has run by the time raise returns, but the program is shut down by the pump passes
  // below, not in the handler. The limit of 200 passes turns a lost signal into a failure instead
  // of a hang.
  std::raise(SIGTERM);
  for (int pass = 0; pass < 200 && !app.quitting; ++pass) {
    app.PumpStep(nullptr);
  }
  KivoHandleCloseSignals(false);
  EXPECT_TRUE(app.quitting);
  EXPECT_TRUE(app.demoClosing) << "the close came through the queue";
  ASSERT_TRUE(app.ReadRegistryInteger("InProgress", &inProgress));
  EXPECT_EQ(inProgress, 0) << "the settings were saved";
}

TEST(Letterbox, MouseInTheFullScreenPictureMapsToApplicationCoordinates) {
  Headless().SetDesktopMode({1920, 1080, 32, 60});
  WindowApp app;
  // Full screen has to be chosen before InitApp, which builds the window and the display from it.
  app.windowed = false;
  app.InitApp();
  ASSERT_FALSE(app.isWindowedNow);
  const Kivo::Rect& shown = app.display->mPresentRect;
  ASSERT_GT(shown.mWidth, 0);
  struct Case {
    int windowX, windowY, appX, appY;
  } cases[] = {
      {shown.mX, shown.mY, 0, 0},
      {shown.mX + shown.mWidth / 2, shown.mY + shown.mHeight / 2, 400, 300},
  };
  for (const Case& c : cases) {
    int x = c.windowX;
    int y = c.windowY;
    // The mapping changes its arguments in place, hence the copies. For a picture of 1440 by 1080
    // at 240,0 the middle is 960,540; less the origin that is 720,540, and scaled by 800/1440 it
    // becomes 400,300.
    app.widgetManager->MapWindowToApp(x, y);
    EXPECT_EQ(x, c.appX);
    EXPECT_EQ(y, c.appY);
  }
  app.ShutdownApp();
}

} // namespace

namespace {

class HardwareQuestions : public ::testing::Test {
protected:
  void SetUp() override { Headless().SetDesktopMode({1024, 768, 32, 60}); }
  // Runs an application whose 3D flag was switched on in this session, answering the boxes.
  static std::vector<Kivo::HeadlessHost::ShownMessageBox> Destroy(const char* answers, bool switched,
                                                                  bool troubled) {
    {
      // Held by a pointer so that the destructor, which asks the questions and stores the answer,
      // runs at a chosen point between the two looks at the message boxes.
      auto app = std::make_unique<WindowApp>();
      app->registryKey = "Questions";
      app->InitApp();
      app->display->mIs3D = true;
      app->display->mTester.reset(); // no recommendation: the switch is asked about
      app->threeDChangedThisSession = switched;
      Kivo::D3DRenderTargetLost = troubled;
      Headless().SetMessageBoxAnswers(answers);
      // The host keeps adding to one list of boxes for the whole run, so only those after this
      // count belong to this application.
      size_t before = Headless().ShownMessageBoxes().size();
      app.reset();
      auto shown = Headless().ShownMessageBoxes();
      // This flag is global and would make the next application look troubled too.
      Kivo::D3DRenderTargetLost = false;
      return {shown.begin() + static_cast<long>(before), shown.end()};
    }
  }
  // Reads through a second application that is never started and only shares the settings key. A
  // false result means that no value is stored, which is different from a stored false.
  static bool StoredIs3D(bool* value) {
    WindowApp reader;
    reader.registryKey = "Questions";
    return reader.ReadRegistryBoolean("Is3D", value);
  }
};

TEST_F(HardwareQuestions, NoSwitchAndNoTroubleAsksNothing) {
  EXPECT_TRUE(Destroy("yes", false, false).empty());
  bool value = false;
  EXPECT_FALSE(StoredIs3D(&value));
}

// Both reasons for a question are present, but only one box may appear. Refusing leaves the value
// absent instead of storing false.
TEST_F(HardwareQuestions, AnsweringNoToTheSwitchLeavesIs3DUnwritten) {
  auto shown = Destroy("no", true, true);
  ASSERT_EQ(shown.size(), 1u) << "the trouble question is skipped after the switch question";
  EXPECT_NE(shown[0].text.find("Hardware Acceleration was switched on"), std::string::npos);
  EXPECT_NE(shown[0].caption.find("Hardware Acceleration Confirmation"), std::string::npos);
  bool value = false;
  EXPECT_FALSE(StoredIs3D(&value));
}

TEST_F(HardwareQuestions, YesKeepsAccelerationAndTroubleAnsweredNoTurnsItOff) {
  Destroy("yes", true, false);
  bool value = false;
  ASSERT_TRUE(StoredIs3D(&value));
  EXPECT_TRUE(value);

  // The earlier yes stored true, so reading false afterwards proves that this answer overwrote it.
  auto shown = Destroy("no", false, true);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].text.find("may not have been working correctly"), std::string::npos);
  ASSERT_TRUE(StoredIs3D(&value));
  EXPECT_FALSE(value);
}

} // namespace

namespace {

TEST(StartupDeathTest, ADisplayThatCannotStartEndsTheProgramWithItsReason) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        WindowApp app;
        // Loaded by the constructor, then gone when the display looks for its entry points.
        setenv("KIVO_HIDE_MODULES", "ddraw.dll", 1);
        app.InitApp();
      },
      ::testing::ExitedWithCode(1), "Failed to initialize DirectDraw: RESULT_DD_CREATE_FAIL");
}

// A window has to use the desktop's colour depth, here 24 bits, while full screen sets a mode of
// its own; that is the way out when the depth is refused.
TEST(StartupColourDepth, ARefusedDesktopDepthInAWindowForcesFullScreen) {
  Headless().SetDesktopMode({1024, 768, 24, 60});
  WindowApp app;
  app.InitApp();
  EXPECT_TRUE(app.forcedFullScreen);
  EXPECT_FALSE(app.isWindowedNow);
  EXPECT_TRUE(app.display->mInitialized);
  app.ShutdownApp();
}

TEST(StartupDeathTest, ARefusedDepthAfterFullScreenFailedIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Headless().SetDesktopMode({1024, 768, 24, 60});
        WindowApp app;
        app.fullScreenFailed = true;
        app.InitApp();
      },
      ::testing::ExitedWithCode(1), "Please set your desktop color depth to 16 bit.");
}

} // namespace

namespace {

// Notes each start-up step as it is called. Where a step also depends on state, it notes a
// question mark if the state is wrong, so one comparison checks both order and state.
class OrderApp : public WindowApp {
public:
  std::vector<std::string> steps;
  void OnBeforeLoadSettings() override { steps.push_back("before settings"); }
  void LoadSettings() override {
    steps.push_back("settings");
    WindowApp::LoadSettings();
  }
  // Does not call the base version, so the test program's own arguments are never parsed; it only
  // sets the flag that marks them as read.
  void ReadCommandLine() override {
    steps.push_back("command line");
    commandLineRead = true;
  }
  void OnBeforeDisplayInit() override {
    // At this step the hidden window must exist and the main window must not.
    steps.push_back(hwnd == nullptr && invisibleWindow ? "before display" : "?");
  }
  void BuildMainWindow() override {
    steps.push_back("main window");
    WindowApp::BuildMainWindow();
  }
  Kivo::MusicInterface* ChooseMusicInterface(HWND window) override {
    steps.push_back(window == invisibleWindow ? "music for the hidden window" : "music");
    return WindowApp::ChooseMusicInterface(window);
  }
  // The hook has to run before initialized is set, so finding it already true counts as wrong.
  void OnInitDone() override { steps.push_back(initialized ? "?" : "done"); }
};

TEST(StartupOrder, StepsRunInTheirOrder) {
  Headless().SetDesktopMode({1024, 768, 32, 60});
  OrderApp app;
  // The WindowApp constructor marks the command line as read; without this the command line step
  // would be skipped.
  app.commandLineRead = false;
  app.InitApp();
  EXPECT_EQ(app.steps,
            (std::vector<std::string>{"before settings", "settings", "command line", "before display",
                                      "main window", "music for the hidden window", "done"}));
  EXPECT_TRUE(app.initialized);
  EXPECT_NE(app.mainThreadId, 0u);
  app.ShutdownApp();
}

} // namespace

namespace {

TEST(HardwareTest, TheFirstStartPassesItAndSwitchesAccelerationOn) {
  Headless().SetDesktopMode({1024, 768, 32, 60});
  WindowApp app;
  // A key used by no other test here, so no earlier result or 3D choice of theirs is found and the
  // hardware test runs as on a first start.
  app.registryKey = "FirstStart";
  app.InitApp();
  ASSERT_NE(app.display->mTester, nullptr);
  EXPECT_EQ(app.display->mTester->FailureReason(), "");
  EXPECT_EQ(app.display->mTester->Warning(), "");
  EXPECT_TRUE(app.IsHardware3DOn());
  EXPECT_TRUE(app.HardwareTestRecommends3D());
  app.ShutdownApp();
}

} // namespace
