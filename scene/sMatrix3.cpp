/*
 * Fills in and applies 2D transforms; the scale and rotation setters write only some elements, so
 * a fresh transform starts from SetIdentity.
 */
#include "scene/sMatrix3.h"

#include <cmath>

void sMatrix3::SetZero() {
  for (auto& row : m) {
    for (float& value : row) {
      value = 0.0f;
    }
  }
}

void sMatrix3::SetIdentity() {
  SetZero();
  m[0][0] = m[1][1] = m[2][2] = 1.0f;
}

void sMatrix3::SetScale(float sx, float sy) {
  m[0][0] = sx;
  m[1][1] = sy;
  m[2][2] = 1.0f;
}

void sMatrix3::SetRotation(float radians) {
  const float c = std::cos(radians);
  const float s = std::sin(radians);
  m[0][0] = c;
  // Positive angles take (1, 0) towards negative y: a quarter turn gives (0, -1).
  m[0][1] = s;
  m[1][0] = -s;
  m[1][1] = c;
}

sVector2 sMatrix3::TransformPoint(const sVector2& point) const {
  // Translation is added after the linear part, so it is not scaled.
  return sVector2{m[0][0] * point.x + m[0][1] * point.y + m[2][0],
                  m[1][0] * point.x + m[1][1] * point.y + m[2][1]};
}

void TransformPoints(const sMatrix3& matrix, sVector2* points, int count) {
  for (int i = count - 1; i >= 0; --i) {
    points[i] = matrix.TransformPoint(points[i]);
  }
}
