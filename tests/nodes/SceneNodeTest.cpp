/*
 * Drives the animated scene nodes without a game loop: each test calls Tick itself, so positions,
 * angles and events can be checked at exact tick counts. A run starts with a call such as
 * RotateTo, MoveTo or Swing, advances through Tick and reports to the node's processListener. The
 * later tests link nodes into trees, recompute world matrices from parent to child, and project a
 * node onto the sprite bound to it, whose quad and pixels then decide the hit test.
 */
#include "framework/MTRand.h"
#include "game/minigames/CSceneNode.h"
#include "game/minigames/HangingNodes.h"
#include "game/minigames/MoveNodes.h"
#include "game/minigames/NodeSpriteBinding.h"
#include "game/minigames/RotatorNodes.h"
#include "render/MemoryImage.h"
#include "scene/sObjSprite.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Keeps event codes in order of arrival, so a test can compare a whole sequence. The sending
// process is not stored, which lets one log serve several nodes when only silence is expected.
struct EventLog : zkt::time_process_listner<int> {
  std::vector<int> events;
  void OnProcessEvent(zkt::time_process<int>*, int event, int parameter) override {
    EXPECT_EQ(parameter, 0);
    events.push_back(event);
  }
  int Count(int event) const {
    int n = 0;
    for (int e : events) {
      n += e == event ? 1 : 0;
    }
    return n;
  }
};

struct TransformLog : CSceneNodeListener {
  std::vector<CSceneNode*> nodes;
  void OnNodeTransformed(CSceneNode* node) override { nodes.push_back(node); }
};

void TickTimes(zkt::time_process<int>& process, int times) {
  for (int i = 0; i < times; ++i) {
    process.Tick(1);
  }
}

TEST(TimeProcess, RotationRunsOverItsTicksAndReportsStartCyclesAndStop) {
  CBeamNode node;
  EventLog log;
  node.processListener = &log;
  node.RotateTo(90.0f, 10);
  // Both start events are sent from inside RotateTo, before the first tick.
  EXPECT_EQ(log.events, (std::vector<int>{zkt::kProcessStarted, zkt::kCycleStarted}));
  TickTimes(node, 5);
  // Five of ten ticks give 90 * 5 / 10 = 45.
  EXPECT_FLOAT_EQ(node.angle, 45.0f);
  EXPECT_TRUE(node.IsDirty());
  // Nine ticks must leave the run going; the tenth sets the target and stops it.
  TickTimes(node, 4);
  EXPECT_TRUE(node.IsRunning());
  node.Tick(1);
  EXPECT_FLOAT_EQ(node.angle, 90.0f);
  EXPECT_FALSE(node.IsRunning());
  EXPECT_EQ(log.events, (std::vector<int>{0, 2, 3, 1}));
  // Ticks after the stop add no events, so the log stays at four.
  TickTimes(node, 5);
  EXPECT_EQ(log.events.size(), 4u);
}

TEST(TimeProcess, ZeroTicksBeforeAnyRunStartsNothing) {
  CBeamNode beam;
  CMoveNode mover;
  EventLog log;
  beam.processListener = &log;
  mover.processListener = &log;
  // No earlier run has left a duration to fall back on, so a zero tick count or zero speed leaves
  // the nodes where they are, without an event.
  beam.RotateTo(30.0f, 0);
  mover.MoveTo(50.0f, 60.0f, 0);
  mover.MoveToAtSpeed(50.0f, 60.0f, 0.0f);
  TickTimes(beam, 10);
  TickTimes(mover, 10);
  EXPECT_TRUE(log.events.empty());
  EXPECT_FALSE(beam.IsRunning());
  EXPECT_FLOAT_EQ(beam.angle, 0.0f);
  EXPECT_FLOAT_EQ(mover.x, 0.0f);
  EXPECT_FLOAT_EQ(mover.y, 0.0f);
}

TEST(TimeProcess, TickWhilePausedChangesNothing) {
  CMoveNode mover;
  mover.MoveTo(100.0f, 0.0f, 10);
  TickTimes(mover, 3);
  mover.SetPaused(true);
  // The three ticks before the pause made the node dirty. With the flags cleared here, a paused
  // tick that still moved it would show up in IsDirty.
  mover.flags = 0;
  TickTimes(mover, 20);
  EXPECT_EQ(mover.elapsed, 3);
  EXPECT_FLOAT_EQ(mover.x, 30.0f);
  EXPECT_FALSE(mover.IsDirty());
  mover.SetPaused(false);
  // The run resumes at elapsed 3, so seven more ticks complete the ten.
  TickTimes(mover, 7);
  EXPECT_FLOAT_EQ(mover.x, 100.0f);
  EXPECT_FALSE(mover.IsRunning());
}

