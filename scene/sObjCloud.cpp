/*
 * Moves a texture offset by a fixed step on each Update and draws the picture shifted by it;
 * ApplyProperties reads the picture, the draw mode and the two velocities.
 */
#include "scene/sObjCloud.h"

#include "render/DrawMode.h"
#include "render/Graphics.h"
#include "scene/AnimationLibrary.h"
#include "scene/DataArchive.h"
#include "scene/KindProperties.h"
#include "scene/ObjectFactory.h"

#include <cmath>

void sObjCloud::ApplyProperties() {
  for (const auto& [key, value] : properties) {
    if (ReadColourKey(*this, key, value)) {
      continue;
    }
    if (key == "_keyImg") {
      image = GetResImage(value);
    } else if (key == "_sModeDraw") {
      additive = IsAdditiveDrawMode(value);
    } else if (key == "_fXVel") {
      velocityX = DataToFloat(value);
    } else if (key == "_fYVel") {
      velocityY = DataToFloat(value);
    }
  }
  UpdateCenter();
}

void sObjCloud::Update(int) {
  // Kept within one turn: the picture wraps, and a growing offset would lose its precision.
  offsetU = std::fmod(offsetU + velocityX, 1.0f);
  // fmod keeps the sign, so a negative velocity gives offsets between -1 and 0. For example, 0.75
  // + 0.5 wraps to 0.25.
  offsetV = std::fmod(offsetV + velocityY, 1.0f);
}

void sObjCloud::Draw(Kivo::Graphics* g) {
  if (image == nullptr || !visible) {
    return;
  }
  SetObjectColour(g, *this);
  if (additive) {
    g->SetDrawMode(Kivo::DRAWMODE_ADDITIVE);
  }
  g->DrawQuadTextureOffset(image, quad, offsetU, offsetV);
  // The mode would carry over to whatever is drawn next, so it is put back.
  g->SetDrawMode(Kivo::DRAWMODE_NORMAL);
}

KIVO_REGISTER_OBJECT_KIND(13, sObjCloud)
