// The mini-game base on its own: the time limit, the misclick window and penalty, the clock
// freeze, the time text, event forwarding and the shared helpers.
#include "game/minigames/cObjMiniBase.h"
#include "game/minigames/MiniGameRegistry.h"
#include "render/MemoryImage.h"
#include "scene/sListener.h"
#include "scene/sObj.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A level scene whose root carries the given properties; owns its objects.
struct LevelFixture {
  // Keeps the objects alive for the plain pointers in both scenes. The fixture must therefore
  // outlive the game loaded from it.
  std::vector<std::unique_ptr<sObj>> owned;
  Scene scene;
  Scene hud;

  explicit LevelFixture(PropertyList rootProperties) {
    auto root = std::make_unique<sObj>();
    root->name = "Level_1_1_1";
    root->properties = std::move(rootProperties);
    // The pointer is stored before the move below empties root; the object itself stays where it
    // is.
    scene.push_back(root.get());
    owned.push_back(std::move(root));
    auto trail = std::make_unique<sObj>();
    // Placed in the HUD and not in the level, so that loading has to search both scenes to find
    // the trail.
    trail->name = "effSleif";
    hud.push_back(trail.get());
    owned.push_back(std::move(trail));
  }
};

// One update stands for 10 ms, so 100 make a second. The counter passed on starts at 0 in each
// call.
void RunUpdates(cObjMiniBase& game, int count) {
  for (int i = 0; i < count; ++i) {
    game.Update(i);
  }
}

// Keeps the names of the events it receives, in order.
struct Recorder : sListener {
  std::vector<std::string> events;
  void OnGameEvent(std::string name) override { events.push_back(name); }
};

class MiniBase : public ::testing::Test {
protected:
  // The freeze is global and would stop the clocks of the tests that follow, even after a failed
  // ASSERT had ended this one early.
  void TearDown() override { gClockFreeze = false; }
};

} // namespace

TEST_F(MiniBase, WithoutATimeLimitTheLevelIsNeverLostAndMisclicksNeverCostThePenalty) {
  LevelFixture level(PropertyList{{"type_game", "x"}});
  cObjMiniBase game;
  game.Load(&level.scene, &level.hud);
  EXPECT_EQ(game.trail, level.hud[0]) << "the trail is found in the HUD when the level has none";
  // Without a clock the count stays at 1 however often the player misses, so the fourth misclick
  // that starts the penalty is never reached.
  for (int i = 0; i < 12; ++i) {
    game.OnMisclick();
    EXPECT_EQ(game.misclickCount, 1);
  }
  EXPECT_FALSE(game.penaltyStarted);
  RunUpdates(game, 100000);
  EXPECT_FALSE(game.IsLost());
  std::string text = "layout";
  // The return value is the share of time left, and an untimed level reports it as full.
  EXPECT_EQ(game.GetTimeText("%d:%02d", text), 1.0f);
  EXPECT_EQ(text, "layout") << "an untimed level keeps the layout's text";
}

TEST_F(MiniBase, FourQuickMisclicksStartThePenaltyWhichRunsTheClockTenTimesAsFast) {
  LevelFixture level(PropertyList{{"_iTimeMinut", "1"}});
  cObjMiniBase game;
  game.Load(&level.scene, &level.hud);
  ASSERT_FLOAT_EQ(game.timeLimit.total, 60.0f);
  for (int i = 1; i <= 3; ++i) {
    game.OnMisclick();
    EXPECT_EQ(game.misclickCount, i);
    RunUpdates(game, 500); // 5 s: still inside the 6 s window
  }
  EXPECT_FALSE(game.penaltyStarted);
  const float before = game.timeLimit.remaining;
  game.OnMisclick();
  EXPECT_TRUE(game.penaltyStarted);
  EXPECT_EQ(game.misclickCount, 0);
  // The penalty takes ten times the normal rate: 100 updates are 1 s and cost 10 s.
  RunUpdates(game, 100);
  EXPECT_NEAR(before - game.timeLimit.remaining, 10.0f, 0.05f) << "1 s of penalty costs 10 s";
  // The penalty ends within these 200 updates, so the stretch measured next runs at normal speed
  // and costs 1 s for 1 s.
  RunUpdates(game, 200);
  const float after = game.timeLimit.remaining;
  RunUpdates(game, 100);
  EXPECT_NEAR(after - game.timeLimit.remaining, 1.0f, 0.05f) << "the clock is back to normal speed";
  game.OnMisclick();
  EXPECT_EQ(game.misclickCount, 1) << "the fifth misclick counts from 1 again";
}

TEST_F(MiniBase, ASlowMisclickOrASuccessfulMoveStartsTheCountAgain) {
  LevelFixture level(PropertyList{{"_iTimeMinut", "1"}});
  cObjMiniBase game;
  game.Load(&level.scene, &level.hud);
  game.OnMisclick();
  game.OnMisclick();
  // 600 updates of 10 ms are the 6 s of the window. Once it stands at 0 the next misclick counts
  // from 1, although two came before.
  RunUpdates(game, 600); // the window runs out exactly
  ASSERT_EQ(game.misclickWindow.remaining, 0.0f);
  game.OnMisclick();
  EXPECT_EQ(game.misclickCount, 1);
  game.OnMisclick();
  game.ResetMisclicks();
  game.OnMisclick();
  EXPECT_EQ(game.misclickCount, 1);
}

