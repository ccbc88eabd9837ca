// lamps: lights-out. A click toggles a lamp and its neighbours; every lamp lit wins. The hint
// shows up to two presses of a solution of the current board.
#pragma once

#include "game/minigames/LampsBoard.h"
#include "game/minigames/PuzzleKindSupport.h"

#include <vector>

class sObjProgress;
class sObjSprite;

class cObjGameMini9 : public cObjMiniBase {
public:
  Kivo::Puzzles::LampsBoard board;
  std::vector<sQuad> quads; // column-major, as the board
  Kivo::Image* lamp = nullptr;
  sObjProgress* bar = nullptr;
  sObjSprite* left = nullptr;
  sObjSprite* right = nullptr;
  bool done = false;
  std::vector<sObj*> finishEffects; // "_sEffDo_1", "_sEffDo_2", ... up to the first empty key

  void Load(Scene* level, Scene* hud) override;
  void Update(int updateCount) override;
  void Draw(Kivo::Graphics* g) override;
  void OnMouseDown(int x, int y, int clickCode) override;
  bool HasHint() override { return true; }
  std::uint8_t GetHintPos(sVector2& first, sVector2& second) override;
  void FinishPuzzle();
};
