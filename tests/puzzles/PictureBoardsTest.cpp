/*
 * Checks the rules of the swapping, turning, sliding and jigsaw puzzles on their board objects,
 * along with the corner turns of a quad. Pieces are numbered by the place they belong in, so piece
 * k is home at place k, and turn code 3 means upright. The swap and jigsaw tests play a random
 * deal through to its solution. The sliding puzzle's parity rule is compared with a full search of
 * the 3 x 3 positions.
 */
#include "game/minigames/PictureBoards.h"
#include "game/minigames/JigsawBoard.h"
#include "game/minigames/PuzzleGeometry.h"
#include "scene/GameRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <unordered_set>

using namespace Kivo::Puzzles;

TEST(QuadCorners, TurnsUndoEachOther) {
  const sQuad start = GridCellQuad(1, 2, 10.0f, {5.0f, 7.0f});
  // Column 1 starts at 5 + 1 * 10 = 15, and the far edge of row 2 is at 7 + 3 * 10 = 37.
  EXPECT_FLOAT_EQ(start.corners[0].x, 15.0f);
  EXPECT_FLOAT_EQ(start.corners[2].y, 37.0f);
  sQuad q = start;
  // Code c stands for c + 1 quarter turns: 0 and 2 together make a full turn, 3 alone changes
  // nothing, and 1 is a half turn that brings the opposite corner to the front.
  TurnQuadCorners(q, 0);
  TurnQuadCorners(q, 2);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(q.corners[i].x, start.corners[i].x);
    EXPECT_EQ(q.corners[i].y, start.corners[i].y);
  }
  TurnQuadCorners(q, 3);
  EXPECT_EQ(q.corners[0].x, start.corners[0].x);
  for (int i = 0; i < 4; ++i) {
    TurnQuadCorners(q, 0);
  }
  EXPECT_EQ(q.corners[1].y, start.corners[1].y);
  TurnQuadCorners(q, 1);
  EXPECT_EQ(q.corners[0].x, start.corners[2].x);
}

TEST(SwapBoard, DealIsAPermutationAndSwapsSolveIt) {
  for (std::uint32_t seed = 1; seed < 200; ++seed) {
    SeedRand(seed);
    SwapBoard board;
    board.Deal(4);
    std::set<int> places(board.place.begin(), board.place.end());
    ASSERT_EQ(places.size(), 16u);
    int first = -1, second = -1, moves = 0;
    while (board.Hint(first, second)) {
      // The hint names a misplaced piece and the one that belongs where it stands.
      ASSERT_FALSE(board.AtHome(first));
      // place[k] is where piece k stands. If place[3] is 7, the hint is 3 and 7, and the swap
      // sends piece 7 home.
      ASSERT_EQ(second, board.place[first]);
      board.Swap(first, second);
      ASSERT_TRUE(board.AtHome(second));
      // Each swap brings at least one piece home, and the last one brings two, so 16 pieces take
      // at most 15 swaps.
      ASSERT_LE(++moves, 15);
    }
    EXPECT_TRUE(board.IsSolved());
  }
}

TEST(TurnBoard, EveryPieceStartsTurnedAndFourTurnsComeBack) {
  SeedRand(7);
  TurnBoard board;
  board.Deal(3);
  ASSERT_EQ(board.turn.size(), 9u);
  // Code 3 must not be dealt, or a piece would already be upright at the start.
  for (int code : board.turn) {
    EXPECT_GE(code, 0);
    EXPECT_LE(code, 2);
  }
  const int before = board.turn[4];
  for (int i = 0; i < 4; ++i) {
    board.TurnForward(4);
  }
  EXPECT_EQ(board.turn[4], before);
  board.TurnForward(4);
  board.TurnBack(4);
  EXPECT_EQ(board.turn[4], before);
  for (int k = 0; k < 9; ++k) {
    while (board.turn[k] != 3) {
      board.TurnBack(k);
    }
  }
  EXPECT_TRUE(board.IsSolved());
}

