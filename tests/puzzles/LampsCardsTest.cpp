/*
 * Checks the rules and solvers of the lamps and card-pairs puzzles directly on their board
 * objects. The lamps tests go from what one press toggles, through the exact first hint on a fresh
 * board, to following hints until a win. The cards test deals and then lets the hints clear
 * everything. The random cases seed the generator before they deal or press, so each can be
 * repeated from its seed.
 */
#include "game/minigames/CardsDeal.h"
#include "game/minigames/LampsBoard.h"
#include "scene/GameRandom.h"

#include <gtest/gtest.h>

#include <map>

using namespace Kivo::Puzzles;

TEST(LampsBoard, PressTogglesTheCross) {
  // The cross is cut off at the border and does not wrap round: a corner press reaches two
  // neighbours, an edge press three, an inner press four.
  const struct { int i, j, toggled; } cases[] = {{0, 0, 3}, {4, 4, 3}, {0, 2, 4}, {2, 4, 4}, {2, 2, 5}};
  for (const auto& c : cases) {
    LampsBoard board;
    board.Reset(5);
    board.Press(c.i, c.j);
    int on = 0;
    for (bool l : board.lit) {
      on += l;
    }
    EXPECT_EQ(on, c.toggled) << c.i << "," << c.j;
    EXPECT_TRUE(board.lit[board.Index(c.i, c.j)]);
  }
}

TEST(LampsBoard, SingleLamp) {
  LampsBoard board;
  board.Reset(1);
  int first = -1, second = -1;
  ASSERT_EQ(board.Hint(first, second), 1);
  EXPECT_EQ(first, 0);
  board.Press(0, 0);
  EXPECT_TRUE(board.AllLit());
  EXPECT_EQ(board.Hint(first, second), 0);
}

TEST(LampsBoard, FirstHintOfTheFreshFiveBoard) {
  LampsBoard board;
  board.Reset(5);
  int first = -1, second = -1;
  ASSERT_EQ(board.Hint(first, second), 2);
  // The first pattern m that solves, then the first two presses in column-major order.
  LampsBoard check;
  for (unsigned m = 0;; ++m) {
    check.Reset(5);
    std::vector<int> pressed; // cells in column-major order, as pressed
    for (int j = 0; j < 5; ++j) {
      if ((m >> j) & 1u) {
        check.Press(0, j);
        pressed.push_back(j);
      }
    }
    for (int i = 1; i < 5; ++i) {
      for (int j = 0; j < 5; ++j) {
        if (!check.lit[check.Index(i - 1, j)]) {
          check.Press(i, j);
          pressed.push_back(i * 5 + j);
        }
      }
    }
    if (check.AllLit()) {
      ASSERT_GE(pressed.size(), 2u);
      EXPECT_EQ(first, pressed[0]);
      EXPECT_EQ(second, pressed[1]);
      break;
    }
  }
}

// From positions a player can reach (any presses on the unlit board), the solver's presses light
// every lamp, and pressing the hinted lamp leaves a board that the rest of them light: following
// the hint always ends in a win.
TEST(LampsBoard, TheHintAlwaysLeadsTowardsASolution) {
  for (int n = 1; n <= 7; ++n) {
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
      SeedRand(seed * 31 + static_cast<std::uint32_t>(n));
      LampsBoard board;
      board.Reset(n);
      for (int k = static_cast<int>(Rand(20)); k > 0; --k) {
        board.Press(static_cast<int>(Rand(n)), static_cast<int>(Rand(n)));
      }
      ASSERT_TRUE(board.FindSolution()) << n << " " << seed;
      LampsBoard replay = board;
      for (int k = 0; k < n * n; ++k) {
        if (board.presses[k]) {
          replay.Press(k / n, k % n);
        }
      }
      ASSERT_TRUE(replay.AllLit()) << n << " " << seed;
      int steps = 0, first = -1, second = -1;
      while (!board.AllLit()) {
        const int count = board.Hint(first, second);
        ASSERT_GE(count, 1);
        // Copied after Hint and before Press, so it is the solution the board held when it gave
        // the hint.
        std::vector<bool> rest = board.presses;
        rest[first] = false;
        board.Press(first / n, first % n);
        LampsBoard after = board;
        for (int k = 0; k < n * n; ++k) {
          if (rest[k]) {
            after.Press(k / n, k % n);
          }
        }
        ASSERT_TRUE(after.AllLit()) << "after the hint the remaining presses solve, " << n << " " << seed;
        // A solution presses a lamp at most once, so a 3 x 3 board needs at most 9 hints.
        ASSERT_LE(++steps, n * n) << n << " " << seed;
      }
      EXPECT_EQ(board.Hint(first, second), 0);
    }
  }
}

TEST(CardsDeal, EveryFaceComesInPairs) {
  for (std::uint32_t seed = 1; seed < 300; ++seed) {
    SeedRand(seed);
    for (int count : {0, 2, 7, 16, 20}) {
      CardsDeal deal;
      deal.Deal(count);
      // An odd card is left out: 7 asked for gives 6 dealt and 3 pairs.
      ASSERT_EQ(static_cast<int>(deal.face.size()), count - count % 2);
      std::map<int, int> faces;
      for (int f : deal.face) {
        ASSERT_GE(f, 0);
        ASSERT_LT(f, kCardFaces);
        ++faces[f];
      }
      for (const auto& [f, n] : faces) {
        EXPECT_EQ(n % 2, 0) << "face " << f;
      }
      int first = -1, second = -1, pairs = 0;
      while (deal.Hint(first, second)) {
        ASSERT_TRUE(deal.Matches(first, second));
        deal.Remove(first, second);
        ++pairs;
      }
      EXPECT_TRUE(deal.AllGone());
      EXPECT_EQ(pairs, count / 2);
    }
  }
}
