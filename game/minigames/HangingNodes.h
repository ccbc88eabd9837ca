// Nodes without a process that hang their picture from a pivot: the balance's pans and weights
// and the fishing line's thread.
#pragma once

#include "game/minigames/CSceneNode.h"

class CPanNode : public CSceneNode {
public:
  float pivotX = 0.0f;
  float pivotY = 0.0f;
  float weightTotal = 0.0f;
  float bottom = 80.0f; // y of a dropped weight's bottom edge, in the pan's upright space

  // Counter-turned by its parent's and grandparent's angles, so the pan hangs upright.
  void BuildLocalMatrix(Kivo::Matrix3x3& matrix) override;
};

class CWeightNode : public CSceneNode {
public:
  float homeX = 0.0f;
  float homeY = 0.0f;
  float pivotX = 0.0f;
  float pivotY = 0.0f;
  float weight = 1.0f;

  void BuildLocalMatrix(Kivo::Matrix3x3& matrix) override;
};

class CThreadNode : public CSceneNode {
public:
  float pivotX = 0.0f;
  float pivotY = -0.5f;

  void BuildLocalMatrix(Kivo::Matrix3x3& matrix) override;
};
