/*
 * Fills an upright rectangle in the object's colour, measured from the animated quad while an
 * animation is current and from the resting quad otherwise. Draw sets the additive mode for this
 * one fill and then returns to normal, so the mode does not carry over to whatever is drawn next.
 */
#include "scene/sObjQuad.h"

#include "render/DrawMode.h"
#include "render/Graphics.h"
#include "scene/KindProperties.h"
#include "scene/ObjectFactory.h"

void sObjQuad::ApplyProperties() {
  for (const auto& [key, value] : properties) {
    if (!ReadColourKey(*this, key, value) && key == "_sModeDraw") {
      additive = IsAdditiveDrawMode(value);
    }
  }
  sObj::ApplyProperties();
}

// There is no picture to measure, so the size is a fixed 320 x 200 from the left-up corner.
void sObjQuad::FitToImage() {
  const sVector2 lu = quad.corners[0];
  quad = sQuad{{lu, {lu.x + 320.0f, lu.y}, {lu.x + 320.0f, lu.y + 200.0f}, {lu.x, lu.y + 200.0f}}};
}

void sObjQuad::Draw(Kivo::Graphics* g) {
  if (!visible) {
    return;
  }
  SetObjectColour(g, *this);
  if (additive) {
    g->SetDrawMode(Kivo::DRAWMODE_ADDITIVE);
  }
  const sQuad* source = &quad;
  if (currentAnimation != nullptr) {
    ApplyCurrentFrame();
    source = &animatedQuad;
  }
  const sQuad& q = *source;
  g->FillRect3D(TruncateToInt(q.corners[0].x), TruncateToInt(q.corners[0].y),
                TruncateToInt(q.corners[1].x - q.corners[0].x),
                TruncateToInt(q.corners[3].y - q.corners[0].y));
  g->SetDrawMode(Kivo::DRAWMODE_NORMAL);
}

void sObjQuad::Update(int updateCount) {
  sObj::Update(updateCount);
}

KIVO_REGISTER_OBJECT_KIND(18, sObjQuad)
