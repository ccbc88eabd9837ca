// The four corners of a scene object's quad, in the order left-up, right-up, right-down,
// left-down (clockwise on the y-down screen); eight floats in memory and in the scene archive.
#pragma once

#include "scene/sVector2.h"

using sQuadCorner = sVector2;

struct sQuad {
  sVector2 corners[4];
};

static_assert(sizeof(sQuad) == 32, "eight packed floats");

// On the inner side of all four edges, edges included: exact for convex clockwise quads.
bool IsPointInQuad(const sQuad& quad, float x, float y);
