#include "game/minigames/cObjGameMini14.h"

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

MiniGameRegistration registration("akva", [] { return std::make_unique<cObjGameMini14>(); });

} // namespace

void cObjGameMini14::Load(Scene* level, Scene* hud) {
  cObjMiniBase::Load(level, hud);
  mPlay.Load(level);
  for (const std::string& why : mPlay.refusals) {
    Refuse(why);
  }
}

void cObjGameMini14::Update(int updateCount) {
  cObjMiniBase::Update(updateCount);
  mPlay.won = won;
  mPlay.Update(updateCount);
  won = mPlay.won;
}

void cObjGameMini14::OnMouseMove(int x, int y) {
  mPlay.OnMouseMove(x, y);
}

void cObjGameMini14::OnMouseDown(int x, int y, int clickCode) {
  mPlay.OnMouseDown(x, y, clickCode);
}

void cObjGameMini14::Draw(Kivo::Graphics* g) {
  cObjMiniBase::Draw(g);
  if (gGameApp == nullptr || levelScene == nullptr) {
    return;
  }
  g->SetImageTinting(true);
  g->Begin3DTransforms(ToD3D(gGameApp->worldMatrix), ToD3D(gGameApp->projectionMatrix),
                       ToD3D(gGameApp->viewMatrix));
  for (sObj* object : *levelScene) {
    object->Draw(g);
  }
  g->SetColorARGB(255, 255, 255, 255);
  g->End3DTransforms();
  g->SetImageTinting(false);
}
