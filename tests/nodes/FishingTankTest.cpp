/*
 * Plays the fishing puzzle on a scene built in memory, driven by clicks and updates. One click
 * sends the carriage out, the next pauses it and sends the hook down, and whatever the hook meets
 * becomes a child of the catch point until the carriage is home. Tests follow this path through
 * the states of carriage and hook and through each node's parent. A stone or fish that is let go
 * returns to the root, while a wanted stone passes to the delivery carrier and its number flies to
 * a slot. Most waits run until a state is reached, not for a fixed number of updates.
 */
#include "game/minigames/FishingTank.h"
#include "framework/MTRand.h"
#include "render/MemoryImage.h"
#include "scene/sObjProgress.h"
#include "scene/sObjSprite.h"
#include "scene/sObjText.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A carriage resting at (600, 70) that travels 500 to the left, a hand of 20 x 40 (four cel
// columns) hanging to y 120 whose hook goes 350 down, and a thread.
struct Tank : ::testing::Test {
  // The scene and the sprites hold raw pointers into these two vectors, which keep the objects
  // alive. The game is declared last, so it is destroyed before them.
  std::vector<std::unique_ptr<Kivo::MemoryImage>> images;
  std::vector<std::unique_ptr<sObj>> objects;
  Scene level;
  FishingTank game;

  Kivo::MemoryImage* Picture(int w, int h, int columns = 1) {
    auto& image = images.emplace_back(std::make_unique<Kivo::MemoryImage>());
    image->Create(w, h);
    std::fill(image->GetBits(), image->GetBits() + w * h, 0xFF3060A0u);
    image->mCelColumns = columns;
    return image.get();
  }
  // The scene gets the raw pointer before the object's owner moves into the vector. That is sound
  // because moving a unique_ptr leaves the object at its address.
  template <class T> T* Add(const std::string& name, float cx, float cy, float w, float h) {
    auto object = std::make_unique<T>();
    T* raw = object.get();
    raw->name = name;
    raw->quad.corners[0] = {cx - w / 2, cy - h / 2};
    raw->quad.corners[1] = {cx + w / 2, cy - h / 2};
    raw->quad.corners[2] = {cx + w / 2, cy + h / 2};
    raw->quad.corners[3] = {cx - w / 2, cy + h / 2};
    raw->UpdateCenter();
    level.push_back(raw);
    objects.push_back(std::move(object));
    return raw;
  }
  // The width is that of the whole picture, and the object covers one cel of it: the hand's 80
  // pixels in 4 columns make an object 20 wide.
  sObjSprite* Sprite(const std::string& name, float cx, float cy, int w, int h, int columns = 1) {
    auto* sprite = Add<sObjSprite>(name, cx, cy, static_cast<float>(w / columns), static_cast<float>(h));
    sprite->image = Picture(w, h, columns);
    return sprite;
  }
  // The distances are travel lengths, not positions: the carriage starts at 600 and goes 500, so
  // its far end is 100. Number texts start hidden, so a visible one shows that a delivery arrived.
  void BuildMachine() {
    Sprite("sprArm", 600.0f, 70.0f, 60, 20)->properties.push_back({"_fDistance", "500"});
    Sprite("sprHand", 600.0f, 120.0f, 80, 40, 4)->properties.push_back({"_fDistance", "350"});
    auto* thread = Add<sObjProgress>("prsThread", 600.0f, 100.0f, 4.0f, 40.0f);
    thread->barImage = Picture(400, 4);
    for (int i = 0; i < 4; ++i) {
      Sprite("sprNumber" + std::to_string(i), 500.0f + 30.0f * static_cast<float>(i), 30.0f, 40, 20, 2);
      Add<sObjText>("txtNumber" + std::to_string(i), 0.0f, 0.0f, 20.0f, 20.0f)->visible = false;
    }
  }
  // A null number leaves the property out, which makes a stone that can be caught but is not
  // wanted.
  sObjSprite* Stone(const std::string& name, float cx, float cy, const char* number) {
    sObjSprite* stone = Sprite(name, cx, cy, 100, 60);
    if (number != nullptr) {
      stone->properties.push_back({"_iStoneNumber", number});
    }
    return stone;
  }
  // Updates until the condition holds; false when it never does within `limit` updates.
  bool RunUntil(const std::function<bool()>& done, int limit = 5000) {
    for (int i = 0; i < limit; ++i) {
      if (done()) {
        return true;
      }
      game.Update(1);
    }
    return done();
  }
  void Run(int updates) {
    for (int i = 0; i < updates; ++i) {
      game.Update(1);
    }
  }
  // The cast is unchecked and relies on BuildMachine having added the hand as a sprite.
  const sObjSprite* Hand() const { return static_cast<const sObjSprite*>(FindObject(level, "sprHand")); }
};

