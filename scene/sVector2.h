// 2D and 3D points of the game's math. Lengths go through the approximate inverse square root,
// so they are close to, not equal to, the exact values.
#pragma once

struct sMatrix3;

// 1 / sqrt(v), from a bit-pattern first guess and one Newton-like step.
float FastInvSqrt(float v);

struct sVector2 {
  float x = 0.0f;
  float y = 0.0f;

  float DistanceSq(const sVector2& other) const;
  float Length() const;
  float Distance(const sVector2& other) const;
  void SetLength(float length);
  void Transformed(sVector2& out, const sMatrix3& matrix) const;
  // Cosine of the angle between the two vectors.
  float CosAngle(const sVector2& other) const;
};

struct sVector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  void SetLength(float length);
  // out = this x other.
  void Cross(sVector3& out, const sVector3& other) const;
  float Dot(const sVector3& other) const;
};
