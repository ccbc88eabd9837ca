// A picture scrolling through its quad: the texture offset moves by a velocity every update,
// visible or not, and the picture wraps around.
#pragma once

#include "scene/sObjSprite.h"

class sObjCloud : public sObjSprite {
public:
  float velocityX = 0.0f; // texture units per update
  float velocityY = 0.0f;
  float offsetU = 0.0f;
  float offsetV = 0.0f;

  void ApplyProperties() override;
  void Draw(Kivo::Graphics* g) override;
  void Update(int updateCount) override;
};
