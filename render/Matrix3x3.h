// A 3 x 3 float matrix for affine 2D transforms; points are column vectors (x, y, 1).
#pragma once

namespace Kivo {

class Matrix3x3 {
public:
  // m[row][column]: (x, y) maps to (m[0][0] x + m[0][1] y + m[0][2], m[1][0] x + m[1][1] y + m[1][2]).
  float m[3][3];

  Matrix3x3() { LoadIdentity(); }
  Matrix3x3(const Matrix3x3& other) = default;
  Matrix3x3& operator=(const Matrix3x3& other) = default;

  void Assign(const Matrix3x3& other) { *this = other; }
  void LoadIdentity();
  // out = this x other; out must be neither operand.
  void Multiply(const Matrix3x3& other, Matrix3x3& out) const;
  void TransformPoint(float out[2], const float in[2]) const;
  void TransformVector(float out[3], const float in[3]) const;
  // Each builder multiplies from the left, so calls apply to points in the order they are made.
  void Translate(float tx, float ty);
  void Rotate(float angle);
  void RotateDegrees(float degrees);
  void Scale(float sx, float sy);

private:
  void PreMultiply(const Matrix3x3& left);
};

} // namespace Kivo
