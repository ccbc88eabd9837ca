// The camera object: the scene area that its view quad names is mapped onto the screen for the
// sprites drawn through it. The view quad stays as constructed; the camera zooms and pans only
// through its animated quad while one of its animations runs.
#pragma once

#include "scene/sMatrix3.h"
#include "scene/sObj.h"

class sCamera : public sObj {
public:
  sQuad viewQuad{{{0.0f, 0.0f}, {800.0f, 0.0f}, {800.0f, 600.0f}, {0.0f, 600.0f}}};
  float screenWidth = 800.0f;
  float screenHeight = 600.0f;
  float pivotX = 400.0f;
  float pivotY = 300.0f;
  sMatrix3 scaleMatrix;
  float mapLeft = 0.0f;   // view left x scale x
  float mapTop = 0.0f;    // view top x scale y
  float mapPivotX = 0.0f; // pivot x x scale x
  float mapPivotY = 0.0f; // pivot y x scale y
  bool fillRect = false;

  sCamera();

  void ApplyProperties() override;
  // Follows the animated view while an animation runs; fills the view when asked, visible or not.
  void Draw(Kivo::Graphics* g) override;

  // Each corner becomes (scale x (x - view left), scale y (y - view top)). Always true.
  bool MapQuad(const sQuad& source, sQuad& out) const;
  // The scale of the animated view while an animation runs, else of the view quad.
  void UpdateMapping();
};
