/*
 * Runs a hunt in which scene sprites are matched to a short side list. Load sorts the sprites into
 * two queues and fills the list slots from them. A click on a listed sprite sets its gameState to
 * 1; UpdateList then waits for its animation, flies it to its slot and, on arrival, has RemoveSlot
 * close the gap and fetch a successor. The game is won when FillSlot gets no item and no slot
 * holds one. Filled slots stay packed from the front, which UpdateList relies on.
 */
#include "game/minigames/cObjGameMini.h"

#include "framework/MTRand.h"
#include "game/minigames/LevelNumbers.h"
#include "game/minigames/MiniGameRegistry.h"
#include "render/DDImage.h"
#include "render/Graphics.h"
#include "scene/AnimationLibrary.h"
#include "scene/HitTestImage.h"
#include "scene/sObjGameSprite.h"

#include <cstdio>

namespace {

MiniGameRegistration kindBaseRegistration("find_list_mask", [] { return std::make_unique<cObjGameMini>(); });

} // namespace

void cObjGameMini::Load(Scene* level, Scene* hud) {
  cObjMiniBase::Load(level, hud);
  won = false;
  const bool object = variant == Variant::Object;
  AnimationRecord* finded = nullptr;
  if (object) {
    finded = PrepareFindedAnimation(FindObject("soundCollected"));
    collectedSound = FindObject("soundFind");
    if (finded != nullptr) {
      for (int key : {1, 3}) {
        if (key < static_cast<int>(finded->frames.size())) {
          finded->frames[key].scaleX = 1.2f;
          finded->frames[key].scaleY = 1.2f;
        }
      }
    }
  } else {
    finded = PrepareFindedAnimation(FindObject("soundFind"));
    collectedSound = FindObject("soundCollected");
  }

  ordinaryQueue.clear();
  staticQueue.clear();
  list.clear();
  if (level != nullptr) {
    for (sObjGameSprite* item : GameSpritesReversed(*level)) {
      if (variant != Variant::Text && item->group == 0) {
        if (object) {
          item->gameState = 2;
        }
        continue;
      }
      if (finded != nullptr) {
        item->animations.push_back(*finded);
      }
      if (object) {
        item->savedQuad = item->quad;
      }
      // With gClockFreeze set, static sprites join the ordinary queue, staticQueue stays empty,
      // and itemsToFind below becomes the length of that one queue.
      if (!gClockFreeze && item->isStatic) {
        if (variant != Variant::Text) {
          item->BuildMaskImage();
        }
        if (object) {
          item->ShowMask(true);
        }
        staticQueue.push_back(item);
      } else {
        ordinaryQueue.push_back(item);
      }
    }
  }

  listX = 739.0f;
  listY = 160.0f;
  foundCount = 0;
  itemsToFind = 5;
  listLength = 3;
  ReadLevelNumber(*this, nullptr, "_iNumObjFind", 0, kMaxLevelItems, itemsToFind);
  if (gClockFreeze) {
    itemsToFind = static_cast<int>(ordinaryQueue.size());
  }
  ReadLevelNumber(*this, nullptr, "_iNumObjList", 1, kMaxListSlots, listLength);
  ReadLevelNumber(*this, nullptr, "_iListY", -kMaxLevelCoordinate, kMaxLevelCoordinate, listY);
  ReadLevelNumber(*this, nullptr, "_iListX", -kMaxLevelCoordinate, kMaxLevelCoordinate, listX);
  if (object && ordinaryQueue.empty() && staticQueue.empty()) {
    Refuse("no game sprite outside group 0 to find");
  }
  if (Refused()) {
    return;
  }

  const int staticCount = static_cast<int>(staticQueue.size());
  // Static items count towards the goal first, and ordinary ones are dropped at random until they
  // just fill the rest. With 5 to find, 2 static and 9 ordinary items, rest is 3 and six ordinary
  // ones go.
  if (staticCount < itemsToFind) {
    const std::size_t rest = static_cast<std::size_t>(itemsToFind - staticCount);
    while (ordinaryQueue.size() > rest) {
      const auto index = static_cast<std::size_t>(Kivo::RandomBelow(static_cast<int>(ordinaryQueue.size())));
      if (object) {
        ordinaryQueue[index]->gameState = 2;
      }
      ordinaryQueue.erase(ordinaryQueue.begin() + static_cast<std::ptrdiff_t>(index));
    }
  }
  if (variant != Variant::Text) {
    for (sObjGameSprite* item : ordinaryQueue) {
      item->BuildMaskImage();
      if (object) {
        item->ShowMask(true);
      }
    }
  }

  // Positions are laid out below the ones before them, so they are added one by one.
  list.reserve(static_cast<std::size_t>(std::max(listLength, 0)));
  // FillSlot reads the index to find the slot above, so it is set first. TakeNextItem looks
  // through the slots made so far: when just static items remain, the first slot takes one and the
  // others stay empty.
  for (int i = 0; i < listLength; ++i) {
    list.push_back(ListSlot{});
    list.back().index = i;
    FillSlot(list.back());
    list.back().alpha = 0;
  }
}