TEST_F(Tank, LoadPlacesTheMachineAfterItsPictures) {
  BuildMachine();
  Stone("sprStone1", 300.0f, 400.0f, "7");
  Stone("sprStone2", 400.0f, 400.0f, "x");
  game.Load(&level);
  // Only the stone numbered "7" counts. The text "x" is no number, so that stone gets -1 and no
  // wanted flag.
  EXPECT_EQ(game.wantedCount, 1);
  EXPECT_FLOAT_EQ(game.carriage.farX, 100.0f);
  EXPECT_FLOAT_EQ(game.hook.y, 20.0f);
  EXPECT_FLOAT_EQ(game.hookArm.y, 19.0f);
  // The far end is the rest position plus the hand's distance: 19 + 350 = 369.
  EXPECT_FLOAT_EQ(game.hookArm.farY, 369.0f);
  EXPECT_FLOAT_EQ(game.thread.pivotY, -200.0f);
  EXPECT_EQ(game.stones.back().number, -1);
  EXPECT_EQ(game.stones.back().flags & FishingTank::kStoneWanted, 0);
  game.Update(1);
  // The hand's picture keeps its place under the carriage.
  EXPECT_NEAR(Hand()->center.x, 600.0f, 1e-3f);
  EXPECT_NEAR(Hand()->center.y, 120.0f, 1e-3f);
  EXPECT_FALSE(game.won);
}

TEST_F(Tank, AWantedStoneIsBroughtUpDeliveredAndItsNumberFliesToTheFirstSlot) {
  BuildMachine();
  Stone("sprStone1", 600.0f, 400.0f, "7");
  game.Load(&level);
  game.Update(1);
  game.OnMouseDown(10, 10, 1); // out
  EXPECT_EQ(game.carriage.state, FishingTank::kOutbound);
  game.Update(1);
  game.OnMouseDown(10, 10, 1); // stop and dive
  EXPECT_TRUE(game.carriage.IsPaused());
  EXPECT_EQ(game.hookArm.state, FishingTank::kOutbound);
  // Kept to show later that the carriage did not drift while the hook was below.
  const float stoppedAt = game.carriage.x;
  game.OnMouseDown(10, 10, 1); // the hook is busy: nothing
  EXPECT_EQ(game.hookArm.state, FishingTank::kOutbound);

  int down = 0;
  // The updates are counted so that the way up can be compared with the way down. The limit keeps
  // a hook that never turns from hanging the test.
  while (game.hookArm.state == FishingTank::kOutbound && down < 1000) {
    game.Update(1);
    ++down;
  }
  ASSERT_EQ(game.hookArm.state, FishingTank::kReturningWithCatch);
  EXPECT_EQ(game.stones.front().parent, &game.catchPoint);
  EXPECT_EQ(Hand()->celColumn, 2);
  // The hook meets the stone before its full depth, so the dive is shorter than a full one.
  EXPECT_LT(down, FishingTank::kHookTicks);
  EXPECT_EQ(game.hookArm.duration, down); // up as fast as it went down
  // The carriage moves on only when the hook is back up, so at this moment it still stands where
  // it stopped.
  ASSERT_TRUE(RunUntil([&] { return game.carriage.state == FishingTank::kReturningWithCatch; }));
  EXPECT_FLOAT_EQ(game.carriage.x, stoppedAt);
  game.OnMouseDown(10, 10, 1); // coming home after a dive: nothing
  EXPECT_EQ(game.carriage.state, FishingTank::kReturningWithCatch);
  EXPECT_EQ(game.hookArm.state, FishingTank::kIdle);

  ASSERT_TRUE(RunUntil([&] { return game.carriage.state == FishingTank::kIdle; }));
  // Reaching home hands the stone to the delivery carrier, but it is not counted yet: the count
  // rises later.
  EXPECT_EQ(game.stones.front().parent, &game.deliveryCarrier);
  EXPECT_NE(game.stones.front().flags & FishingTank::kStoneTaken, 0);
  ASSERT_TRUE(RunUntil([&] { return game.deliveredCount == 1; }));
  const auto* number = static_cast<const sObjText*>(FindObject(level, "txtNumber0"));
  EXPECT_TRUE(number->visible);
  EXPECT_EQ(number->text, "7");
  const sObj* slot = FindObject(level, "sprNumber0");
  EXPECT_NEAR(number->center.x, slot->center.x, 2.0f);
  EXPECT_NEAR(number->center.y, slot->center.y, 2.0f);
  EXPECT_EQ(static_cast<const sObjSprite*>(slot)->celColumn, 2);
  EXPECT_FALSE(FindObject(level, "txtNumber1")->visible);
  // The win is noticed in the update after the last delivery is counted.
  game.Update(1);
  EXPECT_TRUE(game.won);
}