namespace {

// Packs a position into one number, four bits a place, so that it can go into a hash set: {1, 2}
// gives 18 and {2, 1} gives 33. This stays unique for boards of one size up to 4 x 4, where places
// are below 16 and fill at most 64 bits.
std::uint64_t Key(const std::vector<int>& place) {
  std::uint64_t key = 0;
  for (int p : place) {
    key = key * 16 + static_cast<std::uint64_t>(p);
  }
  return key;
}

// Every 3 x 3 position that slides lead to from the solved board (slides can be undone, so these
// are exactly the positions that can be solved).
const std::unordered_set<std::uint64_t>& SolvableThreeByThree() {
  // Built on the first call and kept, since the search is far too long to repeat for every seed.
  // The order in which positions are taken from open does not matter, as only the set reached
  // counts.
  static const std::unordered_set<std::uint64_t> reached = [] {
    std::unordered_set<std::uint64_t> seen;
    FifteenBoard board;
    board.side = 3;
    board.place = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<std::vector<int>> open{board.place};
    seen.insert(Key(board.place));
    while (!open.empty()) {
      board.place = open.back();
      open.pop_back();
      // Gap() is the number of the gap's own piece, the last one, so the loop tries each real
      // piece. Working on a copy keeps board unchanged for the next try.
      for (int k = 0; k < board.Gap(); ++k) {
        FifteenBoard next = board;
        if (next.Slide(k) && seen.insert(Key(next.place)).second) {
          open.push_back(next.place);
        }
      }
    }
    return seen;
  }();
  return reached;
}

} // namespace

TEST(FifteenBoard, EveryScrambleHasTheSolvableParity) {
  int exchanged = 0;
  for (std::uint32_t seed = 1; seed <= 2000; ++seed) {
    for (int n : {2, 3, 4, 5}) {
      SeedRand(seed);
      FifteenBoard board;
      board.Deal(n);
      std::set<int> places(board.place.begin(), board.place.end());
      ASSERT_EQ(static_cast<int>(places.size()), n * n);
      ASSERT_TRUE(board.IsSolvable()) << "seed " << seed << " side " << n;
      // Seen from the plain scramble: about half need the correction.
      SeedRand(seed);
      // The same seed gives the same scramble without the parity correction, so a difference means
      // that the deal was corrected. Of 8000 deals about 4000 should differ; the limits below are
      // wide enough to allow for chance.
      SwapBoard plain;
      plain.Deal(n);
      exchanged += plain.place != board.place;
    }
  }
  EXPECT_GT(exchanged, 2000);
  EXPECT_LT(exchanged, 6000);
}

TEST(FifteenBoard, ParityMatchesTheSearchOnSmallBoards) {
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    SeedRand(seed);
    FifteenBoard board;
    board.Deal(3);
    EXPECT_TRUE(SolvableThreeByThree().count(Key(board.place))) << seed;
    // Exchanging two pieces while the gap stays put flips the parity. Neither may be the gap,
    // because exchanging it with a neighbour is an ordinary slide and keeps the board solvable.
    std::swap(board.place[0], board.place[1]);
    EXPECT_FALSE(board.IsSolvable());
    EXPECT_FALSE(SolvableThreeByThree().count(Key(board.place))) << seed;
  }
}

TEST(FifteenBoard, OnlyNeighboursOfTheGapSlide) {
  FifteenBoard board;
  board.side = 3;
  board.place = {0, 1, 2, 3, 4, 5, 6, 7, 8}; // gap at the bottom-right place
  EXPECT_FALSE(board.Slide(4));              // diagonal
  EXPECT_FALSE(board.Slide(2));              // two places away
  EXPECT_FALSE(board.Slide(board.Gap()));    // the gap itself
  EXPECT_TRUE(board.Slide(5));
  EXPECT_EQ(board.place[8], 5);
  EXPECT_FALSE(board.IsSolved());
  // Slide takes a piece, not a place: piece 5 now stands at place 8 and goes back to the gap it
  // left at place 5.
  EXPECT_TRUE(board.Slide(5));
  EXPECT_TRUE(board.IsSolved());
}

