// The mini-game kind "akva": the level screen's slots forwarded to the aquarium's play.
#pragma once

#include "game/minigames/cObjMiniBase.h"
#include "game/minigames/FishingTank.h"

class cObjGameMini14 : public cObjMiniBase {
public:
  ~cObjGameMini14() override = default;

  void Draw(Kivo::Graphics* g) override;
  void Update(int updateCount) override;
  void OnMouseMove(int x, int y) override;
  void OnMouseDown(int x, int y, int clickCode) override;
  void Load(Scene* level, Scene* hud) override;
  bool HasPanel2() override { return true; }

  FishingTank& Play() { return mPlay; }

private:
  FishingTank mPlay;
};
