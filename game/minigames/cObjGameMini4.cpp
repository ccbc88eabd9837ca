/*
 * Plays a two-step search: a click picks an item in the side list, and a second click on its place
 * in the picture sends it there. FillSlot and Update keep the list stacked and fade new entries
 * in. A correct second click frees the slot and sets gameState 1; from then on Update finds the
 * item by walking levelScene, and FlyHome moves it a step per update until it snaps into savedQuad
 * with gameState 2. AllPlaced then decides the win.
 */
#include "game/minigames/cObjGameMini4.h"

#include "game/minigames/MiniGameRegistry.h"
#include "render/DDImage.h"
#include "render/Graphics.h"
#include "scene/HitTestImage.h"
#include "scene/sObjGameSprite.h"

#include <algorithm>
#include <cmath>

namespace {

MiniGameRegistration kind4Registration("find_list_object", [] { return std::make_unique<cObjGameMini4>(); });

sVector2 HomeCentre(const sObjGameSprite* item) {
  const sQuad& home = item->savedQuad;
  return sVector2{home.corners[0].x + (home.corners[2].x - home.corners[0].x) * 0.5f,
                  home.corners[0].y + (home.corners[2].y - home.corners[0].y) * 0.5f};
}

void CentreOnQuad(sObjGameSprite* item) {
  const sQuad& q = item->quad;
  item->center = sVector2{q.corners[0].x + (q.corners[2].x - q.corners[0].x) * 0.5f,
                          q.corners[0].y + (q.corners[2].y - q.corners[0].y) * 0.5f};
}

} // namespace

void cObjGameMini4::FillSlot(ListSlot& slot) {
  sObjGameSprite* item = TakeNextItem();
  if (item == nullptr) {
    return; // the kind is won when the last item is home
  }
  slot.item = item;
  slot.alpha = 0;
  float top = listY;
  if (slot.index > 0) {
    // An emptied slot still has its last quad, so the next entry can hang below it. A previous
    // bottom at y 180 puts this top at 200.
    const ListSlot& previous = list[static_cast<std::size_t>(slot.index - 1)];
    top = (previous.item != nullptr ? previous.item->quad : previous.quad).corners[3].y + 20.0f;
  }
  const sQuad box = FittedBox(item, top);
  slot.quad = box;
  item->quad = box;
  CentreOnQuad(item);
}

void cObjGameMini4::Update(int updateCount) {
  cObjMiniBase::Update(updateCount);
  for (std::size_t j = 0; j < list.size(); ++j) {
    ListSlot& slot = list[j];
    if (slot.item == nullptr) {
      if (j == 0) {
        break;
      }
      continue;
    }
    float anchor = listY;
    if (j > 0) {
      const ListSlot& previous = list[j - 1];
      anchor = (previous.item != nullptr ? previous.item->quad : previous.quad).corners[3].y;
    }
    GlideSlot(slot.item->quad, anchor);
    slot.quad = slot.item->quad;
    CentreOnQuad(slot.item);
    // From 0 in steps of 5, alpha lands exactly on 255 after 51 updates, so it cannot overshoot.
    if (slot.alpha < 255) {
      slot.alpha += 5;
    }
  }
  if (levelScene == nullptr) {
    return;
  }
  for (sObj* object : *levelScene) {
    if (object->typeCode != 7) {
      continue;
    }
    auto* item = dynamic_cast<sObjGameSprite*>(object);
    if (item != nullptr && item->gameState == 1 && !IsAnimating(item)) {
      FlyHome(item);
    }
  }
}

void cObjGameMini4::MorphHome(sObjGameSprite* item, sVector2 target) {
  const sQuad& home = item->savedQuad;
  const sVector2 edge{item->quad.corners[0].x - item->quad.corners[3].x,
                      item->quad.corners[0].y - item->quad.corners[3].y};
  const sVector2 homeEdge{home.corners[0].x - home.corners[3].x, home.corners[0].y - home.corners[3].y};
  const float lengths = Length(edge) * Length(homeEdge);
  // A zero-length edge counts as already aligned. The clamp below is needed because rounding can
  // give a cosine just above 1, for which acos returns NaN.
  const float cosine = lengths > 0.0f ? (edge.x * homeEdge.x + edge.y * homeEdge.y) / lengths : 1.0f;
  const float angle = std::acos(std::clamp(cosine, -1.0f, 1.0f));
  // While the left edges are more than 0.3 apart in angle, the item only turns: edges at right
  // angles give about 1.57 and turn, while 0.2 goes on to the morph.
  if (angle > 0.3f) {
    TurnQuad(item->quad, target, -0.1f);
    return;
  }
  // item->center holds the home centre here, set at the click. The quad is shifted there so that
  // the morph changes only its shape and tilt, then shifted back so that FlyHome alone controls
  // the travel.
  const sVector2 offset{item->center.x - target.x, item->center.y - target.y};
  MoveQuad(item->quad, offset);
  MorphQuadTowards(item->quad, home, 3.3f);
  MoveQuad(item->quad, sVector2{-offset.x, -offset.y});
}

