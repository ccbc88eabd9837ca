// Weak stand-ins for kernel calls whose definitions have not landed yet; the kernel's own
// definitions replace them at link time.
#include "platform/win32/user/UserErrors.h"

#include "platform/win32/kernel/Clock.h"

#include <atomic>

#include <ctime>
#include <map>
#include <mutex>

namespace {
// Supplies a clock, the last error and a handle table. The other time readings derive from
// NowNanoseconds, which takes either the monotonic clock or a virtual count that moves only when
// told to. The last error is kept per thread; the handle table is shared and used under
// gHandleLock.
thread_local DWORD tLastError = 0;
std::mutex gHandleLock;
std::map<HANDLE, std::shared_ptr<KivoKernelObject>>& Handles() {
  static auto* handles = new std::map<HANDLE, std::shared_ptr<KivoKernelObject>>;
  return *handles;
}
std::uintptr_t gNextHandle = 0x7000;
} // namespace

namespace {
std::atomic<bool> gVirtual{false};
std::atomic<std::uint64_t> gVirtualNanoseconds{0};
} // namespace

namespace KivoClock {
__attribute__((weak)) void UseVirtualTime(std::uint64_t startMilliseconds) {
  // The start time is stored before the flag is raised, so a reader that sees virtual time also
  // sees its start.
  gVirtualNanoseconds = startMilliseconds * 1000000u;
  gVirtual = true;
}
__attribute__((weak)) void UseRealTime() {
  gVirtual = false;
}
__attribute__((weak)) bool IsVirtualTime() {
  return gVirtual;
}
__attribute__((weak)) void Advance(std::uint64_t milliseconds) {
  // Has no effect on NowNanoseconds while real time is on.
  gVirtualNanoseconds += milliseconds * 1000000u;
}
__attribute__((weak)) void AdvanceNanoseconds(std::uint64_t nanoseconds) {
  gVirtualNanoseconds += nanoseconds;
}
__attribute__((weak)) std::uint64_t NowNanoseconds() {
  if (gVirtual) {
    return gVirtualNanoseconds;
  }
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}
__attribute__((weak)) std::uint64_t NowMilliseconds() {
  return NowNanoseconds() / 1000000u;
}
} // namespace KivoClock

__attribute__((weak)) DWORD GetTickCount() {
  // Cut to 32 bits, the count wraps after about 49.7 days, so intervals must be taken by unsigned
  // subtraction.
  return static_cast<DWORD>(KivoClock::NowMilliseconds());
}

__attribute__((weak)) DWORD GetLastError() {
  return tLastError;
}

__attribute__((weak)) void SetLastError(DWORD error) {
  tLastError = error;
}

__attribute__((weak)) HANDLE KivoInsertHandle(std::shared_ptr<KivoKernelObject> object) {
  std::lock_guard guard(gHandleLock);
  // A closed handle's value is not given out again, as the counter only rises: 0x7004, 0x7008 and
  // so on.
  HANDLE handle = reinterpret_cast<HANDLE>(gNextHandle += 4);
  Handles()[handle] = std::move(object);
  return handle;
}

__attribute__((weak)) std::shared_ptr<KivoKernelObject> KivoHandleObject(HANDLE handle) {
  std::lock_guard guard(gHandleLock);
  auto it = Handles().find(handle);
  // The returned copy keeps the object alive even if the handle is closed meanwhile.
  return it == Handles().end() ? nullptr : it->second;
}

__attribute__((weak)) BOOL CloseHandle(HANDLE handle) {
  std::lock_guard guard(gHandleLock);
  return Handles().erase(handle) != 0 ? TRUE : FALSE;
}