// The slot being refilled must already be empty, or AnySlotFilled would count it and hold a static
// item back. Null means that both queues are empty or that a static item is waiting for the list
// to clear.
sObjGameSprite* cObjGameMini::TakeNextItem() {
  if (!ordinaryQueue.empty()) {
    sObjGameSprite* item = ordinaryQueue.front();
    ordinaryQueue.erase(ordinaryQueue.begin());
    return item;
  }
  if (!staticQueue.empty() && !AnySlotFilled()) {
    sObjGameSprite* item = staticQueue.front();
    staticQueue.erase(staticQueue.begin());
    return item;
  }
  return nullptr;
}

sQuad cObjGameMini::FittedBox(const sObjGameSprite* item, float top) const {
  float w = item->image != nullptr ? static_cast<float>(item->image->GetWidth()) : 0.0f;
  float h = item->image != nullptr ? static_cast<float>(item->image->GetHeight()) : 0.0f;
  // Tall pictures get a height from 60 to 86, others a width from 40 to 110, and the other side
  // keeps the proportions: 43 by 172 becomes 21.5 by 86. Without an image the box is 40 wide and 0
  // high.
  if (h > w) {
    const float fitted = h > 86.0f ? 86.0f : (h < 60.0f ? 60.0f : h);
    w = h > 0.0f ? w * fitted / h : w;
    h = fitted;
  } else {
    const float fitted = w > 110.0f ? 110.0f : (w < 40.0f ? 40.0f : w);
    h = w > 0.0f ? h * fitted / w : h;
    w = fitted;
  }
  const float left = listX - w * 0.5f;
  sQuad box;
  box.corners[0] = sVector2{left, top};
  box.corners[1] = sVector2{left + w, top};
  box.corners[2] = sVector2{left + w, top + h};
  box.corners[3] = sVector2{left, top + h};
  return box;
}

void cObjGameMini::FillSlot(ListSlot& slot) {
  sObjGameSprite* item = TakeNextItem();
  if (item == nullptr) {
    if (!AnySlotFilled()) {
      won = true;
    }
    return;
  }
  slot.item = item;
  slot.alpha = 0;
  // Starts 11 below the slot above, 7 more than the gap at which GlideSlot settles, so a new entry
  // drifts up as it appears.
  const float top =
      slot.index == 0 ? listY : list[static_cast<std::size_t>(slot.index - 1)].quad.corners[3].y + 11.0f;
  slot.quad = FittedBox(item, top);
}

// Later entries move forward with their current quads, so nothing jumps on screen and GlideSlot
// closes the gap over the next updates. The slot at index must already be empty. Removing 0 from
// three filled slots moves 1 to 0 and 2 to 1, then refills 2.
void cObjGameMini::RemoveSlot(int index) {
  int next = index;
  for (std::size_t j = static_cast<std::size_t>(index) + 1; j < list.size(); ++j) {
    if (list[j].item == nullptr) {
      continue;
    }
    ListSlot& target = list[static_cast<std::size_t>(next)];
    target.quad = list[j].quad;
    target.item = list[j].item;
    target.alpha = list[j].alpha;
    target.index = next;
    list[j].item = nullptr;
    ++next;
  }
  if (next < static_cast<int>(list.size())) {
    FillSlot(list[static_cast<std::size_t>(next)]);
  }
}

bool cObjGameMini::AnySlotFilled() const {
  for (const ListSlot& slot : list) {
    if (slot.item != nullptr) {
      return true;
    }
  }
  return false;
}

// Moves up at most 4.5 per call; a shorter way, or a way down, is covered at once. In the mask
// kind, y 250 gives rest 254, so a top at 261 goes to 256.5 and then 254.
void cObjGameMini::GlideSlot(sQuad& quad, float y) {
  const float rest = variant == Variant::Text ? y : y + 4.0f;
  const float top = quad.corners[0].y;
  const float move = rest < top - 4.5f ? -4.5f : rest - top;
  for (sVector2& corner : quad.corners) {
    corner.y += move;
  }
}

void cObjGameMini::MorphToSlot(ListSlot& slot) {
  sObjGameSprite* item = slot.item;
  if (item->quad.corners[3].y < item->quad.corners[0].y) {
    TurnQuad(item->quad, item->center, -0.1f);
    return;
  }
  const sVector2 target = DiagonalMiddle(slot.quad);
  const sVector2 toTarget{target.x - item->center.x, target.y - item->center.y};
  // The quad is laid over the slot just for the reshaping and then moved back, so the shape
  // changes here while FlyToSlot does the travelling.
  MoveQuad(item->quad, toTarget);
  MorphQuadTowards(item->quad, slot.quad, 2.3f);
  MoveQuad(item->quad, sVector2{-toTarget.x, -toTarget.y});
}

