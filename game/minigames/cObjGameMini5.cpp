/*
 * Swaps picture pieces in pairs. The first click selects a piece and the second exchanges it with
 * another: board takes the swap at once, while two glides carry the quads across over later
 * updates. Clicks are ignored until both have come to rest, and only then is the win tested. A
 * failed Load leaves quads empty, so there is nothing to click or draw.
 */
#include "game/minigames/cObjGameMini5.h"

#include "game/minigames/MiniGameRegistry.h"
#include "game/minigames/PuzzleGeometry.h"
#include "game/ResourceIds.h"
#include "render/Graphics.h"
#include "scene/sObj.h"

using namespace Kivo::Puzzles;

namespace {

MiniGameRegistration kind5Registration("pict_move", [] { return std::make_unique<cObjGameMini5>(); });

} // namespace

void cObjGameMini5::Load(Scene* level, Scene* hud) {
  cObjMiniBase::Load(level, hud);
  onPlace = FindObject("effOnPlace");
  quads.clear();
  glides.clear();
  white.clear();
  int n = 0;
  if (!LoadLevelPicture(*this, 2, n, picture)) {
    board = {};
    return;
  }
  board.Deal(n);
  quads.resize(board.place.size());
  glides.assign(board.place.size(), {});
  white.assign(board.place.size(), false);
  for (std::size_t k = 0; k < quads.size(); ++k) {
    // place holds the grid index where piece k stands, counted row by row from 0: with n = 4,
    // index 6 is column 2, row 1.
    quads[k] = GridCellQuad(board.place[k] % n, board.place[k] / n, picture.cell, picture.origin);
    white[k] = board.AtHome(static_cast<int>(k));
  }
}

int cObjGameMini5::PieceAt(float x, float y) const {
  for (int k = 0; k < static_cast<int>(quads.size()); ++k) {
    if (k != selected && IsPointInQuad(quads[k], x, y)) {
      return k;
    }
  }
  return -1;
}

void cObjGameMini5::OnMouseDown(int x, int y, int clickCode) {
  if (moving[0] >= 0 || moving[1] >= 0) {
    return;
  }
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  if (clickCode <= 0 || (selected >= 0 && IsPointInQuad(quads[selected], fx, fy))) {
    selected = -1;
    return;
  }
  const int found = PieceAt(fx, fy);
  if (found < 0) {
    return;
  }
  if (selected < 0) {
    selected = found;
    return;
  }
  const int a = selected;
  selected = -1;
  moving[0] = a;
  moving[1] = found;
  // Both quads are copied before the glides start, so each piece heads for the spot the other one
  // leaves.
  const sQuad qa = quads[a], qb = quads[found];
  glides[a].Start(qa, qb);
  glides[found].Start(qb, qa);
  board.Swap(a, found);
  PlayGameSound(SOUND_CARD_FLIP);
}

void cObjGameMini5::Update(int updateCount) {
  cObjMiniBase::Update(updateCount);
  // k is a reference, so setting it to -1 frees that entry of moving. The win test runs for the
  // piece that stops last, as the other entry is negative by then.
  for (int& k : moving) {
    if (k < 0) {
      continue;
    }
    if (glides[k].Moving()) {
      glides[k].Step(quads[k]);
      continue;
    }
    white[k] = board.AtHome(k);
    if (white[k] && onPlace != nullptr) {
      StartEffectAt(onPlace, QuadCentre(quads[k]));
      PlayGameSound(SOUND_GOOD_OBJECT);
    }
    k = -1;
    if (!won && moving[0] < 0 && moving[1] < 0 && board.IsSolved()) {
      won = true;
    }
  }
}

void cObjGameMini5::Draw(Kivo::Graphics* g) {
  cObjMiniBase::Draw(g);
  BeginLevelDraw(*this, g);
  const int n = board.side;
  auto drawPiece = [&](int k) {
    const std::uint8_t shade = white[k] ? 255 : 180;
    g->SetColorARGB(255, shade, shade, shade);
    g->DrawCellQuad(picture.image, quads[k], k % n + 1, k / n + 1);
  };
  for (int k = 0; k < static_cast<int>(quads.size()); ++k) {
    drawPiece(k);
  }
  for (int k : moving) {
    if (k >= 0) {
      drawPiece(k);
    }
  }
  if (selected >= 0) {
    const sQuad& q = quads[selected];
    // The yellow rectangle is slightly larger than the piece drawn over it, which leaves a frame:
    // for x from 100 to 180 it starts at 98 and is 85 wide.
    g->SetColorARGB(200, 255, 255, 0);
    g->FillRect3D(static_cast<int>(q.corners[0].x - 2), static_cast<int>(q.corners[0].y - 2),
                  static_cast<int>(q.corners[2].x - q.corners[0].x + 5),
                  static_cast<int>(q.corners[2].y - q.corners[0].y + 5));
    drawPiece(selected);
  }
  EndLevelDraw(g);
}

std::uint8_t cObjGameMini5::GetHintPos(sVector2& first, sVector2& second) {
  int a = -1, b = -1;
  if (!board.Hint(a, b)) {
    return 255;
  }
  // b is the grid index where a stands: the piece that belongs there is piece b.
  first = QuadCentre(quads[a]);
  second = QuadCentre(quads[b]);
  return 4;
}
