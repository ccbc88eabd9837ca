/*
 * Two pictures lie side by side, 340 apart, and the player clicks the sprites that are in one but
 * not in the other. The level holds one picture: Load picks the differences at random and gives
 * each to a half, and Draw paints the scene once in place and once shifted by halfOffset.
 * gameState leads a sprite along: 0 is the same in both halves, 2 a difference to find, 1 found
 * and on its way, 3 arrived. Hit test, hint, counter and win all read it.
 */
#include "game/minigames/cObjGameMini2.h"

#include "framework/MTRand.h"
#include "game/minigames/LevelNumbers.h"
#include "game/minigames/MiniGameRegistry.h"
#include "render/DDImage.h"
#include "render/Graphics.h"
#include "scene/DataArchive.h"
#include "scene/HitTestImage.h"
#include "scene/sObjGameSprite.h"

#include <cstdio>

namespace {

MiniGameRegistration kind2Registration("find_diff", [] { return std::make_unique<cObjGameMini2>(); });

// State 0 is left out, so a sprite not chosen as a difference is drawn in both halves. State 3
// stays in, so a found one doesn't come back in the other half.
bool IsDifferenceInPlay(const sObj* object) {
  if (object->typeCode != 7) {
    return false;
  }
  const auto* item = dynamic_cast<const sObjGameSprite*>(object);
  return item != nullptr && item->gameState >= 1 && item->gameState <= 3;
}

// Quad and centre move together, as the hit test uses the one and the hint the other.
void ShiftObject(sObj* object, float dx) {
  for (sVector2& corner : object->quad.corners) {
    corner.x += dx;
  }
  object->center.x += dx;
}

} // namespace

cObjGameMini2::cObjGameMini2() {
  pointerImage = GetResImage("custom_pointer");
  const float halfW = pointerImage != nullptr ? static_cast<float>(pointerImage->GetWidth() >> 1) : 0.0f;
  const float halfH = pointerImage != nullptr ? static_cast<float>(pointerImage->GetHeight() >> 1) : 0.0f;
  // The quad starts centred on the origin and UpdatePointer moves it by differences, so it stays
  // centred on mirroredPoint as long as that starts at zero too.
  pointerQuad.corners[0] = sVector2{-halfW, -halfH};
  pointerQuad.corners[1] = sVector2{halfW, -halfH};
  pointerQuad.corners[2] = sVector2{halfW, halfH};
  pointerQuad.corners[3] = sVector2{-halfW, halfH};
}

cObjGameMini2::~cObjGameMini2() {
  if (pointerImage != nullptr) {
    ReleaseResImage("custom_pointer");
  }
}

void cObjGameMini2::Load(Scene* level, Scene* hud) {
  cObjMiniBase::Load(level, hud);
  secondCopy = level != nullptr ? ::FindObject(*level, "part_game_draw") : nullptr;
  cover = level != nullptr ? ::FindObject(*level, "fake_back") : nullptr;
  placeEffect = FindObject("effOnPlace");
  collectedSound = FindObject("soundCollected");
  AnimationRecord* finded = PrepareFindedAnimation(FindObject("soundFind"));

  differences.clear();
  if (level != nullptr) {
    for (sObjGameSprite* item : GameSpritesReversed(*level)) {
      item->gameState = 0;
      if (item->group != 0) {
        if (finded != nullptr) {
          item->animations.push_back(*finded);
        }
        differences.push_back(item);
      }
    }
  }

  finalPoint = sVector2{738.0f, 118.0f};
  differencesToFind = 10;
  int left = 0;
  ReadLevelNumber(*this, nullptr, "_iNumObjFind", 1, kMaxLevelItems, differencesToFind);
  ReadLevelNumber(*this, nullptr, "_iLeft", 0, 255, left);
  leftFlag = static_cast<std::uint8_t>(left & 0xff);
  ReadLevelNumber(*this, nullptr, "_iFinalY", -kMaxLevelCoordinate, kMaxLevelCoordinate, finalPoint.y);
  ReadLevelNumber(*this, nullptr, "_iFinalX", -kMaxLevelCoordinate, kMaxLevelCoordinate, finalPoint.x);
  if (differences.empty()) {
    Refuse("no difference to find (game sprites outside group 0)");
  }
  halfOffset = leftFlag != 0 ? 340.0f : -340.0f;

  // With 14 candidates and 10 to find, four are dropped at random and keep state 0. With too few
  // candidates the number is lowered to what exists.
  if (differencesToFind < static_cast<int>(differences.size())) {
    while (static_cast<int>(differences.size()) > std::max(differencesToFind, 0)) {
      const auto index = static_cast<std::size_t>(Kivo::RandomBelow(static_cast<int>(differences.size())));
      differences.erase(differences.begin() + static_cast<std::ptrdiff_t>(index));
    }
  } else {
    differencesToFind = static_cast<int>(differences.size());
  }

  for (sObjGameSprite* item : differences) {
    item->gameState = 2;
    // An even chance picks the half. A flagged sprite is moved for good here, so its quad and hint
    // point already lie in the shifted half.
    if (Kivo::RandomBelow(2) == 1) {
      item->gameFlag = true;
      ShiftObject(item, halfOffset);
    } else {
      item->gameFlag = false;
    }
  }
}

// Puts the pointer at the matching spot of the other half: x 100 goes to 440 and 500 to 160. Past
// 680, to the right of both pictures, 800 goes to 120.
void cObjGameMini2::UpdatePointer() {
  float x = mousePoint.x;
  if (x > 680.0f) {
    x -= 680.0f;
  } else if (x > 340.0f) {
    x -= 340.0f;
  } else {
    x += 340.0f;
  }
  const sVector2 moved{x - mirroredPoint.x, mousePoint.y - mirroredPoint.y};
  mirroredPoint = sVector2{x, mousePoint.y};
  MoveQuad(pointerQuad, moved);
}

