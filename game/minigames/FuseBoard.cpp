/*
 * Models the power puzzle as a grid of tiles whose openings face left, top, right and bottom. Deal
 * fills the grid with kinds checked by CanLink, gives each tile a random turn and then calls
 * Rebuild. Power is derived from the openings: the flags are cleared, the last row is powered,
 * then one flood spreads powered and a second spreads connected from the top row. Turning a tile
 * leaves the flags stale, so Rebuild, or its three steps in the same order, has to run before they
 * are read.
 */
#include "game/minigames/FuseBoard.h"

#include "scene/GameRandom.h"

namespace Kivo::Puzzles {

namespace {

// Both tables are indexed by FuseSide, so side 1 (top) is the step (0, -1): row 0 is the top of
// the board and r grows downwards.
constexpr int kDx[4] = {-1, 0, 1, 0};
constexpr int kDy[4] = {0, -1, 0, 1};

// Sides are numbered around the tile, so two steps on is the facing side: right (2) gives 4 % 4 =
// 0, left.
int Opposite(int side) {
  return (side + 2) % 4;
}

// A tile of `kind`, turned as needed, can join these two sides.
bool Joins(FuseKind kind, int a, int b) {
  switch (kind) {
  case kStraight:
    return Opposite(a) == b;
  case kCorner:
    return a != b && Opposite(a) != b;
  // A three-way or a cross can be turned to join any two different sides; only leaving by the side
  // of entry is ruled out.
  default:
    return a != b;
  }
}

// Works on kinds alone, not on the current turns. A path crosses a tile at most once, so no tile
// is ever asked to hold two turns at the same time.
struct LinkSearch {
  const std::vector<FuseKind>& kinds;
  int rows, columns, column;
  std::vector<bool> used;
  // Shared by all the starting columns of one CanLink call. Once it is spent every further step
  // fails, so an undecided board counts as one that cannot be linked.
  int budget = 200000;

  FuseKind At(int c, int r) const {
    const FuseKind k = kinds[c * rows + r];
    return k == kNoTile ? kCross : k;
  }

