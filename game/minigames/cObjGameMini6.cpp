/*
 * Turns the clicked piece of a picture where it stands. A click updates board and the piece's
 * entry in targets at once, and a glide then brings its quad to that target over the next updates.
 * turning holds the moving piece and blocks further clicks until it is -1 again, at which point
 * the win is tested.
 */
#include "game/minigames/cObjGameMini6.h"

#include "game/minigames/MiniGameRegistry.h"
#include "game/minigames/PuzzleGeometry.h"
#include "game/ResourceIds.h"
#include "render/Graphics.h"
#include "scene/sObj.h"

using namespace Kivo::Puzzles;

namespace {

MiniGameRegistration kind6Registration("pict_rotate", [] { return std::make_unique<cObjGameMini6>(); });

} // namespace

void cObjGameMini6::Load(Scene* level, Scene* hud) {
  cObjMiniBase::Load(level, hud);
  quads.clear();
  turning = -1;
  int n = 0;
  if (!LoadLevelPicture(*this, 1, n, picture)) {
    board = {};
    return;
  }
  board.Deal(n);
  for (int k = 0; k < n * n; ++k) {
    quads.push_back(GridCellQuad(k % n, k / n, picture.cell, picture.origin));
    // The piece keeps its cell k and only the order of its corners changes, so the picture drawn
    // on the quad appears turned.
    TurnQuadCorners(quads.back(), board.turn[k]);
  }
  targets = quads;
}

void cObjGameMini6::OnMouseDown(int x, int y, int clickCode) {
  if (turning >= 0) {
    return;
  }
  for (int k = 0; k < static_cast<int>(quads.size()); ++k) {
    if (!IsPointInQuad(quads[k], static_cast<float>(x), static_cast<float>(y))) {
      continue;
    }
    turning = k;
    if (clickCode <= 0) {
      board.TurnBack(k);
      TurnQuadCorners(targets[k], 2);
    } else {
      board.TurnForward(k);
      TurnQuadCorners(targets[k], 0);
    }
    glide.Start(quads[k], targets[k]);
    PlayGameSound(SOUND_CARD_FLIP);
    return;
  }
}

void cObjGameMini6::Update(int updateCount) {
  cObjMiniBase::Update(updateCount);
  if (turning < 0) {
    return;
  }
  if (glide.Moving()) {
    glide.Step(quads[turning]);
    return;
  }
  turning = -1;
  if (!won && board.IsSolved()) {
    won = true;
  }
}

void cObjGameMini6::Draw(Kivo::Graphics* g) {
  cObjMiniBase::Draw(g);
  BeginLevelDraw(*this, g);
  const int n = board.side;
  g->SetColorARGB(255, 255, 255, 255);
  for (int k = 0; k < static_cast<int>(quads.size()); ++k) {
    g->DrawCellQuad(picture.image, quads[k], k % n + 1, k / n + 1);
  }
  // The turning piece is drawn a second time so that its corners lie over the neighbours it sweeps
  // across.
  if (turning >= 0) {
    g->DrawCellQuad(picture.image, quads[turning], turning % n + 1, turning / n + 1);
  }
  EndLevelDraw(g);
}
