/*
 * Checks the Windows time functions against a clock that can be switched between virtual and real
 * time. In virtual time Sleep and Advance move all the counters at once without waiting; in real
 * time Sleep truly waits. The clock's mode is shared by the whole process, so the fixture puts it
 * back after each test.
 */
#include "platform/win32/kernel/Clock.h"
#include "platform/win32/Windows.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

class KernelClock : public ::testing::Test {
protected:
  // Runs even when an ASSERT leaves a test early, so virtual time cannot leak into the next one.
  void TearDown() override { KivoClock::UseRealTime(); }
};

TEST_F(KernelClock, SleepAdvancesEveryCounterWithoutWaiting) {
  KivoClock::UseVirtualTime(5000);
  LARGE_INTEGER frequency{};
  LARGE_INTEGER before{};
  LARGE_INTEGER after{};
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  ASSERT_TRUE(QueryPerformanceCounter(&before));
  EXPECT_EQ(GetTickCount(), 5000u);
  EXPECT_EQ(timeGetTime(), 5000u);

  const auto wallStart = std::chrono::steady_clock::now();
  Sleep(60 * 60 * 1000);
  const auto wallElapsed = std::chrono::steady_clock::now() - wallStart;

  EXPECT_LT(wallElapsed, std::chrono::seconds(1));
  EXPECT_EQ(GetTickCount(), 5000u + 3600000u);
  EXPECT_EQ(timeGetTime(), 5000u + 3600000u);
  ASSERT_TRUE(QueryPerformanceCounter(&after));
  // Counter units times 1000 over the frequency gives milliseconds, here the full hour.
  EXPECT_EQ((after.QuadPart - before.QuadPart) * 1000 / frequency.QuadPart, 3600000);

  KivoClock::Advance(7);
  EXPECT_EQ(GetTickCount(), 5000u + 3600007u);
  EXPECT_EQ(KivoClock::NowMilliseconds(), 5000u + 3600007u);
}

TEST_F(KernelClock, CountersWrapAsUnsigned32Bits) {
  KivoClock::UseVirtualTime(0xFFFFFFFFull - 4);
  const DWORD start = timeGetTime();
  // 0xFFFFFFFF - 4 is 0xFFFFFFFB; ten more passes 32 bits and leaves 5.
  EXPECT_EQ(start, 0xFFFFFFFBu);
  Sleep(10);
  const DWORD end = timeGetTime();
  EXPECT_EQ(end, 5u);
  EXPECT_EQ(GetTickCount(), 5u);
  // The difference the engine takes stays right across the wrap.
  EXPECT_EQ(static_cast<DWORD>(end - start), 10u);
  EXPECT_GT(static_cast<LONG>(end - start), 0);
}

TEST_F(KernelClock, RealTimeSleepWaitsAndTicksAgree) {
  KivoClock::UseVirtualTime(100);
  KivoClock::UseRealTime();
  EXPECT_FALSE(KivoClock::IsVirtualTime());
  KivoClock::Advance(100000); // no effect on the real clock
  const DWORD tickStart = GetTickCount();
  const auto wallStart = std::chrono::steady_clock::now();
  Sleep(30);
  const auto waited =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - wallStart);
  const DWORD ticks = GetTickCount() - tickStart;
  EXPECT_GE(waited.count(), 30);
  // The tick count holds whole milliseconds, so it may show one less than the sleep.
  EXPECT_GE(ticks, 29u);
  EXPECT_LT(ticks, 5000u);
}

} // namespace
