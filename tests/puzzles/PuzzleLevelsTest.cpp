// The eight puzzle levels of the demo data in the running game on the headless host: each test
// enters its level, reads the dealt position from the kind, solves it with clicks and checks the
// win and the profile's advance.
#include "GameFixture.h"

#include "game/CBaseDialog.h"
#include "game/CFade.h"
#include "game/CGame.h"
#include "game/DialogIds.h"
#include "game/minigames/cObjGameMini10.h"
#include "game/minigames/cObjGameMini11.h"
#include "game/minigames/cObjGameMini12.h"
#include "game/minigames/cObjGameMini5.h"
#include "game/minigames/cObjGameMini6.h"
#include "game/minigames/cObjGameMini7.h"
#include "game/minigames/cObjGameMini8.h"
#include "game/minigames/cObjGameMini9.h"
#include "game/minigames/PuzzleGeometry.h"
#include "render/DDInterface.h"
#include "scene/GameRandom.h"
#include "scene/PlayerProfiles.h"

#include "tests/support/PuzzleSolvers.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <queue>

using namespace Kivo::Puzzles;
using PuzzleSolvers::FusePath;
using PuzzleSolvers::FuseStep;
using PuzzleSolvers::SolveSlides;

namespace {

// The parameter is the seed of the deal, so each level is played from several repeatable
// positions. GameRun is already a test fixture, hence WithParamInterface beside it instead of
// TestWithParam.
class PuzzleLevel : public GameRun, public ::testing::WithParamInterface<std::uint32_t> {
protected:
  void SetUp() override {
    GameRun::SetUp();
    ToMainMenu("Pia");
  }

  // Returns null when the level hosts another kind. The checks in here do not stop the test, since
  // a function with a return value cannot use ASSERT, so callers test the pointer before using it.
  template <class Kind> Kind* Enter(int stage, int levelsDone, std::uint32_t seed) {
    gCurrentProfile->highestStage = stage;
    // Seeding comes before the level loads, because the kind deals its position while loading.
    SeedRand(seed);
    FadeIntoLevel(stage, 1, levelsDone);
    EXPECT_EQ(ShownScreen(), Kivo::kScreenLevel);
    Step();
    CloseNotebook();
    EXPECT_NE(Game(), nullptr);
    Kind* kind = LevelKind<Kind>();
    EXPECT_NE(kind, nullptr) << "the level hosts its kind";
    levelsBefore = levelsDone;
    // The level and its kind draw through Direct3D, as a first start sets it.
    EXPECT_TRUE(app->display->mIs3D);
    // One drawn frame, so that a test can read pixels straight after entering.
    Frame();
    return kind;
  }

  void ClickAt(sVector2 at, int button = 1) { Click(static_cast<int>(at.x), static_cast<int>(at.y), button); }

  // Gives up quietly at the limit, unlike an assertion. The caller has to check the state it
  // waited for.
  template <class Busy> void Wait(Busy busy, int limit = 2000) {
    for (int i = 0; i < limit && busy(); ++i) {
      Step();
    }
  }

  // The win, then the profile counts the level once the win delay has run.
  void ExpectWonAndAdvanced(cObjMiniBase* kind) {
    Step(3);
    ASSERT_TRUE(kind->IsWon());
    Step(400);
    // The count is zero-based on entry: entering with 2 done expects 3 afterwards, while entering
    // with 3 expects the count back at 0 and the location marked. Index 1 is the location that
    // Enter passes to FadeIntoLevel.
    if (levelsBefore < 3) {
      EXPECT_EQ(gCurrentProfile->levelsDone, levelsBefore + 1);
    } else {
      // The fourth level is the location's last: the location counts as done.
      EXPECT_EQ(gCurrentProfile->locationDone[1], 1);
      EXPECT_EQ(gCurrentProfile->levelsDone, 0);
    }
  }

  int levelsBefore = 0;
};

} // namespace

TEST_P(PuzzleLevel, SwapPicture) {
  auto* kind = Enter<cObjGameMini5>(0, 0, GetParam());
  ASSERT_NE(kind, nullptr);
  // The pieces are on the frame: the picture's sky, not the table around it.
  const sVector2 sky = QuadCentre(kind->quads[1]);
  EXPECT_NE(At(static_cast<int>(sky.x), static_cast<int>(sky.y)), At(20, 580));
  // A win is noticed when a move ends, so a deal that is already solved is disturbed by one swap
  // first. The loop below then has something to put right.
  if (kind->board.IsSolved()) {
    ClickAt(QuadCentre(kind->quads[0]));
    ClickAt(QuadCentre(kind->quads[1]));
    Wait([&] { return kind->moving[0] >= 0 || kind->moving[1] >= 0; });
  }
  // One pass is enough. If piece 0 stands on place 4 and piece 2 on place 0, the swap sends 0 home
  // and 2 to place 4. Pieces already home are not touched, because the one displaced was not at
  // home.
  for (int k = 0; k < static_cast<int>(kind->quads.size()); ++k) {
    if (kind->board.AtHome(k)) {
      continue;
    }
    const int there = kind->board.PieceAt(k); // the piece standing on k's home
    ClickAt(QuadCentre(kind->quads[k]));
    ClickAt(QuadCentre(kind->quads[there]));
    ASSERT_EQ(kind->moving[0], k);
    // A single step leaves the glide under way, so the grey state can be seen before the wait runs
    // it out.
    Step();
    EXPECT_FALSE(kind->white[k]) << "grey while it glides home";
    Wait([&] { return kind->moving[0] >= 0 || kind->moving[1] >= 0; });
    ASSERT_TRUE(kind->board.AtHome(k));
    EXPECT_TRUE(kind->white[k]) << "white once it has arrived";
    // The displaced piece turns white only if the same swap happened to bring it home too.
    EXPECT_EQ(kind->white[there], kind->board.AtHome(there));
  }
  ExpectWonAndAdvanced(kind);
}