TEST_F(Tank, AWrongStoneIsTakenOnceAndNeverCaughtAgain) {
  BuildMachine();
  Stone("sprStone1", 600.0f, 400.0f, nullptr);
  Stone("sprStone2", 100.0f, 400.0f, "1"); // keeps the level open
  game.Load(&level);
  // One whole round trip: out, one update of travel, stop and dive, then home. A failed ASSERT
  // leaves only the lambda, not the test.
  auto dive = [&] {
    game.OnMouseDown(10, 10, 1);
    game.Update(1);
    game.OnMouseDown(10, 10, 1);
    ASSERT_TRUE(RunUntil([&] { return game.carriage.state == FishingTank::kIdle; }));
  };
  dive();
  CStoneNode& wrong = game.stones.front();
  EXPECT_NE(wrong.flags & FishingTank::kStoneTaken, 0);
  // An unwanted stone is released to the root instead of going to the delivery carrier.
  EXPECT_EQ(wrong.parent, &game.root);
  // It sinks back to its place on the bottom.
  ASSERT_TRUE(RunUntil([&] { return !wrong.IsRunning(); }));
  EXPECT_FLOAT_EQ(wrong.y, 400.0f);
  // The second dive goes down at the same place, after the stone has settled. The taken flag set
  // by the first dive is what marks it as no longer catchable.
  dive();
  EXPECT_EQ(wrong.parent, &game.root);
  EXPECT_EQ(game.deliveredCount, 0);
  EXPECT_FALSE(game.won);
}

TEST_F(Tank, AFishIsCaughtLetGoAndCaughtAgainAndAMissedDiveComesUpEmpty) {
  // A fixed seed makes the fish's random choices the same in each run.
  Kivo::SeedRandom(11);
  BuildMachine();
  Stone("sprStone1", 100.0f, 400.0f, "1");
  // At this very low speed the fish stays under the hook for the length of a dive.
  Sprite("sprFish1", 600.0f, 300.0f, 160, 40)->properties.push_back({"_fFishSpeed", "0.01"});
  game.Load(&level);
  CFishNode& fish = game.fishes.front();
  EXPECT_TRUE(fish.IsRunning());

  // The second round shows that a released fish can be caught again, unlike a stone, which is
  // taken once.
  for (int round = 0; round < 2; ++round) {
    game.OnMouseDown(10, 10, 1);
    game.Update(1);
    game.OnMouseDown(10, 10, 1);
    ASSERT_TRUE(RunUntil([&] { return game.hookArm.state != FishingTank::kOutbound; }));
    EXPECT_EQ(game.hookArm.state, FishingTank::kReturningWithCatch) << round;
    EXPECT_EQ(fish.parent, &game.catchPoint);
    // While it hangs on the hook the fish's own move is held, so it does not swim away from the
    // catch point. After the release it must be moving again.
    EXPECT_TRUE(fish.IsPaused());
    ASSERT_TRUE(RunUntil([&] { return game.carriage.state == FishingTank::kIdle; }));
    EXPECT_EQ(fish.parent, &game.root);
    EXPECT_TRUE(fish.IsRunning());
    EXPECT_FALSE(fish.IsPaused());
    // Let go where it hung.
    EXPECT_NEAR(fish.x, game.carriage.x, 30.0f);
    // The fish was released near the carriage's home, up at the surface, so it is put back at its
    // old depth for the next dive. Writing the position directly needs SetDirty for the change to
    // take effect.
    fish.x = 600.0f;
    fish.y = 300.0f;
    fish.SetDirty();
  }

  // The fish swims off to the side: the hook goes to the bottom and comes up with nothing.
  fish.x = 200.0f;
  fish.SetDirty();
  game.OnMouseDown(10, 10, 1);
  game.Update(1);
  game.OnMouseDown(10, 10, 1);
  ASSERT_TRUE(RunUntil([&] { return game.hookArm.state != FishingTank::kOutbound; }));
  EXPECT_EQ(game.hookArm.state, FishingTank::kReturning);
  // An empty hook shows a different cel from a full one: 3 here, 2 with a catch.
  EXPECT_EQ(Hand()->celColumn, 3);
  EXPECT_TRUE(game.catchPoint.children.empty());
  EXPECT_EQ(fish.parent, &game.root);
}

