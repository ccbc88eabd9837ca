/*
 * Plays the balance puzzle without a window: a small scene is built from named sprites, the game
 * loads it, and mouse events and updates drive it. A drop or pick-up changes a pan's total at
 * once, while the beam, the pans and the weights' pictures follow in later updates. The checks
 * therefore depend on exact update counts: the beam turns one degree per tick, then the stand
 * rocks for 4 * 26 = 104 updates before the scale is at rest. Load must come after the sprites are
 * added, since the game takes its nodes from the scene.
 */
#include "game/minigames/BalanceScale.h"
#include "render/MemoryImage.h"
#include "scene/sObjSprite.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A scale of the usual shape: the beam at (320, 100), pans 229 to each side and 183 below, and
// weights of 40 x 40 pixels on the table.
struct Scale : ::testing::Test {
  // These two vectors own everything; the scene and the sprites hold raw pointers. Those stay
  // valid as the vectors grow because the objects sit behind unique_ptr. The game is declared last
  // and so is destroyed first.
  std::vector<std::unique_ptr<Kivo::MemoryImage>> images;
  std::vector<std::unique_ptr<sObjSprite>> objects;
  Scene level;
  BalanceScale game;

  sObjSprite* Add(const std::string& name, float cx, float cy, int w, int h) {
    auto& image = images.emplace_back(std::make_unique<Kivo::MemoryImage>());
    image->Create(w, h);
    std::fill(image->GetBits(), image->GetBits() + w * h, 0xFF808080u);
    auto& object = objects.emplace_back(std::make_unique<sObjSprite>());
    object->name = name;
    object->image = image.get();
    const float hw = static_cast<float>(w) / 2.0f;
    const float hh = static_cast<float>(h) / 2.0f;
    object->quad.corners[0] = {cx - hw, cy - hh};
    object->quad.corners[1] = {cx + hw, cy - hh};
    object->quad.corners[2] = {cx + hw, cy + hh};
    object->quad.corners[3] = {cx - hw, cy + hh};
    object->UpdateCenter();
    level.push_back(object.get());
    return object.get();
  }
  // A null weight leaves the property out, which gives the game's default weight of 1.
  sObjSprite* AddWeight(const std::string& name, float cx, float cy, const char* weight) {
    sObjSprite* object = Add(name, cx, cy, 40, 40);
    if (weight != nullptr) {
      object->properties.push_back({"_fWeight", weight});
    }
    return object;
  }
  // The pans follow from the beam: 320 - 229 = 91, 320 + 229 = 549 and 100 + 183 = 283.
  void BuildScale() {
    Add("sprBeam", 320.0f, 100.0f, 480, 20);
    Add("sprPan0", 91.0f, 283.0f, 120, 60);
    Add("sprPan1", 549.0f, 283.0f, 120, 60);
  }
  void Run(int updates) {
    for (int i = 0; i < updates; ++i) {
      game.Update(1);
    }
  }
  // No update runs during a drag, so a test can read the new totals before the beam has moved.
  void Drag(float fromX, float fromY, float toX, float toY) {
    game.OnMouseDown(static_cast<int>(fromX), static_cast<int>(fromY));
    game.OnMouseMove(static_cast<int>(toX), static_cast<int>(toY));
    game.OnMouseUp(static_cast<int>(toX), static_cast<int>(toY));
  }
  sVector2 CentreOf(const std::string& name) const { return FindObject(level, name)->center; }
};

TEST_F(Scale, AngleFromTheTotalsAndTheBalanceLimit) {
  BuildScale();
  game.Load(&level);
  // The angle is left minus right, held within 30 degrees either way: 31 - 0 gives 30, and 0 - 50
  // gives -30. A difference of 0.1 is already out of balance, 0.09 is not.
  const struct {
    float left, right, angle;
    bool balanced;
  } cases[] = {
      {31.0f, 0.0f, 30.0f, false}, {0.0f, 50.0f, -30.0f, false}, {0.1f, 0.0f, 0.1f, false},
      {0.0f, 0.1f, -0.1f, false},  {0.09f, 0.0f, 0.09f, true},   {3.0f, 3.0f, 0.0f, true},
  };
  for (const auto& c : cases) {
    game.pans[0].weightTotal = c.left;
    game.pans[1].weightTotal = c.right;
    EXPECT_NEAR(game.TargetAngle(), c.angle, 1e-5f);
    EXPECT_EQ(game.IsBalanced(), c.balanced) << c.left << " " << c.right;
  }
  // Equal pans are not enough: the scale must also have come to rest.
  game.atRest = false;
  EXPECT_FALSE(game.IsBalanced());
}

