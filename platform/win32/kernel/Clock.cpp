// One clock for every counter; virtual time lets tests run hours of timing in no time.
#include "platform/win32/kernel/Clock.h"

#include "platform/win32/Kernel.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <thread>

namespace {

// NowNanoseconds is the common source of the tick counts, the performance counter and the
// millisecond clock, and gVirtual decides whether it reads the stored count or CLOCK_MONOTONIC. In
// virtual time Sleep adds to the stored count instead of blocking, so a wait and the clocks that
// measure it agree.
constexpr std::uint64_t kNanosecondsPerMillisecond = 1000000;
constexpr std::uint64_t kCounterFrequency = 10000000;

std::atomic<bool> gVirtual{false};
std::atomic<std::uint64_t> gVirtualNanoseconds{0};

std::uint64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}

} // namespace

namespace KivoClock {

void UseVirtualTime(std::uint64_t startMilliseconds) {
  // The start is stored before the flag is raised, so a thread that sees virtual time never reads
  // the count from before this call.
  gVirtualNanoseconds.store(startMilliseconds * kNanosecondsPerMillisecond);
  gVirtual.store(true);
}

void UseRealTime() {
  gVirtual.store(false);
}

bool IsVirtualTime() {
  return gVirtual.load();
}

void Advance(std::uint64_t milliseconds) {
  AdvanceNanoseconds(milliseconds * kNanosecondsPerMillisecond);
}

void AdvanceNanoseconds(std::uint64_t nanoseconds) {
  if (gVirtual.load()) {
    gVirtualNanoseconds.fetch_add(nanoseconds);
  }
}

std::uint64_t NowNanoseconds() {
  return gVirtual.load() ? gVirtualNanoseconds.load() : MonotonicNanoseconds();
}

std::uint64_t NowMilliseconds() {
  return NowNanoseconds() / kNanosecondsPerMillisecond;
}

} // namespace KivoClock

DWORD GetTickCount() {
  // The cast keeps the low 32 bits, so the count goes from 4294967295 to 0 after about 49.7 days.
  return static_cast<DWORD>(KivoClock::NowMilliseconds());
}

DWORD timeGetTime() {
  return static_cast<DWORD>(KivoClock::NowMilliseconds());
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (count == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // One count is 1000000000 / 10000000 = 100 ns, so 1234567 ns gives 12345; the rest is cut off.
  count->QuadPart = static_cast<LONGLONG>(KivoClock::NowNanoseconds() / (1000000000u / kCounterFrequency));
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (frequency == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  frequency->QuadPart = static_cast<LONGLONG>(kCounterFrequency);
  return TRUE;
}

void Sleep(DWORD milliseconds) {
  if (gVirtual.load()) {
    KivoClock::Advance(milliseconds);
    // Other threads still get their turn, as they would while this one slept.
    std::this_thread::yield();
    return;
  }
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  timespec remaining{static_cast<time_t>(milliseconds / 1000),
                     static_cast<long>(milliseconds % 1000) * 1000000L};
  // An interrupted nanosleep writes back the time still left, so a signal neither shortens nor
  // restarts the wait.
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}
