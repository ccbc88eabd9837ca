// Nodes that move over time: the plain mover, the arm that goes out and back, the stones and the
// fish of the aquarium.
#pragma once

#include "game/minigames/CSceneNode.h"
#include "game/minigames/TimeProcess.h"

struct FloatRect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
};

// Left and top edges inside, right and bottom outside.
bool FloatRectContains(const FloatRect& area, float x, float y);

class CMoveNode : public CSceneNode, public zkt::time_process<int> {
public:
  float velocityX = 0.0f; // per tick
  float velocityY = 0.0f;
  float targetX = 0.0f;
  float targetY = 0.0f;
  float startX = 0.0f;
  float startY = 0.0f;

  void TickProcess() override { Tick(1); }
  // With 0 ticks the previous run's duration is held, then the node is set on the target.
  void MoveTo(float toX, float toY, int ticks);
  void MoveToAtSpeed(float toX, float toY, float speedPerTick);

  void Step(int ticks) override;
  void OnCycleStart() override;
  void OnCycleEnd() override;
};

class CArmNode : public CMoveNode {
public:
  float restX = 0.0f;
  float restY = 0.0f;
  float farX = 0.0f;
  float farY = 0.0f;
  int state = 0; // given by the owning game
  int ticks = 0; // the duration of a full way

  // Out to the far point over `ticks`; state 1.
  void Extend();
};

class CStoneNode : public CMoveNode {
public:
  float homeY = 0.0f;
  int number = -1;

  void BuildLocalMatrix(Kivo::Matrix3x3& matrix) override;
};

class CFishNode : public CMoveNode {
public:
  FloatRect swimArea{0.0f, 0.0f, 1.0f, 1.0f};
  float swimSpeed = 0.1f;
  bool outside = false;
  float fleeDistance = 100.0f;
  float fleeSpeed = 0.8f;
  bool fleeing = false;

  // Fish pictures face left; a fish moving right is mirrored.
  void BuildLocalMatrix(Kivo::Matrix3x3& matrix) override;
  void Step(int ticks) override;
  // The fish never rests: each stop sends it to the next random point.
  void OnStop() override;
  void SwimToRandomPoint();
  // Darts sideways away from a point closer than the flee distance.
  void FleeFrom(float px, float py);
};
