/*
 * Runs real threads against critical sections, interlocked operations and thread calls. The
 * contention tests give several threads the same shared variables and join them all before
 * checking exact totals, so a lost update shows up as a wrong count. The thread started by
 * _beginthread is not joined; it reports through atomics that the test polls.
 */
#include "platform/win32/Windows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

TEST(KernelCriticalSection, IsRecursiveWithinOneThread) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  EnterCriticalSection(&section);
  EnterCriticalSection(&section);
  // A third entry by the owner succeeds too, so the section is now held three times and needs
  // three leaves before another thread can enter.
  EXPECT_TRUE(TryEnterCriticalSection(&section));
  LeaveCriticalSection(&section);
  LeaveCriticalSection(&section);

  // Still held once: another thread must not get in.
  BOOL otherGotIn = TRUE;
  // Joining at once makes the write to otherGotIn complete before it is read below.
  std::thread([&] { otherGotIn = TryEnterCriticalSection(&section); }).join();
  EXPECT_FALSE(otherGotIn);

  LeaveCriticalSection(&section);
  std::thread([&] {
    otherGotIn = TryEnterCriticalSection(&section);
    if (otherGotIn) {
      // Ownership belongs to a thread, so the one that got in has to leave before it ends;
      // otherwise the section would still be held when it is deleted.
      LeaveCriticalSection(&section);
    }
  }).join();
  EXPECT_TRUE(otherGotIn);
  DeleteCriticalSection(&section);
}

TEST(KernelCriticalSection, ExcludesOtherThreads) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  long counter = 0; // deliberately not atomic: only the lock protects it
  int inside = 0;
  bool overlapped = false;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        EnterCriticalSection(&section);
        // With the lock working, inside goes from 0 to 1 and back to 0 within one hold. Any other
        // value here means a second thread was in the section.
        if (++inside != 1) {
          overlapped = true;
        }
        counter = counter + 1;
        --inside;
        LeaveCriticalSection(&section);
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  DeleteCriticalSection(&section);
  EXPECT_FALSE(overlapped);
  // 4 threads times 20000 rounds; two unprotected updates that overlapped would leave the sum
  // short.
  EXPECT_EQ(counter, 80000);
}

TEST(KernelInterlocked, CountersStayExactAcrossThreads) {
  LONG volatile counter = 0;
  LONG volatile down = 80000;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        InterlockedIncrement(&counter);
        InterlockedDecrement(&down);
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(counter, 80000);
  EXPECT_EQ(down, 0);
}

TEST(KernelInterlocked, ResultsFollowWin32) {
  LONG volatile value = 5;
  EXPECT_EQ(InterlockedIncrement(&value), 6);
  EXPECT_EQ(InterlockedDecrement(&value), 5);
  EXPECT_EQ(InterlockedExchange(&value, 9), 5);
  EXPECT_EQ(value, 9);
  // The add returns the value before the change, 9, while increment and decrement above return the
  // value after it.
  EXPECT_EQ(InterlockedExchangeAdd(&value, 3), 9);
  EXPECT_EQ(value, 12);
  // Compare-exchange returns the old value and swaps only on a match.
  EXPECT_EQ(InterlockedCompareExchange(&value, 1, 7), 12);
  EXPECT_EQ(value, 12);
  EXPECT_EQ(InterlockedCompareExchange(&value, 1, 12), 12);
  EXPECT_EQ(value, 1);
}

TEST(KernelInterlocked, CompareExchangeClaimsOnceAcrossThreads) {
  LONG volatile flag = 0;
  std::atomic<int> winners{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      // The old value 0 comes back just to the thread that made the swap; later ones read 1 and
      // change nothing.
      if (InterlockedCompareExchange(&flag, 1, 0) == 0) {
        ++winners;
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(winners.load(), 1);
}

struct ThreadResult {
  std::atomic<bool> done{false};
  std::atomic<DWORD> threadId{0};
  std::atomic<DWORD> lastError{0};
};

void ThreadBody(void* argument) {
  auto* result = static_cast<ThreadResult*>(argument);
  // Has to be read before SetLastError below, or the thread would report the code it set itself
  // instead of the one it started with.
  result->lastError = GetLastError();
  SetLastError(ERROR_NO_MORE_FILES);
  result->threadId = GetCurrentThreadId();
  // Set last, so that a test that sees done can rely on the other two fields and let the result go
  // out of scope.
  result->done = true;
}

TEST(KernelThreads, BeginThreadRunsDetachedWithItsArgumentAndOwnLastError) {
  SetLastError(ERROR_ALREADY_EXISTS);
  ThreadResult result;
  const std::uintptr_t thread = _beginthread(ThreadBody, 0, &result);
  ASSERT_NE(thread, static_cast<std::uintptr_t>(-1));
  // Waits up to 5000 sleeps of at least a millisecond, and stops early once the thread reports.
  for (int i = 0; i < 5000 && !result.done; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(result.done);
  EXPECT_NE(result.threadId.load(), GetCurrentThreadId());
  EXPECT_EQ(result.lastError.load(), static_cast<DWORD>(ERROR_SUCCESS));
  // The thread set ERROR_NO_MORE_FILES meanwhile, so finding the old code here shows that the two
  // threads do not share the value.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
}

TEST(KernelThreads, PrioritiesAreAcceptedAndAnsweredBack) {
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
  EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL));
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_ABOVE_NORMAL);
  EXPECT_FALSE(SetThreadPriority(GetCurrentThread(), 7));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Puts back the priority the test began with, so later tests on this thread are not affected.
  EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL));
  EXPECT_TRUE(CloseHandle(GetCurrentThread()));
}

} // namespace
