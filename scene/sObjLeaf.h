// A picture whose flagged corners swing about a centre in a dying sine, each swing with a new
// random size; unflagged corners stay at rest.
#pragma once

#include "scene/sObjSprite.h"

class sObjLeaf : public sObjSprite {
public:
  float swingCenterX = 0.0f;
  float swingCenterY = 0.0f;
  float amplitudeMax = 0.0f;  // radians
  float phaseSpeedMax = 0.0f; // radians per update at the largest amplitude
  float amplitude = 0.0f;
  float phase = 0.0f;
  float phaseStep = 0.0f;
  float swingSeconds = 0.0f;
  CountdownTimer swingTimer;
  sQuad restCorners; // relative to the swing centre
  sVector2 swingCenter;
  bool swingLeftUp = false;
  bool swingLeftDown = false;
  bool swingRightDown = false;
  bool swingRightUp = false;

  void ApplyProperties() override;
  void Update(int updateCount) override;
};
