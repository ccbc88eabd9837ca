// SIGTERM and SIGINT as a request to close the program's windows.
#include "UserTestSupport.h"

#include <csignal>
#include <signal.h>

using namespace UserTest;

namespace {

class CloseSignal : public WindowTest {
protected:
  // Signal handlers belong to the whole process, so they are given back before the windows go,
  // even when a test stopped early at an ASSERT.
  void TearDown() override {
    KivoHandleCloseSignals(false);
    WindowTest::TearDown();
  }

  // With a null new action, sigaction only reports the current one and changes nothing.
  static bool IsDefault(int signal) {
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    return now.sa_handler == SIG_DFL;
  }
};

TEST_F(CloseSignal, TheFirstClosesTheVisibleWindowsAndLaterOnesTakeTheirCourse) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    KivoHandleCloseSignals(true);
    EXPECT_FALSE(IsDefault(signal));
    HWND shown = MakeWindow();
    // Created without WS_VISIBLE: it must get no WM_CLOSE as long as another window is shown.
    HWND hidden = MakeWindow("TestPlain", WS_POPUP);
    std::raise(signal);
    // raise returns after the handler has run, and the request is still only pending; the WM_CLOSE
    // appears once messages are pumped.
    EXPECT_TRUE(KivoCloseSignalPending());
    Pump();
    std::vector<Record> closes = Only({WM_CLOSE});
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].hwnd, shown);
    EXPECT_FALSE(KivoCloseSignalPending());
    EXPECT_TRUE(IsDefault(SIGTERM) && IsDefault(SIGINT)) << "a second signal ends a program that hangs";
    Records().clear();
    Pump();
    EXPECT_TRUE(Only({WM_CLOSE}).empty()) << "one signal, one close";
    // Turned off so that the next round installs the handlers afresh, since the first signal set
    // both back to default.
    KivoHandleCloseSignals(false);
    DestroyWindow(shown);
    DestroyWindow(hidden);
    Pump();
    Records().clear();
  }
}

TEST_F(CloseSignal, WithNoWindowShownEveryTopLevelWindowIsClosed) {
  KivoHandleCloseSignals(true);
  HWND first = MakeWindow("TestPlain", WS_POPUP);
  HWND second = MakeWindow("TestPlain", WS_POPUP);
  std::raise(SIGTERM);
  Pump();
  std::vector<Record> closes = Only({WM_CLOSE});
  ASSERT_EQ(closes.size(), 2u);
  // Both hidden windows are closed, in the order they were created.
  EXPECT_EQ(closes[0].hwnd, first);
  EXPECT_EQ(closes[1].hwnd, second);
  KivoHandleCloseSignals(false);
  EXPECT_TRUE(IsDefault(SIGTERM)) << "what was in force before is back";
}

} // namespace
