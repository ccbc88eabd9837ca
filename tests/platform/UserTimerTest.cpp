// Window timers on the virtual clock: one WM_TIMER per due period, late periods merged into one,
// posted messages first, and 32-bit tick wrap-around.
#include "UserTestSupport.h"

using namespace UserTest;

namespace {

class Timers : public WindowTest {
protected:
  // Empties the queue and counts one timer's messages. Everything is still dispatched, so other
  // messages and timer procedures work as in a normal loop.
  int TimerMessages(HWND hwnd, UINT_PTR id) {
    int count = 0;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_TIMER && msg.hwnd == hwnd && msg.wParam == id) {
        ++count;
      }
      DispatchMessageA(&msg);
    }
    return count;
  }
};

TEST_F(Timers, FiresEachPeriodAndMergesLatePeriods) {
  HWND hwnd = MakeWindow();
  ASSERT_EQ(SetTimer(hwnd, 100, 50, nullptr), UINT_PTR{100});
  EXPECT_EQ(TimerMessages(hwnd, 100), 0);
  KivoClock::Advance(49);
  EXPECT_EQ(TimerMessages(hwnd, 100), 0);
  KivoClock::Advance(1);
  EXPECT_EQ(TimerMessages(hwnd, 100), 1);
  // The clock now stands 550 ms after SetTimer, and the periods missed since 50 give one message.
  // The next is due at 600, so 599 brings none and 600 brings one.
  KivoClock::Advance(500); // ten periods while the program was busy
  EXPECT_EQ(TimerMessages(hwnd, 100), 1);
  KivoClock::Advance(49);
  EXPECT_EQ(TimerMessages(hwnd, 100), 0) << "the next period keeps the timer's phase";
  KivoClock::Advance(1);
  EXPECT_EQ(TimerMessages(hwnd, 100), 1);
  EXPECT_TRUE(KillTimer(hwnd, 100));
  KivoClock::Advance(1000);
  EXPECT_EQ(TimerMessages(hwnd, 100), 0);
  // The timer is already gone, so killing it again fails.
  EXPECT_FALSE(KillTimer(hwnd, 100));
}

TEST_F(Timers, PostedMessagesComeBeforeTheTimer) {
  HWND hwnd = MakeWindow();
  SetTimer(hwnd, 7, 10, nullptr);
  KivoClock::Advance(10);
  // Posted after the timer has become due, and still delivered ahead of it.
  PostMessageA(hwnd, WM_USER + 1, 0, 0);
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER + 1);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_TIMER);
  EXPECT_EQ(msg.time, GetTickCount());
}

TEST_F(Timers, WorksAcrossTheTickWrap) {
  // Sixteen ticks before the 32-bit counter wraps. The 40 ms timer is due at tick 24 after the
  // wrap, where a plain comparison of tick values would take it for long past.
  KivoClock::UseVirtualTime(0xFFFFFFF0ull);
  HWND hwnd = MakeWindow();
  SetTimer(hwnd, 1, 40, nullptr);
  KivoClock::Advance(39);
  EXPECT_EQ(TimerMessages(hwnd, 1), 0);
  KivoClock::Advance(1);
  EXPECT_EQ(TimerMessages(hwnd, 1), 1);
}

TEST_F(Timers, ResettingATimerRestartsItsPeriodAndTheMinimumIsTen) {
  HWND hwnd = MakeWindow();
  SetTimer(hwnd, 3, 100, nullptr);
  KivoClock::Advance(60);
  // Starts the 100 ms over. The clock reaches 120 in all, but just 60 of the new period, so
  // nothing is due.
  SetTimer(hwnd, 3, 100, nullptr);
  KivoClock::Advance(60);
  EXPECT_EQ(TimerMessages(hwnd, 3), 0);
  // A period of 1 is raised to 10: nothing after 9 ms, one message after 10.
  SetTimer(hwnd, 4, 1, nullptr);
  KivoClock::Advance(9);
  EXPECT_EQ(TimerMessages(hwnd, 4), 0);
  KivoClock::Advance(1);
  EXPECT_EQ(TimerMessages(hwnd, 4), 1);
}

TEST_F(Timers, TimerProceduresAreCalledByDispatch) {
  // Static because the timer procedure is a plain function pointer, so the lambda cannot capture.
  // The counter is reset below in case the test is repeated in one process.
  static int calls = 0;
  static UINT_PTR seenId = 0;
  calls = 0;
  HWND hwnd = MakeWindow();
  SetTimer(hwnd, 9, 20, [](HWND, UINT message, UINT_PTR id, DWORD) {
    EXPECT_EQ(message, WM_TIMER);
    seenId = id;
    ++calls;
  });
  KivoClock::Advance(20);
  Pump();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seenId, UINT_PTR{9});
  EXPECT_TRUE(Only({WM_TIMER}).empty()) << "the window procedure does not see it";
}

TEST_F(Timers, DestroyingTheWindowEndsItsTimers) {
  HWND hwnd = MakeWindow();
  SetTimer(hwnd, 5, 10, nullptr);
  DestroyWindow(hwnd);
  KivoClock::Advance(100);
  MSG msg;
  // The filter looks for timer messages alone, so other leftovers cannot disturb the check.
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  // A destroyed window cannot get a new timer; 0 means failure.
  EXPECT_EQ(SetTimer(hwnd, 5, 10, nullptr), UINT_PTR{0});
}

} // namespace
