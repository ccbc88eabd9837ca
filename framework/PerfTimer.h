// A stopwatch on the performance counter, in milliseconds.
#pragma once

#include <cstdint>

namespace Kivo {

class PrecisionTimer {
public:
  void Start();
  void Stop();
  // While running, the time since Start (the timer keeps running); after Stop, the measured time.
  double GetDurationMs();

private:
  void Measure();

  std::int64_t mStartCount = 0;
  double mDuration = 0.0;
  bool mRunning = false;
};

extern PrecisionTimer gPrecisionTimer;

} // namespace Kivo
