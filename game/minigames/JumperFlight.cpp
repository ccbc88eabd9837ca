#include "game/minigames/JumperFlight.h"

#include <algorithm>

namespace Kivo::Puzzles {

void JumperFlight::Launch(sVector2 target, float updates) {
  acceleration = {0.0f, kJumperGravity};
  velocity.x = (target.x - centre.x) / updates;
  // k steps cover k v + g k (k - 1) / 2.
  velocity.y = (target.y - centre.y) / updates - kJumperGravity * 0.5f * (updates - 1.0f);
}

void JumperFlight::Step() {
  centre.x += velocity.x;
  centre.y += velocity.y;
  velocity.x += acceleration.x;
  velocity.y += acceleration.y;
}

JumperReach ClampThrow(float low, float high, float leftX, float rightX) {
  // A trampoline edge reaches 15 units past each bound; keep a margin of a few updates' drift.
  const float reachLow = leftX - 15.0f + 10.0f;
  const float reachHigh = rightX + 15.0f - 10.0f;
  return {std::clamp(low, reachLow, reachHigh), std::clamp(high, reachLow, reachHigh)};
}

} // namespace Kivo::Puzzles
