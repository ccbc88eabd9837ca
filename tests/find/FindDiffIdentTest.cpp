// Find the differences (two copies, the mirrored pointer, differences in one half only) and find
// identical items (one group wanted, the others scenery).
#include "FindSupport.h"

#include "game/minigames/cObjGameMini2.h"
#include "game/minigames/cObjGameMini3.h"

namespace {

using FindDiff = FindLevel;
using FindIdent = FindLevel;

// Builds small levels in memory, loads them into cObjGameMini2 or cObjGameMini3, and drives them
// with mouse presses and updates while reading their state. Properties and items go into the
// shared scene before the Load that is to see them. A press marks an item found at once, while the
// win is waited for through RunUntil. In gameState, 1 means found for both kinds; an item still to
// be found is 2 among the differences but 0 among the identical items.
TEST_F(FindDiff, MirroredPointerAndTheDirectionOfTheSecondCopy) {
  cObjGameMini2 kind;
  kind.Load(&scene, &hud);
  EXPECT_FLOAT_EQ(kind.halfOffset, -340.0f);
  // The pointer moves by whole multiples of 340 towards the other copy: 100 becomes 440, 500
  // becomes 160, and 700 loses 680 to give 20.
  for (auto [mouse, mirrored] : {std::pair{100, 440.0f}, {500, 160.0f}, {700, 20.0f}}) {
    kind.OnMouseMove(mouse, 50);
    kind.UpdatePointer();
    EXPECT_FLOAT_EQ(kind.mirroredPoint.x, mirrored) << mouse;
  }
  // The property is added after the first Load, so only the second object reads it and its offset
  // changes sign.
  Property("_iLeft", "1");
  cObjGameMini2 right;
  right.Load(&scene, &hud);
  EXPECT_FLOAT_EQ(right.halfOffset, 340.0f);
  EXPECT_FALSE(right.won);
  EXPECT_TRUE(right.Refused()) << "without differences the level is refused";
  std::string text;
  EXPECT_FLOAT_EQ(right.GetItemsText("%d", text), 0.0f);
}

TEST_F(FindDiff, DifferencesAreFoundInEitherHalfAndFlyToTheFinalPoint) {
  Property("_iLeft", "1");
  Property("_iNumObjFind", "4");
  std::vector<sObjGameSprite*> all;
  // Six items at x 20 to 270 and one hit by its quad make seven candidates for four wanted
  // differences. Which four are taken is left open, so the checks below count states instead of
  // naming items.
  for (int i = 0; i < 6; ++i) {
    all.push_back(Item("d" + std::to_string(i), 20.0f + 50.0f * static_cast<float>(i), 200));
  }
  sObjGameSprite* byQuad = Item("byquad", 40, 400, {{"_iGroup", "1"}, {"_iVertex", "1"}});
  cObjGameMini2 kind;
  kind.Load(&scene, &hud);
  ASSERT_EQ(kind.differences.size(), 4u);
  int inPlay = 0;
  for (sObjGameSprite* item : all) {
    inPlay += item->gameState == 2 ? 1 : 0;
  }
  inPlay += byQuad->gameState == 2 ? 1 : 0;
  EXPECT_EQ(inPlay, 4) << "the others stay scenery in both halves";
  std::string text;
  EXPECT_FLOAT_EQ(kind.GetItemsText("%d", text), 0.0f);
  EXPECT_EQ(text, "4");

  kind.OnMouseDown(5, 590, 1);
  EXPECT_TRUE(kind.crossPending);
  EXPECT_EQ(kind.misclickCount, 1);

  // Each difference is clicked in the half where it is not drawn: through the mirrored point.
  for (sObjGameSprite* item : kind.differences) {
    sVector2 hint, unused;
    ASSERT_EQ(kind.GetHintPos(hint, unused), 1);
    const float drawnX = item->quad.corners[0].x + 2.0f;
    // Items were built left of x 340, so a flagged one passes the check below only if Load moved
    // it to the right half. An unflagged item drawn at 70 is pressed at 72 + 340 = 412.
    const float otherX = item->gameFlag ? drawnX - 340.0f : drawnX + 340.0f;
    ASSERT_GE(otherX, 0.0f);
    kind.OnMouseDown(static_cast<int>(otherX), static_cast<int>(item->quad.corners[0].y) + 2, 1);
    EXPECT_EQ(item->gameState, 1) << item->name;
    // The miss above left the count at 1; a find sets it back to zero.
    EXPECT_EQ(kind.misclickCount, 0);
  }
  ASSERT_TRUE(RunUntil(kind, [&] { return kind.won; }));
  EXPECT_FLOAT_EQ(kind.GetItemsText("%d", text), 1.0f);
  EXPECT_EQ(text, "0");
  for (sObjGameSprite* item : kind.differences) {
    EXPECT_NEAR(item->center.x, 738.0f, 5.0f);
    EXPECT_NEAR(item->center.y, 118.0f, 5.0f);
  }
}

TEST_F(FindDiff, AQuadHitDifferenceIsFoundOnATransparentPixel) {
  sObjGameSprite* item = Item("byquad", 40, 400, {{"_iGroup", "1"}, {"_iVertex", "1"}});
  sObjGameSprite* pixels = Item("pixels", 100, 400);
  cObjGameMini2 kind;
  kind.Load(&scene, &hud);
  // Both presses land 15 pixels in, on the transparent half of the picture. The item without
  // _iVertex stays in play and a miss is counted; the other is found by its quad.
  ClickTransparent(kind, pixels);
  EXPECT_EQ(pixels->gameState, 2);
  EXPECT_EQ(kind.misclickCount, 1);
  ClickTransparent(kind, item);
  EXPECT_EQ(item->gameState, 1);
}

TEST_F(FindIdent, OnlyTheWantedGroupCountsAndOverlapsGoToTheLaterOne) {
  Property("_iTimeMinut", "5"); // opens the misclick window, so misclicks add up
  sObjGameSprite* moth = Item("moth", 300, 300, {{"_iGroup", "3"}});
  sObjGameSprite* under = Item("under", 100, 100, {{"_iGroup", "2"}});
  sObjGameSprite* over = Item("over", 104, 104, {{"_iGroup", "2"}});
  sObjGameSprite* lone = Item("lone", 200, 400, {{"_iGroup", "2"}});
  cObjGameMini3 kind;
  kind.Load(&scene, &hud);
  ASSERT_EQ(kind.items.size(), 3u);
  std::string text;
  EXPECT_FLOAT_EQ(kind.GetItemsText("%d", text), 0.0f);
  EXPECT_EQ(text, "3");

  Click(kind, moth);
  EXPECT_EQ(kind.misclickCount, 1);
  ClickTransparent(kind, lone);
  EXPECT_EQ(kind.misclickCount, 2);
  EXPECT_EQ(lone->gameState, 0);

  // The point is opaque in both pictures: (6, 6) inside the first and (2, 2) inside the second.
  // One press finds one item only.
  kind.OnMouseDown(106, 106, 1);
  EXPECT_EQ(over->gameState, 1);
  EXPECT_EQ(under->gameState, 0);
  EXPECT_EQ(kind.misclickCount, 0);
  sVector2 hint, unused;
  ASSERT_EQ(kind.GetHintPos(hint, unused), 1);
  EXPECT_FLOAT_EQ(hint.x, lone->center.x) << "the first item in reverse scene order not yet found";

  Click(kind, under);
  Click(kind, lone);
  ASSERT_TRUE(RunUntil(kind, [&] { return kind.won; }));
  EXPECT_FLOAT_EQ(kind.GetItemsText("%d", text), 1.0f);
  EXPECT_EQ(kind.GetHintPos(hint, unused), 255);
}

TEST_F(FindIdent, AWantedGroupWithoutItemsIsNeverWon) {
  Property("_iGroupFind", "5");
  Item("a", 0, 0, {{"_iGroup", "2"}});
  cObjGameMini3 kind;
  kind.Load(&scene, &hud);
  EXPECT_TRUE(kind.items.empty());
  // Updates do not turn the empty list into a win, unlike the mask kind, which is won as soon as
  // it loads without candidates.
  Run(kind, 10);
  EXPECT_FALSE(kind.won);
}

} // namespace
