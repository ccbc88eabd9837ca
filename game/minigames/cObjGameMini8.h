// pict_puzzle: the jigsaw. Pieces are picked up, turned and dropped into the picture's places.
#pragma once

#include "game/minigames/JigsawBoard.h"
#include "game/minigames/PuzzleKindSupport.h"

#include <vector>

class cObjGameMini8 : public cObjMiniBase {
public:
  Kivo::Puzzles::JigsawBoard board;
  Kivo::Puzzles::CutPicture picture;
  std::vector<sQuad> shown; // where each piece is drawn; glides towards the board's quad
  std::vector<Kivo::Puzzles::Glide> glides;
  sVector2 pointer{};
  sObj* onPlace = nullptr; // "effOnPlace"

  void Load(Scene* level, Scene* hud) override;
  void Update(int updateCount) override;
  void Draw(Kivo::Graphics* g) override;
  void OnMouseMove(int x, int y) override;
  void OnMouseDown(int x, int y, int clickCode) override;
  void OnMouseUp(int x, int y, int clickCode) override;
  bool AnyGliding() const;
};
