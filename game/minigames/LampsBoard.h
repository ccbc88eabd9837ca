// Lights-out (lamps) apart from drawing: the lamps, the cross toggle and the hint solver, which
// tries every press pattern of the first column and chases the rest column by column.
#pragma once

#include <vector>

namespace Kivo::Puzzles {

// Upper bound for "_iNumQuad"; the level data's reader refuses a side beyond it.
constexpr int kMaxLampSide = 12;

struct LampsBoard {
  int side = 0;
  std::vector<bool> lit;     // column-major: (column i, row j) at i * side + j
  std::vector<bool> presses; // the solver's last trial

  // All unlit: the one deal, always solvable (every square board reaches all lit).
  void Reset(int n);
  int Index(int i, int j) const { return i * side + j; }
  void Press(int i, int j);
  bool AllLit() const;
  // Fills `presses` with a set that lights every lamp from the current board; false when no first
  // column pattern does (then `presses` holds the last trial).
  bool FindSolution();
  // Up to two cells (indices) still to press, in index order; the count, 0 when nothing is left.
  int Hint(int& first, int& second);

private:
  static void Toggle(std::vector<bool>& cells, int side, int i, int j);
};

} // namespace Kivo::Puzzles
