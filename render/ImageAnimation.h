// The frame-animation description an image carries; choosing a cel by time is the user's business.
#pragma once

#include <vector>

namespace Kivo {

enum ImageAnimationType : int {
  ANIM_NONE = 0,
  ANIM_ONCE = 1,
  ANIM_PING_PONG = 2,
  ANIM_LOOP = 3,
};

class ImageAnimation {
public:
  int mKind = ANIM_NONE;
  int mDelay = 1;                // delay of an entry without one of its own
  int mFrameCount = 1;           // entries of the animation
  std::vector<int> mFrameDelays; // empty: every entry takes mDelay
  std::vector<int> mFrameOrder;  // cel shown per entry; empty: entry n shows cel n
  int mTotalTime = 0;            // at most INT_MAX, however long the delays add up to

  // Grows the delay table with zeros so that `index` exists.
  void SetPerFrameDelay(int index, int delay);
  void SetupFrames(int frameCount, int beginDelay, int endDelay);
};

} // namespace Kivo
