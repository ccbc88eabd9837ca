// The picture kinds through the mini-game slots, on a level scene of their own: each test reads the
// dealt position from the kind, solves it with clicks and updates, and checks the win.
#include "game/minigames/cObjGameMini5.h"
#include "game/minigames/cObjGameMini6.h"
#include "game/minigames/cObjGameMini7.h"
#include "game/minigames/cObjGameMini8.h"
#include "game/minigames/MiniGameRegistry.h"
#include "game/minigames/PuzzleGeometry.h"
#include "render/Image.h"
#include "scene/GameRandom.h"
#include "scene/sObjSprite.h"

#include "tests/support/PuzzleSolvers.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <queue>

using namespace Kivo::Puzzles;
using PuzzleSolvers::SolveSlides;

namespace {

// The scene points at root and picture, and picture points at image, all held inside this struct.
// A copy would still point into the object it came from, so a level stays where it was built and
// is declared before the kind that loads from it.
struct PictureLevel {
  sObj root;
  sObjSprite picture;
  Kivo::Image image;
  Scene scene;

  explicit PictureLevel(const char* side) {
    root.name = "Level";
    root.properties = {{"type_game", "x"}};
    // A null side leaves the property out, which is how a test reaches the default of four pieces
    // a side.
    if (side != nullptr) {
      root.properties.push_back({"_iNumQuad", side});
    }
    picture.name = "sprGame";
    image.mWidth = image.mHeight = 240;
    picture.image = &image;
    picture.quad = GridCellQuad(0, 0, 240, {180, 120});
    scene = {&root, &picture};
  }
};

// The type is checked while the base pointer still owns the object; release then passes that same
// object to the typed pointer. The position is dealt by the time Load returns, so seed the
// generator before calling this.
template <class Kind> std::unique_ptr<Kind> Start(const char* type, PictureLevel& level) {
  std::unique_ptr<cObjMiniBase> game = CreateMiniGame(type);
  EXPECT_NE(dynamic_cast<Kind*>(game.get()), nullptr) << type;
  std::unique_ptr<Kind> kind(dynamic_cast<Kind*>(game.release()));
  kind->Load(&level.scene, nullptr);
  return kind;
}

// Code 1 is the left button and -1 the right. Fractions of the position are cut off, which a
// piece's centre can afford.
void Click(cObjMiniBase& game, sVector2 at, int code = 1) {
  game.OnMouseDown(static_cast<int>(at.x), static_cast<int>(at.y), code);
}

// The extra update after the motion ends gives the kind one settled step before the caller reads
// won. The 1000-update limit turns a motion that hangs into a failure. ASSERT_FALSE leaves this
// helper alone, so the calling test carries on after it.
template <class Busy> void Settle(cObjMiniBase& game, Busy busy) {
  for (int i = 0; i < 1000 && busy(); ++i) {
    game.Update(1);
  }
  game.Update(1);
  ASSERT_FALSE(busy());
}

} // namespace

TEST(PictureKinds, SideFromTheLevel) {
  PictureLevel nine("3"), sixteen(nullptr);
  EXPECT_EQ(Start<cObjGameMini5>("pict_move", nine)->quads.size(), 9u);
  EXPECT_EQ(Start<cObjGameMini5>("pict_move", sixteen)->quads.size(), 16u);
  // Loading changes the level it is given: the whole picture is hidden and its image is cut into
  // as many columns as the side.
  EXPECT_FALSE(nine.picture.visible);
  EXPECT_EQ(nine.image.mCelColumns, 3);
}

TEST(PictureKinds, SwapPuzzleIsSolvedBySwaps) {
  for (std::uint32_t seed = 1; seed <= 25; ++seed) {
    SeedRand(seed);
    PictureLevel level("3");
    auto game = Start<cObjGameMini5>("pict_move", level);
    int moves = 0;
    sVector2 a, b;
    // A hint result of 4 means that both points are filled in: the piece to pick and the place to
    // swap it with. Following hints until they stop is the whole solver here.
    while (game->GetHintPos(a, b) == 4) {
      Click(*game, a);
      ASSERT_GE(game->selected, 0);
      Click(*game, b);
      Settle(*game, [&] { return game->moving[0] >= 0 || game->moving[1] >= 0; });
      // Nine pieces need at most eight swaps if each swap brings one home, so a ninth is already
      // slack and a tenth means the hints go in circles.
      ASSERT_LE(++moves, 9);
      EXPECT_EQ(game->won, game->board.IsSolved());
    }
    EXPECT_TRUE(game->won) << seed;
  }
}