TEST(TimeProcess, BeamTurnOfLessThanOneUnitWaitsThePreviousDurationThenJumps) {
  CBeamNode beam;
  EventLog log;
  beam.processListener = &log;
  beam.beamSpeed = 2.0f;
  beam.RotateToAtSpeed(-10.0f); // five ticks
  EXPECT_EQ(beam.duration, 5);
  TickTimes(beam, 5);
  EXPECT_FLOAT_EQ(beam.angle, -10.0f);
  log.events.clear();
  // One unit at speed 2 is 0.5 ticks, which truncates to 0. The duration of 5 from the run before
  // therefore stays in force: the angle holds at -10 for four ticks and is set to -9 on the fifth.
  beam.RotateToAtSpeed(-9.0f); // half a unit: no ticks of its own
  EXPECT_TRUE(beam.IsRunning());
  TickTimes(beam, 4);
  EXPECT_FLOAT_EQ(beam.angle, -10.0f);
  beam.Tick(1);
  EXPECT_FLOAT_EQ(beam.angle, -9.0f);
  EXPECT_EQ(log.events, (std::vector<int>{0, 2, 3, 1}));
}

// One Swing call chains four runs of 50 ticks. With 8 as the amplitude they end at 8, -4.8 (0.6 of
// it, on the other side), 1.6 (0.2 of it) and 0. Each step reports its own start and cycle end,
// but the stop is held back until the last one.
TEST(TimeProcess, SwingPassesItsFourStepsAndStopsOnceAtLevel) {
  CSwingNode swing;
  EventLog log;
  swing.processListener = &log;
  swing.Swing(8.0f, 50);
  std::vector<float> ends;
  for (int tick = 1; tick <= 200; ++tick) {
    swing.Tick(1);
    if (tick % 50 == 0) {
      ends.push_back(swing.angle);
    }
    if (tick < 200) {
      // Checked on each tick before the last, so that a stop leaking out between two steps is
      // reported with its tick number.
      EXPECT_EQ(log.Count(zkt::kProcessStopped), 0) << tick;
    }
  }
  ASSERT_EQ(ends.size(), 4u);
  EXPECT_FLOAT_EQ(ends[0], 8.0f);
  EXPECT_FLOAT_EQ(ends[1], -4.8f);
  EXPECT_FLOAT_EQ(ends[2], 1.6f);
  EXPECT_FLOAT_EQ(ends[3], 0.0f);
  EXPECT_EQ(log.Count(zkt::kProcessStopped), 1);
  EXPECT_EQ(log.Count(zkt::kProcessStarted), 4);
  EXPECT_EQ(log.Count(zkt::kCycleEnded), 4);
  EXPECT_EQ(log.events.back(), zkt::kProcessStopped);
  EXPECT_FALSE(swing.IsRunning());
  TickTimes(swing, 50);
  EXPECT_EQ(log.Count(zkt::kProcessStopped), 1);
}

TEST(TimeProcess, MovesOverTimeAndAtSpeed) {
  CMoveNode mover;
  EventLog log;
  mover.processListener = &log;
  mover.x = 10.0f;
  mover.MoveTo(110.0f, 60.0f, 10);
  TickTimes(mover, 4);
  // The start is x = 10, not 0: 10 + 100 * 4 / 10 = 50, and y is 60 * 4 / 10 = 24.
  EXPECT_FLOAT_EQ(mover.x, 50.0f);
  EXPECT_FLOAT_EQ(mover.y, 24.0f);
  TickTimes(mover, 6);
  EXPECT_FLOAT_EQ(mover.x, 110.0f);
  EXPECT_FLOAT_EQ(mover.y, 60.0f);
  // 3-4-5: fifty units at 2.5 a tick is twenty ticks.
  mover.MoveToAtSpeed(140.0f, 100.0f, -2.5f);
  // The sign of the speed is dropped: -2.5 gives the same positive duration as 2.5.
  EXPECT_EQ(mover.duration, 20);
  // Speed 0 after an earlier run: the node is held for that run's duration, then set on the target.
  mover.MoveToAtSpeed(0.0f, 0.0f, 0.0f);
  // The run to (140, 100) is replaced before it has ticked, so the node is still at x = 110 and
  // only its duration of 20 carries over.
  TickTimes(mover, 19);
  EXPECT_FLOAT_EQ(mover.x, 110.0f);
  mover.Tick(1);
  EXPECT_FLOAT_EQ(mover.x, 0.0f);
  EXPECT_FLOAT_EQ(mover.y, 0.0f);
  // The two stops belong to the first and the last run. A run that is replaced midway reports
  // none.
  EXPECT_EQ(log.Count(zkt::kProcessStopped), 2);

  CArmNode arm;
  arm.farX = -100.0f;
  arm.ticks = 50;
  arm.Extend();
  EXPECT_EQ(arm.state, 1);
  // Extend goes from x = 0 to farX in the given ticks, so 25 of 50 ticks reach half of -100.
  TickTimes(arm, 25);
  EXPECT_FLOAT_EQ(arm.x, -50.0f);
}

