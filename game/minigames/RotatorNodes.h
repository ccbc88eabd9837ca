// Nodes that turn over time: the swing, which rocks out and back in four steps, and the beam,
// which turns at a fixed speed.
#pragma once

#include "game/minigames/CSceneNode.h"
#include "game/minigames/TimeProcess.h"

class CRotatorNode : public CSceneNode, public zkt::time_process<int> {
public:
  float angle = 0.0f; // degrees
  float startAngle = 0.0f;
  float targetAngle = 0.0f;
  float speed = 1.0f; // degrees per tick

  void TickProcess() override { Tick(1); }
  void BuildLocalMatrix(Kivo::Matrix3x3& matrix) override;
  // With 0 ticks the previous run's duration is held, then the angle jumps to the target.
  void RotateTo(float target, int ticks);

  void Step(int ticks) override;
  void OnCycleStart() override;
  void OnCycleEnd() override;

protected:
  CRotatorNode() = default;
};

class CSwingNode : public CRotatorNode {
public:
  int stepCounter = 0;
  float amplitude = 1.0f;

  // To the amplitude, then -0.6 and 0.2 of it, then level, each step taking `ticksPerStep`.
  void Swing(float amplitudeDegrees, int ticksPerStep);
  void OnStop() override;
};

class CBeamNode : public CRotatorNode {
public:
  float beamSpeed = 1.0f; // degrees per tick

  void RotateToAtSpeed(float target);
};

// trunc(distance / |speed|); 0 when that is not finite or does not fit an int.
int TicksAtSpeed(float distance, float speed);
