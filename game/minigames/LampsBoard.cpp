/*
 * Keeps a square of lamps in which a press flips a cell and its direct neighbours, and searches
 * for presses that light them all. FindSolution works on a copy of the lamps and leaves its
 * presses in a shared field, from which Hint takes up to two.
 */
#include "game/minigames/LampsBoard.h"

#include <cstdlib>

namespace Kivo::Puzzles {

void LampsBoard::Reset(int n) {
  side = n;
  lit.assign(static_cast<std::size_t>(n * n), false);
  presses.assign(static_cast<std::size_t>(n * n), false);
}

void LampsBoard::Toggle(std::vector<bool>& cells, int n, int i, int j) {
  cells[i * n + j] = !cells[i * n + j];
  if (i > 0) {
    cells[(i - 1) * n + j] = !cells[(i - 1) * n + j];
  }
  if (i + 1 < n) {
    cells[(i + 1) * n + j] = !cells[(i + 1) * n + j];
  }
  if (j > 0) {
    cells[i * n + j - 1] = !cells[i * n + j - 1];
  }
  if (j + 1 < n) {
    cells[i * n + j + 1] = !cells[i * n + j + 1];
  }
}

void LampsBoard::Press(int i, int j) {
  Toggle(lit, side, i, j);
}

bool LampsBoard::AllLit() const {
  for (bool on : lit) {
    if (!on) {
      return false;
    }
  }
  return true;
}

bool LampsBoard::FindSolution() {
  const int n = side;
  // Each bit is one press in row 0, so n = 3 gives 8 patterns to try.
  const unsigned long patterns = 1ul << n;
  for (unsigned long m = 0; m < patterns; ++m) {
    std::vector<bool> copy = lit;
    presses.assign(lit.size(), false);
    for (int j = 0; j < n; ++j) {
      if ((m >> j) & 1u) {
        Toggle(copy, n, 0, j);
        presses[Index(0, j)] = true;
      }
    }
    for (int i = 1; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        // With the rows above settled, only the press directly below can still light this lamp, so
        // it is forced. Only the last row is left to check afterwards.
        if (!copy[Index(i - 1, j)]) {
          Toggle(copy, n, i, j);
          presses[Index(i, j)] = true;
        }
      }
    }
    bool solved = true;
    for (int j = 0; j < n; ++j) {
      solved = solved && copy[Index(n - 1, j)];
    }
    if (solved) {
      return true;
    }
  }
  return false;
}

int LampsBoard::Hint(int& first, int& second) {
  FindSolution();
  int count = 0;
  for (int k = 0; k < static_cast<int>(presses.size()) && count < 2; ++k) {
    if (presses[k]) {
      (count == 0 ? first : second) = k;
      ++count;
    }
  }
  return count;
}

} // namespace Kivo::Puzzles