void cObjGameMini2::OnMouseMove(int x, int y) {
  mousePoint = sVector2{static_cast<float>(x), static_cast<float>(y)};
}

void cObjGameMini2::OnMouseUp(int x, int y, int clickCode) {
  (void)clickCode;
  mousePoint = sVector2{static_cast<float>(x), static_cast<float>(y)};
}

sObjGameSprite* cObjGameMini2::HitAt(sVector2 point) const {
  for (sObjGameSprite* item : differences) {
    if (item->gameState != 2) {
      continue;
    }
    if (item->quadHit && IsPointInQuad(item->quad, point.x, point.y)) {
      return item;
    }
    if (HitTestImage(item->image,
                     sVector2{point.x - item->quad.corners[0].x, point.y - item->quad.corners[0].y})) {
      return item;
    }
  }
  return nullptr;
}

void cObjGameMini2::OnMouseDown(int x, int y, int clickCode) {
  (void)clickCode;
  mousePoint = sVector2{static_cast<float>(x), static_cast<float>(y)};
  sObjGameSprite* hit = HitAt(mousePoint);
  // A click counts on the matching spot of the other half as well. UpdatePointer must run first,
  // as mirroredPoint may still belong to an earlier mouse position.
  if (hit == nullptr) {
    UpdatePointer();
    hit = HitAt(mirroredPoint);
  }
  if (hit != nullptr) {
    hit->PlayAnimationMode("finded", 1);
    hit->gameState = 1;
    // Hidden in the scene, because Draw paints sprites in state 1 itself, above everything but the
    // pointer.
    hit->SetVisible(false);
    ResetMisclicks();
    return;
  }
  crossPoint = mousePoint;
  crossPending = true;
  OnMisclick();
}

void cObjGameMini2::Update(int updateCount) {
  cObjMiniBase::Update(updateCount);
  UpdatePointer();
  for (sObjGameSprite* item : differences) {
    if (item->gameState == 1 && !IsAnimating(item)) {
      FlyToFinal(item);
    }
  }
}

// Called on each update until FlyTowards reports the arrival. State 3 must be set before AllFound
// is asked, or the last item would never win.
void cObjGameMini2::FlyToFinal(sObjGameSprite* item) {
  if (!FlyTowards(item, finalPoint, trail)) {
    return;
  }
  item->gameState = 3;
  PlaySoundObject(collectedSound);
  StartEffectAt(placeEffect, item->center);
  if (!won && AllFound()) {
    won = true;
  }
}

bool cObjGameMini2::AllFound() const {
  for (const sObjGameSprite* item : differences) {
    if (item->gameState != 3) {
      return false;
    }
  }
  return true;
}

float cObjGameMini2::GetItemsText(const char* format, std::string& text) {
  return ItemsInStateText(differences, 3, format, text);
}

std::uint8_t cObjGameMini2::GetHintPos(sVector2& first, sVector2& second) {
  (void)second;
  for (const sObjGameSprite* item : differences) {
    if (item->gameState == 2) {
      first = item->center;
      return 1;
    }
  }
  return 255;
}

// Paints the second copy. Differences without the flag are skipped and so show in the first
// picture alone; flagged ones were moved by Load and need no shift. The other objects are shifted
// for one draw call and put back, since the first pass uses their real places.
void cObjGameMini2::DrawShifted(Kivo::Graphics* g) {
  if (levelScene == nullptr) {
    return;
  }
  for (sObj* object : *levelScene) {
    if (IsDifferenceInPlay(object)) {
      if (static_cast<sObjGameSprite*>(object)->gameFlag) {
        object->Draw(g);
      }
      continue;
    }
    if (object == hudPosition || object == cover || object == secondCopy) {
      continue;
    }
    ShiftObject(object, halfOffset);
    object->Draw(g);
    ShiftObject(object, -halfOffset);
  }
}

void cObjGameMini2::Draw(Kivo::Graphics* g) {
  BeginLevelDrawing(g);
  if (levelScene != nullptr) {
    for (sObj* object : *levelScene) {
      if (object == hudPosition) {
        DrawObjects(g);
      } else if (IsDifferenceInPlay(object) && static_cast<sObjGameSprite*>(object)->gameFlag) {
        continue;
      } else if (object == secondCopy) {
        DrawShifted(g);
      } else if (object != cover) {
        object->Draw(g);
      }
    }
  }
  // secondCopy and hudPosition mark places in the drawing order; without its marker, the copy or
  // the HUD is drawn after the scene instead.
  if (secondCopy == nullptr) {
    DrawShifted(g);
  }
  g->SetColorARGB(255, 255, 223, 136);
  g->FillRect3D(338, 0, 4, 680);
  if (cover != nullptr) {
    cover->Draw(g);
  }
  if (hudPosition == nullptr) {
    DrawObjects(g);
  }
  for (sObjGameSprite* item : differences) {
    if (item->gameState == 1) {
      DrawTravellingItem(g, item, item->alpha);
    }
  }
  if (pointerImage != nullptr) {
    // Set back to white after the divider's colour, so that the pointer image is not tinted.
    g->SetColorARGB(255, 255, 255, 255);
    g->DrawCellQuad(pointerImage, pointerQuad, 1, 1);
  }
  EndLevelDrawing(g);
}
