// fusewright: connector tiles turned by clicks; a network linking the bottom edge to the top blinks,
// burns away and lights the lamps over its top tiles; rows slide right and new tiles come in.
#pragma once

#include "game/minigames/FuseBoard.h"
#include "game/minigames/PuzzleKindSupport.h"

#include <array>
#include <vector>

struct FuseCellView {
  sQuad cell{}; // the cell's own place
  sQuad quad{}; // where its tile is drawn now
  sQuad target{};
  bool moving = false;
  int burnState = 0; // 0 fading out, 1 fading in, 2 burning
  int alpha = 0;
  int counter = 1;
};

struct FuseLamps {
  std::array<bool, 3> lit{};
  std::array<sQuad, 3> quads{};
};

class cObjGameMini10 : public cObjMiniBase {
public:
  Kivo::Puzzles::FuseBoard board;
  std::vector<FuseCellView> views; // per cell, as the board
  std::vector<FuseLamps> lamps;    // per column
  Kivo::Image* tileImages[4] = {};
  Kivo::Image* lampImage = nullptr;
  float cellSize = 0.0f;
  sObj* killEffect = nullptr; // "effKillEl"
  sObj* lampEffect = nullptr; // "effLampOn"

  void Load(Scene* level, Scene* hud) override;
  void Update(int updateCount) override;
  void Draw(Kivo::Graphics* g) override;
  void OnMouseDown(int x, int y, int clickCode) override;

  bool IsSolved() const;
  int CellAt(float x, float y) const;
  void TurnTile(int cell, bool clockwise);
  bool StepTile(FuseCellView& view);
  void AlignToCell(FuseCellView& view);
  void Spawn(int cell);
};