TEST_P(PuzzleLevel, TurnPicture) {
  auto* kind = Enter<cObjGameMini6>(0, 1, GetParam());
  ASSERT_NE(kind, nullptr);
  for (int k = 0; k < static_cast<int>(kind->quads.size()); ++k) {
    // Left clicks alone reach upright from any start: three from turn 0, none from 3. The guard
    // stops a piece that does not respond, and the assertion below then reports it.
    for (int guard = 0; kind->board.turn[k] != 3 && guard < 4; ++guard) {
      ClickAt(QuadCentre(kind->quads[k]));
      Wait([&] { return kind->turning >= 0; });
    }
    ASSERT_EQ(kind->board.turn[k], 3);
  }
  ExpectWonAndAdvanced(kind);
}

TEST_P(PuzzleLevel, Fifteen) {
  auto* kind = Enter<cObjGameMini7>(0, 2, GetParam());
  ASSERT_NE(kind, nullptr);
  std::vector<int> slides = SolveSlides(kind->board);
  ASSERT_TRUE(slides.empty() || slides[0] >= 0) << "the deal is solvable";
  // Without a slide there is no move whose end could trigger the win, so a solved deal has nothing
  // to test here.
  if (slides.empty()) {
    GTEST_SKIP() << "dealt solved";
  }
  for (int k : slides) {
    ClickAt(QuadCentre(kind->quads[k]));
    ASSERT_EQ(kind->moving, k);
    Wait([&] { return kind->moving >= 0; });
  }
  ExpectWonAndAdvanced(kind);
}

TEST_P(PuzzleLevel, Jigsaw) {
  auto* kind = Enter<cObjGameMini8>(0, 3, GetParam());
  ASSERT_NE(kind, nullptr);
  // A successful drop shortens the loose list; the guard bounds the loop if one does not.
  for (int guard = 0; !kind->board.loose.empty() && guard < 64; ++guard) {
    const int k = kind->board.loose.back();
    ClickAt(kind->board.pieces[k].centre);
    ASSERT_EQ(kind->board.held, k);
    while (kind->board.pieces[k].turn != 3) {
      // The centre is read afresh for each right click, since the held piece may have shifted
      // under the pointer.
      ClickAt(kind->board.pieces[k].centre, 2);
      Wait([&] { return kind->glides[k].Moving(); });
    }
    const sVector2 home = QuadCentre(kind->board.PlaceQuad(k));
    ClickAt({home.x - kind->board.grab.x, home.y - kind->board.grab.y});
    ASSERT_EQ(kind->board.occupant[k], k);
    // The next pick-up waits until the dropped piece has come to rest.
    Wait([&] { return kind->AnyGliding(); });
  }
  ExpectWonAndAdvanced(kind);
}

TEST_P(PuzzleLevel, Cards) {
  auto* kind = Enter<cObjGameMini12>(1, 0, GetParam());
  ASSERT_NE(kind, nullptr);
  ASSERT_EQ(kind->cards.size(), 12u);
  for (int a = 0; a < 12; ++a) {
    for (int b = a + 1; b < 12; ++b) {
      // Both cards must still be in state 0, which passes over cards matched earlier in the loop.
      // Faces are read from the deal, so no wrong pair is turned up.
      if (kind->cards[a].state == 0 && kind->cards[b].state == 0 &&
          kind->deal.face[a] == kind->deal.face[b]) {
        ClickAt(kind->cards[a].centre);
        // The first card has to be fully turned, with t at 1, before its partner is clicked.
        Wait([&] { return kind->cards[a].t != 1.0f; });
        ClickAt(kind->cards[b].centre);
        // State 2 marks a matched card. Waiting for it keeps the next pair from starting while
        // this one is unresolved.
        Wait([&] { return kind->cards[b].state != 2; });
        break;
      }
    }
  }
  ExpectWonAndAdvanced(kind);
}

