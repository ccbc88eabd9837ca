// Weak stand-ins: the kernel part's own definitions take their place once they exist.
#include "platform/win32/user/KernelShim.h"

#include <ctime>

namespace {
thread_local DWORD tLastError = 0;
}

__attribute__((weak)) DWORD GetTickCount() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<DWORD>(static_cast<std::uint64_t>(now.tv_sec) * 1000u + now.tv_nsec / 1000000);
}

__attribute__((weak)) DWORD GetLastError() { return tLastError; }

__attribute__((weak)) void SetLastError(DWORD error) { tLastError = error; }