TEST(TimeProcess, TicksAtSpeedRefusesWhatIsNotAWholeCount) {
  // The quotient is cut to a whole number: 10 / 3 gives 3 and 2 / 3 gives 0. Zero speed gives 0
  // even for zero distance, and so does a quotient too large for an int, such as 1e12.
  EXPECT_EQ(TicksAtSpeed(10.0f, 3.0f), 3);
  EXPECT_EQ(TicksAtSpeed(2.0f, 3.0f), 0);
  EXPECT_EQ(TicksAtSpeed(10.0f, 0.0f), 0);
  EXPECT_EQ(TicksAtSpeed(0.0f, 0.0f), 0);
  EXPECT_EQ(TicksAtSpeed(1e12f, 1.0f), 0);
}

TEST(FishNode, FleesFromNearPointsSidewaysOnly) {
  // The fish picks a random point once it has fled, so the seed makes the test repeatable.
  Kivo::SeedRandom(7);
  CFishNode fish;
  fish.swimArea = {0.0f, 0.0f, 600.0f, 300.0f};
  fish.x = 300.0f;
  fish.y = 150.0f;
  // The point lies 260 - 150 = 110 below the fish, which is too far to start a flight.
  fish.FleeFrom(300.0f, 260.0f); // 110 away
  EXPECT_FALSE(fish.fleeing);
  EXPECT_FALSE(fish.IsRunning());
  fish.FleeFrom(320.0f, 150.0f); // pointer to the right: dart left
  EXPECT_TRUE(fish.fleeing);
  // The dart covers 100 units away from the pointer, 300 - 100 = 200, and leaves y alone.
  EXPECT_FLOAT_EQ(fish.targetX, 200.0f);
  EXPECT_FLOAT_EQ(fish.targetY, 150.0f);
  EXPECT_EQ(fish.duration, 124); // 100 at 0.8f is just under 125 ticks, truncated
  TickTimes(fish, 124);
  EXPECT_FALSE(fish.fleeing); // the stop sends it to a random point
  // The handling of the stop starts the next swim within the same tick, so the fish is already
  // running again when the flight ends.
  EXPECT_TRUE(fish.IsRunning());
  EXPECT_TRUE(FloatRectContains(fish.swimArea, fish.targetX, fish.targetY));
}

TEST(FishNode, FleeingFishThatLeavesItsAreaTurnsBackOnce) {
  CFishNode fish;
  fish.swimArea = {0.0f, 0.0f, 600.0f, 300.0f};
  fish.x = 550.0f;
  fish.y = 100.0f;
  fish.FleeFrom(500.0f, 100.0f); // away to x 650, over the edge at 600
  ASSERT_FLOAT_EQ(fish.targetX, 650.0f);
  // Holds the largest x reached, to show how far past the border the fish gets before it turns.
  float furthest = 0.0f;
  int turns = 0;
  float lastTarget = fish.targetX;
  while (fish.fleeing) {
    fish.Tick(1);
    furthest = std::max(furthest, fish.x);
    // When the flight ends the fish gets a fresh random target. Testing fleeing first keeps that
    // change from being counted as a turn.
    if (fish.fleeing && fish.targetX != lastTarget) {
      ++turns;
      lastTarget = fish.targetX;
    }
  }
  EXPECT_EQ(turns, 1);
  // The border is noticed only after a tick has carried the fish across it. At 0.8 a tick the
  // overshoot stays under 2 units.
  EXPECT_GE(furthest, 600.0f);
  EXPECT_LT(furthest, 602.0f);
  EXPECT_LT(fish.x, 600.0f);

  // A fish that swims inside its area never reacts to its border.
  CFishNode calm;
  calm.swimArea = {0.0f, 0.0f, 600.0f, 300.0f};
  calm.x = 100.0f;
  calm.y = 100.0f;
  calm.MoveTo(500.0f, 200.0f, 40);
  // One tick short of the full 40, so the stop, which would choose a new target, does not come
  // into play.
  TickTimes(calm, 39);
  EXPECT_FALSE(calm.outside);
  EXPECT_FALSE(calm.fleeing);
}

