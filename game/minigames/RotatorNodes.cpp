/*
 * Turns nodes over time: RotateTo fixes a speed per tick and starts the process, whose callbacks
 * advance the angle and then set it to the target. The swing chains four such turns through its
 * stop callback, and the beam derives its tick count from a speed.
 */
#include "game/minigames/RotatorNodes.h"

#include <climits>
#include <cmath>

int TicksAtSpeed(float distance, float speed) {
  const double quotient = static_cast<double>(distance) / std::fabs(static_cast<double>(speed));
  // A zero speed gives infinity or NaN, and converting a double beyond the int range is undefined,
  // so both end as 0 ticks. Otherwise the fraction is dropped: 10 at speed 4 gives 2 ticks.
  if (!std::isfinite(quotient) || quotient >= static_cast<double>(INT_MAX) + 1.0 ||
      quotient <= static_cast<double>(INT_MIN) - 1.0) {
    return 0;
  }
  return static_cast<int>(quotient);
}

void CRotatorNode::BuildLocalMatrix(Kivo::Matrix3x3& matrix) {
  matrix.RotateDegrees(angle);
  matrix.Translate(x, y);
}

void CRotatorNode::RotateTo(float target, int ticks) {
  targetAngle = target;
  speed = ticks != 0 ? (target - angle) / static_cast<float>(ticks) : 0.0f;
  startAngle = angle;
  StartProcess(ticks);
}

void CRotatorNode::Step(int ticks) {
  angle += speed * static_cast<float>(ticks);
  SetDirty();
}

void CRotatorNode::OnCycleStart() {
  angle = startAngle + static_cast<float>(elapsed) * speed;
  Notify(zkt::kCycleStarted);
}

void CRotatorNode::OnCycleEnd() {
  angle = targetAngle;
  SetDirty();
  Notify(zkt::kCycleEnded);
}

namespace {
constexpr float kSwingFactors[4] = {1.0f, -0.6f, 0.2f, 0.0f};
}

void CSwingNode::Swing(float amplitudeDegrees, int ticksPerStep) {
  amplitude = amplitudeDegrees;
  stepCounter = 0;
  RotateTo(amplitudeDegrees, ticksPerStep);
}

void CSwingNode::OnStop() {
  // An amplitude of 10 runs through the targets 10, -6, 2 and 0. Listeners hear of the stop only
  // after the fourth turn.
  ++stepCounter;
  if (stepCounter < 4) {
    RotateTo(kSwingFactors[stepCounter] * amplitude, duration);
  } else {
    Notify(zkt::kProcessStopped);
  }
}

void CBeamNode::RotateToAtSpeed(float target) {
  RotateTo(target, TicksAtSpeed(std::fabs(target - angle), beamSpeed));
}
