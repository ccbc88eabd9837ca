/*
 * Collects rotations by adding angles and scales by multiplying factors, and falls back to a
 * matrix once the two mix. Until then hasRotation and hasScale are never both set, and the matrix
 * is built only when asked for.
 */
#include "render/LazyTransform.h"

namespace Kivo {

void LazyTransform::Rotate(float radians) {
  if (!complex && hasScale) {
    SwitchToMatrix();
  }
  if (complex) {
    matrix.Rotate(radians);
    return;
  }
  angle += radians;
  hasRotation = true;
  matrixStale = true;
}

void LazyTransform::Scale(float sx, float sy) {
  // A negative sx is taken only if scaleX becomes exactly -1, a plain mirror, as in 1 * -1.
  if (!complex && !hasRotation && (sx >= 0.0f || sx * scaleX == -1.0f) && sy >= 0.0f) {
    scaleX *= sx;
    scaleY *= sy;
    hasScale = true;
    matrixStale = true;
    return;
  }
  SwitchToMatrix();
  matrix.Scale(sx, sy);
}

void LazyTransform::SwitchToMatrix() {
  if (complex) {
    return;
  }
  complex = true;
  // Writes the pending scale or rotation into the matrix. It is not stale after this, so later
  // steps multiplied into it are not overwritten.
  UpdateMatrix();
}

void LazyTransform::UpdateMatrix() {
  if (!matrixStale) {
    return;
  }
  matrixStale = false;
  matrix.LoadIdentity();
  if (hasScale) {
    matrix.m[0][0] = scaleX;
    matrix.m[1][1] = scaleY;
  } else if (hasRotation) {
    matrix.Rotate(angle);
  }
}

const Matrix3x3& LazyTransform::GetMatrix() {
  UpdateMatrix();
  return matrix;
}

} // namespace Kivo