TEST(SceneNode, TreeRecomputesDirtyNodesParentsFirst) {
  CSceneNode root;
  CMoveNode child;
  CSceneNode grandchild;
  TransformLog log;
  root.listener = &log;
  child.listener = &log;
  grandchild.listener = &log;
  root.AddChild(&child);
  child.AddChild(&grandchild);
  root.x = 100.0f;
  grandchild.y = 5.0f;
  // Only the root is marked, yet the nodes below it are recomputed too, since their world matrices
  // build on its own.
  root.SetDirty();
  root.UpdateTransform();
  EXPECT_EQ(log.nodes, (std::vector<CSceneNode*>{&root, &child, &grandchild}));
  EXPECT_FLOAT_EQ(grandchild.WorldPosition().x, 100.0f);
  EXPECT_FLOAT_EQ(grandchild.WorldPosition().y, 5.0f);
  log.nodes.clear();
  root.UpdateTransform();
  EXPECT_TRUE(log.nodes.empty());

  // UpdateTransform also advances the run by one tick: the child moves to y = 50 / 10 = 5, and the
  // grandchild's own 5 makes 10. The root is clean and is not reported.
  child.MoveTo(0.0f, 50.0f, 10);
  root.UpdateTransform();
  EXPECT_EQ(log.nodes, (std::vector<CSceneNode*>{&child, &grandchild}));
  EXPECT_FLOAT_EQ(grandchild.WorldPosition().y, 10.0f);

  CSceneNode stranger;
  CSceneNode other;
  other.AddChild(&stranger);
  // RemoveChild refuses a node that hangs under another parent and leaves that link untouched.
  EXPECT_FALSE(root.RemoveChild(&stranger));
  EXPECT_EQ(stranger.parent, &other);
  EXPECT_TRUE(root.RemoveChild(&child));
  EXPECT_EQ(child.parent, nullptr);
  EXPECT_TRUE(root.children.empty());
}

TEST(SceneNode, LocalTransformsOfTheKinds) {
  // A point one unit right of each node's origin, in world space.
  auto map = [](const CSceneNode& node, float px, float py) {
    const float in[2] = {px, py};
    float out[2];
    node.world.TransformPoint(out, in);
    return std::pair<float, float>(out[0], out[1]);
  };
  CBeamNode beam;
  beam.x = 10.0f;
  beam.angle = 90.0f;
  beam.ComputeWorldMatrix();
  // At 90 degrees the point (1, 0) turns to (cos, -sin) = (0, -1), and the node's x of 10 is added
  // after the turn.
  auto p = map(beam, 1.0f, 0.0f);
  EXPECT_NEAR(p.first, 10.0f, 1e-5f);
  EXPECT_NEAR(p.second, -1.0f, 1e-5f); // rows (cos, sin), (-sin, cos)

  CFishNode fish;
  fish.x = 50.0f;
  fish.velocityX = 0.5f;
  fish.ComputeWorldMatrix();
  // Positive velocityX mirrors the fish, so one unit to its right lands at 50 - 1 = 49.
  EXPECT_FLOAT_EQ(map(fish, 1.0f, 0.0f).first, 49.0f);
  fish.velocityX = 0.0f; // straight up or down: not mirrored
  fish.velocityY = 1.0f;
  fish.ComputeWorldMatrix();
  EXPECT_FLOAT_EQ(map(fish, 1.0f, 0.0f).first, 51.0f);

  // The pan hangs upright under a turned beam on a turned stand.
  CSwingNode stand;
  CBeamNode arm;
  CPanNode pan;
  stand.x = 320.0f;
  stand.y = 100.0f;
  stand.angle = 2.0f;
  arm.angle = 25.0f;
  pan.x = -229.0f;
  pan.pivotY = 183.0f;
  stand.AddChild(&arm);
  arm.AddChild(&pan);
  stand.SetDirty();
  stand.UpdateTransform();
  // The parents add up to 27 degrees. If the pan took on that turn, the two points would differ in
  // x; the same x and a y distance of 183 show that it is cancelled.
  const auto top = map(pan, 0.0f, -183.0f);
  const auto low = map(pan, 0.0f, 0.0f);
  EXPECT_NEAR(low.first, top.first, 1e-3f);
  EXPECT_NEAR(low.second - top.second, 183.0f, 1e-3f);

  CWeightNode weight;
  weight.x = 100.0f;
  weight.y = 200.0f;
  weight.pivotY = -20.0f;
  weight.ComputeWorldMatrix();
  // With no turn, pivotY simply shifts the origin: 200 - 20 = 180.
  EXPECT_FLOAT_EQ(weight.WorldPosition().y, 180.0f);
}