TEST_F(Tank, OnlyTheFishIsCaughtWhereAFishAndAStoneMeet) {
  BuildMachine();
  Stone("sprStone1", 600.0f, 330.0f, "1");
  // Same top edge as the stone, and a fish that never swims off (a speed of 0 starts no move).
  Sprite("sprFish1", 600.0f, 330.0f, 160, 60)->properties.push_back({"_fFishSpeed", "0"});
  game.Load(&level);
  game.OnMouseDown(10, 10, 1);
  game.Update(1);
  game.OnMouseDown(10, 10, 1);
  ASSERT_TRUE(RunUntil([&] { return game.hookArm.state != FishingTank::kOutbound; }));
  // Exactly one child proves that the stone was not picked up along with the fish in the same
  // update.
  ASSERT_EQ(game.catchPoint.children.size(), 1u);
  EXPECT_EQ(game.catchPoint.children.front()->tag, FishingTank::kFishTag);
  EXPECT_EQ(game.stones.front().parent, &game.root);
}

TEST_F(Tank, ADiveOnTheWayBackResumesTheSameMove) {
  BuildMachine();
  Stone("sprStone1", 100.0f, 400.0f, "1");
  game.Load(&level);
  game.OnMouseDown(10, 10, 1);
  // Without a second click the carriage goes to its far end and turns round by itself.
  ASSERT_TRUE(RunUntil([&] { return game.carriage.state == FishingTank::kReturning; }));
  Run(100);
  // The dive must pause the running move, not start a new one. Position, target and elapsed time
  // are kept to prove that it continues from the same point.
  const float x = game.carriage.x;
  const float targetX = game.carriage.targetX;
  const int elapsed = game.carriage.elapsed;
  game.OnMouseDown(10, 10, 1);
  ASSERT_TRUE(RunUntil([&] { return game.hookArm.state == FishingTank::kIdle; }));
  EXPECT_FLOAT_EQ(game.carriage.x, x);
  EXPECT_EQ(game.carriage.elapsed, elapsed);
  // After a dive the carriage takes the state in which further clicks are ignored, while the move
  // itself is still the old one.
  EXPECT_EQ(game.carriage.state, FishingTank::kReturningWithCatch);
  EXPECT_FALSE(game.carriage.IsPaused());
  EXPECT_FLOAT_EQ(game.carriage.targetX, targetX);
  ASSERT_TRUE(RunUntil([&] { return game.carriage.state == FishingTank::kIdle; }));
  EXPECT_FLOAT_EQ(game.carriage.x, 600.0f);
}

TEST_F(Tank, ARightClickOnlyScaresTheFish) {
  Kivo::SeedRandom(3);
  BuildMachine();
  Sprite("sprFish1", 300.0f, 300.0f, 160, 40);
  game.Load(&level);
  CFishNode& fish = game.fishes.front();
  // The click lands 30 pixels to the right of the fish, which flees the other way by 100: 300 -
  // 100 = 200.
  game.OnMouseDown(330, 300, -1);
  EXPECT_EQ(game.carriage.state, FishingTank::kIdle);
  EXPECT_TRUE(fish.fleeing);
  EXPECT_FLOAT_EQ(fish.targetX, 200.0f);
  // A fleeing fish ignores the pointer until its flight ends.
  game.OnMouseMove(270, 300);
  EXPECT_FLOAT_EQ(fish.targetX, 200.0f);
}

} // namespace
