/*
 * Registers the aquarium game as "akva" and passes presses to mPlay.
 */
#include "game/minigames/cObjGameMini14.h"

#include "game/minigames/MiniGameRegistry.h"
#include "render/Graphics.h"

namespace {

MiniGameRegistration kind14Registration("akva", [] { return std::make_unique<cObjGameMini14>(); });

} // namespace

void cObjGameMini14::OnMouseDown(int x, int y, int clickCode) {
  mPlay.OnMouseDown(x, y, clickCode);
}

void cObjGameMini14::DrawOverLevel(Kivo::Graphics* g) {
  // Opaque white leaves whatever is drawn next untinted.
  g->SetColorARGB(255, 255, 255, 255);
}
