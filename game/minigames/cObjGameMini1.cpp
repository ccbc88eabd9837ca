/*
 * Plays the hunt with titles in place of silhouettes. The base class still runs the queues, clicks
 * and flights; the overrides here give each slot a box of fixed size, spin the flying item and
 * write the titles.
 */
#include "game/minigames/cObjGameMini1.h"

#include "game/minigames/MiniGameRegistry.h"
#include "game/ResourceIds.h"
#include "render/Graphics.h"
#include "render/Rect.h"
#include "scene/sObjGameSprite.h"

namespace {

MiniGameRegistration kind1Registration("find_list_text", [] { return std::make_unique<cObjGameMini1>(); });

} // namespace

void cObjGameMini1::FillSlot(ListSlot& slot) {
  sObjGameSprite* item = TakeNextItem();
  if (item == nullptr) {
    if (!AnySlotFilled()) {
      won = true;
    }
    return;
  }
  slot.item = item;
  slot.alpha = 0;
  // The box is 110 by 52 whatever the picture's size. It starts 15 below the slot above, and
  // GlideSlot then draws it up until the two touch.
  const float top =
      slot.index == 0 ? listY : list[static_cast<std::size_t>(slot.index - 1)].quad.corners[3].y + 15.0f;
  const float left = listX - 55.0f;
  slot.quad.corners[0] = sVector2{left, top};
  slot.quad.corners[1] = sVector2{left + 110.0f, top};
  slot.quad.corners[2] = sVector2{left + 110.0f, top + 52.0f};
  slot.quad.corners[3] = sVector2{left, top + 52.0f};
}

void cObjGameMini1::MorphToSlot(ListSlot& slot) {
  // FlyToSlot calls this before each step of the flight, so the item turns as it travels and isn't
  // fitted to the slot's shape.
  SpinQuad(slot.item);
}

void cObjGameMini1::Draw(Kivo::Graphics* g) {
  cObjMiniBase::Draw(g);
  BeginLevelDrawing(g);
  DrawSceneObjects(g);
  g->SetFont(FONT_TEXT);
  for (const ListSlot& slot : list) {
    if (slot.item == nullptr || slot.item->title.empty() || FONT_TEXT == nullptr) {
      continue;
    }
    g->SetColorARGB(static_cast<std::uint8_t>(slot.alpha), 255, 255, 255);
    const sQuad& q = slot.quad;
    const Kivo::Rect box(static_cast<int>(q.corners[0].x), static_cast<int>(q.corners[0].y),
                         static_cast<int>(q.corners[1].x - q.corners[0].x),
                         static_cast<int>(q.corners[3].y - q.corners[0].y));
    g->WriteWrappedText(box, slot.item->title, 20, 0);
  }
  for (const ListSlot& slot : list) {
    if (slot.item != nullptr && slot.item->gameState == 1) {
      DrawTravellingItem(g, slot.item, slot.item->alpha);
    }
  }
  EndLevelDrawing(g);
}
