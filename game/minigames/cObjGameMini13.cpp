/*
 * Registers the scale puzzle as "balance" and hands presses, releases, animation ends and the
 * drawing of the fader to mPlay.
 */
#include "game/minigames/cObjGameMini13.h"

#include "game/minigames/MiniGameRegistry.h"

namespace {

MiniGameRegistration kind13Registration("balance", [] { return std::make_unique<cObjGameMini13>(); });

} // namespace

// Virtual calls made while the base is being built do not reach this class's overrides.
cObjGameMini13::cObjGameMini13() : NodePlayKind(*this) {}

void BalanceKindScale::OnPuzzleLoaded() {
  mOwner.hudPosition = ::FindObject(*levelScene, "game_menu_draw");
}

void cObjGameMini13::OnMouseDown(int x, int y, int) {
  mPlay.OnMouseDown(x, y);
}

void cObjGameMini13::OnMouseUp(int x, int y, int) {
  mPlay.OnMouseUp(x, y);
}

void cObjGameMini13::OnAnimationEnd(std::string objectName, std::string animationName) {
  mPlay.HandleAnimationEnd(objectName, animationName);
}

void cObjGameMini13::DrawOverLevel(Kivo::Graphics* g) {
  mPlay.fader.Draw(g);
}
