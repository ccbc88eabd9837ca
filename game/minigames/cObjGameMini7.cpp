/*
 * Slides a clicked piece into the gap. The gap is itself a piece with a quad, so a move is a swap:
 * board changes at once and two glides then exchange the quads. Until they finish, moving blocks
 * further clicks, and the win is tested only after that.
 */
#include "game/minigames/cObjGameMini7.h"

#include "game/minigames/MiniGameRegistry.h"
#include "game/minigames/PuzzleGeometry.h"
#include "game/ResourceIds.h"
#include "render/Graphics.h"
#include "scene/sObj.h"

using namespace Kivo::Puzzles;

namespace {

MiniGameRegistration kind7Registration("pict_15", [] { return std::make_unique<cObjGameMini7>(); });

} // namespace

void cObjGameMini7::Load(Scene* level, Scene* hud) {
  cObjMiniBase::Load(level, hud);
  quads.clear();
  moving = -1;
  int n = 0;
  if (!LoadLevelPicture(*this, 2, n, picture)) {
    board = {};
    return;
  }
  board.Deal(n);
  for (int place : board.place) {
    quads.push_back(GridCellQuad(place % n, place / n, picture.cell, picture.origin));
  }
}

void cObjGameMini7::OnMouseDown(int x, int y, int clickCode) {
  (void)clickCode;
  if (moving >= 0 || quads.size() < 2) {
    return;
  }
  const int gap = board.Gap();
  // The gap is the last piece, so the loop covers the others; Draw leaves out the same index.
  for (int k = 0; k < gap; ++k) {
    if (!IsPointInQuad(quads[k], static_cast<float>(x), static_cast<float>(y))) {
      continue;
    }
    // Slide refuses a piece that cannot move, and the click then has no effect.
    if (board.Slide(k)) {
      moving = k;
      pieceGlide.Start(quads[k], quads[gap]);
      // The undrawn gap has to travel too, because quads[gap] is the target of the next slide.
      gapGlide.Start(quads[gap], quads[k]);
      PlayGameSound(SOUND_CARD_FLIP);
    }
    return;
  }
}

void cObjGameMini7::Update(int updateCount) {
  cObjMiniBase::Update(updateCount);
  if (moving < 0) {
    return;
  }
  if (pieceGlide.Moving()) {
    pieceGlide.Step(quads[moving]);
    gapGlide.Step(quads[board.Gap()]);
    return;
  }
  moving = -1;
  if (!won && board.IsSolved()) {
    won = true;
  }
}

void cObjGameMini7::Draw(Kivo::Graphics* g) {
  cObjMiniBase::Draw(g);
  BeginLevelDraw(*this, g);
  const int n = board.side;
  g->SetColorARGB(255, 255, 255, 255);
  for (int k = 0; k + 1 < static_cast<int>(quads.size()); ++k) {
    g->DrawCellQuad(picture.image, quads[k], k % n + 1, k / n + 1);
  }
  if (moving >= 0) {
    g->DrawCellQuad(picture.image, quads[moving], moving % n + 1, moving / n + 1);
  }
  EndLevelDraw(g);
}