TEST_F(MiniBase, TheTimeRunsOutIntoLostAndTheFreezeStopsEverything) {
  LevelFixture level(PropertyList{{"_iTimeMinut", "1"}});
  cObjMiniBase game;
  game.Load(&level.scene, &level.hud);
  // Starts the misclick window, so that the freeze can be checked on both timers.
  game.OnMisclick();
  gClockFreeze = true;
  RunUpdates(game, 10000);
  EXPECT_FLOAT_EQ(game.timeLimit.remaining, 60.0f);
  EXPECT_FLOAT_EQ(game.misclickWindow.remaining, 6.0f);
  gClockFreeze = false;
  // 59.9 s of the 60, so the level is not lost yet; the 20 updates below bring it to 60.1 s.
  RunUpdates(game, 5990);
  EXPECT_FALSE(game.IsLost());
  RunUpdates(game, 20);
  EXPECT_TRUE(game.IsLost());
}

TEST_F(MiniBase, ZeroMinutesIsAClockThatNeverRunsWhereEveryFourthMisclickSignalsThePenalty) {
  LevelFixture level(PropertyList{{"_iTimeMinut", "0"}, {"_iDrawCongra", "0"}});
  cObjMiniBase game;
  game.Load(&level.scene, &level.hud);
  EXPECT_FALSE(game.congratulation);
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 3; ++i) {
      game.OnMisclick();
      // Ten seconds, longer than the 6 s window of a timed level. With zero minutes the count does
      // not lapse, and slow misclicks still add up to four.
      RunUpdates(game, 1000);
    }
    EXPECT_FALSE(game.penaltyStarted);
    game.OnMisclick();
    EXPECT_TRUE(game.penaltyStarted);
    // The test takes the signal here, as the level screen does in the game, so that the second
    // round can see it raised anew.
    game.penaltyStarted = false;
  }
  EXPECT_FALSE(game.IsLost());
}

TEST_F(MiniBase, TimeTextShowsTheMinuteBelowForWholeMinutes) {
  struct Case {
    float remaining;
    const char* format;
    const char* text;
  };
  // 300 s is a whole minute and shows as 4:59, while 125 s shows as 2:05. A format that does not
  // hold two plain number fields, such as "%s:%d" or one with three, is given back unchanged and
  // not filled in.
  const Case cases[] = {
      {300.0f, "%d:%02d", "4:59"},    {59.5f, "%d:%02d", "0:59"}, {0.5f, "%d:%02d", "0:00"},
      {125.0f, "%d:%02d", "2:05"},    {125.0f, "%s:%d", "%s:%d"}, {125.0f, "%d %d %d", "%d %d %d"},
      {125.0f, "%99d:%d", "%99d:%d"},
  };
  for (const Case& c : cases) {
    LevelFixture level(PropertyList{{"_iTimeMinut", "10"}});
    cObjMiniBase game;
    game.Load(&level.scene, &level.hud);
    game.timeLimit.remaining = c.remaining;
    game.lastMinutes = -1; // as after an earlier text
    std::string text = "layout";
    const float left = game.GetTimeText(c.format, text);
    EXPECT_EQ(text, c.text) << c.remaining << " with " << c.format;
    // Ten minutes are 600 s, so 300 s left give 0.5.
    EXPECT_FLOAT_EQ(left, c.remaining / 600.0f);
  }
}

TEST_F(MiniBase, EventsReachTheListenerOnlyOnceItIsSet) {
  cObjMiniBase game;
  Recorder recorder;
  // Sent with no listener set: the event is dropped, not kept for later, so the recorder sees only
  // "found".
  game.SendEvent("early");
  game.SetListener(&recorder);
  game.SendEvent("found");
  EXPECT_EQ(recorder.events, std::vector<std::string>{"found"});
  sVector2 first;
  sVector2 second;
  // The base class has no hint of its own; it reports one position, far off the screen.
  EXPECT_EQ(game.GetHintPos(first, second), 1);
  EXPECT_FLOAT_EQ(first.x, -1000.0f);
}

TEST_F(MiniBase, HitTestLooksAtTheAlphaInsideThePicture) {
  Kivo::MemoryImage image;
  image.Create(4, 3);
  std::uint32_t* bits = image.GetBits();
  ASSERT_NE(bits, nullptr);
  for (int i = 0; i < 12; ++i) {
    bits[i] = 0xFF00FF00u;
  }
  // Rows are stored one after another, four pixels wide, so index 6 is the pixel at x 2, y 1. It
  // is white with alpha 0, which shows that alpha decides and not colour.
  bits[4 * 1 + 2] = 0x00FFFFFFu;
  EXPECT_TRUE(HitTestImage(&image, {0.0f, 0.0f}));
  // Fractions are cut off: (3.9, 2.9) is the last pixel, (3, 2), and (2.5, 1.5) below is the
  // transparent one, (2, 1).
  EXPECT_TRUE(HitTestImage(&image, {3.9f, 2.9f}));
  EXPECT_FALSE(HitTestImage(&image, {2.5f, 1.5f})) << "a transparent pixel";
  EXPECT_FALSE(HitTestImage(&image, {4.0f, 0.0f})) << "x equal to the width";
  EXPECT_FALSE(HitTestImage(&image, {0.0f, 3.0f}));
  EXPECT_FALSE(HitTestImage(&image, {-0.5f, 1.0f}));
  EXPECT_FALSE(HitTestImage(nullptr, {1.0f, 1.0f}));
}

