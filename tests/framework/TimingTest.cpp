#include "framework/PerfTimer.h"
#include "framework/Profiler.h"

#include <gtest/gtest.h>

#include "platform/win32/kernel/Clock.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

void SleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// On virtual time the counter moves only when the test says so.
class PrecisionTimerTest : public ::testing::Test {
protected:
  void SetUp() override { KivoClock::UseVirtualTime(5000); }
  void TearDown() override { KivoClock::UseRealTime(); }
};

TEST_F(PrecisionTimerTest, MeasuresWhileRunningAndFreezesAtStop) {
  Kivo::PrecisionTimer timer;
  EXPECT_EQ(timer.GetDurationMs(), 0.0);
  timer.Start();
  KivoClock::Advance(30);
  EXPECT_DOUBLE_EQ(timer.GetDurationMs(), 30.0);
  KivoClock::AdvanceNanoseconds(2500000);
  EXPECT_DOUBLE_EQ(timer.GetDurationMs(), 32.5);
  timer.Stop();
  KivoClock::Advance(100);
  EXPECT_DOUBLE_EQ(timer.GetDurationMs(), 32.5);
  timer.Stop();
  EXPECT_DOUBLE_EQ(timer.GetDurationMs(), 32.5);
  // A restart measures from the new start.
  timer.Start();
  KivoClock::Advance(7);
  timer.Stop();
  EXPECT_DOUBLE_EQ(timer.GetDurationMs(), 7.0);
}

TEST_F(PrecisionTimerTest, TheEngineTimerStartsAtZero) {
  EXPECT_EQ(Kivo::gPrecisionTimer.GetDurationMs(), 0.0);
}

TEST(Profiler, ReportsTheProfiledTimeInMilliseconds) {
  EXPECT_FALSE(Kivo::Profiler::IsRunning());
  const auto begin = std::chrono::steady_clock::now();
  Kivo::Profiler::Start();
  EXPECT_TRUE(Kivo::Profiler::IsRunning());
  SleepMs(250);
  Kivo::Profiler::Stop();
  const double elapsed =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  EXPECT_FALSE(Kivo::Profiler::IsRunning());
  const std::string report = Kivo::Profiler::Report();
  double total = 0;
  char end = 0;
  ASSERT_EQ(std::sscanf(report.c_str(), "Total Time: %lf%c", &total, &end), 2) << report;
  EXPECT_EQ(end, '\n');
  EXPECT_EQ(report.back(), '\n');
  // The cycle counter against the system clock. On a loaded virtual machine the counter and the
  // speed estimate drift between cores, so only the unit is pinned (a wrong unit is off by 1000).
  EXPECT_GT(total, elapsed * 0.1) << report;
  EXPECT_LT(total, elapsed * 10.0) << report;
  // Two decimals.
  EXPECT_EQ(report.size() - report.find('.'), 4u) << report;
}

TEST(Profiler, ProcessorSpeedIsMeasuredOncePerRun) {
  const std::uint64_t speed = Kivo::GetCpuSpeed();
  EXPECT_GT(speed, 1000000u);
  // A second measurement would differ in its low digits; the remembered one does not.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Kivo::GetCpuSpeed(), speed);
  }
  EXPECT_GT(Kivo::MeasureCpuSpeed(), 0u);
}

} // namespace
