// A 2D transform kept as one rotation or one scale about the origin for as long as it can, so the
// drawing context can pick a cheap blit; a combination turns it into a full matrix.
#pragma once

#include "render/Matrix3x3.h"

namespace Kivo {

class LazyTransform {
public:
  Matrix3x3 matrix;
  bool matrixStale = true;
  bool complex = false; // matrix form: only the matrix counts from now on
  bool hasRotation = false;
  bool hasScale = false;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  float angle = 0.0f; // radians

  void Rotate(float radians);
  void Scale(float sx, float sy);
  void SwitchToMatrix();
  void UpdateMatrix();
  const Matrix3x3& GetMatrix();
};

} // namespace Kivo
