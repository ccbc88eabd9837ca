// The jumper's flying items apart from drawing: a throw that reaches its target point, one update
// of flight, and the band of throw targets the trampoline can reach.
#pragma once

#include "scene/sVector2.h"

namespace Kivo::Puzzles {

constexpr float kJumperGravity = 0.1f;

struct JumperFlight {
  sVector2 centre{};
  sVector2 velocity{};
  sVector2 acceleration{};

  // Aimed for the update loop below (move, then speed up): after exactly `updates` steps the item
  // stands on the target, so the entry and exit points, which catch items within about three
  // units, always catch a throw aimed at them.
  void Launch(sVector2 target, float updates);
  void Step();
};

// Throw targets [low, high] in x, clamped to where a trampoline reaches: its centre moves between
// left x + half width - 15 and right x - half width + 15, so its edges between left x - 15 and
// right x + 15, whatever its width. The player can then catch every throw.
struct JumperReach {
  float low = 0.0f;
  float high = 0.0f;
};
JumperReach ClampThrow(float low, float high, float leftX, float rightX);

} // namespace Kivo::Puzzles
