// The game's 3 by 3 matrix for 2D transforms: the linear part in rows 0 and 1, the translation
// in row 2 (unlike the engine's Matrix3x3, which keeps it in the third column).
#pragma once

#include "scene/sVector2.h"

struct sMatrix3 {
  float m[3][3] = {};

  void SetZero();
  void SetIdentity();
  // Only the diagonal scale terms change.
  void SetScale(float sx, float sy);
  // Only the four linear terms change.
  void SetRotation(float radians);
  sVector2 TransformPoint(const sVector2& point) const;
  void TransformPoint(sVector2& out, const sVector2& point) const { out = TransformPoint(point); }
};

// In place, from the last point to the first.
void TransformPoints(const sMatrix3& matrix, sVector2* points, int count);
