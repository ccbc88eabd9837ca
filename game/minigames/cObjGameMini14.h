// The mini-game kind "akva": the level screen's slots forwarded to the aquarium's play.
#pragma once

#include "game/minigames/FishingTank.h"
#include "game/minigames/NodePlayKind.h"

class cObjGameMini14 : public NodePlayKind<FishingTank> {
public:
  ~cObjGameMini14() override = default;

  void OnMouseDown(int x, int y, int clickCode) override;
  bool HasPanel2() override { return true; }

protected:
  void DrawOverLevel(Kivo::Graphics* g) override;
};
