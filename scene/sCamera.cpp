#include "scene/sCamera.h"

sCamera::sCamera() {
  UpdateMapping();
}

bool sCamera::MapQuad(const sQuad& source, sQuad& out) const {
  out = source;
  for (sVector2& corner : out.corners) {
    const sVector2 local{corner.x - pivotX, corner.y - pivotY};
    local.Transformed(corner, scaleMatrix);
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
