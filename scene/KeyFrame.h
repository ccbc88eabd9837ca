// One pose of a scene object within an animation.
#pragma once

#include "scene/sVector2.h"

#include <vector>

struct KeyFrame {
  int key = 0;
  float rotation = 0.0f; // radians
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  float translateX = 0.0f;
  float translateY = 0.0f;
  // Catmull-Rom path: empty or at least four points, one length per point from the fourth on.
  std::vector<sVector2> path;
  std::vector<float> pathLengths;
  float pathLength = 0.0f;
  float alpha = 255.0f;
  float red = 255.0f;
  float green = 255.0f;
  float blue = 255.0f;
  // Corner offsets (LU, RU, RD, LD, x then y) in place of scale, rotation and translation.
  bool useCorners = false;
  float corners[8] = {};
  sVector2 pivot;
  // Segments starting at this frame ease in and out.
  bool cosine = false;
};
