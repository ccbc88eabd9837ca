/*
 * Holds the rules of three picture puzzles as plain index arrays, without drawing. Two boards keep
 * a permutation in `place`, scrambled by swaps and changed only by further swaps, so no two pieces
 * share a cell; the third keeps a turn code per piece. Deal has to run first, because it sizes the
 * arrays and sets the side that the moves rely on.
 */
#include "game/minigames/PictureBoards.h"

#include "scene/GameRandom.h"

#include <cstdlib>
#include <utility>

namespace Kivo::Puzzles {

namespace {

void Scramble(std::vector<int>& place, int n) {
  const int count = n * n;
  place.resize(count);
  for (int k = 0; k < count; ++k) {
    place[k] = k;
  }
  for (int i = 0; i < count; ++i) {
    std::swap(place[i], place[Rand(static_cast<std::uint32_t>(count))]);
  }
}

int FindPieceAt(const std::vector<int>& place, int gridIndex) {
  for (int k = 0; k < static_cast<int>(place.size()); ++k) {
    if (place[k] == gridIndex) {
      return k;
    }
  }
  return -1;
}

// Follows each cycle of the permutation once; a cycle of even length takes an odd number of swaps,
// so it flips the result. For {1, 0, 2} the cycles have lengths 2 and 1, which makes it odd. The
// entries must form a permutation, as they serve as indices.
bool OddPermutation(const std::vector<int>& place) {
  std::vector<bool> seen(place.size(), false);
  bool odd = false;
  for (std::size_t start = 0; start < place.size(); ++start) {
    std::size_t length = 0;
    for (std::size_t k = start; !seen[k]; k = static_cast<std::size_t>(place[k])) {
      seen[k] = true;
      ++length;
    }
    if (length > 0 && length % 2 == 0) {
      odd = !odd;
    }
  }
  return odd;
}

} // namespace

void SwapBoard::Deal(int n) {
  side = n;
  Scramble(place, n);
}

void SwapBoard::Swap(int a, int b) {
  std::swap(place[a], place[b]);
}

bool SwapBoard::IsSolved() const {
  for (int k = 0; k < static_cast<int>(place.size()); ++k) {
    if (!AtHome(k)) {
      return false;
    }
  }
  return true;
}

bool SwapBoard::Hint(int& first, int& second) const {
  for (int k = 0; k < static_cast<int>(place.size()); ++k) {
    if (!AtHome(k)) {
      first = k;
      // Piece numbers equal their home cells, so the cell where k stands also names its rightful
      // owner. With {2, 0, 1} the hint is 0 and 2, and swapping them gives {1, 0, 2}, which brings
      // piece 2 home.
      second = place[k];
      return true;
    }
  }
  return false;
}

int SwapBoard::PieceAt(int gridIndex) const {
  return FindPieceAt(place, gridIndex);
}

void TurnBoard::Deal(int n) {
  side = n;
  turn.assign(static_cast<std::size_t>(n * n), 3);
  for (int& code : turn) {
    // Drawing only from 0 to 2 leaves no piece upright at the start.
    code = static_cast<int>(Rand(3));
  }
}

void TurnBoard::TurnForward(int piece) {
  turn[piece] = turn[piece] + 1 == 4 ? 0 : turn[piece] + 1;
}

void TurnBoard::TurnBack(int piece) {
  turn[piece] = turn[piece] - 1 == -1 ? 3 : turn[piece] - 1;
}

bool TurnBoard::IsSolved() const {
  for (int code : turn) {
    if (code != 3) {
      return false;
    }
  }
  return true;
}

void FifteenBoard::Deal(int n) {
  side = n;
  Scramble(place, n);
  if (!IsSolvable()) {
    // The gap is the last piece, so with at least two others pieces 0 and 1 are not the gap.
    std::swap(place[0], place[1]);
  }
}

bool FifteenBoard::Slide(int piece) {
  const int gap = Gap();
  if (piece < 0 || piece >= gap) {
    return false;
  }
  const int c = place[piece] % side, r = place[piece] / side;
  const int gc = place[gap] % side, gr = place[gap] / side;
  // Comparing columns and rows separately rules out neighbours across a row end: at side 4, cells
  // 3 and 4 are adjacent numbers but lie 4 steps apart.
  if (std::abs(c - gc) + std::abs(r - gr) != 1) {
    return false;
  }
  std::swap(place[piece], place[gap]);
  return true;
}

bool FifteenBoard::IsSolved() const {
  // The gap needs no check, since once the others are home only its own cell is left.
  for (int k = 0; k < Gap(); ++k) {
    if (place[k] != k) {
      return false;
    }
  }
  return true;
}

bool FifteenBoard::IsSolvable() const {
  if (place.size() < 2) {
    return true;
  }
  // Every slide exchanges the gap with a neighbour: it flips the permutation's parity and moves
  // the gap by one, so the two parities agree exactly in the positions a solved board reaches.
  const int gap = Gap();
  const int distance = std::abs(place[gap] % side - gap % side) + std::abs(place[gap] / side - gap / side);
  return OddPermutation(place) == (distance % 2 == 1);
}

int FifteenBoard::PieceAt(int gridIndex) const {
  return FindPieceAt(place, gridIndex);
}

} // namespace Kivo::Puzzles
