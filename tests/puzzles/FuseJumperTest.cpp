#include "game/minigames/cObjGameMini10.h"
#include "game/minigames/cObjGameMini11.h"
#include "game/minigames/FuseBoard.h"
#include "game/minigames/JumperFlight.h"
#include "scene/GameRandom.h"
#include "scene/sObj.h"

#include "tests/support/PuzzleSolvers.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Kivo::Puzzles;

namespace {

// A path of turnable tiles from the bottom edge to the top, then its tiles turned by clicks until
// they join it.
void Link(FuseBoard& board) {
  std::vector<PuzzleSolvers::FuseStep> path;
  ASSERT_TRUE(PuzzleSolvers::FusePath(board, -1, path));
  for (const PuzzleSolvers::FuseStep& s : path) {
    int clicks = 0;
    while (
        !(board.tiles[board.Index(s.c, s.r)].open[s.in] && board.tiles[board.Index(s.c, s.r)].open[s.out])) {
      board.Turn(s.c, s.r, true);
      ASSERT_LT(++clicks, 4);
    }
  }
  board.Rebuild();
}

} // namespace

TEST(FuseBoard, TurnsMoveTheConnectors) {
  FuseBoard board;
  board.rows = board.columns = 1;
  board.tiles.resize(1);
  board.filled.assign(1, true);
  board.tiles[0].kind = kCorner;
  board.tiles[0].open = FuseOpenings(kCorner); // top, right
  board.Turn(0, 0, true);
  EXPECT_EQ(board.tiles[0].open, (std::array<bool, 4>{false, false, true, true}));
  board.Turn(0, 0, false);
  board.Turn(0, 0, false);
  EXPECT_EQ(board.tiles[0].open, (std::array<bool, 4>{true, true, false, false}));
  const FuseKind build[6] = {kStraight, kStraight, kCorner, kCorner, kThreeWay, kCross};
  for (unsigned d = 0; d < 6; ++d) {
    EXPECT_EQ(FuseKindAtBuild(d), build[d]);
  }
  EXPECT_EQ(FuseKindAtSpawn(4), kCorner);
  EXPECT_EQ(FuseKindAtSpawn(5), kThreeWay);
}

TEST(FuseBoard, ABoardNoTurnCanLinkIsRecognised) {
  // Two columns:   straight corner / corner straight: no path through the two rows.
  std::vector<FuseKind> kinds = {kStraight, kCorner, kCorner, kStraight};
  EXPECT_FALSE(FuseBoard::CanLink(kinds, 2, 2));
  kinds[0] = kThreeWay;
  EXPECT_TRUE(FuseBoard::CanLink(kinds, 2, 2));
  EXPECT_TRUE(FuseBoard::CanLink({kStraight, kStraight}, 2, 1));
  EXPECT_FALSE(FuseBoard::CanLink({kCorner, kCorner}, 2, 1));
  // Empty places count as crosses.
  EXPECT_TRUE(FuseBoard::CanLink({kNoTile, kCorner, kCorner, kStraight}, 2, 2));
}

TEST(FuseBoard, EveryDealCanBeLinkedAndLinkingConnectsTheTop) {
  for (std::uint32_t seed = 1; seed <= 400; ++seed) {
    for (auto [rows, columns] : {std::pair{2, 2}, std::pair{4, 5}, std::pair{6, 10}}) {
      SeedRand(seed);
      FuseBoard board;
      board.Deal(rows, columns);
      ASSERT_TRUE(FuseBoard::CanLink(board.Kinds(), rows, columns)) << seed;
      Link(board);
      bool topConnected = false;
      for (int c = 0; c < columns; ++c) {
        topConnected = topConnected || board.tiles[board.Index(c, 0)].connected;
      }
      EXPECT_TRUE(topConnected) << "seed " << seed << " " << rows << "x" << columns;
      // Connected tiles are powered and the network reaches every row.
      for (int r = 0; r < rows; ++r) {
        bool rowHit = false;
        for (int c = 0; c < columns; ++c) {
          const FuseTile& t = board.tiles[board.Index(c, r)];
          EXPECT_TRUE(!t.connected || t.powered);
          rowHit = rowHit || t.connected;
        }
        EXPECT_TRUE(rowHit);
      }
    }
  }
}

TEST(FuseBoard, PowerNeedsFacingOpenConnectors) {
  FuseBoard board;
  board.rows = 2;
  board.columns = 1;
  board.tiles.resize(2);
  board.filled.assign(2, true);
  for (auto& t : board.tiles) {
    t.kind = kStraight;
    t.open = FuseOpenings(kStraight);
  }
  board.Rebuild();
  EXPECT_TRUE(board.tiles[0].connected);
  board.Turn(0, 1, true); // bottom tile across: no power at all
  board.Rebuild();
  EXPECT_FALSE(board.tiles[1].powered);
  EXPECT_FALSE(board.AnyConnected());
  EXPECT_FALSE(board.IsConnectedToPower(0, 0));
  board.Turn(0, 1, true);
  board.Rebuild();
  EXPECT_TRUE(board.IsConnectedToPower(0, 0));
  EXPECT_TRUE(board.AnyConnected());
}

