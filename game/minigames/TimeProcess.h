// A process that changes a value over a number of updates and tells a listener when it starts,
// when a cycle starts or ends and when it stops.
#pragma once

#include <cstdint>

namespace zkt {

template <class T> class time_process;

enum time_process_event : int {
  kProcessStarted = 0,
  kProcessStopped = 1,
  kCycleStarted = 2,
  kCycleEnded = 3
};

template <class T> class time_process_listner {
public:
  virtual void OnProcessEvent(time_process<T>* process, int event, int parameter) = 0;

protected:
  ~time_process_listner() = default;
};

template <class T> class time_process {
public:
  static constexpr std::uint8_t kRunning = 1;
  static constexpr std::uint8_t kPaused = 2;
  static constexpr std::uint8_t kLoop = 4;

  T elapsed{};
  T duration{};
  std::uint8_t processFlags = 0;
  time_process_listner<T>* processListener = nullptr;

  virtual void Tick(T ticks) {
    if (!IsRunning() || IsPaused()) {
      return;
    }
    elapsed += ticks;
    Step(ticks);
    if (elapsed >= duration) {
      OnCycleEnd();
      if ((processFlags & kLoop) != 0) {
        elapsed -= duration;
        OnCycleStart();
      } else {
        processFlags &= static_cast<std::uint8_t>(~kRunning);
        OnStop();
      }
    }
  }
  virtual void Step(T) {}
  virtual void OnStart() { Notify(kProcessStarted); }
  virtual void OnStop() { Notify(kProcessStopped); }
  virtual void OnCycleStart() { Notify(kCycleStarted); }
  virtual void OnCycleEnd() { Notify(kCycleEnded); }

  bool IsRunning() const { return (processFlags & kRunning) != 0; }
  bool IsPaused() const { return (processFlags & kPaused) != 0; }
  void SetPaused(bool paused) {
    processFlags = paused ? static_cast<std::uint8_t>(processFlags | kPaused)
                          : static_cast<std::uint8_t>(processFlags & ~kPaused);
  }

protected:
  ~time_process() = default;

  void Notify(int event) {
    if (processListener != nullptr) {
      processListener->OnProcessEvent(this, event, 0);
    }
  }
  // A positive count becomes the duration; otherwise the last run's stays. Nothing starts while
  // there is no duration at all.
  void StartProcess(T ticks) {
    if (ticks > T{}) {
      duration = ticks;
    }
    if (duration <= T{}) {
      return;
    }
    processFlags = static_cast<std::uint8_t>((processFlags | kRunning) & ~kPaused);
    elapsed = T{};
    OnStart();
    OnCycleStart();
  }
};

} // namespace zkt