namespace {

JigsawArea Area() {
  // Cells are 80 wide on an 800 x 600 screen, so a loose piece that is fully visible has its
  // centre from 40 to 760 across and from 40 to 560 down.
  return JigsawArea{{200.0f, 100.0f}, 80.0f, 800.0f, 600.0f};
}

} // namespace

TEST(JigsawBoard, DealLeavesNInPlaceAndTheRestTurnedOnTheScreen) {
  for (std::uint32_t seed = 1; seed < 300; ++seed) {
    SeedRand(seed);
    JigsawBoard board;
    board.Deal(4, Area());
    int placed = 0;
    for (int slot = 0; slot < 16; ++slot) {
      if (board.occupant[slot] >= 0) {
        ++placed;
        EXPECT_EQ(board.occupant[slot], slot);
        EXPECT_TRUE(board.IsFixed(slot));
      }
    }
    EXPECT_EQ(placed, 4);
    ASSERT_EQ(board.loose.size(), 12u);
    for (int k : board.loose) {
      const JigsawPiece& piece = board.pieces[k];
      EXPECT_NE(piece.turn, 3);
      EXPECT_GE(piece.centre.x, 40.0f);
      EXPECT_LE(piece.centre.x, 760.0f);
      EXPECT_GE(piece.centre.y, 40.0f);
      EXPECT_LE(piece.centre.y, 560.0f);
      // Loose pieces may overlap, so this asks only that some piece is found, not which one.
      EXPECT_EQ(board.PieceUnder(piece.centre.x, piece.centre.y) >= 0, true);
    }
    EXPECT_FALSE(board.IsSolved());
  }
}

TEST(JigsawBoard, APieceSnapsOnlyOverAnEmptyPlace) {
  SeedRand(3);
  JigsawBoard board;
  board.Deal(4, Area());
  // The back of loose is the topmost piece, so a pick at its centre cannot be caught by another.
  // Taking it by the centre also makes the later drop points equal the piece's centre.
  const int k = board.loose.back();
  const JigsawPiece& piece = board.pieces[k];
  ASSERT_TRUE(board.PickUp(piece.centre.x, piece.centre.y));
  ASSERT_EQ(board.held, k);
  const sVector2 home = QuadCentre(board.PlaceQuad(k));
  // Away from the picture: back on top of the loose pieces, where it was let go.
  EXPECT_EQ(board.Drop(home.x + 400.0f, 20.0f), -1);
  EXPECT_EQ(board.loose.back(), k);
  EXPECT_FLOAT_EQ(board.pieces[k].centre.x, home.x + 400.0f);
  // Over a fixed place: no snap either.
  int fixedSlot = 0;
  while (board.occupant[fixedSlot] < 0) {
    ++fixedSlot;
  }
  const sVector2 fixedCentre = QuadCentre(board.PlaceQuad(fixedSlot));
  ASSERT_TRUE(board.PickUp(home.x + 400.0f, 20.0f));
  EXPECT_EQ(board.Drop(fixedCentre.x + 5.0f, fixedCentre.y), -1);
  // Near its own place, off centre but inside the cell: it snaps into the cell exactly.
  ASSERT_TRUE(board.PickUp(fixedCentre.x + 5.0f, fixedCentre.y));
  // An offset of 30 is within the half cell of 40. Drop returns the place taken, which is k only
  // because this is the piece's own.
  EXPECT_EQ(board.Drop(home.x + 30.0f, home.y - 30.0f), k);
  EXPECT_FLOAT_EQ(board.pieces[k].centre.x, home.x);
  EXPECT_FLOAT_EQ(board.pieces[k].centre.y, home.y);
  // Still turned: it can be picked up again, turned upright and put back for good.
  ASSERT_TRUE(board.PickUp(home.x, home.y));
  while (board.pieces[k].turn != 3) {
    board.TurnHeld();
  }
  EXPECT_EQ(board.Drop(home.x, home.y), k);
  EXPECT_TRUE(board.IsFixed(k));
  // Only a piece that is both home and upright is fixed; the same piece, home but still turned,
  // could be lifted above.
  EXPECT_FALSE(board.PickUp(home.x, home.y));
}

