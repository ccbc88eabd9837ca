/*
 * Gives the hidden-object kinds their shared arithmetic on quads and their drawing steps. The quad
 * helpers move bare corners, and FlyTowards combines them into one step of a flight that the
 * caller repeats until it returns true. DrawTravellingItem sets colour and draw mode per item,
 * while BeginLevelDrawing and EndLevelDrawing bracket the drawing as a pair.
 */
#include "game/minigames/FindItems.h"

#include "game/GameApp.h"
#include "render/Graphics.h"
#include "scene/AnimationLibrary.h"
#include "scene/sObj.h"
#include "scene/sObjGameSprite.h"
#include "scene/sObjSound.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The matrix is copied byte for byte, so the sizes must agree; the assertion stops the build if
// they differ.
_D3DMATRIX ToD3D(const sMatrix4& matrix) {
  _D3DMATRIX out;
  static_assert(sizeof out == sizeof matrix.m);
  std::memcpy(&out, matrix.m, sizeof out);
  return out;
}

} // namespace

void TurnQuad(sQuad& quad, sVector2 pivot, float radians) {
  const float c = std::cos(radians);
  const float s = std::sin(radians);
  for (sVector2& corner : quad.corners) {
    const float dx = corner.x - pivot.x;
    const float dy = corner.y - pivot.y;
    // Both results use the old dx and dy. A corner 10 to the right of the pivot, turned by -0.1,
    // lands at about (9.95, -1.0) from it.
    corner = sVector2{pivot.x + dx * c - dy * s, pivot.y + dx * s + dy * c};
  }
}

void SpinQuad(sObjGameSprite* item) {
  TurnQuad(item->quad, item->center, -0.1f);
}

void MoveQuad(sQuad& quad, sVector2 offset) {
  for (sVector2& corner : quad.corners) {
    corner.x += offset.x;
    corner.y += offset.y;
  }
}

void MorphQuadTowards(sQuad& quad, const sQuad& target, float step) {
  for (int i = 0; i < 4; ++i) {
    const sVector2 d{target.corners[i].x - quad.corners[i].x, target.corners[i].y - quad.corners[i].y};
    // Taking the target outright prevents overshooting it. Corners arrive independently, so the
    // shape changes on the way.
    if (Length(d) < step) {
      quad.corners[i] = target.corners[i];
    } else {
      const sVector2 move = WithLength(d, step);
      quad.corners[i].x += move.x;
      quad.corners[i].y += move.y;
    }
  }
}

float Length(sVector2 v) {
  return std::sqrt(v.x * v.x + v.y * v.y);
}

sVector2 WithLength(sVector2 v, float length) {
  const float current = Length(v);
  // Without this test the zero vector would be divided by zero.
  if (current == 0.0f) {
    return v;
  }
  return sVector2{v.x * length / current, v.y * length / current};
}

sVector2 DiagonalMiddle(const sQuad& quad) {
  return sVector2{(quad.corners[1].x + quad.corners[3].x) * 0.5f,
                  (quad.corners[1].y + quad.corners[3].y) * 0.5f};
}

bool IsAnimating(const sObj* object) {
  return object->currentAnimation != nullptr;
}

void PlaySoundObject(sObj* object) {
  if (auto* sound = dynamic_cast<sObjSound*>(object)) {
    sound->Play();
  }
}

AnimationRecord* PrepareFindedAnimation(sObj* beginSound) {
  AnimationRecord* record = FindLoadedAnimation("finded");
  if (record != nullptr) {
    // Name and pointer are set together; a null sound clears both, so nothing stays from an
    // earlier call.
    record->soundBegin = beginSound != nullptr ? beginSound->name : std::string();
    record->soundBeginObject = beginSound;
  }
  return record;
}

std::vector<sObjGameSprite*> GameSpritesReversed(const Scene& scene) {
  std::vector<sObjGameSprite*> found;
  for (auto it = scene.rbegin(); it != scene.rend(); ++it) {
    if ((*it)->typeCode == 7) {
      if (auto* item = dynamic_cast<sObjGameSprite*>(*it)) {
        found.push_back(item);
      }
    }
  }
  return found;
}

void DrawTravellingItem(Kivo::Graphics* g, sObjGameSprite* item, int alpha) {
  g->SetColorARGB(static_cast<std::uint8_t>(alpha), static_cast<std::uint8_t>(item->red),
                  static_cast<std::uint8_t>(item->green), static_cast<std::uint8_t>(item->blue));
  if (item->additive) {
    g->SetDrawMode(1);
  }
  // ApplyCurrentFrame comes before the draw that reads animatedQuad.
  if (IsAnimating(item)) {
    item->ApplyCurrentFrame();
    g->DrawCellQuad(item->image, item->animatedQuad, 1, 1);
  } else {
    g->DrawCellQuad(item->image, item->quad, 1, 1);
  }
  // Restores mode 0, so an additive item does not affect what is drawn next.
  g->SetDrawMode(0);
}

void BeginLevelDrawing(Kivo::Graphics* g) {
  g->SetImageTinting(true);
  if (gGameApp != nullptr) {
    g->Begin3DTransforms(ToD3D(gGameApp->worldMatrix), ToD3D(gGameApp->projectionMatrix),
                         ToD3D(gGameApp->viewMatrix));
  }
}

void EndLevelDrawing(Kivo::Graphics* g) {
  if (gGameApp != nullptr) {
    g->End3DTransforms();
  }
  g->SetImageTinting(false);
}

// The centre moves with the quad, because the next spin turns about it. From 12 pixels away the
// calls see 12, 7 and 2, and the third returns true; that last call still spins the item.
bool FlyTowards(sObjGameSprite* item, sVector2 target, sObj* trail) {
  SpinQuad(item);
  const sVector2 v{target.x - item->center.x, target.y - item->center.y};
  if (Length(v) < 5.0f) {
    return true;
  }
  const sVector2 step = WithLength(v, 5.0f);
  MoveQuad(item->quad, step);
  item->center.x += step.x;
  item->center.y += step.y;
  StartEffectAt(trail, item->center);
  return false;
}

// The format must take one int. With five items, two of them in the state, "%i" gives "3" and the
// result is 0.4; an empty list gives 0 rather than dividing by zero.
float ItemsInStateText(const std::vector<sObjGameSprite*>& items, int state, const char* format,
                       std::string& text) {
  int arrived = 0;
  for (const sObjGameSprite* item : items) {
    arrived += item->gameState == state ? 1 : 0;
  }
  const int count = static_cast<int>(items.size());
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, count - arrived);
  text = buffer;
  return count == 0 ? 0.0f : static_cast<float>(arrived) / static_cast<float>(count);
}
