/*
 * Draws two resource images on one quad, with the texture shifted further at each update.
 * ApplyProperties fetches the images and the scroll settings, Update moves the offset, and Draw
 * turns offset and span into texture coordinates. Without both images nothing is drawn.
 */
#include "scene/sObjWater.h"

#include "render/Graphics.h"
#include "render/Image.h"
#include "scene/AnimationLibrary.h"
#include "scene/DataArchive.h"
#include "scene/KindProperties.h"
#include "scene/ObjectFactory.h"

#include <cmath>

void sObjWater::ApplyProperties() {
  for (const auto& [key, value] : properties) {
    if (ReadColourKey(*this, key, value)) {
      continue;
    }
    if (key == "_keyImgMask") {
      mask = GetResImage(value);
    } else if (key == "_keyImgTexture") {
      texture = GetResImage(value);
    } else if (key == "_fXScale") {
      spanX = DataToFloat(value);
    } else if (key == "_fYScale") {
      spanY = DataToFloat(value);
    } else if (key == "_fXVel") {
      velocityX = DataToFloat(value);
    } else if (key == "_fYVel") {
      velocityY = DataToFloat(value);
    }
  }
  sObj::ApplyProperties();
  UpdateCenter();
}

void sObjWater::Update(int updateCount) {
  sObj::Update(updateCount);
  // The texture wraps, so whole turns are dropped to keep the offset precise.
  offsetU = std::fmod(offsetU + velocityX, 1.0f);
  // fmod keeps the sign, so scrolling backwards leaves the offset between -1 and 0; forwards, 0.9
  // + 0.2 becomes 0.1.
  offsetV = std::fmod(offsetV + velocityY, 1.0f);
}

void sObjWater::Draw(Kivo::Graphics* g) {
  if (mask == nullptr || texture == nullptr || !visible) {
    return;
  }
  SetObjectColour(g, *this);
  const sQuad* target = &quad;
  if (currentAnimation != nullptr) {
    ApplyCurrentFrame();
    target = &animatedQuad;
  }
  g->DrawDualTextureQuad(mask, texture, *target, offsetU, offsetV, offsetU + spanX, offsetV + spanY);
}

// Keeps the left-up corner and rebuilds the other three at the mask's cel size, so a rotation or
// skew of the quad is lost.
void sObjWater::FitToImage() {
  if (mask == nullptr) {
    return;
  }
  const sVector2 lu = quad.corners[0];
  const float w = CelWidth(*mask);
  const float h = CelHeight(*mask);
  quad = sQuad{{lu, {lu.x + w, lu.y}, {lu.x + w, lu.y + h}, {lu.x, lu.y + h}}};
}

void sObjWater::ReleaseResources() {
  // The images are released by the names still held in the properties; clearing the pointers makes
  // a later Draw return early.
  ReleaseResImage(GetProperty(this, "_keyImgMask"));
  ReleaseResImage(GetProperty(this, "_keyImgTexture"));
  mask = nullptr;
  texture = nullptr;
}

KIVO_REGISTER_OBJECT_KIND(9, sObjWater)
