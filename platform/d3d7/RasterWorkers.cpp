/*
 * Runs a task for each index below a count, spread over the calling thread and a pool of helper
 * threads that is kept between calls. A run publishes its task under mMutex and raises the
 * generation; woken helpers take a seat, then draw indices from a shared atomic counter until none
 * are left. Runs go one at a time and return only when all indices are done, so a task must not
 * start another pooled run itself.
 */
#include "platform/d3d7/RasterWorkers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace d3d7 {

namespace {

class Pool {
public:
  ~Pool() {
    {
      std::lock_guard lock(mMutex);
      // Set under the lock so that a helper between testing its condition and sleeping cannot miss
      // the wake-up.
      mStop = true;
    }
    mWake.notify_all();
    for (std::thread& t : mThreads) {
      t.join();
    }
  }

  void Run(int count, int threads, const std::function<void(int)>& task) {
    std::lock_guard runLock(mRunMutex);
    // The caller works too: 4 threads for 3 tasks give 2 helpers.
    const int helpers = std::min(threads, count) - 1;
    {
      std::unique_lock lock(mMutex);
      while (static_cast<int>(mThreads.size()) < helpers) {
        mThreads.emplace_back([this] { Work(); });
      }
      mTask = &task;
      mCount = count;
      mNext = 0;
      mSeats = helpers;
      mBusy = 0;
      ++mGeneration;
    }
    // Only as many helpers as there are seats: waking the whole pool for every flush costs every
    // sleeping thread a trip through the lock.
    for (int i = 0; i < helpers; ++i) {
      mWake.notify_one();
    }
    Take(task);
    std::unique_lock lock(mMutex);
    mSeats = 0; // helpers that wake late stay out of a finished run
    mDone.wait(lock, [this] { return mBusy == 0 && mNext.load() >= mCount; });
    mTask = nullptr;
  }

private:
  void Take(const std::function<void(int)>& task) {
    // The atomic increment hands out each index once, in no fixed order between threads.
    for (int i = mNext++; i < mCount; i = mNext++) {
      task(i);
    }
  }

  void Work() {
    std::uint64_t seen = 0;
    std::unique_lock lock(mMutex);
    for (;;) {
      mWake.wait(lock, [&] { return mStop || mGeneration != seen; });
      if (mStop) {
        return;
      }
      // A new thread starts with seen at 0, so it can join the run that created it without being
      // notified.
      seen = mGeneration;
      if (mSeats <= 0 || mTask == nullptr) {
        continue;
      }
      --mSeats;
      // Counted under the same lock as the seat, so Run cannot see zero while a helper still holds
      // the task pointer.
      ++mBusy;
      const std::function<void(int)>* task = mTask;
      lock.unlock();
      Take(*task);
      lock.lock();
      if (--mBusy == 0) {
        mDone.notify_all();
      }
    }
  }

  std::mutex mRunMutex;
  std::mutex mMutex;
  std::condition_variable mWake;
  std::condition_variable mDone;
  std::vector<std::thread> mThreads;
  const std::function<void(int)>* mTask = nullptr;
  int mCount = 0;
  std::atomic<int> mNext{0};
  int mSeats = 0;
  int mBusy = 0;
  std::uint64_t mGeneration = 0;
  bool mStop = false;
};

Pool& ThePool() {
  static Pool pool;
  return pool;
}

} // namespace

void RasterWorkers::Run(int count, int threads, const std::function<void(int)>& task) {
  if (count <= 0) {
    return;
  }
  if (threads <= 1 || count == 1) {
    for (int i = 0; i < count; ++i) {
      task(i);
    }
    return;
  }
  ThePool().Run(count, threads, task);
}

} // namespace d3d7