TEST_F(Scale, TipsTowardsTheHeavierPanThenSettlesAndWinsWhenLevel) {
  BuildScale();
  AddWeight("sprWeight1", 100.0f, 500.0f, "3");
  AddWeight("sprWeight2", 200.0f, 500.0f, "3");
  game.Load(&level);
  Run(1);
  const float pan0Y = CentreOf("sprPan0").y;
  const float pan1Y = CentreOf("sprPan1").y;

  const sVector2 pan0 = CentreOf("sprPan0");
  Drag(100.0f, 500.0f, pan0.x, pan0.y);
  EXPECT_EQ(FindObject(level, "sprWeight1") != nullptr, true);
  EXPECT_FLOAT_EQ(game.pans[0].weightTotal, 3.0f);
  EXPECT_FALSE(game.atRest);
  Run(3); // three degrees at one a tick
  EXPECT_FLOAT_EQ(game.beam.angle, 3.0f);
  // At 3 degrees the end of a 229-pixel arm moves about 12 pixels, since 229 * sin(3) is 11.98, so
  // 10 is a sure margin.
  EXPECT_GT(CentreOf("sprPan0").y, pan0Y + 10.0f);
  EXPECT_LT(CentreOf("sprPan1").y, pan1Y - 10.0f);
  // The pan stays upright: its picture's top edge is level.
  const sQuad& panQuad = FindObject(level, "sprPan0")->quad;
  EXPECT_NEAR(panQuad.corners[0].y, panQuad.corners[1].y, 1e-3f);
  // The weight lies on the pan, its bottom at the pan's bottom line.
  EXPECT_NEAR(CentreOf("sprWeight1").y + 20.0f, game.pans[0].world.m[1][2] + 80.0f, 1e-3f);
  // The stand rocks in four steps of 26 updates before the scale is at rest again.
  EXPECT_TRUE(game.stand.IsRunning());
  // This stops one update short of the 104 that the stand rocks, to pin down the exact moment of
  // rest.
  Run(103);
  EXPECT_FALSE(game.atRest);
  Run(1);
  EXPECT_TRUE(game.atRest);
  EXPECT_FLOAT_EQ(game.stand.angle, 0.0f);

  // The pan has risen with the beam, so its position is read again; the drop must land where the
  // pan is now.
  const sVector2 pan1 = CentreOf("sprPan1");
  Drag(200.0f, 500.0f, pan1.x, pan1.y);
  Run(3);
  EXPECT_NEAR(game.beam.angle, 0.0f, 1e-5f);
  EXPECT_NEAR(CentreOf("sprPan0").y, pan0Y, 1e-3f);
  // Level and every weight on a pan, but not yet won: the stand swings first.
  Run(26 * 4 - 1);
  EXPECT_FALSE(game.won);
  Run(1);
  EXPECT_TRUE(game.won);
}

TEST_F(Scale, TakingAWeightOffAPanTurnsTheBeamAtOnceAndADropOutsideSendsItHome) {
  BuildScale();
  AddWeight("sprWeight1", 100.0f, 500.0f, nullptr); // weight 1 by default
  game.Load(&level);
  Run(1);
  const sVector2 pan0 = CentreOf("sprPan0");
  Drag(100.0f, 500.0f, pan0.x, pan0.y);
  EXPECT_FLOAT_EQ(game.pans[0].weightTotal, 1.0f);
  // One tick turns the beam by one degree, then the stand rocks for 104 updates.
  Run(1 + 4 * 26);
  ASSERT_TRUE(game.atRest);
  ASSERT_FLOAT_EQ(game.beam.angle, 1.0f);

  // Picked up: the bottom centre jumps under the pointer, the beam heads back to level.
  const sVector2 on = CentreOf("sprWeight1");
  const int grabX = static_cast<int>(on.x);
  const int grabY = static_cast<int>(on.y) + 5;
  game.OnMouseDown(grabX, grabY);
  EXPECT_FLOAT_EQ(game.pans[0].weightTotal, 0.0f);
  EXPECT_TRUE(game.beam.IsRunning());
  // Without the weight the totals are equal, so the beam aims for 0. The scale still counts as at
  // rest while the beam turns back.
  EXPECT_FLOAT_EQ(game.beam.targetAngle, 0.0f);
  EXPECT_TRUE(game.atRest);
  Run(1);
  EXPECT_NEAR(CentreOf("sprWeight1").x, static_cast<float>(grabX), 1e-3f);
  // The bottom centre is at the pointer, so the centre of the 40-pixel picture lies 20 above it.
  EXPECT_NEAR(CentreOf("sprWeight1").y, static_cast<float>(grabY - 20), 1e-3f);
  // Moves outside the drag area are ignored.
  game.OnMouseMove(300, 400);
  game.OnMouseMove(640, 100);
  game.OnMouseMove(100, 600);
  Run(1);
  // The last accepted move was to (300, 400), and 400 - 20 gives the 380 below.
  EXPECT_NEAR(CentreOf("sprWeight1").x, 300.0f, 1e-3f);
  EXPECT_NEAR(CentreOf("sprWeight1").y, 380.0f, 1e-3f);
  // The release is over neither pan, so the weight returns to where it stood at loading.
  game.OnMouseUp(300, 400);
  Run(1);
  EXPECT_NEAR(CentreOf("sprWeight1").x, 100.0f, 1e-3f);
  EXPECT_NEAR(CentreOf("sprWeight1").y, 500.0f, 1e-3f);
  EXPECT_EQ(game.weights.front().parent, &game.root);
  EXPECT_TRUE(game.atRest);
  EXPECT_FALSE(game.IsBalanced()); // a weight lies on the table
}

