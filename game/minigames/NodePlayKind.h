// What the balance and fishing kinds share: the level screen's slots forwarded to a play of the
// kind's own, the won flag kept in step with the play's, and the level drawn with the HUD at its
// position object, under the application's transforms.
#pragma once

#include "game/minigames/cObjMiniBase.h"
#include "scene/sObj.h"

#include <string>

template <class PlayType> class NodePlayKind : public cObjMiniBase {
public:
  void Load(Scene* level, Scene* hud) override {
    cObjMiniBase::Load(level, hud);
    mPlay.Load(level);
    for (const std::string& why : mPlay.refusals) {
      Refuse(why);
    }
  }

  void Update(int updateCount) override {
    cObjMiniBase::Update(updateCount);
    mPlay.won = won;
    mPlay.Update(updateCount);
    won = mPlay.won;
  }

  void OnMouseMove(int x, int y) override { mPlay.OnMouseMove(x, y); }

  void Draw(Kivo::Graphics* g) override {
    cObjMiniBase::Draw(g);
    if (levelScene == nullptr || !BeginSceneTransforms(g)) {
      return;
    }
    for (sObj* object : *levelScene) {
      if (object == hudPosition) {
        DrawObjects(g);
      } else {
        object->Draw(g);
      }
    }
    DrawOverLevel(g);
    EndSceneTransforms(g);
  }

  PlayType& Play() { return mPlay; }

protected:
  template <class... Args> explicit NodePlayKind(Args&... args) : mPlay(args...) {}

  // What the kind draws over its level, inside the transforms.
  virtual void DrawOverLevel(Kivo::Graphics* g) { (void)g; }

  PlayType mPlay;
};
