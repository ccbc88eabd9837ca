// The one clock behind GetTickCount, timeGetTime, QueryPerformanceCounter and Sleep. Tests switch
// it to virtual time, where it stands still until Sleep or Advance moves it on.
#pragma once

#include <cstdint>

namespace KivoClock {

// Virtual time starting at the given millisecond count (so tests can start near the 32-bit wrap).
void UseVirtualTime(std::uint64_t startMilliseconds = 0);
// Back to the monotonic clock of the system.
void UseRealTime();
bool IsVirtualTime();
// Moves virtual time on; does nothing in real time.
void Advance(std::uint64_t milliseconds);
void AdvanceNanoseconds(std::uint64_t nanoseconds);

std::uint64_t NowNanoseconds();
std::uint64_t NowMilliseconds();

} // namespace KivoClock
