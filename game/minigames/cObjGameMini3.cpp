/*
 * Runs a level where the game sprites of one group have to be clicked. Load gathers them into
 * items with gameState 0, a hit in OnMouseDown moves one to 1 and starts its "finded" animation,
 * and Update flies it to finalPoint once the animation has ended, where it becomes 2. The level is
 * won when the last item reaches 2, and the drawing, counter and hint read the same state.
 */
#include "game/minigames/cObjGameMini3.h"

#include "game/minigames/LevelNumbers.h"
#include "game/minigames/MiniGameRegistry.h"
#include "render/Graphics.h"
#include "scene/HitTestImage.h"
#include "scene/sObjGameSprite.h"

#include <cstdio>

namespace {

MiniGameRegistration kind3Registration("find_ident", [] { return std::make_unique<cObjGameMini3>(); });

} // namespace

void cObjGameMini3::Load(Scene* level, Scene* hud) {
  cObjMiniBase::Load(level, hud);
  finalPoint = sVector2{738.0f, 118.0f};
  wantedGroup = 2;
  ReadLevelNumber(*this, nullptr, "_iGroupFind", 0, kMaxLevelItems, wantedGroup);
  ReadLevelNumber(*this, nullptr, "_iFinalY", -kMaxLevelCoordinate, kMaxLevelCoordinate, finalPoint.y);
  ReadLevelNumber(*this, nullptr, "_iFinalX", -kMaxLevelCoordinate, kMaxLevelCoordinate, finalPoint.x);
  AnimationRecord* finded = PrepareFindedAnimation(FindObject("soundFind"));
  collectedSound = FindObject("soundCollected");
  placeEffect = FindObject("effOnPlace");

  items.clear();
  if (level != nullptr) {
    for (sObjGameSprite* item : GameSpritesReversed(*level)) {
      if (item->group != wantedGroup) {
        continue;
      }
      item->gameState = 0;
      if (finded != nullptr) {
        item->animations.push_back(*finded);
      }
      items.push_back(item);
    }
  }
  // This class sets won only when an item lands, so a level with no wanted sprite could not be won
  // here and is refused instead.
  if (items.empty()) {
    Refuse("no game sprite of the wanted group " + std::to_string(wantedGroup));
  }
}

void cObjGameMini3::OnMouseDown(int x, int y, int clickCode) {
  (void)clickCode;
  const sVector2 point{static_cast<float>(x), static_cast<float>(y)};
  for (sObjGameSprite* item : items) {
    if (item->gameState != 0) {
      continue;
    }
    // HitTestImage gets the point relative to corner 0 of the quad: with that corner at (200,
    // 150), a click at (230, 170) is tested at (30, 20).
    if (HitTestImage(item->image,
                     sVector2{point.x - item->quad.corners[0].x, point.y - item->quad.corners[0].y})) {
      item->PlayAnimationMode("finded", 1);
      item->gameState = 1;
      item->SetVisible(false);
      ResetMisclicks();
      return;
    }
  }
  crossPoint = point;
  crossPending = true;
  OnMisclick();
}

void cObjGameMini3::Update(int updateCount) {
  cObjMiniBase::Update(updateCount);
  for (sObjGameSprite* item : items) {
    if (item->gameState == 1 && !IsAnimating(item)) {
      FlyToFinal(item);
    }
  }
}

void cObjGameMini3::FlyToFinal(sObjGameSprite* item) {
  if (!FlyTowards(item, finalPoint, trail)) {
    return;
  }
  // The state changes before AllPlaced runs, or the last item would still count as missing and the
  // win would not be set.
  item->gameState = 2;
  StartEffectAt(placeEffect, item->center);
  PlaySoundObject(collectedSound);
  if (!won && AllPlaced()) {
    won = true;
  }
}

bool cObjGameMini3::AllPlaced() const {
  for (const sObjGameSprite* item : items) {
    if (item->gameState != 2) {
      return false;
    }
  }
  return true;
}

float cObjGameMini3::GetItemsText(const char* format, std::string& text) {
  return ItemsInStateText(items, 2, format, text);
}

std::uint8_t cObjGameMini3::GetHintPos(sVector2& first, sVector2& second) {
  (void)second;
  for (const sObjGameSprite* item : items) {
    if (item->gameState == 0 && !IsAnimating(item)) {
      first = item->center;
      return 1;
    }
  }
  return 255;
}

void cObjGameMini3::Draw(Kivo::Graphics* g) {
  cObjMiniBase::Draw(g);
  BeginLevelDrawing(g);
  if (levelScene != nullptr) {
    for (sObj* object : *levelScene) {
      if (object == hudPosition) {
        DrawObjects(g);
      } else {
        object->Draw(g);
      }
    }
  }
  for (sObjGameSprite* item : items) {
    // The click hid the sprite, so an item in state 1 is drawn here, after the whole scene and
    // therefore on top of it.
    if (item->gameState == 1) {
      DrawTravellingItem(g, item, item->alpha);
    }
  }
  EndLevelDrawing(g);
}