TEST_F(Scale, TheTopWeightIsPickedAndKeepsItsGrabOffset) {
  BuildScale();
  AddWeight("sprWeightA", 100.0f, 500.0f, "1");
  AddWeight("sprWeightB", 110.0f, 500.0f, "1");
  game.Load(&level);
  Run(1);
  // A covers x 80 to 120 and B covers 90 to 130, so the point lies on both and the later one wins.
  // B's centre is 5 right of and 5 below the pointer. A weight taken from the table keeps that
  // distance, so (205, 395) puts it at (210, 400).
  game.OnMouseDown(105, 495);
  ASSERT_NE(game.dragged, nullptr);
  EXPECT_EQ(game.bindings.Find(game.dragged)->sprite->name, "sprWeightB");
  game.OnMouseMove(205, 395);
  Run(1);
  EXPECT_NEAR(CentreOf("sprWeightB").x, 210.0f, 1e-3f);
  EXPECT_NEAR(CentreOf("sprWeightB").y, 400.0f, 1e-3f);
  EXPECT_EQ(game.PickWeight(10, 10), nullptr);
}

TEST_F(Scale, ATurnOfLessThanADegreeBeforeAnyTurnLeavesTheScaleUnsettled) {
  BuildScale();
  AddWeight("sprWeight1", 100.0f, 500.0f, "0.5");
  AddWeight("sprWeight2", 200.0f, 500.0f, "2");
  game.Load(&level);
  Run(1);
  Drag(100.0f, 500.0f, CentreOf("sprPan0").x, CentreOf("sprPan0").y);
  // Far more than the 104 updates of a full rocking, so waiting longer would not settle the scale.
  Run(300);
  EXPECT_FALSE(game.beam.IsRunning());
  EXPECT_FALSE(game.atRest);
  Drag(200.0f, 500.0f, CentreOf("sprPan1").x, CentreOf("sprPan1").y);
  // The totals 0.5 and 2 ask for -1.5 degrees: two ticks of turning, then the stand's 104 updates.
  Run(2 + 4 * 26);
  EXPECT_TRUE(game.atRest);
  EXPECT_FLOAT_EQ(game.beam.angle, -1.5f);
}

TEST_F(Scale, PanBottomsComeFromThePanObjects) {
  Add("sprBeam", 320.0f, 100.0f, 480, 20);
  Add("sprPan0", 91.0f, 283.0f, 120, 60)->properties.push_back({"_fPanBottom", "20"});
  Add("sprPan1", 549.0f, 283.0f, 120, 60)->properties.push_back({"_fPanBottom", "deep"});
  // A pan number beyond the two pans must not disturb the values read from the real ones.
  Add("sprPan7", 10.0f, 10.0f, 10, 10);
  game.Load(&level);
  EXPECT_FLOAT_EQ(game.pans[0].bottom, 20.0f);
  // Text that is not a number leaves the default of 80.
  EXPECT_FLOAT_EQ(game.pans[1].bottom, 80.0f);
  // Offsets are measured from the beam: 549 - 320 = 229 and 283 - 100 = 183.
  EXPECT_FLOAT_EQ(game.pans[1].x, 229.0f);
  EXPECT_FLOAT_EQ(game.pans[1].pivotY, 183.0f);
}

} // namespace