void cObjGameMini4::FlyHome(sObjGameSprite* item) {
  const sVector2 target = DiagonalMiddle(item->quad);
  MorphHome(item, target);
  const sVector2 v{item->center.x - target.x, item->center.y - target.y};
  // A step is 5 long and is taken only from 5 or more away, so it does not pass the home centre:
  // from 12 away the item goes to 7, then 2, and then snaps.
  if (Length(v) < 5.0f) {
    PlaySoundObject(collectedSound);
    item->gameState = 2;
    item->ShowMask(false);
    item->showMask = false;
    item->quad = item->savedQuad;
    item->SetVisible(true);
    ++foundCount;
    if (!won && AllPlaced()) {
      won = true;
    }
    return;
  }
  MoveQuad(item->quad, WithLength(v, 5.0f));
  StartEffectAt(trail, target);
}

bool cObjGameMini4::AllPlaced() const {
  if (levelScene == nullptr) {
    return true;
  }
  for (const sObj* object : *levelScene) {
    if (object->typeCode == 7) {
      const auto* item = dynamic_cast<const sObjGameSprite*>(object);
      if (item != nullptr && item->gameState != 2) {
        return false;
      }
    }
  }
  return true;
}

void cObjGameMini4::OnMouseDown(int x, int y, int clickCode) {
  (void)clickCode;
  const float fx = static_cast<float>(x);
  const float fy = static_cast<float>(y);
  if (selected != nullptr && selected->item != nullptr) {
    sObjGameSprite* item = selected->item;
    const sVector2 p{fx - item->savedQuad.corners[0].x, fy - item->savedQuad.corners[0].y};
    if (HitTestImage(item->image, p)) {
      item->OnAnimationEnd();
      item->center = HomeCentre(item);
      item->gameState = 1;
      item->SetVisible(false);
      // The slot lets go of the item before it is removed; the item itself lives on in levelScene.
      // selected is cleared last because its index is still needed for RemoveSlot.
      selected->item = nullptr;
      ResetMisclicks();
      RemoveSlot(selected->index);
      selected = nullptr;
      return;
    }
    // A miss does not return, since the same click may be choosing another list entry. If so, the
    // code below takes back the cross and the misclick.
    crossPoint = sVector2{fx, fy};
    crossPending = true;
    OnMisclick();
  }
  for (ListSlot& slot : list) {
    if (slot.item == nullptr || !IsPointInQuad(slot.item->quad, fx, fy)) {
      continue;
    }
    if (&slot == selected) {
      return;
    }
    if (selected != nullptr && selected->item != nullptr) {
      selected->item->StopAnimation();
      selected->item->OnAnimationEnd();
    }
    selected = &slot;
    slot.item->PlayAnimationMode("finded", 2);
    crossPending = false;
    ResetMisclicks();
    penaltyStarted = false;
    return;
  }
}

std::uint8_t cObjGameMini4::GetHintPos(sVector2& first, sVector2& second) {
  for (const ListSlot& slot : list) {
    if (slot.item != nullptr && slot.item->gameState != 1) {
      first = slot.item->center;
      second = HomeCentre(slot.item);
      return 2;
    }
  }
  return 255;
}

void cObjGameMini4::Draw(Kivo::Graphics* g) {
  cObjMiniBase::Draw(g);
  BeginLevelDrawing(g);
  DrawSceneObjects(g);
  for (const ListSlot& slot : list) {
    if (slot.item != nullptr) {
      DrawTravellingItem(g, slot.item, slot.alpha);
    }
  }
  if (levelScene != nullptr) {
    for (sObj* object : *levelScene) {
      auto* item = object->typeCode == 7 ? dynamic_cast<sObjGameSprite*>(object) : nullptr;
      if (item != nullptr && item->gameState == 1) {
        g->SetColorARGB(static_cast<std::uint8_t>(item->alpha), static_cast<std::uint8_t>(item->red),
                        static_cast<std::uint8_t>(item->green), static_cast<std::uint8_t>(item->blue));
        if (item->additive) {
          g->SetDrawMode(1);
        }
        g->DrawCellQuad(item->image, item->quad, 1, 1);
        g->SetDrawMode(0);
      }
    }
  }
  EndLevelDrawing(g);
}