TEST_P(PuzzleLevel, Lamps) {
  auto* kind = Enter<cObjGameMini9>(1, 1, GetParam());
  ASSERT_NE(kind, nullptr);
  const int n = kind->board.side;
  // The test's own chase: every first-column pattern, then each lamp pressed below an unlit one.
  for (unsigned m = 0; m < (1u << n); ++m) {
    LampsBoard trial;
    // The search runs on a board of its own from the reset position, so the level must start from
    // that position for the presses to fit.
    trial.Reset(n);
    std::vector<int> presses;
    for (int j = 0; j < n; ++j) {
      if ((m >> j) & 1u) {
        trial.Press(0, j), presses.push_back(j);
      }
    }
    for (int i = 1; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        if (!trial.lit[trial.Index(i - 1, j)]) {
          trial.Press(i, j), presses.push_back(i * n + j);
        }
      }
    }
    if (trial.AllLit()) {
      for (int k : presses) {
        ClickAt(QuadCentre(kind->quads[k]));
      }
      break;
    }
  }
  ExpectWonAndAdvanced(kind);
}

TEST_P(PuzzleLevel, Jumper) {
  auto* kind = Enter<cObjGameMini11>(1, 3, GetParam());
  ASSERT_NE(kind, nullptr);
  // Under the item that falls onto the trampoline's line first, where it will cross it.
  for (int t = 0; t < 40000 && !kind->IsWon(); ++t) {
    // With nothing about to fall, the pointer rests at 340.
    float bestSteps = 1e9f, bestX = 340;
    for (const JumperItem& item : kind->items) {
      if (item.state != 1) {
        continue;
      }
      // The prediction steps a copy, so the real item's flight is left alone.
      JumperFlight f = item.flight;
      for (int s = 0; s < 400; ++s) {
        f.Step();
        // Y grows downwards, so a positive velocity is a fall; an item still rising through the
        // line is not counted. The first crossing ends the prediction, and the item with the
        // fewest steps to it decides where the trampoline goes.
        if (f.velocity.y > 0 && f.centre.y >= kind->trampoline.corners[0].y + 4) {
          if (s < bestSteps) {
            bestSteps = static_cast<float>(s), bestX = f.centre.x;
          }
          break;
        }
      }
    }
    kind->OnMouseMove(static_cast<int>(bestX), 500);
    Step();
  }
  ExpectWonAndAdvanced(kind);
}

TEST_P(PuzzleLevel, Connector) {
  auto* kind = Enter<cObjGameMini10>(1, 2, GetParam());
  ASSERT_NE(kind, nullptr);
  ASSERT_GT(kind->board.tiles.size(), 0u);
  // The board is at rest when all cells are filled, no tile is moving and no network is still
  // connected. A path found earlier could be broken by tiles that have yet to fall.
  auto busy = [&] {
    if (kind->IsWon()) {
      return false; // the level ends soon after: stop stepping here
    }
    for (std::size_t k = 0; k < kind->views.size(); ++k) {
      if (!kind->board.filled[k] || kind->views[k].moving || kind->board.tiles[k].connected) {
        return true;
      }
    }
    return false;
  };
  for (int round = 0; round < 200 && !kind->IsWon(); ++round) {
    Wait(busy, 3000);
    ASSERT_FALSE(busy());
    if (kind->IsWon()) {
      break;
    }
    // A column still short of lamps first; any linkable column keeps the game going.
    std::vector<FuseStep> path;
    bool found = false;
    // The first pass tries columns whose last lamp is unlit, as those bring the win nearer. The
    // second takes any column, because burning a link brings new tiles.
    for (int pass = 0; pass < 2 && !found; ++pass) {
      for (int c = 0; c < kind->board.columns && !found; ++c) {
        if (pass == 1 || !kind->lamps[c].lit[2]) {
          found = FusePath(kind->board, c, path);
        }
      }
    }
    ASSERT_TRUE(found) << "the board can always be linked, round " << round;
    for (const FuseStep& s : path) {
      if (kind->IsWon() || kind->board.AnyConnected()) {
        break; // a turn linked a network already: let it burn first
      }
      const int k = kind->board.Index(s.c, s.r);
      // A tile fits once the sides where the path enters and leaves are both open. The click limit
      // catches a tile whose shape cannot serve the path.
      for (int clicks = 0; !(kind->board.tiles[k].open[s.in] && kind->board.tiles[k].open[s.out]); ++clicks) {
        ASSERT_LT(clicks, 4) << "tile " << s.c << "," << s.r << " kind " << kind->board.tiles[k].kind
                             << " in " << s.in << " out " << s.out << " burn " << kind->views[k].burnState;
        ClickAt(QuadCentre(kind->views[k].cell));
        Wait([&] { return !kind->IsWon() && kind->views[k].moving; });
        if (kind->IsWon() || kind->board.AnyConnected()) {
          break;
        }
      }
    }
    // Lets the board take up a finished link before the next round asks whether it is busy.
    Step(2);
  }
  ExpectWonAndAdvanced(kind);
}

// Eight tests with three seeds make 24 runs. The fixed seeds let a failing deal be repeated.
INSTANTIATE_TEST_SUITE_P(Seeds, PuzzleLevel, ::testing::Values(1u, 77u, 4242u));
