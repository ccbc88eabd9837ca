// The mini-game kind "balance": the level screen's slots forwarded to the scale's play.
#pragma once

#include "game/minigames/BalanceScale.h"
#include "game/minigames/cObjMiniBase.h"

class cObjGameMini13 : public cObjMiniBase {
public:
  cObjGameMini13();
  ~cObjGameMini13() override = default;

  void Draw(Kivo::Graphics* g) override;
  void Update(int updateCount) override;
  void OnMouseMove(int x, int y) override;
  void OnMouseDown(int x, int y, int clickCode) override;
  void OnMouseUp(int x, int y, int clickCode) override;
  void Load(Scene* level, Scene* hud) override;
  void OnAnimationEnd(std::string objectName, std::string animationName) override;

  BalanceScale& Play() { return mPlay; }

private:
  // A new puzzle brings its own HUD position object.
  class Scale : public BalanceScale {
  public:
    explicit Scale(cObjGameMini13& owner) : mOwner(owner) {}

  protected:
    void OnPuzzleLoaded() override;

  private:
    cObjGameMini13& mOwner;
  };

  Scale mPlay;
};