void cObjGameMini::FlyToSlot(ListSlot& slot) {
  sObjGameSprite* item = slot.item;
  MorphToSlot(slot);
  const sVector2 target = DiagonalMiddle(slot.quad);
  const sVector2 v{target.x - item->center.x, target.y - item->center.y};
  // Closer than one step counts as arrival. Clearing slot.item is the signal on which UpdateList
  // calls RemoveSlot.
  if (Length(v) < 5.0f) {
    PlaySoundObject(collectedSound);
    slot.item = nullptr;
    ++foundCount;
    return;
  }
  const sVector2 step = WithLength(v, 5.0f);
  MoveQuad(item->quad, step);
  item->center.x += step.x;
  item->center.y += step.y;
  if (++travelSteps % 3 == 0) {
    StartEffectAt(trail, item->center);
  }
}

void cObjGameMini::UpdateList() {
  if (list.empty() || list[0].item == nullptr) {
    return;
  }
  for (std::size_t j = 0; j < list.size(); ++j) {
    ListSlot& slot = list[j];
    if (slot.item == nullptr) {
      continue;
    }
    // A fade takes 51 steps of 5. The first slot fades in the last branch instead, so its fade
    // pauses while its item is flying.
    if (j > 0 && slot.alpha < 255) {
      slot.alpha += 5;
    }
    GlideSlot(slot.quad, j == 0 ? listY : list[j - 1].quad.corners[3].y);
    if (slot.item->gameState == 1 && !IsAnimating(slot.item)) {
      FlyToSlot(slot);
      if (slot.item == nullptr) {
        // The entries have just shifted under the loop, so the remaining slots wait for the next
        // update.
        RemoveSlot(static_cast<int>(j));
        return;
      }
    } else if (j == 0 && slot.alpha < 255) {
      slot.alpha += 5;
    }
  }
}

void cObjGameMini::Update(int updateCount) {
  cObjMiniBase::Update(updateCount);
  UpdateList();
}

void cObjGameMini::OnMouseDown(int x, int y, int clickCode) {
  (void)clickCode;
  for (ListSlot& slot : list) {
    sObjGameSprite* item = slot.item;
    if (item == nullptr || IsAnimating(item)) {
      continue;
    }
    const sVector2 p{static_cast<float>(x) - item->quad.corners[0].x,
                     static_cast<float>(y) - item->quad.corners[0].y};
    if (HitTestImage(item->image, p)) {
      item->PlayAnimationMode("finded", 1);
      item->gameState = 1;
      // Hidden in the scene because Draw now paints it with DrawTravellingItem, above the list.
      item->SetVisible(false);
      ResetMisclicks();
      return;
    }
  }
  crossPoint = sVector2{static_cast<float>(x), static_cast<float>(y)};
  crossPending = true;
  OnMisclick();
}

// The text gives the number left and the result the same as a fraction: with 3 of 5 found, 2 and
// 0.4.
float cObjGameMini::GetItemsText(const char* format, std::string& text) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, itemsToFind - foundCount);
  text = buffer;
  if (itemsToFind == 0) {
    return 0.0f; // nothing to find: the bar stays empty
  }
  return 1.0f - static_cast<float>(foundCount) / static_cast<float>(itemsToFind);
}

std::uint8_t cObjGameMini::GetHintPos(sVector2& first, sVector2& second) {
  (void)second;
  for (const ListSlot& slot : list) {
    if (slot.item != nullptr && slot.item->gameState != 1) {
      first = slot.item->center;
      return 1;
    }
  }
  return 255;
}

void cObjGameMini::DrawSceneObjects(Kivo::Graphics* g) {
  if (levelScene == nullptr) {
    return;
  }
  for (sObj* object : *levelScene) {
    if (object == hudPosition) {
      DrawObjects(g);
      continue;
    }
    auto* item = object->typeCode == 7 ? dynamic_cast<sObjGameSprite*>(object) : nullptr;
    // The silhouette takes the sprite's place at savedQuad, so it stays put while quad flies off
    // to the list.
    if (variant == Variant::Object && item != nullptr && item->showMask && item->maskImage != nullptr) {
      g->SetColorARGB(static_cast<std::uint8_t>(item->alpha), static_cast<std::uint8_t>(item->red),
                      static_cast<std::uint8_t>(item->green), static_cast<std::uint8_t>(item->blue));
      if (item->additive) {
        g->SetDrawMode(1);
      }
      g->DrawCellQuad(item->maskImage.get(), item->savedQuad, 1, 1);
      g->SetDrawMode(0);
      continue;
    }
    object->Draw(g);
  }
}

void cObjGameMini::Draw(Kivo::Graphics* g) {
  cObjMiniBase::Draw(g);
  BeginLevelDrawing(g);
  DrawSceneObjects(g);
  for (const ListSlot& slot : list) {
    if (slot.item != nullptr && slot.item->maskImage != nullptr) {
      g->SetColorARGB(static_cast<std::uint8_t>(slot.alpha), 255, 255, 255);
      g->DrawCellQuad(slot.item->maskImage.get(), slot.quad, 1, 1);
    }
  }
  for (const ListSlot& slot : list) {
    if (slot.item != nullptr && slot.item->gameState == 1) {
      DrawTravellingItem(g, slot.item, slot.item->alpha);
    }
  }
  EndLevelDrawing(g);
}
