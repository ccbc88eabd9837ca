/*
 * UpdateMapping derives scale and offsets from the active view, and MapQuad applies them to each
 * quad drawn through the camera. Draw refreshes them while an animation runs, so the camera has to
 * be drawn before the sprites that should see the new view.
 */
#include "scene/sCamera.h"

#include "render/Graphics.h"
#include "scene/AnimationLibrary.h"
#include "scene/KindProperties.h"
#include "scene/ObjectFactory.h"

sCamera::sCamera() {
  UpdateMapping();
}

bool sCamera::MapQuad(const sQuad& source, sQuad& out) const {
  out = source;
  for (sVector2& corner : out.corners) {
    const sVector2 local{corner.x - pivotX, corner.y - pivotY};
    local.Transformed(corner, scaleMatrix);
    // The pivot cancels out: for a view from 200 to 600 the scale is 2, and corner 300 with pivot
    // 400 gives -200 + 800 - 400 = 200.
    corner.x += mapPivotX - mapLeft;
    corner.y += mapPivotY - mapTop;
  }
  return true;
}

void sCamera::UpdateMapping() {
  const sQuad& view = currentAnimation != nullptr ? animatedQuad : viewQuad;
  const float scaleX = screenWidth / (view.corners[2].x - view.corners[0].x);
  const float scaleY = screenHeight / (view.corners[2].y - view.corners[0].y);
  scaleMatrix.SetIdentity();
  scaleMatrix.SetScale(scaleX, scaleY);
  mapLeft = view.corners[0].x * scaleX;
  mapTop = view.corners[0].y * scaleY;
  mapPivotX = pivotX * scaleX;
  mapPivotY = pivotY * scaleY;
}

void sCamera::ApplyProperties() {
  for (const auto& [key, value] : properties) {
    if (key == "_iFillRect") {
      fillRect = value == "1";
    } else if (key == "_iAlph") {
      alpha = DataToInt(value);
    }
  }
  sObj::ApplyProperties();
}

void sCamera::Draw(Kivo::Graphics* g) {
  if (currentAnimation != nullptr) {
    // The frame must be applied first, since the mapping is computed from the animated quad.
    ApplyCurrentFrame();
    UpdateMapping();
  }
  if (!fillRect) {
    return;
  }
  g->SetColorARGB(static_cast<std::uint8_t>(alpha), static_cast<std::uint8_t>(red),
                  static_cast<std::uint8_t>(green), static_cast<std::uint8_t>(blue));
  // The fill covers the constructed view, even while the animated one is in use.
  const sQuad& view = viewQuad;
  g->FillRect3D(TruncateToInt(view.corners[0].x), TruncateToInt(view.corners[0].y),
                TruncateToInt(view.corners[2].x - view.corners[0].x),
                TruncateToInt(view.corners[2].y - view.corners[0].y));
}

KIVO_REGISTER_OBJECT_KIND(19, sCamera)