  // Power has entered (c, r) from `from`; depth first over simple paths.
  bool From(int c, int r, int from) {
    if (--budget < 0) {
      return false;
    }
    used[c * rows + r] = true;
    const FuseKind kind = At(c, r);
    // The path has to leave through the top edge, so a corner entered from below does not finish
    // here, though it may still lead sideways.
    if (r == 0 && (column < 0 || column == c) && Joins(kind, from, kTop)) {
      return true;
    }
    for (int side = 0; side < 4; ++side) {
      const int nc = c + kDx[side], nr = r + kDy[side];
      if (nc < 0 || nr < 0 || nc >= columns || nr >= rows || used[nc * rows + nr] ||
          !Joins(kind, from, side)) {
        continue;
      }
      if (From(nc, nr, Opposite(side))) {
        return true;
      }
    }
    // Unmarked on the way back, so that another path may cross this tile from a different side.
    used[c * rows + r] = false;
    return false;
  }
};

} // namespace

std::array<bool, 4> FuseOpenings(FuseKind kind) {
  switch (kind) {
  case kStraight:
    return {false, true, false, true};
  case kCorner:
    return {false, true, true, false};
  case kThreeWay:
    return {true, false, true, true};
  default:
    return {true, true, true, true};
  }
}

FuseKind FuseKindAtBuild(unsigned draw) {
  return draw < 2 ? kStraight : draw < 4 ? kCorner : draw == 4 ? kThreeWay : kCross;
}

FuseKind FuseKindAtSpawn(unsigned draw) {
  return draw < 2 ? kStraight : draw < 5 ? kCorner : draw == 5 ? kThreeWay : kCross;
}

bool FuseBoard::CanLink(const std::vector<FuseKind>& kinds, int rows, int columns, int column) {
  if (rows <= 0 || columns <= 0) {
    return false;
  }
  LinkSearch search{kinds, rows, columns, column, std::vector<bool>(kinds.size(), false)};
  for (int c = 0; c < columns; ++c) {
    std::fill(search.used.begin(), search.used.end(), false);
    if (search.From(c, rows - 1, kBottom)) {
      return true;
    }
  }
  return false;
}

std::vector<FuseKind> FuseBoard::Kinds() const {
  std::vector<FuseKind> kinds(tiles.size(), kNoTile);
  for (std::size_t k = 0; k < tiles.size(); ++k) {
    if (filled[k]) {
      kinds[k] = tiles[k].kind;
    }
  }
  return kinds;
}

void FuseBoard::Deal(int rowCount, int columnCount) {
  rows = rowCount < 0 ? 0 : rowCount;
  columns = columnCount < 0 ? 0 : columnCount;
  tiles.assign(static_cast<std::size_t>(rows * columns), {});
  filled.assign(tiles.size(), false);
  std::vector<FuseKind> kinds(tiles.size(), kNoTile);
  for (int c = 0; c < columns; ++c) {
    for (int r = 0; r < rows; ++r) {
      const int k = Index(c, r);
      kinds[k] = FuseKindAtBuild(Rand(6));
      // Cells not dealt yet count as crosses, so the board can be linked before the first draw.
      // Falling back to a cross restores what the check assumed for this cell, and so the board
      // stays linkable cell by cell.
      if (!CanLink(kinds, rows, columns)) {
        kinds[k] = kCross;
      }
      tiles[k].kind = kinds[k];
      tiles[k].open = FuseOpenings(kinds[k]);
      filled[k] = true;
      ApplyRotationCode(c, r, static_cast<int>(Rand(3)));
    }
  }
  Rebuild();
}

void FuseBoard::Turn(int c, int r, bool clockwise) {
  FuseTile& tile = tiles[Index(c, r)];
  const std::array<bool, 4> old = tile.open;
  for (int side = 0; side < 4; ++side) {
    // Clockwise, each side takes the state of the one before it: a corner open at top and right
    // (1, 2) ends open at right and bottom (2, 3). Reading from the copy matters, as the tile is
    // overwritten side by side.
    tile.open[side] = clockwise ? old[(side + 3) % 4] : old[(side + 1) % 4];
  }
}

void FuseBoard::ApplyRotationCode(int c, int r, int code) {
  if (code == 0) {
    Turn(c, r, false);
  } else if (code == 2) {
    // Code 3, a half turn, is two of these quarters; code 1 falls through and leaves the tile
    // alone.
    Turn(c, r, true);
  } else if (code == 3) {
    Turn(c, r, true);
    Turn(c, r, true);
  }
}

void FuseBoard::ClearFlags() {
  for (FuseTile& tile : tiles) {
    tile.powered = tile.connected = false;
  }
}

void FuseBoard::PowerLastRow() {
  for (int c = 0; c < columns && rows > 0; ++c) {
    const int k = Index(c, rows - 1);
    if (filled[k] && tiles[k].open[kBottom]) {
      tiles[k].powered = true;
    }
  }
}

// Spreads one flag through pairs of facing open connectors. The starting tile's own flag is left
// to the caller, and `reached` is not told of that tile. Each neighbour is flagged before the
// recursion enters it, which is what ends the walk on a closed loop.
void FuseBoard::Flood(int c, int r, bool connection, const ReachedFrom& reached) {
  const FuseTile& here = tiles[Index(c, r)];
  for (int side : {kLeft, kRight, kTop, kBottom}) {
    const int nc = c + kDx[side], nr = r + kDy[side];
    if (nc < 0 || nr < 0 || nc >= columns || nr >= rows || !here.open[side]) {
      continue;
    }
    const int k = Index(nc, nr);
    FuseTile& next = tiles[k];
    const bool already = connection ? next.connected : next.powered;
    if (!filled[k] || already || !next.open[Opposite(side)]) {
      continue;
    }
    (connection ? next.connected : next.powered) = true;
    if (connection && reached) {
      reached(Index(c, r), k);
    }
    Flood(nc, nr, connection, reached);
  }
}

void FuseBoard::UpdateConnections(const ReachedFrom& reached) {
  for (int c = 0; c < columns && rows > 0; ++c) {
    if (filled[Index(c, rows - 1)] && tiles[Index(c, rows - 1)].powered) {
      Flood(c, rows - 1, false);
    }
  }
  for (int c = 0; c < columns && rows > 0; ++c) {
    FuseTile& top = tiles[Index(c, 0)];
    // Starting only from powered tiles keeps the connected network inside the powered one. A top
    // tile already linked from an earlier column is skipped, so its network is not walked twice.
    if (filled[Index(c, 0)] && top.powered && !top.connected && top.open[kTop]) {
      top.connected = true;
      Flood(c, 0, true, reached);
    }
  }
}

// Reads the neighbours' powered flags and not the tile's own, so those flags must be current.
bool FuseBoard::IsConnectedToPower(int c, int r) const {
  const FuseTile& here = tiles[Index(c, r)];
  if (r == rows - 1 && here.open[kBottom]) {
    return true;
  }
  for (int side = 0; side < 4; ++side) {
    const int nc = c + kDx[side], nr = r + kDy[side];
    if (nc < 0 || nr < 0 || nc >= columns || nr >= rows || !here.open[side]) {
      continue;
    }
    const int k = Index(nc, nr);
    if (filled[k] && tiles[k].powered && tiles[k].open[Opposite(side)]) {
      return true;
    }
  }
  return false;
}

bool FuseBoard::AnyConnected() const {
  for (std::size_t k = 0; k < tiles.size(); ++k) {
    if (filled[k] && tiles[k].connected) {
      return true;
    }
  }
  return false;
}

FuseKind FuseBoard::ChooseSpawnKind(int row, FuseKind drawn) const {
  // The board once refilled: each row's tiles keep their order, pushed to the right end; the empty
  // places are on the left, and the new tile is the rightmost of them.
  std::vector<FuseKind> planned(tiles.size(), kNoTile);
  for (int r = 0; r < rows; ++r) {
    int to = columns - 1;
    for (int c = columns - 1; c >= 0; --c) {
      if (filled[Index(c, r)]) {
        planned[Index(to--, r)] = tiles[Index(c, r)].kind;
      }
    }
    // With four columns and tiles at 0 and 2, those move to 2 and 3 and the new one is planned at
    // 1. In a full row `to` ends at -1 and nothing is added.
    if (r == row && to >= 0) {
      planned[Index(to, r)] = drawn;
    }
  }
  return CanLink(planned, rows, columns) ? drawn : kCross;
}

} // namespace Kivo::Puzzles
