// pict_15: the sliding puzzle; the bottom-right piece is the gap, a neighbour of it slides in.
#pragma once

#include "game/minigames/PictureBoards.h"
#include "game/minigames/PuzzleKindSupport.h"

#include <vector>

class cObjGameMini7 : public cObjMiniBase {
public:
  Kivo::Puzzles::FifteenBoard board;
  Kivo::Puzzles::CutPicture picture;
  std::vector<sQuad> quads;
  Kivo::Puzzles::Glide pieceGlide;
  Kivo::Puzzles::Glide gapGlide;
  int moving = -1;

  void Load(Scene* level, Scene* hud) override;
  void Update(int updateCount) override;
  void Draw(Kivo::Graphics* g) override;
  void OnMouseDown(int x, int y, int clickCode) override;
};
