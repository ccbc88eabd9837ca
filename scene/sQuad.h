// The four corners of a scene object's quad, in the order top-left, top-right, bottom-right,
// bottom-left; the drawing context's quad draws read them and change nothing.
#pragma once

struct sQuadCorner {
  float x = 0.0f;
  float y = 0.0f;
};

struct sQuad {
  sQuadCorner corners[4];
};

static_assert(sizeof(sQuad) == 32, "eight packed floats");
