/*
 * Each setter brings a shape into the form Sample expects, writing the kind and its slots of v;
 * what a slot means depends on the kind. LoadFrom copies a stored domain and passes its values
 * through the same setters. Sample then turns random fractions into a point of the shape.
 */
#include "scene/EmitterDefinition.h"
#include "scene/GameRandom.h"

#include <algorithm>
#include <cmath>

void SpawnDomain::SetLine(float x1, float y1, float x2, float y2) {
  kind = kDomainLine;
  v[0] = x1;
  v[1] = y1;
  // The second point is kept as an offset from the first, so Sample only has to scale it.
  v[2] = x2 - x1;
  v[3] = y2 - y1;
}

void SpawnDomain::SetBox(float x1, float y1, float x2, float y2) {
  kind = kDomainBox;
  v[0] = std::min(x1, x2);
  v[1] = std::min(y1, y2);
  v[2] = std::max(x1, x2);
  v[3] = std::max(y1, y2);
}

void SpawnDomain::SetParallelogram(float x, float y, float e1x, float e1y, float e2x, float e2y) {
  kind = kDomainParallelogram;
  v[0] = x;
  v[1] = y;
  v[4] = e1x;
  v[5] = e1y;
  v[6] = e2x;
  v[7] = e2y;
}

void SpawnDomain::SetSector(float x, float y, float angleA, float angleB, float radiusA, float radiusB) {
  kind = kDomainSector;
  v[0] = x;
  v[1] = y;
  v[4] = 0.0f;
  v[5] = 6.28f;
  v[6] = std::min(angleA, angleB);
  v[7] = std::max(angleA, angleB);
  // The larger radius goes to v[8] and the smaller to v[9], whichever way round they came.
  v[8] = std::max(radiusA, radiusB);
  v[9] = std::min(radiusA, radiusB);
}

void SpawnDomain::LoadFrom(const SpawnDomain& stored) {
  *this = stored;
  switch (stored.kind) {
  case kDomainLine:
    // A stored line holds its second end point, which SetLine turns into an offset: 10 to 30
    // becomes start 10, offset 20. Loading from an already loaded line would subtract the start
    // again.
    SetLine(stored.v[0], stored.v[1], stored.v[2], stored.v[3]);
    break;
  case kDomainBox:
    SetBox(stored.v[0], stored.v[1], stored.v[2], stored.v[3]);
    break;
  case kDomainParallelogram:
    SetParallelogram(stored.v[0], stored.v[1], stored.v[4], stored.v[5], stored.v[6], stored.v[7]);
    break;
  case kDomainRing:
    v[4] = 1.0f;
    v[5] = 1.0f;
    break;
  case kDomainSector:
    SetSector(stored.v[0], stored.v[1], stored.v[6], stored.v[7], stored.v[8], stored.v[9]);
    break;
  default:
    break;
  }
}

sVector2 SpawnDomain::Sample() const {
  // Two numbers are drawn for every kind, even a point; a ring with unequal radii draws a third.
  const float a = RandFloat(0.0f, 1.0f);
  const float b = RandFloat(0.0f, 1.0f);
  switch (kind) {
  case kDomainPoint:
    return {v[0], v[1]};
  case kDomainLine:
    return {v[0] + a * v[2], v[1] + a * v[3]};
  case kDomainBox:
    return {v[0] + a * (v[2] - v[0]), v[1] + b * (v[3] - v[1])};
  case kDomainParallelogram:
    return {v[0] + a * v[4] + b * v[6], v[1] + a * v[5] + b * v[7]};
  case kDomainRing: {
    sVector2 d{a - 0.5f, b - 0.5f};
    if (v[8] == v[9]) {
      d.SetLength(v[8]);
    } else {
      d.SetLength(1.0f);
      const float c = RandFloat(0.0f, 1.0f);
      // With radii 10 and 30, c = 0.25 gives 15.
      const float radius = v[9] + c * (v[8] - v[9]);
      d.x *= radius;
      d.y *= radius;
    }
    return {v[0] + v[4] * d.x, v[1] + v[5] * d.y};
  }
  case kDomainSector: {
    // A point of the sector: an angle between the ordered pair, a radius between the radii.
    const float angle = v[6] + a * (v[7] - v[6]);
    const float radius = v[9] + b * (v[8] - v[9]);
    return {v[0] + radius * std::cos(angle), v[1] + radius * std::sin(angle)};
  }
  default:
    return {0.0f, 0.0f};
  }
}
