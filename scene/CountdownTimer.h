// The timer record of every timed thing in the game: started by setting total and remaining to
// a duration in seconds and step to 0.01, then ticked once per 10 ms update.
#pragma once

struct CountdownTimer {
  float total = 0.0f;
  float remaining = 0.0f;
  float step = 0.0f;

  void Clear() { total = remaining = step = 0.0f; }
  // Never below 0: the last step lands on 0 rather than past it.
  void Tick() {
    const float next = remaining - step;
    remaining = next >= 0.0f ? next : 0.0f;
  }
  bool IsRunning() const { return remaining != 0.0f && total != 0.0f; }
  // 0 at the start, 1 at the end; 0 for a cleared timer.
  float Progress() const { return total == 0.0f ? 0.0f : 1.0f - remaining / total; }
};