TEST(FuseBoard, ASpawnNeverLeavesABoardThatCannotBeLinked) {
  // Row 0 lost its only tile that could pass; the rest blocks unless the new tile passes.
  FuseBoard board;
  board.rows = 2;
  board.columns = 2;
  board.tiles.resize(4);
  board.filled = {false, true, true, true}; // (0,0) empty
  board.tiles[board.Index(1, 0)].kind = kCorner;
  board.tiles[board.Index(0, 1)].kind = kCorner;
  board.tiles[board.Index(1, 1)].kind = kStraight;
  // A straight at (0,0) above a corner cannot take power; a three-way can.
  EXPECT_EQ(board.ChooseSpawnKind(0, kStraight), kCross);
  EXPECT_EQ(board.ChooseSpawnKind(0, kThreeWay), kThreeWay);
  // Where the row is pushed right first: the new tile ends left of the kept ones.
  board.filled = {true, true, false, true}; // (1,0) empty, its corner now at (0,0)
  board.tiles[board.Index(0, 0)].kind = kCorner;
  EXPECT_EQ(board.ChooseSpawnKind(0, kStraight), kCross);
}

TEST(JumperFlight, AThrowStandsOnItsTargetAfterItsUpdates) {
  const struct {
    sVector2 from, to;
    float updates;
  } cases[] = {{{-100, 470}, {50, 470}, 80},
               {{300, 520}, {627, 480}, 130},
               {{627, 480}, {738, 118}, 80},
               {{50, 470}, {290, 480}, 157.3f}};
  for (const auto& c : cases) {
    JumperFlight item;
    item.centre = c.from;
    item.Launch(c.to, c.updates);
    const int steps = static_cast<int>(c.updates);
    float best = 1e9f;
    for (int k = 0; k < steps + 2; ++k) {
      item.Step();
      const float dx = item.centre.x - c.to.x, dy = item.centre.y - c.to.y;
      best = std::min(best, dx * dx + dy * dy);
    }
    // The game catches an item at a point within a squared distance of 10.
    EXPECT_LT(best, 10.0f) << c.to.x << "," << c.to.y;
  }
}

TEST(JumperFlight, ThrowTargetsStayWithinTheTrampolinesReach) {
  const JumperReach inside = ClampThrow(150, 400, 100, 574);
  EXPECT_FLOAT_EQ(inside.low, 150);
  EXPECT_FLOAT_EQ(inside.high, 400);
  const JumperReach past = ClampThrow(500, 740, 100, 574);
  EXPECT_FLOAT_EQ(past.low, 500);
  EXPECT_FLOAT_EQ(past.high, 579);
  const JumperReach left = ClampThrow(20, 60, 100, 574);
  EXPECT_FLOAT_EQ(left.low, 95);
  EXPECT_FLOAT_EQ(left.high, 95);
}

// A two-tile column whose bottom tile arrives and links it: the network blinks and burns as one,
// whatever the alpha of a tile still fading in, and the lamp lights once.
TEST(FuseKind, ANetworkBurnsTogetherEvenWithATileStillFadingIn) {
  for (int bottomAlpha : {255, 30, 120}) {
    SCOPED_TRACE(bottomAlpha);
    cObjGameMini10 kind;
    kind.cellSize = 50.0f;
    kind.board.rows = 2;
    kind.board.columns = 1;
    kind.board.tiles.resize(2);
    kind.board.filled.assign(2, true);
    kind.views.resize(2);
    kind.lamps.resize(1);
    for (int r = 0; r < 2; ++r) {
      kind.board.tiles[r].kind = kStraight;
      kind.board.tiles[r].open = FuseOpenings(kStraight);
      const float top = 100.0f + 50.0f * static_cast<float>(r);
      const sQuad cell{{{100.0f, top}, {150.0f, top}, {150.0f, top + 50.0f}, {100.0f, top + 50.0f}}};
      kind.views[r].cell = kind.views[r].quad = kind.views[r].target = cell;
    }
    kind.views[0].alpha = 255;
    kind.views[1].alpha = bottomAlpha;
    kind.views[1].moving = true; // arriving now
    int updates = 0;
    while (!kind.lamps[0].lit[0] && updates < 3000) {
      kind.Update(updates++);
    }
    EXPECT_NEAR(updates, 159, 3);
    EXPECT_FALSE(kind.lamps[0].lit[1]) << "one burn, one lamp";
  }
}

// Before the pointer has moved, the trampoline stands at the left end of its band.
TEST(JumperKind, TheTrampolineStartsAtItsLeftLimit) {
  sObj root;
  root.name = "Level_2_2_4";
  root.properties = PropertyList{{"type_game", "jumper"}, {"_iLeftX", "120"}, {"_iRightX", "560"}};
  Scene level{&root};
  Scene hud;
  cObjGameMini11 kind;
  kind.Load(&level, &hud);
  kind.Update(0);
  EXPECT_FLOAT_EQ(kind.trampolineCentre.x, 120.0f + kind.half - 15.0f);
  kind.OnMouseMove(400, 500);
  kind.Update(1);
  EXPECT_FLOAT_EQ(kind.trampolineCentre.x, 400.0f);
}
