#include "game/minigames/cObjGameMini13.h"

#include "game/GameApp.h"
#include "game/GameGlobals.h"
#include "game/minigames/MiniGameRegistry.h"
#include "render/Graphics.h"
#include "scene/sObj.h"

#include <cstring>

namespace {

_D3DMATRIX ToD3D(const sMatrix4& matrix) {
  _D3DMATRIX out;
  static_assert(sizeof out == sizeof matrix.m);
  std::memcpy(&out, matrix.m, sizeof out);
  return out;
}

MiniGameRegistration registration("balance", [] { return std::make_unique<cObjGameMini13>(); });

} // namespace

cObjGameMini13::cObjGameMini13() : mPlay(*this) {}

void cObjGameMini13::Scale::OnPuzzleLoaded() {
  mOwner.hudPosition = ::FindObject(*levelScene, "game_menu_draw");
}

void cObjGameMini13::Load(Scene* level, Scene* hud) {
  cObjMiniBase::Load(level, hud);
  mPlay.Load(level);
  for (const std::string& why : mPlay.refusals) {
    Refuse(why);
  }
}

void cObjGameMini13::Update(int updateCount) {
  cObjMiniBase::Update(updateCount);
  mPlay.won = won;
  mPlay.Update(updateCount);
  won = mPlay.won;
}

void cObjGameMini13::OnMouseMove(int x, int y) {
  mPlay.OnMouseMove(x, y);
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

void cObjGameMini13::Draw(Kivo::Graphics* g) {
  cObjMiniBase::Draw(g);
  if (gGameApp == nullptr || levelScene == nullptr) {
    return;
  }
  g->SetImageTinting(true);
  g->Begin3DTransforms(ToD3D(gGameApp->worldMatrix), ToD3D(gGameApp->projectionMatrix),
                       ToD3D(gGameApp->viewMatrix));
  for (sObj* object : *levelScene) {
    if (object == hudPosition) {
      DrawObjects(g);
    } else {
      object->Draw(g);
    }
  }
  mPlay.fader.Draw(g);
  g->End3DTransforms();
  g->SetImageTinting(false);
}