// Supplies a sprite whose quad spans (90, 45) to (110, 55), the same size as its 20 x 10 image, so
// screen point (x, y) falls on pixel (x - 90, y - 45).
struct BoundPicture : ::testing::Test {
  Kivo::MemoryImage image;
  sObjSprite sprite;

  void SetUp() override {
    // 20 x 10, the right half opaque.
    image.Create(20, 10);
    std::uint32_t* bits = image.GetBits();
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 20; ++x) {
        // Both halves have the same colour and differ only in the top byte, the alpha, so colour
        // cannot decide a hit.
        bits[y * 20 + x] = x >= 10 ? 0xFF00FF00u : 0x0000FF00u;
      }
    }
    sprite.image = &image;
    // Corners run from top left clockwise, with y pointing down. The centre is derived from them,
    // so UpdateCenter has to come after.
    sprite.quad.corners[0] = {90.0f, 45.0f};
    sprite.quad.corners[1] = {110.0f, 45.0f};
    sprite.quad.corners[2] = {110.0f, 55.0f};
    sprite.quad.corners[3] = {90.0f, 55.0f};
    sprite.UpdateCenter();
  }
};

TEST_F(BoundPicture, FollowsItsTurnedNode) {
  CBeamNode node;
  node.x = 100.0f;
  node.y = 50.0f;
  BindingMap bindings;
  EXPECT_FALSE(bindings.ProjectNode(&node));
  // The node already stands at (100, 50) here, so the corners are bound as offsets from that
  // point. Moving it earlier would change the offsets.
  ASSERT_TRUE(bindings.Add(&node, &sprite));
  node.angle = 90.0f;
  node.x = 300.0f;
  // The projection reads the world matrix, so this must run after the angle and x change and
  // before ProjectNode.
  node.ComputeWorldMatrix();
  ASSERT_TRUE(bindings.ProjectNode(&node));
  // Right-up corner (+10, -5) turns to (-5, -10).
  EXPECT_NEAR(sprite.quad.corners[1].x, 295.0f, 1e-4f);
  EXPECT_NEAR(sprite.quad.corners[1].y, 40.0f, 1e-4f);
  EXPECT_NEAR(sprite.center.x, 300.0f, 1e-4f);
  EXPECT_NEAR(sprite.center.y, 50.0f, 1e-4f);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(sprite.animatedQuad.corners[i].x, sprite.quad.corners[i].x);
    EXPECT_FLOAT_EQ(sprite.animatedQuad.corners[i].y, sprite.quad.corners[i].y);
  }
  EXPECT_FLOAT_EQ(sprite.animatedCenter.x, sprite.center.x);
  // A second binding of the node replaces the first; removal is reported once.
  sObjSprite other = sprite;
  bindings.Add(&node, &other);
  EXPECT_EQ(bindings.Find(&node)->sprite, &other);
  EXPECT_TRUE(bindings.Remove(&node));
  EXPECT_FALSE(bindings.Remove(&node));
  EXPECT_EQ(bindings.Find(&node), nullptr);
}

TEST_F(BoundPicture, HitTestNeedsTheQuadTheImageRectangleAndAnOpaquePixel) {
  CSceneNode node;
  node.x = 100.0f;
  node.y = 50.0f;
  BindingMap bindings;
  bindings.Add(&node, &sprite);
  const NodeSpriteBinding& binding = *bindings.Find(&node);
  const struct {
    int x, y;
    bool hit;
  } cases[] = {
      {105, 50, true},  // opaque half
      {95, 50, false},  // transparent half
      {109, 54, true},  // last pixel
      {110, 50, false}, // right edge of the image
      {120, 50, false}, // outside the quad
  };
  for (const auto& c : cases) {
    // For example, 105 is column 15 and opaque, while 95 is column 5 and transparent. At 110 the
    // column would be 20, one past the image, although the quad's corner lies there.
    EXPECT_EQ(HitTestBoundSprite(binding, c.x, c.y), c.hit) << c.x << "," << c.y;
  }
  // Without a picture nothing is hit.
  sObj plain = sprite;
  bindings.Add(&node, &plain);
  EXPECT_FALSE(HitTestBoundSprite(*bindings.Find(&node), 105, 50));
}

} // namespace
