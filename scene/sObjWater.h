// A water surface: a scrolling texture blended over a mask picture that gives its shape.
#pragma once

#include "scene/sObj.h"

class sObjWater : public sObj {
public:
  Kivo::Image* mask = nullptr; // resource images, not owned
  Kivo::Image* texture = nullptr;
  float spanX = 0.0f; // texture units across the quad
  float spanY = 0.0f;
  float velocityX = 0.0f; // texture units per update
  float velocityY = 0.0f;
  float offsetU = 0.0f;
  float offsetV = 0.0f;

  void ApplyProperties() override;
  void FitToImage() override;
  void ReleaseResources() override;
  void Draw(Kivo::Graphics* g) override;
  void Update(int updateCount) override;
};
