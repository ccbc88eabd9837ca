// The memory game's own objects: the level's flip and find sounds, and the trail that a matched
// pair leaves while it shrinks.
#include "game/minigames/cObjGameMini12.h"
#include "scene/GameRandom.h"
#include "scene/sObjEff.h"
#include "scene/sObjSound.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Scene lists hold plain pointers, so the objects behind them live in owned, and the fixture has
// to outlive the game that loads from it. The test therefore declares the level before the game,
// and destruction runs in the opposite order.
struct CardsLevel {
  std::vector<std::unique_ptr<sObj>> owned;
  Scene scene;
  Scene hud;
  sObjEff* trail = nullptr;
  sObjSound* flip = nullptr;
  sObjSound* find = nullptr;

  template <class T> T* Add(const char* name) {
    auto object = std::make_unique<T>();
    object->name = name;
    // Taken before the move below, which leaves object empty.
    T* raw = object.get();
    scene.push_back(raw);
    owned.push_back(std::move(object));
    return raw;
  }

  CardsLevel() {
    Add<sObj>("Level_2_2_1")->properties = PropertyList{{"type_game", "cards"}, {"_iNumCard", "2"}};
    for (int i = 0; i < 2; ++i) {
      sObj* card = Add<sObj>(i == 0 ? "card0" : "card1");
      const float left = 100.0f + 120.0f * static_cast<float>(i);
      // The cards span x 100..180 and 220..300, both y 100..210, so presses at (140, 150) and
      // (260, 150) land one on each.
      card->quad = sQuad{{{left, 100.0f}, {left + 80.0f, 100.0f}, {left + 80.0f, 210.0f}, {left, 210.0f}}};
    }
    trail = Add<sObjEff>("effCardTrack");
    flip = Add<sObjSound>("soundCardFlip");
    find = Add<sObjSound>("soundFind");
  }
};

} // namespace

TEST(CardsKind, AMatchedPairLeavesTheLevelsTrailAndTheSoundsAreTheLevels) {
  SeedRand(5);
  CardsLevel level;
  cObjGameMini12 game;
  game.Load(&level.scene, &level.hud);
  ASSERT_EQ(game.cards.size(), 2u);
  EXPECT_EQ(game.flipSound, level.flip);
  EXPECT_EQ(game.findSound, level.find);
  for (const MemoryCard& card : game.cards) {
    EXPECT_EQ(card.trail, level.trail);
  }
  game.OnMouseDown(140, 150, 1);
  // The first card must be fully turned before the second press. The bound of 200 ends the wait if
  // it never turns.
  for (int i = 0; i < 200 && game.cards[0].t != 1.0f; ++i) {
    game.Update(i);
  }
  game.OnMouseDown(260, 150, 1);
  for (int i = 0; i < 200 && game.cards[1].state == 0; ++i) {
    game.Update(i); // turns, then the pair matches and starts to shrink
  }
  ASSERT_EQ(game.cards[0].state, 1);
  // The argument is the update counter: 0 leaves the trail off, 1 starts it.
  game.Update(0);
  EXPECT_FALSE(level.trail->repeating);
  game.Update(1);
  EXPECT_TRUE(level.trail->repeating) << "the trail starts every second update of the shrink";
  for (int i = 0; i < 400 && !game.won; ++i) {
    game.Update(i);
  }
  EXPECT_TRUE(game.won);
}
