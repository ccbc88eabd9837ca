// pict_rotate: every piece stays in place, turned; clicks turn it a quarter until all are upright.
#pragma once

#include "game/minigames/PictureBoards.h"
#include "game/minigames/PuzzleKindSupport.h"

#include <vector>

class cObjGameMini6 : public cObjMiniBase {
public:
  Kivo::Puzzles::TurnBoard board;
  Kivo::Puzzles::CutPicture picture;
  std::vector<sQuad> quads;
  std::vector<sQuad> targets;
  Kivo::Puzzles::Glide glide;
  int turning = -1;

  void Load(Scene* level, Scene* hud) override;
  void Update(int updateCount) override;
  void Draw(Kivo::Graphics* g) override;
  void OnMouseDown(int x, int y, int clickCode) override;
};
