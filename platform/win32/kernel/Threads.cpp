// Threads, priorities, critical sections and interlocked operations.
#include "platform/win32/Exceptions.h"
#include "platform/win32/Kernel.h"

#include <memory>
#include <mutex>
#include <new>
#include <pthread.h>
#include <unistd.h>

namespace {

// Only remembered for GetThreadPriority; the scheduler is not told.
thread_local int tPriority = THREAD_PRIORITY_NORMAL;

// Carries both values through the single pointer that pthread_create passes on.
struct ThreadStart {
  void (*start)(void*);
  void* argument;
};

// Takes ownership of the ThreadStart and frees it on return. Fault handling is prepared before the
// caller's function runs and released after it returns.
void* RunThread(void* raw) {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(raw));
  KivoPrepareThreadForFaults();
  start->start(start->argument);
  KivoReleaseThreadFaultStack();
  return nullptr;
}

// Valid only between InitializeCriticalSection and DeleteCriticalSection, while a mutex lives in
// the section's bytes.
std::recursive_mutex& LockOf(LPCRITICAL_SECTION section) {
  return *std::launder(reinterpret_cast<std::recursive_mutex*>(section->Opaque));
}

// The mutex is built inside the caller's structure, so it must fit there.
static_assert(sizeof(std::recursive_mutex) <= sizeof(CRITICAL_SECTION::Opaque));
static_assert(alignof(std::recursive_mutex) <= alignof(CRITICAL_SECTION));

bool IsValidPriority(int priority) {
  return (priority >= THREAD_PRIORITY_LOWEST && priority <= THREAD_PRIORITY_HIGHEST) ||
         priority == THREAD_PRIORITY_IDLE || priority == THREAD_PRIORITY_TIME_CRITICAL;
}

} // namespace

std::uintptr_t _beginthread(void (*start)(void*), unsigned stackSize, void* argument) {
  const std::uintptr_t failed = static_cast<std::uintptr_t>(-1);
  if (start == nullptr) {
    return failed;
  }
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) {
    return failed;
  }
  // Nobody joins these threads, so they have to give back their resources by themselves.
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  if (stackSize != 0) {
    const long page = sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096;
    // Rounds up to whole pages: 10000 bytes with 4096-byte pages become 12288. Sizes under the
    // minimum are raised, as pthread_attr_setstacksize rejects them; zero keeps the default.
    std::size_t size = (stackSize + page - 1) / page * page;
    if (size < static_cast<std::size_t>(PTHREAD_STACK_MIN)) {
      size = PTHREAD_STACK_MIN;
    }
    pthread_attr_setstacksize(&attributes, size);
  }
  auto startInfo = std::make_unique<ThreadStart>(ThreadStart{start, argument});
  pthread_t thread;
  // The unique_ptr keeps ownership until the thread exists, so a failed start frees the record.
  // The new thread may already have freed it before release runs, so it must not be read after
  // this call.
  const int result = pthread_create(&thread, &attributes, RunThread, startInfo.get());
  pthread_attr_destroy(&attributes);
  if (result != 0) {
    return failed;
  }
  startInfo.release(); // The thread owns it now.
  return static_cast<std::uintptr_t>(thread);
}

DWORD GetCurrentThreadId() {
  // The kernel's thread id, not the pthread_t value that _beginthread returns.
  return static_cast<DWORD>(gettid());
}

DWORD GetCurrentProcessId() {
  return static_cast<DWORD>(getpid());
}

HANDLE GetCurrentThread() {
  // A pseudo handle: it means whichever thread uses it.
  return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));
}

HANDLE GetCurrentProcess() {
  return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
  if (!IsValidPriority(priority)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // For other handles the call succeeds but stores nothing, and GetThreadPriority answers normal.
  if (thread == GetCurrentThread()) {
    tPriority = priority;
  }
  return TRUE;
}

int GetThreadPriority(HANDLE thread) {
  return thread == GetCurrentThread() ? tPriority : THREAD_PRIORITY_NORMAL;
}

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
  // Recursive, because a thread may enter a section it already holds; each entry needs its own
  // leave.
  new (section->Opaque) std::recursive_mutex();
}

void EnterCriticalSection(LPCRITICAL_SECTION section) {
  LockOf(section).lock();
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
  return LockOf(section).try_lock() ? TRUE : FALSE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
  LockOf(section).unlock();
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
  LockOf(section).~recursive_mutex();
}

LONG InterlockedIncrement(LONG volatile* target) {
  return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST);
}

LONG InterlockedDecrement(LONG volatile* target) {
  return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST);
}

LONG InterlockedExchange(LONG volatile* target, LONG value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}

LONG InterlockedExchangeAdd(LONG volatile* target, LONG value) {
  // Returns the value before the addition, unlike InterlockedIncrement, which returns the new one.
  return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}

LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand) {
  // On a mismatch the builtin writes the current value into comparand, so the old value is
  // returned either way. With comparand 5 and exchange 9, a target of 5 becomes 9 and gives 5; a
  // target of 7 stays and gives 7.
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}
