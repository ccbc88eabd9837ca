/*
 * Moves nodes in straight lines by a velocity per tick, from a remembered start to a target. Each
 * move goes through MoveTo, which sets up the line and starts the timed process; the process
 * callbacks then advance the node and finally put it on the target. The fish builds an endless
 * swim on this by starting a new move at each stop.
 */
#include "game/minigames/MoveNodes.h"

#include "framework/MTRand.h"
#include "game/minigames/RotatorNodes.h"

#include <cmath>

bool FloatRectContains(const FloatRect& area, float x, float y) {
  return area.x <= x && x < area.x + area.width && area.y <= y && y < area.y + area.height;
}

void CMoveNode::MoveTo(float toX, float toY, int ticks) {
  targetX = toX;
  targetY = toY;
  if (ticks != 0) {
    velocityX = (toX - x) / static_cast<float>(ticks);
    velocityY = (toY - y) / static_cast<float>(ticks);
  } else {
    velocityX = 0.0f;
    velocityY = 0.0f;
  }
  startX = x;
  startY = y;
  StartProcess(ticks);
}

void CMoveNode::MoveToAtSpeed(float toX, float toY, float speedPerTick) {
  const float dx = toX - x;
  const float dy = toY - y;
  MoveTo(toX, toY, TicksAtSpeed(std::sqrt(dx * dx + dy * dy), speedPerTick));
}

void CMoveNode::Step(int ticks) {
  x += velocityX * static_cast<float>(ticks);
  y += velocityY * static_cast<float>(ticks);
  SetDirty();
}

void CMoveNode::OnCycleStart() {
  x = startX + static_cast<float>(elapsed) * velocityX;
  y = startY + static_cast<float>(elapsed) * velocityY;
  Notify(zkt::kCycleStarted);
}

void CMoveNode::OnCycleEnd() {
  // Setting the target outright removes the rounding error that the repeated additions in Step
  // leave behind.
  x = targetX;
  y = targetY;
  SetDirty();
  Notify(zkt::kCycleEnded);
}

void CArmNode::Extend() {
  MoveTo(farX, farY, ticks);
  state = 1;
}

void CStoneNode::BuildLocalMatrix(Kivo::Matrix3x3& matrix) {
  matrix.RotateDegrees(1.0f);
  matrix.Translate(x, y);
}

void CFishNode::BuildLocalMatrix(Kivo::Matrix3x3& matrix) {
  if (velocityX > 0.0f) {
    matrix.Scale(-1.0f, 1.0f);
  }
  matrix.Translate(x, y);
}

void CFishNode::Step(int ticks) {
  CMoveNode::Step(ticks);
  if (FloatRectContains(swimArea, x, y)) {
    outside = false;
  } else if (!outside) {
    // The flag lets a fleeing fish turn back once per exit, not on every step outside. The point
    // passed lies one tick ahead, so the fish flees from its own heading: at velocityX 0.8, dx is
    // -0.8 and the new target lies fleeDistance to the left.
    outside = true;
    if (fleeing) {
      FleeFrom(x + velocityX, y + velocityY);
    }
  }
}

void CFishNode::OnStop() {
  Notify(zkt::kProcessStopped);
  fleeing = false;
  SwimToRandomPoint();
}

void CFishNode::SwimToRandomPoint() {
  fleeing = false;
  const float toX = swimArea.x + Kivo::RandomScaled(swimArea.width);
  const float toY = swimArea.y + Kivo::RandomScaled(swimArea.height);
  MoveToAtSpeed(toX, toY, swimSpeed);
}

void CFishNode::FleeFrom(float px, float py) {
  const float dx = x - px;
  const float dy = y - py;
  if (dx * dx + dy * dy > fleeDistance * fleeDistance) {
    return;
  }
  fleeing = true;
  MoveToAtSpeed(x + (dx > 0.0f ? fleeDistance : -fleeDistance), y, fleeSpeed);
}
