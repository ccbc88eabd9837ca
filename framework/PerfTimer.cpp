/*
 * Measures the performance-counter ticks since Start and converts them to milliseconds. Stop
 * freezes the result, while reading a running timer measures again from the same start count.
 */
#include "framework/PerfTimer.h"

#include "platform/win32/Windows.h"

namespace Kivo {

PrecisionTimer gPrecisionTimer;

void PrecisionTimer::Start() {
  mRunning = true;
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  mStartCount = now.QuadPart;
}

void PrecisionTimer::Stop() {
  if (mRunning) {
    Measure();
    mRunning = false;
  }
}

double PrecisionTimer::GetDurationMs() {
  if (mRunning) {
    Measure();
  }
  return mDuration;
}

void PrecisionTimer::Measure() {
  LARGE_INTEGER now;
  LARGE_INTEGER frequency;
  QueryPerformanceCounter(&now);
  if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart == 0) {
    // Without a usable frequency the previous duration stays in place.
    return;
  }
  mDuration =
      static_cast<double>((now.QuadPart - mStartCount) * 1000) / static_cast<double>(frequency.QuadPart);
}

} // namespace Kivo
