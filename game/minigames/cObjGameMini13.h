// The mini-game kind "balance": the level screen's slots forwarded to the scale's play.
#pragma once

#include "game/minigames/BalanceScale.h"
#include "game/minigames/NodePlayKind.h"

class cObjGameMini13;

// A new puzzle brings its own HUD position object.
class BalanceKindScale : public BalanceScale {
public:
  explicit BalanceKindScale(cObjGameMini13& owner) : mOwner(owner) {}

protected:
  void OnPuzzleLoaded() override;

private:
  cObjGameMini13& mOwner;
};

class cObjGameMini13 : public NodePlayKind<BalanceKindScale> {
public:
  cObjGameMini13();
  ~cObjGameMini13() override = default;

  void OnMouseDown(int x, int y, int clickCode) override;
  void OnMouseUp(int x, int y, int clickCode) override;
  void OnAnimationEnd(std::string objectName, std::string animationName) override;

protected:
  void DrawOverLevel(Kivo::Graphics* g) override;
};
