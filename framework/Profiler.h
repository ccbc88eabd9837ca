// A processor-speed estimate and a whole-run profiler on the processor's cycle counter.
#pragma once

#include <cstdint>
#include <string>

namespace Kivo {

// Cycles per second measured over 10 ms; 0 without a performance counter.
std::uint64_t MeasureCpuSpeed();
// Measured once per run and remembered; at least 1.
std::uint64_t GetCpuSpeed();

class Profiler {
public:
  static void Start();
  static void Stop();
  static bool IsRunning();
  // "Total Time: %.2f\n" in milliseconds.
  static std::string Report();
};

} // namespace Kivo