TEST(JigsawBoard, APieceLookedThroughDoesNotHideTheOneBeneath) {
  SeedRand(3);
  JigsawBoard board;
  board.Deal(4, Area());
  ASSERT_GE(board.loose.size(), 2u);
  // The top loose piece dropped onto the one beneath it.
  const int below = board.loose.front();
  const int top = board.loose.back();
  const sVector2 at = board.pieces[below].centre;
  ASSERT_TRUE(board.PickUp(board.pieces[top].centre.x, board.pieces[top].centre.y));
  // The centre lands at the pointer plus grab, so taking grab off puts it exactly on the lower
  // piece's centre.
  ASSERT_EQ(board.Drop(at.x - board.grab.x, at.y - board.grab.y), -1);
  ASSERT_EQ(board.PieceUnder(at.x, at.y), top);
  // The function names the pieces to look through: true for top lets the search go on to the one
  // below.
  EXPECT_EQ(board.PieceUnder(at.x, at.y, [&](int k) { return k == top; }), below);
  ASSERT_TRUE(board.PickUp(at.x, at.y, [&](int k) { return k == top; }));
  EXPECT_EQ(board.held, below);
  EXPECT_EQ(board.loose.back(), top) << "the looked-through piece stays where it lies";
}

TEST(JigsawBoard, AWrongPieceInAPlaceComesOutAgain) {
  SeedRand(11);
  JigsawBoard board;
  board.Deal(3, Area());
  int empty = 0;
  while (board.occupant[empty] >= 0) {
    ++empty;
  }
  int wrong = board.loose.front();
  // Piece and place numbers match, so this piece would be the right one for the empty place;
  // another loose piece is taken instead.
  if (wrong == empty) {
    wrong = board.loose.back();
  }
  ASSERT_TRUE(board.PickUp(board.pieces[wrong].centre.x, board.pieces[wrong].centre.y));
  const sVector2 c = QuadCentre(board.PlaceQuad(empty));
  // A place accepts any piece; being the right one matters only for staying fixed. Lifting it out
  // must empty the place again, as the last check shows.
  EXPECT_EQ(board.Drop(c.x, c.y), empty);
  EXPECT_EQ(board.PieceUnder(c.x, c.y), wrong);
  EXPECT_TRUE(board.PickUp(c.x, c.y));
  EXPECT_EQ(board.occupant[empty], -1);
}

TEST(JigsawBoard, PlacingEveryPieceUprightSolves) {
  for (std::uint32_t seed = 1; seed < 50; ++seed) {
    SeedRand(seed);
    JigsawBoard board;
    board.Deal(4, Area());
    // Each pass snaps one piece into its place and so takes it off loose, which is what ends the
    // loop.
    while (!board.loose.empty()) {
      const int k = board.loose.back();
      ASSERT_TRUE(board.PickUp(board.pieces[k].centre.x, board.pieces[k].centre.y));
      ASSERT_EQ(board.held, k) << "the topmost piece under the pointer comes first";
      while (board.pieces[k].turn != 3) {
        board.TurnHeld();
      }
      const sVector2 c = QuadCentre(board.PlaceQuad(k));
      ASSERT_EQ(board.Drop(c.x, c.y), k);
    }
    EXPECT_TRUE(board.IsSolved());
  }
}
