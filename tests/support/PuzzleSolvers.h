// Solvers the game tests use to play the puzzles by input: the fifteen's slides and the
// connector's path of turnable tiles.
#pragma once

#include "game/minigames/FuseBoard.h"
#include "game/minigames/PictureBoards.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <queue>
#include <utility>
#include <vector>

namespace PuzzleSolvers {

// Slides that solve a small position, found by a breadth-first search over the positions;
// {-1} when none does.
inline std::vector<int> SolveSlides(const Kivo::Puzzles::FifteenBoard& start) {
  using Kivo::Puzzles::FifteenBoard;
  std::map<std::vector<int>, std::pair<std::vector<int>, int>> from{{start.place, {{}, -1}}};
  std::queue<std::vector<int>> open;
  open.push(start.place);
  while (!open.empty()) {
    FifteenBoard board = start;
    board.place = open.front();
    open.pop();
    if (board.IsSolved()) {
      std::vector<int> slides;
      for (std::vector<int> at = board.place; from[at].second >= 0; at = from[at].first) {
        slides.insert(slides.begin(), from[at].second);
      }
      return slides;
    }
    for (int k = 0; k < board.Gap(); ++k) {
      FifteenBoard next = board;
      if (next.Slide(k) && from.emplace(next.place, std::pair{board.place, k}).second) {
        open.push(next.place);
      }
    }
  }
  return {-1};
}

// Whether some turn of a tile of this kind opens both sides.
inline bool CanOpen(Kivo::Puzzles::FuseKind kind, int a, int b) {
  std::array<bool, 4> open = Kivo::Puzzles::FuseOpenings(kind);
  for (int t = 0; t < 4; ++t) {
    if (open[a] && open[b]) {
      return true;
    }
    const std::array<bool, 4> old = open;
    for (int s = 0; s < 4; ++s) {
      open[s] = old[(s + 3) % 4];
    }
  }
  return false;
}

struct FuseStep {
  int c, r, in, out;
};

// A simple path of cells from the bottom edge to the top edge (at `column`, or anywhere when it
// is negative) along which each tile can be turned to open the side it is entered from and the
// side it is left by.
inline bool FusePath(const Kivo::Puzzles::FuseBoard& board, int column, std::vector<FuseStep>& path) {
  using namespace Kivo::Puzzles;
  const int dx[4] = {-1, 0, 1, 0};
  const int dy[4] = {0, -1, 0, 1};
  std::vector<bool> used(board.tiles.size(), false);
  std::function<bool(int, int, int)> walk = [&](int c, int r, int in) {
    const FuseKind kind = board.tiles[board.Index(c, r)].kind;
    used[board.Index(c, r)] = true;
    if (r == 0 && (column < 0 || c == column) && CanOpen(kind, in, kTop)) {
      path.push_back({c, r, in, kTop});
      return true;
    }
    for (int out = 0; out < 4; ++out) {
      const int nc = c + dx[out];
      const int nr = r + dy[out];
      if (out == in || nc < 0 || nr < 0 || nc >= board.columns || nr >= board.rows ||
          used[board.Index(nc, nr)] || !CanOpen(kind, in, out)) {
        continue;
      }
      path.push_back({c, r, in, out});
      if (walk(nc, nr, (out + 2) % 4)) {
        return true;
      }
      path.pop_back();
    }
    used[board.Index(c, r)] = false;
    return false;
  };
  for (int c = 0; c < board.columns; ++c) {
    path.clear();
    std::fill(used.begin(), used.end(), false);
    if (walk(c, board.rows - 1, kBottom)) {
      return true;
    }
  }
  return false;
}

} // namespace PuzzleSolvers
