/*
 * Vector helpers whose lengths, rescaling and cosines rest on FastInvSqrt and share its small
 * error.
 */
#include "scene/sVector2.h"

#include "scene/sMatrix3.h"

#include <bit>
#include <cstdint>

float FastInvSqrt(float v) {
  // Subtracting the bits and shifting right negates and halves the exponent: 2.0 (0x40000000)
  // gives 0x3F400000, which is 0.75, and the step below corrects it to about 0.706 against a true
  // 0.7071. Zero gives a large finite number, so Length of a zero vector is tiny and divides by no
  // zero.
  const std::uint32_t i = (0xBE800000u - std::bit_cast<std::uint32_t>(v)) >> 1;
  const float y = std::bit_cast<float>(i);
  return y * (1.47f - 0.47f * v * y * y);
}

float sVector2::DistanceSq(const sVector2& other) const {
  const float dx = other.x - x;
  const float dy = other.y - y;
  return dx * dx + dy * dy;
}

float sVector2::Length() const {
  return 1.0f / FastInvSqrt(x * x + y * y);
}

float sVector2::Distance(const sVector2& other) const {
  return 1.0f / FastInvSqrt(DistanceSq(other));
}

void sVector2::SetLength(float length) {
  const float factor = FastInvSqrt(x * x + y * y) * length;
  x *= factor;
  y *= factor;
}

void sVector2::Transformed(sVector2& out, const sMatrix3& matrix) const {
  out = matrix.TransformPoint(*this);
}

float sVector2::CosAngle(const sVector2& other) const {
  const float otherSq = other.x * other.x + other.y * other.y;
  const float thisSq = x * x + y * y;
  return FastInvSqrt(otherSq * thisSq) * (other.x * x + other.y * y);
}

void sVector3::SetLength(float length) {
  const float factor = FastInvSqrt(x * x + y * y + z * z) * length;
  x *= factor;
  y *= factor;
  z *= factor;
}

void sVector3::Cross(sVector3& out, const sVector3& other) const {
  // Computed in full before the write, so out may be one of the operands.
  const sVector3 result{y * other.z - z * other.y, z * other.x - x * other.z, x * other.y - y * other.x};
  out = result;
}

float sVector3::Dot(const sVector3& other) const {
  return x * other.x + y * other.y + z * other.z;
}