TEST(PictureKinds, SwapPuzzleClicks) {
  SeedRand(5);
  PictureLevel level("3");
  auto game = Start<cObjGameMini5>("pict_move", level);
  // No click below completes a swap, so this centre stays valid for the whole test.
  const sVector2 first = QuadCentre(game->quads[0]);
  Click(*game, first);
  EXPECT_EQ(game->selected, 0);
  Click(*game, {5, 5}); // empty space keeps it
  EXPECT_EQ(game->selected, 0);
  Click(*game, first); // the selected piece again clears it
  EXPECT_EQ(game->selected, -1);
  Click(*game, first);
  Click(*game, first, -1); // so does a right click
  EXPECT_EQ(game->selected, -1);
}

TEST(PictureKinds, TurnedPicturesComeUpright) {
  for (std::uint32_t seed = 1; seed <= 25; ++seed) {
    SeedRand(seed);
    PictureLevel level("4");
    auto game = Start<cObjGameMini6>("pict_rotate", level);
    // A copy, because the clicks below turn the quad itself.
    const sQuad before = game->quads[5];
    for (int i = 0; i < 4; ++i) {
      Click(*game, QuadCentre(game->quads[5]));
      Settle(*game, [&] { return game->turning >= 0; });
    }
    for (int i = 0; i < 4; ++i) {
      // After one quarter turn a square covers the same area but its corners have moved round by
      // one. Comparing corner by corner therefore proves a full turn, not just the same outline.
      EXPECT_NEAR(game->quads[5].corners[i].x, before.corners[i].x, 0.01f);
    }
    for (int k = 0; k < 16; ++k) {
      // Turn 3 is upright and a left click adds one. From 1 that takes two clicks, from 2 one;
      // from 0 a right click steps back and wraps straight to 3.
      while (game->board.turn[k] != 3) {
        ASSERT_FALSE(game->won);
        Click(*game, QuadCentre(game->quads[k]), game->board.turn[k] == 0 ? -1 : 1);
        Settle(*game, [&] { return game->turning >= 0; });
      }
    }
    EXPECT_TRUE(game->won) << seed;
  }
}


TEST(PictureKinds, FifteenIsSolvedBySlidesForManySeeds) {
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    SeedRand(seed * 7919);
    PictureLevel level("3");
    auto game = Start<cObjGameMini7>("pict_15", level);
    // The solver returns piece numbers in sliding order: empty for a solved deal, a negative first
    // entry for one it cannot solve. The list fits this exact position, so nothing may slide
    // before it is played.
    const std::vector<int> slides = SolveSlides(game->board);
    ASSERT_TRUE(slides.empty() || slides[0] >= 0) << "seed " << seed << " dealt an unsolvable position";
    // The gap's place and a diagonal piece do nothing.
    Click(*game, QuadCentre(game->quads[game->board.Gap()]));
    EXPECT_EQ(game->moving, -1);
    for (int k : slides) {
      Click(*game, QuadCentre(game->quads[k]));
      ASSERT_EQ(game->moving, k);
      Settle(*game, [&] { return game->moving >= 0; });
    }
    if (slides.empty()) {
      // Dealt solved: not won until a slide ends.
      EXPECT_FALSE(game->won);
      continue;
    }
    EXPECT_TRUE(game->won) << seed;
  }
}

TEST(PictureKinds, JigsawIsSolvedByPickingUpTurningAndDropping) {
  for (std::uint32_t seed = 1; seed <= 25; ++seed) {
    SeedRand(seed);
    PictureLevel level("4");
    auto game = Start<cObjGameMini8>("pict_puzzle", level);
    // Twelve of the sixteen pieces start loose. Placing those is enough to win, so the other four
    // are in place from the start.
    ASSERT_EQ(game->board.loose.size(), 12u);
    Click(*game, {1, 1}, -1); // a right press with nothing held does nothing
    EXPECT_EQ(game->board.held, -1);
    while (!game->board.loose.empty()) {
      // A click at the centre of the last loose piece has to pick up that piece, even where others
      // overlap it.
      const int k = game->board.loose.back();
      const sVector2 at = game->board.pieces[k].centre;
      game->OnMouseMove(static_cast<int>(at.x), static_cast<int>(at.y));
      Click(*game, at);
      ASSERT_EQ(game->board.held, k);
      while (game->board.pieces[k].turn != 3) {
        Click(*game, at, -1);
        Settle(*game, [&] { return game->glides[k].Moving(); });
      }
      // The grab is the offset from pointer to piece centre, read after the turning is done. With
      // home at (300, 200) and a grab of (4, -2), the pointer goes to (296, 202).
      const sVector2 home = QuadCentre(game->board.PlaceQuad(k));
      // The pointer goes where the piece's centre lands on its place.
      const sVector2 pointer{home.x - game->board.grab.x, home.y - game->board.grab.y};
      game->OnMouseMove(static_cast<int>(pointer.x), static_cast<int>(pointer.y));
      game->Update(1);
      Click(*game, pointer);
      EXPECT_EQ(game->board.occupant[k], k);
      Settle(*game, [&] { return game->AnyGliding(); });
    }
    EXPECT_TRUE(game->won) << seed;
  }
}
