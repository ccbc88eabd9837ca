/*
 * Works each coordinate as a separate scalar and builds the whole result before assigning it, so
 * out may be the same object as an input point.
 */
#include "scene/Interpolation.h"

#include <cmath>

namespace {

// Maps t = 0, 0.25, 0.5 and 1 to about 0, 0.146, 0.5 and 1.
float CosFactor(float t) {
  const float angle = t * 3.1415927f;
  const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
  return (1.0f - c) * 0.5f;
}

float Blend(float a, float b, float f) {
  return (1.0f - f) * a + f * b;
}

float CatmullRom1D(float p0, float p1, float p2, float p3, float t) {
  const float t2 = t * t;
  const float t3 = t2 * t;
  // At t = 1 the p0 and p3 terms cancel and leave p2.
  return 0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                 (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3);
}

} // namespace

float CosInterp(float a, float b, float t) {
  return Blend(a, b, CosFactor(t));
}

void CosInterp2D(sVector2& out, const sVector2& a, const sVector2& b, float t) {
  const float f = CosFactor(t);
  out = sVector2{Blend(a.x, b.x, f), Blend(a.y, b.y, f)};
}

void CatmullRom(sVector2& out, const sVector2& p0, const sVector2& p1, const sVector2& p2, const sVector2& p3,
                float t) {
  out = sVector2{CatmullRom1D(p0.x, p1.x, p2.x, p3.x, t), CatmullRom1D(p0.y, p1.y, p2.y, p3.y, t)};
}
