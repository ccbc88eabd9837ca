// The connector board (fusewright) apart from drawing and timing: tiles with open connectors,
// quarter turns, power from the bottom edge, the network linked to the top, and the deal.
//
// Every board dealt can be linked: a tile drawn at random that would leave no way to run power
// from the bottom edge to the top of the board (whatever the turns) is dealt as a cross instead.
// New tiles are chosen the same way against the board they complete, so the player is never
// left without a move.
#pragma once

#include <array>
#include <functional>
#include <vector>

namespace Kivo::Puzzles {

enum FuseSide { kLeft = 0, kTop = 1, kRight = 2, kBottom = 3 };
enum FuseKind { kStraight = 0, kCorner = 1, kThreeWay = 2, kCross = 3, kNoTile = -1 };

struct FuseTile {
  FuseKind kind = kStraight;
  std::array<bool, 4> open{};
  bool powered = false;
  bool connected = false;
};

std::array<bool, 4> FuseOpenings(FuseKind kind);
FuseKind FuseKindAtBuild(unsigned draw); // Rand (6)
FuseKind FuseKindAtSpawn(unsigned draw); // Rand (7)

struct FuseBoard {
  int rows = 0;
  int columns = 0;
  std::vector<FuseTile> tiles; // column-major: (c, r) at c * rows + r
  std::vector<bool> filled;

  int Index(int c, int r) const { return c * rows + r; }
  void Deal(int rowCount, int columnCount);
  void Turn(int c, int r, bool clockwise);
  // Rotation code: 0 a quarter back, 1 none, 2 a quarter on.
  void ApplyRotationCode(int c, int r, int code);

  void ClearFlags();
  void PowerLastRow();
  // `reached` (from cell, to cell) is told of every tile the walk from the top row links, so that
  // the tile can take on the state of the one it was reached from.
  using ReachedFrom = std::function<void(int from, int to)>;
  void UpdateConnections(const ReachedFrom& reached = {});
  void Rebuild(const ReachedFrom& reached = {}) { ClearFlags(), PowerLastRow(), UpdateConnections(reached); }
  bool IsConnectedToPower(int c, int r) const;
  bool AnyConnected() const;

  // Whether power can be run from the bottom edge to the top of the board (to column `column`
  // only, unless it is -1) with some turns of the tiles; empty cells count as crosses.
  static bool CanLink(const std::vector<FuseKind>& kinds, int rows, int columns, int column = -1);
  std::vector<FuseKind> Kinds() const;
  // The kind a tile spawned into row `row` gets: `drawn`, unless the board it completes (each row
  // pushed right, the new tile ending beside the others) could not be linked.
  FuseKind ChooseSpawnKind(int row, FuseKind drawn) const;

private:
  void Flood(int c, int r, bool connection, const ReachedFrom& reached = {});
};

} // namespace Kivo::Puzzles
