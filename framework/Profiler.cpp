/*
 * Times a whole run in processor cycles and converts the count to milliseconds with an estimated
 * clock speed. Start clears the shared state and notes the counter, Stop computes the total, and
 * Report formats the last total. There is one state for the program, so a second Start discards
 * the run in progress. The speed is measured on first need and then kept.
 */
#include "framework/Profiler.h"

#include "framework/StringUtils.h"
#include "platform/win32/Windows.h"

namespace Kivo {

namespace {

std::uint64_t ReadCycleCounter() {
#if defined(__x86_64__) || defined(__i386__)
  return __builtin_ia32_rdtsc();
#else
  // Without a cycle counter the performance counter stands in; the speed estimate follows it.
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<std::uint64_t>(now.QuadPart);
#endif
}

std::uint64_t gCpuSpeed = 0;

// Far more reads than a running counter ever gives the same value for.
constexpr int kMaxStillReads = 10000000;

struct ProfilerState {
  bool running = false;
  std::uint64_t startCount = 0;
  std::uint64_t selfCycles = 0;
  double totalMs = 0.0;
};

ProfilerState gProfiler;

} // namespace

std::uint64_t MeasureCpuSpeed() {
  HANDLE thread = GetCurrentThread();
  const int priority = GetThreadPriority(thread);
  // Raised priority makes it less likely that another thread stretches the short measurement; the
  // old priority is restored below.
  SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST);
  std::uint64_t cycles = 0;
  LARGE_INTEGER frequency;
  if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // A hundredth of the frequency is 10 ms, hence the factor 100 on return: 30,000,000 cycles
    // give 3,000,000,000 per second.
    const LONGLONG target = now.QuadPart + frequency.QuadPart / 100;
    const std::uint64_t first = ReadCycleCounter();
    // A counter that stands still (a stopped clock) would hold the loop for ever.
    LONGLONG previous = now.QuadPart;
    int stillReads = 0;
    do {
      QueryPerformanceCounter(&now);
      stillReads = now.QuadPart == previous ? stillReads + 1 : 0;
      previous = now.QuadPart;
    } while (now.QuadPart < target && stillReads < kMaxStillReads);
    if (now.QuadPart >= target) {
      cycles = ReadCycleCounter() - first;
    }
  }
  SetThreadPriority(thread, priority);
  return cycles * 100;
}

std::uint64_t GetCpuSpeed() {
  if (gCpuSpeed > 0) {
    return gCpuSpeed;
  }
  gCpuSpeed = MeasureCpuSpeed();
  if (gCpuSpeed == 0) {
    // A failed measurement becomes 1, which keeps the division in Stop valid and prevents repeated
    // attempts.
    gCpuSpeed = 1;
  }
  return gCpuSpeed;
}

void Profiler::Start() {
  gProfiler = ProfilerState();
  gProfiler.running = true;
  gProfiler.startCount = ReadCycleCounter();
}

void Profiler::Stop() {
  // Read first, so that a speed measurement triggered below is not counted in the run.
  const std::uint64_t stopCount = ReadCycleCounter();
  gProfiler.running = false;
  const double cycles = static_cast<double>(stopCount - gProfiler.selfCycles - gProfiler.startCount);
  gProfiler.totalMs = cycles * 1000.0 / static_cast<double>(GetCpuSpeed());
}

bool Profiler::IsRunning() {
  return gProfiler.running;
}

std::string Profiler::Report() {
  return FormatString("Total Time: %.2f\n", gProfiler.totalMs);
}

} // namespace Kivo
