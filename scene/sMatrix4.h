// A 4 by 4 float matrix, row-major, in the layout the display's 3D transforms take.
#pragma once

#include "scene/sVector2.h"

struct sMatrix4 {
  float m[4][4] = {};

  void SetZero();
  void SetIdentity();
  // Left-handed projections; the elements they do not name keep their values.
  void SetPerspective(float width, float height, float nearZ, float farZ);
  void SetOrtho(float width, float height, float nearZ, float farZ);
  // Left-handed view; m03, m13 and m23 keep their values.
  void SetLookAt(const sVector3& eye, const sVector3& target, const sVector3& up);
};
