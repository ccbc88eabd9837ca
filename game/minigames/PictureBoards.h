// Board logic of the picture puzzles, apart from drawing and input: where each cut-out piece of
// the picture stands or how it is turned, the deal, the moves and the win test.
#pragma once

#include <vector>

namespace Kivo::Puzzles {

// Upper bound for "_iNumQuad"; the level data's reader refuses a side beyond it.
constexpr int kMaxPictureSide = 12;

// Pieces change places two at a time (pict_move). Piece k shows picture cel k (row-major) and
// place[k] is the grid index where it stands.
struct SwapBoard {
  int side = 0;
  std::vector<int> place;

  void Deal(int n);
  bool AtHome(int piece) const { return place[piece] == piece; }
  void Swap(int a, int b);
  bool IsSolved() const;
  // The first misplaced piece and the piece that belongs where it stands; false when solved.
  bool Hint(int& first, int& second) const;
  int PieceAt(int gridIndex) const;
};

// Pieces stay in place and are turned (pict_rotate): turn code 0, 1, 2 show a quarter, a half or
// three quarters, 3 upright.
struct TurnBoard {
  int side = 0;
  std::vector<int> turn;

  void Deal(int n);
  // Left press: one quarter on (code + 1, 4 wraps to 0); right press: one back.
  void TurnForward(int piece);
  void TurnBack(int piece);
  bool IsSolved() const;
};

// The sliding puzzle (pict_15): the last piece is the gap. Every deal is solvable: a scramble whose
// permutation parity differs from the parity of the gap's distance from home has two pieces
// exchanged afterwards.
struct FifteenBoard {
  int side = 0;
  std::vector<int> place;

  void Deal(int n);
  int Gap() const { return static_cast<int>(place.size()) - 1; }
  // Slides a neighbour of the gap into it; false (nothing changes) for any other piece.
  bool Slide(int piece);
  bool IsSolved() const;
  bool IsSolvable() const;
  int PieceAt(int gridIndex) const;
};

} // namespace Kivo::Puzzles
