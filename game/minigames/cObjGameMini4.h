// "find_list_object": the side list holds the wanted items themselves, taken out of the picture,
// which shows their silhouettes; the player picks an item in the list, then clicks its silhouette,
// and the item flies home.
#pragma once

#include "game/minigames/cObjGameMini.h"

class cObjGameMini4 : public cObjGameMini {
public:
  ListSlot* selected = nullptr;

  cObjGameMini4() : cObjGameMini(Variant::Object) {}

  void Draw(Kivo::Graphics* g) override;
  void Update(int updateCount) override;
  void OnMouseDown(int x, int y, int clickCode) override;
  std::uint8_t GetHintPos(sVector2& first, sVector2& second) override;
  void FillSlot(ListSlot& slot) override;

  void FlyHome(sObjGameSprite* item);
  void MorphHome(sObjGameSprite* item, sVector2 target);
  // Every game sprite of the level is home or out of play.
  bool AllPlaced() const;
};