TEST_F(MiniBase, QuadCornersTurnAndGridCellsAreSquares) {
  sQuad quad;
  // Column 2 and row 1 with cells of 10 and the origin (5, 7) give the first corner at 2 * 10 + 5
  // = 25 and 1 * 10 + 7 = 17. The opposite corner lies 10 further in both directions.
  SetQuadFromGrid(2, 1, 10.0f, quad, {5.0f, 7.0f});
  EXPECT_FLOAT_EQ(quad.corners[0].x, 25.0f);
  EXPECT_FLOAT_EQ(quad.corners[0].y, 17.0f);
  EXPECT_FLOAT_EQ(quad.corners[2].x, 35.0f);
  EXPECT_FLOAT_EQ(quad.corners[2].y, 27.0f);
  EXPECT_FLOAT_EQ(quad.corners[3].x, 25.0f);
  // A copy is needed because RotateQuadCorners changes the quad passed to it as well as returning
  // the result.
  const sQuad original = quad;
  auto same = [](const sQuad& a, const sQuad& b) {
    for (int i = 0; i < 4; ++i) {
      // Exact comparison works here, since a turn only moves the corner values to other places and
      // calculates nothing.
      if (a.corners[i].x != b.corners[i].x || a.corners[i].y != b.corners[i].y) {
        return false;
      }
    }
    return true;
  };
  // Code 3 leaves the corners as they are. Code 0 shifts them by one and code 1 by two, so code 1
  // applied twice restores the quad.
  EXPECT_TRUE(same(RotateQuadCorners(quad, 3), original));
  RotateQuadCorners(quad, 0);
  EXPECT_FLOAT_EQ(quad.corners[0].x, original.corners[1].x);
  EXPECT_FALSE(same(quad, original));
  EXPECT_TRUE(same(RotateQuadCorners(quad, 2), original)) << "codes 0 and 2 undo each other";
  RotateQuadCorners(quad, 1);
  EXPECT_FLOAT_EQ(quad.corners[0].y, original.corners[2].y);
  EXPECT_TRUE(same(RotateQuadCorners(quad, 1), original));
}

TEST_F(MiniBase, BuiltAnimations) {
  struct Case {
    void (*make)(AnimationRecord&);
    const char* name;
    std::uint32_t rate;
    int playType;
  };
  const Case cases[] = {{MakeGlowAnimation, "glow", 24, kPlayPingPong},
                        {MakeRotateAnimation, "rotate", 4, kPlayLoop},
                        {MakeShowOffAnimation, "show_off", 24, kPlayOnce}};
  for (const Case& c : cases) {
    AnimationRecord record;
    c.make(record);
    EXPECT_EQ(record.name, c.name);
    // Thirteen keys number 0 to 12, which is why the second frame sits at key 12.
    EXPECT_EQ(record.keyCount, 13);
    EXPECT_EQ(record.rate, c.rate);
    EXPECT_EQ(record.playType, c.playType);
    ASSERT_EQ(record.frames.size(), 2u);
    EXPECT_EQ(record.frames[0].key, 0);
    EXPECT_EQ(record.frames[1].key, 12);
  }
  AnimationRecord rotate;
  MakeRotateAnimation(rotate);
  // A full turn in radians, so the looping animation ends at the angle where it starts.
  EXPECT_FLOAT_EQ(rotate.frames[1].rotation, 6.2831855f);
  AnimationRecord off;
  MakeShowOffAnimation(off);
  EXPECT_FLOAT_EQ(off.frames[0].alpha, 255.0f);
  EXPECT_FLOAT_EQ(off.frames[1].alpha, 0.0f);
}

TEST_F(MiniBase, KindsAreFoundByTheirExactName) {
  RegisterMiniGame("unit_kind", [] { return std::make_unique<cObjMiniBase>(); });
  EXPECT_NE(CreateMiniGame("unit_kind"), nullptr);
  EXPECT_EQ(CreateMiniGame("Unit_kind"), nullptr);
  EXPECT_EQ(CreateMiniGame("unit_kind "), nullptr);
  EXPECT_EQ(CreateMiniGame(""), nullptr);
  // The registry is shared by the whole test program, so the kind is taken out again; the last
  // check shows that it is gone.
  UnregisterMiniGame("unit_kind");
  EXPECT_EQ(CreateMiniGame("unit_kind"), nullptr);
}
