// pict_move: the picture's pieces change places two at a time until every one stands at home.
#pragma once

#include "game/minigames/PictureBoards.h"
#include "game/minigames/PuzzleKindSupport.h"

#include <vector>

class cObjGameMini5 : public cObjMiniBase {
public:
  Kivo::Puzzles::SwapBoard board;
  Kivo::Puzzles::CutPicture picture;
  std::vector<sQuad> quads;
  std::vector<Kivo::Puzzles::Glide> glides;
  std::vector<bool> white; // per piece: at home when it last came to rest; grey otherwise
  int selected = -1;
  int moving[2] = {-1, -1};
  sObj* onPlace = nullptr; // "effOnPlace"

  void Load(Scene* level, Scene* hud) override;
  void Update(int updateCount) override;
  void Draw(Kivo::Graphics* g) override;
  void OnMouseDown(int x, int y, int clickCode) override;
  bool HasHint() override { return true; }
  std::uint8_t GetHintPos(sVector2& first, sVector2& second) override;

  // The piece standing at the grid cell under the point, -1 when none.
  int PieceAt(float x, float y) const;
};
