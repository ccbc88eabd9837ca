/*
 * Turns a frame count and optional first and last delays into a finished animation: the cel order,
 * one delay per entry and the total time. The kind, the default delay and any SetPerFrameDelay
 * calls must come before SetupFrames, which resolves them together. Entries still at zero then
 * take the default delay.
 */
#include "render/ImageAnimation.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace Kivo {

void ImageAnimation::SetPerFrameDelay(int index, int delay) {
  if (index < 0) {
    return;
  }
  if (static_cast<std::size_t>(index) >= mFrameDelays.size()) {
    mFrameDelays.resize(static_cast<std::size_t>(index) + 1, 0);
  }
  mFrameDelays[static_cast<std::size_t>(index)] = delay;
}

void ImageAnimation::SetupFrames(int frameCount, int beginDelay, int endDelay) {
  mFrameCount = frameCount <= 0 ? 1 : frameCount;
  if (mDelay <= 0) {
    mDelay = 1;
  }
  // A ping-pong of 4 cels gets the order 0 1 2 3 2 1, so the end cels are not doubled when it
  // repeats.
  if (mKind == ANIM_PING_PONG && mFrameCount > 1) {
    mFrameOrder.clear();
    for (int i = 0; i < mFrameCount; ++i) {
      mFrameOrder.push_back(i);
    }
    for (int i = mFrameCount - 2; i >= 1; --i) {
      mFrameOrder.push_back(i);
    }
  }
  if (!mFrameOrder.empty()) {
    mFrameCount = static_cast<int>(mFrameOrder.size());
  }
  if (beginDelay > 0) {
    SetPerFrameDelay(0, beginDelay);
  }
  if (endDelay > 0) {
    // The count already includes the way back, so with 4 ping-pong cels the end delay goes to
    // entry 5, which shows cel 1.
    SetPerFrameDelay(mFrameCount - 1, endDelay);
  }
  if (!mFrameDelays.empty()) {
    mFrameDelays.resize(static_cast<std::size_t>(mFrameCount), 0);
    for (int& delay : mFrameDelays) {
      if (delay < 1) {
        delay = mDelay;
      }
    }
    std::int64_t total = 0;
    for (int delay : mFrameDelays) {
      total = std::min<std::int64_t>(total + delay, INT_MAX);
    }
    mTotalTime = static_cast<int>(total);
  } else {
    mTotalTime = static_cast<int>(std::min<std::int64_t>(std::int64_t{mFrameCount} * mDelay, INT_MAX));
  }
  if (!mFrameOrder.empty()) {
    mFrameOrder.resize(static_cast<std::size_t>(mFrameCount), 0);
  }
}

} // namespace Kivo
