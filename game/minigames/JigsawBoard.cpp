/*
 * Keeps each jigsaw piece in one of three states: listed in loose, named in occupant, or held.
 * Deal leaves some pieces at home and scatters the rest; PickUp takes a piece out of its list,
 * TurnHeld and MoveHeldTo work on it, and Drop puts it into an empty place or back on the loose
 * pile. A piece's quad has to follow its centre and turn, because loose pieces are hit-tested on
 * the quad while the win is judged by place and turn.
 */
#include "game/minigames/JigsawBoard.h"

#include "game/minigames/PuzzleGeometry.h"
#include "scene/GameRandom.h"

#include <algorithm>

namespace Kivo::Puzzles {

namespace {

// Shifts the quad by the distance from the old centre, so the two must agree beforehand.
void SetCentre(JigsawPiece& piece, float x, float y) {
  MoveQuad(piece.quad, x - piece.centre.x, y - piece.centre.y);
  piece.centre = {x, y};
}

} // namespace

sQuad JigsawBoard::PlaceQuad(int slot) const {
  // Places run row by row: with side 3, place 5 is column 2, row 1.
  return GridCellQuad(slot % side, slot / side, area.cell, area.origin);
}

void JigsawBoard::Deal(int n, const JigsawArea& where) {
  side = n;
  area = where;
  const int count = n * n;
  const float s = area.cell;
  pieces.assign(static_cast<std::size_t>(count), {});
  occupant.assign(static_cast<std::size_t>(count), -1);
  loose.clear();
  held = -1;
  for (int k = 0; k < count; ++k) {
    pieces[k].home = k;
    pieces[k].quad = PlaceQuad(k);
    pieces[k].centre = QuadCentre(pieces[k].quad);
    loose.push_back(k);
  }
  for (int i = 0; i < n && !loose.empty(); ++i) {
    const std::size_t j = Rand(static_cast<std::uint32_t>(loose.size()));
    occupant[loose[j]] = loose[j];
    // Erasing each drawn piece keeps it from being drawn twice and leaves in loose just those to
    // scatter.
    loose.erase(loose.begin() + static_cast<std::ptrdiff_t>(j));
  }
  const sQuad picture = {{area.origin,
                          {area.origin.x + s * n, area.origin.y},
                          {area.origin.x + s * n, area.origin.y + s * n},
                          {area.origin.x, area.origin.y + s * n}}};
  for (int k : loose) {
    float x = RandFloat(s / 2, area.screenWidth - s);
    float y = RandFloat(s / 2, area.screenHeight - s / 2);
    if (IsPointInQuad(picture, x, y)) {
      switch (Rand(4)) {
      case 0:
        x = picture.corners[0].x - RandFloat(1, s);
        break;
      case 1:
        x = picture.corners[1].x + RandFloat(1, s);
        break;
      case 2:
        y = picture.corners[0].y - RandFloat(1, s);
        break;
      default:
        y = picture.corners[3].y + RandFloat(1, s);
        break;
      }
    }
    // A piece pushed off the screen could never be picked up again.
    x = std::clamp(x, s / 2, area.screenWidth - s / 2);
    y = std::clamp(y, s / 2, area.screenHeight - s / 2);
    SetCentre(pieces[k], x, y);
  }
  for (int k : loose) {
    // Rand(3) leaves out 3, so no scattered piece starts upright.
    pieces[k].turn = static_cast<int>(Rand(3));
    TurnQuadCorners(pieces[k].quad, pieces[k].turn);
  }
}

bool JigsawBoard::IsFixed(int piece) const {
  // A piece at home but turned is not fixed, so it can still be picked up and put right.
  return occupant[pieces[piece].home] == piece && pieces[piece].turn == 3;
}

int JigsawBoard::PieceUnder(float x, float y, const PassOver& passOver) const {
  auto passed = [&](int k) { return passOver && passOver(k); };
  for (auto it = loose.rbegin(); it != loose.rend(); ++it) {
    if (!passed(*it) && IsPointInQuad(pieces[*it].quad, x, y)) {
      return *it;
    }
  }
  for (int slot = 0; slot < static_cast<int>(occupant.size()); ++slot) {
    const int k = occupant[slot];
    if (k >= 0 && !IsFixed(k) && !passed(k) && IsPointInQuad(PlaceQuad(slot), x, y)) {
      return k;
    }
  }
  return -1;
}

bool JigsawBoard::PickUp(float x, float y, const PassOver& passOver) {
  if (held >= 0) {
    return false;
  }
  const int k = PieceUnder(x, y, passOver);
  if (k < 0) {
    return false;
  }
  held = k;
  // Picked up at (100, 100) with its centre at (110, 95), a piece gets the offset (10, -5), so it
  // does not jump when the pointer first moves.
  grab = {pieces[k].centre.x - x, pieces[k].centre.y - y};
  loose.erase(std::remove(loose.begin(), loose.end(), k), loose.end());
  // Clears the place if the piece lay in one; for a loose piece this changes nothing, just as the
  // line above does for a placed one.
  std::replace(occupant.begin(), occupant.end(), k, -1);
  return true;
}

void JigsawBoard::TurnHeld() {
  if (held < 0) {
    return;
  }
  JigsawPiece& piece = pieces[held];
  piece.turn = piece.turn + 1 == 4 ? 0 : piece.turn + 1;
  // Code 0 is a single quarter, matching the one step added to turn; the corners already carry the
  // earlier turns.
  TurnQuadCorners(piece.quad, 0);
}

void JigsawBoard::MoveHeldTo(float x, float y) {
  if (held >= 0) {
    SetCentre(pieces[held], x + grab.x, y + grab.y);
  }
}

int JigsawBoard::Drop(float x, float y) {
  if (held < 0) {
    return -1;
  }
  JigsawPiece& piece = pieces[held];
  SetCentre(piece, x, y);
  for (int slot = 0; slot < static_cast<int>(occupant.size()); ++slot) {
    if (occupant[slot] < 0 && IsPointInQuad(PlaceQuad(slot), x, y)) {
      occupant[slot] = held;
      piece.quad = PlaceQuad(slot);
      // The quad was just replaced by the bare cell, so the whole turn is applied again, not one
      // more quarter.
      TurnQuadCorners(piece.quad, piece.turn);
      piece.centre = QuadCentre(PlaceQuad(slot));
      held = -1;
      return slot;
    }
  }
  loose.push_back(held);
  held = -1;
  return -1;
}

bool JigsawBoard::IsSolved() const {
  if (held >= 0) {
    return false;
  }
  for (int slot = 0; slot < static_cast<int>(occupant.size()); ++slot) {
    // Once the first test passes, the piece lying here has the index `slot`, so pieces[slot] is
    // the right one to ask for its turn.
    if (occupant[slot] != slot || pieces[slot].turn != 3) {
      return false;
    }
  }
  return true;
}

} // namespace Kivo::Puzzles
