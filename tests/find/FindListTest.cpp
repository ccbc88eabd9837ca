// The three find-the-listed-items kinds: the queues and the list they fill, hits by opaque pixels,
// misclicks, the travel into the list, the hint, the counter and the win.
#include "FindSupport.h"

#include "game/minigames/cObjGameMini.h"
#include "game/minigames/cObjGameMini1.h"
#include "game/minigames/cObjGameMini4.h"
#include "game/minigames/MiniGameRegistry.h"

#include <cmath>

namespace {

using FindList = FindLevel;

// Exercises the list kinds from creation by name to the win, on levels built in memory. Load sorts
// the scene's items into queues and fills the list slots from them; a press on the right item sets
// its gameState to 1, and updates then play its animation and move it. Only when that travel ends
// does the item count as found and the list move on, so the tests alternate presses with RunUntil.
// The mask and text kinds carry an item from the picture into the list, while cObjGameMini4 starts
// it in the list and sends it back to its place.
TEST_F(FindList, KindsAreRegisteredByTheirExactNames) {
  for (const char* name :
       {"find_list_mask", "find_list_text", "find_list_object", "find_diff", "find_ident"}) {
    EXPECT_NE(CreateMiniGame(name), nullptr) << name;
  }
  // Lookup neither folds case nor trims blanks, so the capital letter and the trailing space each
  // give null.
  EXPECT_EQ(CreateMiniGame("Find_list_mask"), nullptr);
  EXPECT_EQ(CreateMiniGame("find_diff "), nullptr);
}

TEST_F(FindList, MaskListsAFewOfTheWantedItemsAndIsWonWhenTheQueueIsDone) {
  Property("_iNumObjFind", "3");
  Property("_iNumObjList", "2");
  // An item without a group is no candidate for the mask kind, so it does not add to the five
  // below.
  Item("scenery", 300, 300, {});
  std::vector<sObjGameSprite*> items;
  for (int i = 0; i < 5; ++i) {
    items.push_back(Item("item" + std::to_string(i), 40.0f * static_cast<float>(i), 100));
  }
  cObjGameMini kind;
  kind.Load(&scene, &hud);
  ASSERT_EQ(kind.list.size(), 2u);
  ASSERT_NE(kind.list[0].item, nullptr);
  ASSERT_NE(kind.list[1].item, nullptr);
  EXPECT_EQ(kind.ordinaryQueue.size(), 1u) << "five candidates trimmed to three, two of them listed";
  EXPECT_NE(kind.list[0].item->maskImage, nullptr) << "the list shows silhouettes";
  // Boxes: a 20x20 picture grows to the 40 minimum, centred on x 739; the second below the first.
  EXPECT_FLOAT_EQ(kind.list[0].quad.corners[0].x, 719.0f);
  EXPECT_FLOAT_EQ(kind.list[0].quad.corners[0].y, 160.0f);
  EXPECT_FLOAT_EQ(kind.list[1].quad.corners[0].y, 160.0f + 40.0f + 11.0f);

  std::string text;
  // For this kind the returned share is what remains, starting at 1 and falling with each find;
  // the difference and identical kinds start at 0 and rise to 1. The text holds the number still
  // to be found.
  EXPECT_FLOAT_EQ(kind.GetItemsText("%d", text), 1.0f);
  EXPECT_EQ(text, "3");

  // A transparent pixel of a listed item, and a spot with no item, are misclicks.
  sObjGameSprite* first = kind.list[0].item;
  ClickTransparent(kind, first);
  EXPECT_TRUE(kind.crossPending);
  EXPECT_EQ(kind.misclickCount, 1);
  EXPECT_EQ(first->gameState, 0);

  sVector2 hint, unused;
  ASSERT_EQ(kind.GetHintPos(hint, unused), 1);
  EXPECT_FLOAT_EQ(hint.x, first->center.x);

  // A hit hides the item at once and clears the misclick count, but foundCount has to wait for the
  // travel to end.
  Click(kind, first);
  EXPECT_EQ(first->gameState, 1);
  EXPECT_FALSE(first->visible);
  EXPECT_EQ(kind.misclickCount, 0);
  // A press while the item still plays its animation misses.
  Click(kind, first);
  EXPECT_EQ(kind.misclickCount, 1);
  ASSERT_EQ(kind.GetHintPos(hint, unused), 1);
  EXPECT_FLOAT_EQ(hint.x, kind.list[1].item->center.x) << "the hint skips a found item";

  ASSERT_TRUE(RunUntil(kind, [&] { return kind.foundCount == 1; }));
  // One of three is found, so the share left is 1 - 1/3 and the text shows 2.
  EXPECT_EQ(kind.GetItemsText("%d", text), 1.0f - 1.0f / 3.0f);
  EXPECT_EQ(text, "2");
  EXPECT_NE(kind.list[0].item, first);
  EXPECT_NE(kind.list[1].item, nullptr) << "the last position takes the next item";
  EXPECT_TRUE(kind.ordinaryQueue.empty());

  // Each pass finds the first listed item still waiting, presses it and runs until it has left the
  // list. The win must be set by the time the last item leaves, or another pass would find nothing
  // to press and stop at the assert.
  while (!kind.won) {
    sObjGameSprite* next = nullptr;
    for (ListSlot& slot : kind.list) {
      if (slot.item != nullptr && slot.item->gameState == 0) {
        next = slot.item;
        break;
      }
    }
    ASSERT_NE(next, nullptr);
    Click(kind, next);
    ASSERT_TRUE(RunUntil(kind, [&] {
      for (const ListSlot& slot : kind.list) {
        if (slot.item == next) {
          return false;
        }
      }
      return true;
    }));
  }
  EXPECT_EQ(kind.foundCount, 3);
  EXPECT_EQ(kind.GetHintPos(hint, unused), 255);
  EXPECT_EQ(items[0]->group, 1);
}

TEST_F(FindList, StaticItemsAreListedOneAtATimeAfterTheOrdinaryOnes) {
  Property("_iNumObjFind", "2");
  sObjGameSprite* a = Item("a", 0, 0, {{"_iGroup", "1"}, {"_iStatic", "1"}});
  sObjGameSprite* b = Item("b", 40, 0, {{"_iGroup", "1"}, {"_iStatic", "1"}});
  cObjGameMini kind;
  kind.Load(&scene, &hud);
  ASSERT_NE(kind.list[0].item, nullptr);
  EXPECT_EQ(kind.list[0].item, b) << "queues hold items in reverse scene order";
  // The second static item waits in its queue although two slots are free; it is listed only after
  // the first has been found and has travelled.
  EXPECT_EQ(kind.list[1].item, nullptr);
  EXPECT_EQ(kind.list[2].item, nullptr);
  Click(kind, b);
  ASSERT_TRUE(RunUntil(kind, [&] { return kind.list[0].item == a; }));
  EXPECT_FALSE(kind.won);
  Click(kind, a);
  ASSERT_TRUE(RunUntil(kind, [&] { return kind.won; }));
}

TEST_F(FindList, EdgeCasesOfTheQueues) {
  {
    // Without candidates the mask and text kinds are won at once.
    Item("scenery", 0, 0, {});
    cObjGameMini mask;
    // The win is set inside Load, before any update has run.
    mask.Load(&scene, &hud);
    EXPECT_TRUE(mask.won);
  }
  {
    // The text kind takes every game sprite, with or without a group; more wanted than there are
    // leaves the counter above zero.
    Property("_iNumObjFind", "9");
    // The item from the block above is still in the scene, since both blocks share one fixture,
    // and it is the only one this kind can list.
    cObjGameMini1 text;
    text.Load(&scene, &hud);
    EXPECT_FALSE(text.won);
    ASSERT_NE(text.list[0].item, nullptr);
    EXPECT_FLOAT_EQ(text.list[0].quad.corners[0].x, 739.0f - 55.0f);
    EXPECT_FLOAT_EQ(text.list[0].quad.corners[2].y, 160.0f + 52.0f);
    Click(text, text.list[0].item);
    // Finding the single item empties the list and wins, although nine were asked for; the counter
    // stays at 9 - 1 = 8.
    ASSERT_TRUE(RunUntil(text, [&] { return text.won; }));
    std::string counter;
    text.GetItemsText("%d", counter);
    EXPECT_EQ(counter, "8");
  }
}

TEST_F(FindList, WithTheClockFrozenEveryCandidateIsOrdinaryAndWanted) {
  Property("_iNumObjFind", "1");
  for (int i = 0; i < 4; ++i) {
    Item("item" + std::to_string(i), 30.0f * static_cast<float>(i), 0, {{"_iGroup", "1"}, {"_iStatic", "1"}});
  }
  // The flag must be set before Load, which reads it while sorting the items. It is global, so
  // TearDown clears it for the next test.
  gClockFreeze = true;
  cObjGameMini kind;
  kind.Load(&scene, &hud);
  // The property asks for one item, yet all four are wanted: three fill the default slots and one
  // waits in the ordinary queue, even though each is marked static.
  EXPECT_EQ(kind.itemsToFind, 4);
  EXPECT_TRUE(kind.staticQueue.empty());
  EXPECT_EQ(kind.ordinaryQueue.size() + 3u, 4u);
}

TEST_F(FindList, TheTextKindSpinsItsItemIntoTheList) {
  sObjGameSprite* item = Item("item", 100, 100);
  cObjGameMini1 kind;
  kind.Load(&scene, &hud);
  Click(kind, item);
  // The turning starts only once the found animation has ended, so the quad is sampled after it
  // and compared over a single update.
  ASSERT_TRUE(RunUntil(kind, [&] { return !IsAnimating(item); }));
  const sQuad before = item->quad;
  Run(kind, 1);
  const float edgeBefore =
      std::atan2(before.corners[1].y - before.corners[0].y, before.corners[1].x - before.corners[0].x);
  const float edgeAfter = std::atan2(item->quad.corners[1].y - item->quad.corners[0].y,
                                     item->quad.corners[1].x - item->quad.corners[0].x);
  // The angle of the top edge changes by -0.1 radians per update, which is counter-clockwise on a
  // screen whose y grows downwards.
  EXPECT_NEAR(edgeAfter - edgeBefore, -0.1f, 1e-3f);
  ASSERT_TRUE(RunUntil(kind, [&] { return kind.won; }));
}

TEST_F(FindList, ObjectKindPicksAnItemInTheListAndSendsItHome) {
  Property("_iNumObjFind", "2");
  sObjGameSprite* scenery = Item("scenery", 500, 500, {});
  sObjGameSprite* a = Item("a", 100, 100);
  sObjGameSprite* b = Item("b", 200, 300);
  cObjGameMini4 kind;
  kind.Load(&scene, &hud);
  EXPECT_EQ(scenery->gameState, 2) << "items without a group are out of play";
  EXPECT_TRUE(a->showMask);
  ASSERT_EQ(kind.list[0].item, b);
  EXPECT_FLOAT_EQ(b->quad.corners[0].y, 160.0f) << "the item itself is moved into the list";
  EXPECT_FLOAT_EQ(b->savedQuad.corners[0].x, 200.0f);

  sVector2 first, second;
  // Two points come back for this kind: the item's place in the list and the centre of its saved
  // quad, here 200 + 10 and 300 + 10.
  ASSERT_EQ(kind.GetHintPos(first, second), 2);
  EXPECT_FLOAT_EQ(second.x, 210.0f);
  EXPECT_FLOAT_EQ(second.y, 310.0f);

  // Without a selection a press anywhere does nothing.
  kind.OnMouseDown(202, 302, 1);
  EXPECT_EQ(kind.misclickCount, 0);
  const auto pressList = [&](const sObjGameSprite* item) {
    kind.OnMouseDown(static_cast<int>(item->center.x), static_cast<int>(item->center.y), 1);
  };
  pressList(b);
  ASSERT_EQ(kind.selected, &kind.list[0]);
  EXPECT_TRUE(IsAnimating(b));
  pressList(b);
  EXPECT_EQ(kind.selected, &kind.list[0]) << "pressing the selected item again changes nothing";

  // Missing the silhouette is a misclick; choosing the other list item clears it.
  kind.OnMouseDown(102, 102, 1);
  // The point lies on the silhouette of a, but b is selected, and only the selected item's own
  // place counts as a hit.
  EXPECT_EQ(kind.misclickCount, 1);
  EXPECT_TRUE(kind.crossPending);
  pressList(a);
  EXPECT_EQ(kind.selected, &kind.list[1]);
  EXPECT_FALSE(kind.crossPending);
  EXPECT_EQ(kind.misclickCount, 0);
  EXPECT_FALSE(IsAnimating(b));

  // The very point that missed before now hits, because a is the selected item. The hit also drops
  // the selection.
  kind.OnMouseDown(102, 102, 1);
  EXPECT_EQ(a->gameState, 1);
  EXPECT_EQ(kind.selected, nullptr);
  // For this kind 2 is the state of an item back at its place, shown as a picture instead of a
  // mask; items out of play share it.
  ASSERT_TRUE(RunUntil(kind, [&] { return a->gameState == 2; }));
  EXPECT_TRUE(a->visible);
  EXPECT_FALSE(a->showMask);
  EXPECT_FLOAT_EQ(a->quad.corners[0].x, 100.0f);
  EXPECT_FALSE(kind.won);

  // The list item has to be chosen again, since the previous hit left nothing selected.
  pressList(b);
  kind.OnMouseDown(202, 302, 1);
  ASSERT_TRUE(RunUntil(kind, [&] { return kind.won; }));
  EXPECT_EQ(kind.foundCount, 2);
}

} // namespace
