// "find_list_text": the side list names the wanted items; a found item spins on its way into its
// list position.
#pragma once

#include "game/minigames/cObjGameMini.h"

class cObjGameMini1 : public cObjGameMini {
public:
  cObjGameMini1() : cObjGameMini(Variant::Text) {}

  void Draw(Kivo::Graphics* g) override;
  void FillSlot(ListSlot& slot) override;
  void MorphToSlot(ListSlot& slot) override;
};
