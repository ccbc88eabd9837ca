/*
 * Builds and applies 3 x 3 transforms. Translate, Rotate and Scale each fill a temporary matrix
 * and multiply it in from the left, so a scale by 2 followed by a translation by 5 takes x = 1 to
 * 7.
 */
#include "render/Matrix3x3.h"

#include <cmath>

namespace Kivo {

void Matrix3x3::LoadIdentity() {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      m[r][c] = r == c ? 1.0f : 0.0f;
    }
  }
}

void Matrix3x3::Multiply(const Matrix3x3& other, Matrix3x3& out) const {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      out.m[r][c] = m[r][0] * other.m[0][c] + m[r][1] * other.m[1][c] + m[r][2] * other.m[2][c];
    }
  }
}

// Reads the input before writing, so out and in may be the same array.
void Matrix3x3::TransformPoint(float out[2], const float in[2]) const {
  float x = in[0];
  float y = in[1];
  out[0] = m[0][0] * x + m[0][1] * y + m[0][2];
  out[1] = m[1][0] * x + m[1][1] * y + m[1][2];
}

// The translation column is multiplied by z, so a z of 0 leaves it out.
void Matrix3x3::TransformVector(float out[3], const float in[3]) const {
  float x = in[0];
  float y = in[1];
  float z = in[2];
  out[0] = m[0][0] * x + m[0][1] * y + m[0][2] * z;
  out[1] = m[1][0] * x + m[1][1] * y + m[1][2] * z;
  out[2] = m[2][0] * x + m[2][1] * y + m[2][2] * z;
}

// Goes through a local result because Multiply reads its operands while it writes out.
void Matrix3x3::PreMultiply(const Matrix3x3& left) {
  Matrix3x3 result;
  left.Multiply(*this, result);
  *this = result;
}

void Matrix3x3::Translate(float tx, float ty) {
  Matrix3x3 t;
  t.m[0][2] = tx;
  t.m[1][2] = ty;
  PreMultiply(t);
}

// A positive angle turns (1, 0) toward negative y: a quarter turn gives (0, -1).
void Matrix3x3::Rotate(float angle) {
  float c = std::cos(angle);
  float s = std::sin(angle);
  Matrix3x3 r;
  r.m[0][0] = c;
  r.m[0][1] = s;
  r.m[1][0] = -s;
  r.m[1][1] = c;
  PreMultiply(r);
}

void Matrix3x3::RotateDegrees(float degrees) {
  const float pi = 3.1415927f;
  Rotate(static_cast<float>(static_cast<double>(degrees) * static_cast<double>(pi) / 180.0));
}

void Matrix3x3::Scale(float sx, float sy) {
  Matrix3x3 s;
  s.m[0][0] = sx;
  s.m[1][1] = sy;
  PreMultiply(s);
}

} // namespace Kivo
