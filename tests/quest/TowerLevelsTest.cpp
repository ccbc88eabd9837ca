// The tower's three levels in the running game on the headless host, with Direct3D on: the
// inventory quest, the darkness and the code lock, each played from what the loaded level holds
// until it is won and the profile has moved on.
#include "GameFixture.h"

#include "game/CBaseDialog.h"
#include "game/CGame.h"
#include "game/DialogIds.h"
#include "game/GameGlobals.h"
#include "game/minigames/cObjGameMini15.h"
#include "game/minigames/cObjGameMini16.h"
#include "game/minigames/cObjGameMini17.h"
#include "scene/FileHelpers.h"
#include "scene/PlayerProfiles.h"
#include "scene/sObjGameSprite.h"
#include "scene/sObjText.h"
#include "scene/sQuad.h"
#include "tests/support/SavedProfiles.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <string>

namespace {

// Both are zero-based indices.
constexpr int kTowerStage = 1;
constexpr int kTowerLocation = 2;

class Tower : public GameRun {
protected:
  void SetUp() override {
    GameRun::SetUp();
    ToMainMenu("Bo");
    ASSERT_TRUE(app->IsHardware3DOn()) << "a first start draws the levels through Direct3D";
    // The tower's levels lie in the second stage's third location, whatever the map names there.
    if (gMapStages.size() < 2) {
      // The map is only ever extended, so stages and locations that were loaded keep their
      // indices. Five locations leave index 2 well inside the list.
      gMapStages.resize(2);
    }
    while (gMapStages[1].locations.size() < 5) {
      gMapStages[1].locations.push_back("tower");
    }
  }

  // The number of levels done picks the level: 0 is the quest, 1 the darkness, 2 the code lock. A
  // failed assertion leaves this function but not the test, so each test checks the kind it gets
  // next.
  void Enter(int levelsDone) {
    gCurrentProfile->highestStage = kTowerStage;
    FadeIntoLevel(kTowerStage, kTowerLocation, levelsDone);
    ASSERT_EQ(ShownScreen(), Kivo::kScreenLevel);
    Step();
    CloseNotebook();
    ASSERT_EQ(Game()->playState, Kivo::CGame::kPlaying);
  }

  template <class Kind> Kind* Mini() const { return LevelKind<Kind>(); }

  // Each click is followed by one step, so the checks after it see the state one step later.
  // Button 2 is the right one.
  void ClickAt(sVector2 point, int button = 1) {
    Click(static_cast<int>(point.x), static_cast<int>(point.y), button);
    Step();
  }

  // Returns without complaint at the limit; the check that follows tells whether the state was
  // reached.
  template <class Done> void StepUntil(Done done, int limit = 1000) {
    for (int i = 0; i < limit && !done(); ++i) {
      Step();
    }
  }

  // Reads the profile back from its file, which shows what was written and not just what is in
  // memory.
  PlayerProfile Saved() const { return SavedProfiles::InGameFile(gCurrentProfile->name); }

  // Steps through the win delay until the level screen has completed the level.
  void FinishLevel(int levelsDoneAfter) {
    StepUntil([&] { return gCurrentProfile->levelsDone == levelsDoneAfter; }, 600);
    EXPECT_EQ(gCurrentProfile->levelsDone, levelsDoneAfter);
    EXPECT_EQ(Saved().levelsDone, levelsDoneAfter) << "completion saves the profile";
  }
};

// Uses the object's resting quad, not the animated one, so a carried or moving item still gives
// its original place.
sVector2 Centre(const sObj* object) {
  return QuadCenter(object->quad);
}

} // namespace

TEST_F(Tower, QuestItemsUsedOnTheWrongAndTheRightTargetThenTheChestWinsTheLevel) {
  Enter(0);
  auto* quest = Mini<cObjGameMini15>();
  ASSERT_NE(quest, nullptr);
  QuestElement* door = quest->FindElement("qDoor");
  QuestElement* key = quest->FindElement("qKey");
  QuestElement* candle = quest->FindElement("qCandle");
  QuestElement* chest = quest->finalElement;
  ASSERT_TRUE(door && key && candle && chest);
  // The order matters: the door accepts its needs from the front, candle first and then key. The
  // rest of the test depends on this.
  ASSERT_EQ(door->needs, (std::vector<QuestElement*>{candle, key}));
  EXPECT_FALSE(chest->active) << "the chest waits for its \"appear\"";
  EXPECT_EQ(chest->object->alpha, 0) << "it starts as its \"appear\" starts";

  ClickAt(Centre(key->object));
  ASSERT_EQ(quest->held, key);
  EXPECT_FALSE(key->object->visible);
  EXPECT_EQ(quest->misclickCount, 1) << "a pick-up click counts as a misclick";

  // The key is not the door's first need: it stays in hand.
  ClickAt(Centre(door->object));
  EXPECT_EQ(quest->held, key);
  EXPECT_EQ(door->needs.size(), 2u);
  EXPECT_EQ(quest->misclickCount, 1) << "clicks with an item in hand are not misclicks";

  ClickAt(sVector2{300, 100}, 2);
  EXPECT_EQ(quest->held, nullptr) << "a right click puts the item back";
  EXPECT_TRUE(key->object->visible);

  // The final chest cannot be had while the door still needs items.
  quest->held = nullptr;
  ClickAt(Centre(candle->object));
  ASSERT_EQ(quest->held, candle);
  Step(5);
  // The pointer is still where the candle was picked up, at the centre of its resting quad. While
  // carried, the drawn quad hangs from the pointer by its first corner, so that corner is compared
  // with the centre.
  EXPECT_NEAR(candle->object->animatedQuad.corners[0].x, Centre(candle->object).x, 1.0f)
      << "the carried item follows the pointer";
  ClickAt(Centre(door->object));
  EXPECT_EQ(quest->held, nullptr);
  EXPECT_EQ(door->needs, std::vector<QuestElement*>{key});
  EXPECT_EQ(candle->object->group, 1) << "a used item is never picked up again";
  // The resting quad has not moved, so this clicks the spot where the candle was picked up before.
  ClickAt(Centre(candle->object));
  EXPECT_EQ(quest->held, nullptr);

  ClickAt(Centre(key->object));
  ClickAt(Centre(door->object));
  EXPECT_TRUE(door->needs.empty());
  EXPECT_EQ(door->disabled, 1);
  // Satisfying the door's last need sets off the chest's appearance, but the chest becomes active
  // only later. Phase 1 covers that gap, and phase 2 begins when the chest can be clicked.
  EXPECT_TRUE(chest->appearPending);
  EXPECT_EQ(quest->endPhase, 1) << "nothing is left to open";
  StepUntil([&] { return quest->endPhase == 2; });
  ASSERT_EQ(quest->endPhase, 2) << "the idle chest sparkles";
  EXPECT_TRUE(chest->active);
  EXPECT_TRUE(chest->object->sparklesOn);

  ClickAt(Centre(chest->object));
  EXPECT_TRUE(quest->endTimer.IsRunning());
  // Brackets the delay from both sides: no win after 150 steps, a win within 100 more.
  Step(150);
  EXPECT_FALSE(quest->IsWon()) << "the end runs two seconds";
  StepUntil([&] { return quest->IsWon(); }, 100);
  EXPECT_TRUE(quest->IsWon());
  FinishLevel(1);
}

TEST_F(Tower, AQuestCoinFliesToItsSpotAndTheHintPointsAtWhatIsLeft) {
  Enter(0);
  auto* quest = Mini<cObjGameMini15>();
  ASSERT_NE(quest, nullptr);
  ASSERT_EQ(quest->collectibles.size(), 1u);
  QuestCollectible& coin = quest->collectibles.front();
  ASSERT_NE(coin.target, nullptr);
  sVector2 first, second;
  // A result of 1 means that one point is filled in; 255 means there is no hint.
  EXPECT_EQ(quest->GetHintPos(first, second), 1);
  EXPECT_FLOAT_EQ(first.x, coin.item->center.x);
  ClickAt(Centre(coin.item));
  EXPECT_EQ(coin.item->gameState, 2);
  EXPECT_EQ(quest->misclickCount, 0) << "a find resets the misclicks";
  // The item passes from state 2, in flight, to state 3, arrived. Full alpha on the target marks
  // the arrival, when the item itself is hidden.
  StepUntil([&] { return coin.target->alpha == 255; });
  EXPECT_EQ(coin.item->gameState, 3);
  EXPECT_FALSE(coin.item->visible);
  EXPECT_EQ(coin.target->alpha, 255);
  // The door and chest are still untouched here, so the quest's hints cover collectibles and not
  // the items to be used.
  EXPECT_EQ(quest->GetHintPos(first, second), 255);
  EXPECT_FALSE(quest->HasHint()) << "nothing left to point at";
}

TEST_F(Tower, DarknessPalesPerClickAndClearingEveryPatchWinsTheLevel) {
  Enter(1);
  auto* dusk = Mini<cObjGameMini16>();
  ASSERT_NE(dusk, nullptr);
  const std::size_t patches = dusk->darkObjects.size();
  ASSERT_GE(patches, 2u);
  // The list runs against scene order: the back is the first patch and the entry before it the
  // next one.
  sObjGameSprite* first = dusk->darkObjects.back(); // the scene's first patch
  const sVector2 at = Centre(first);
  // A spot that only the first patch covers: once it is cleared, a click there meets nothing.
  sVector2 alone{-1, -1};
  for (float y = 0; y < 600 && alone.x < 0; y += 10) {
    for (float x = 0; x < 680 && alone.x < 0; x += 10) {
      // True when the point lies in the first patch and in no other: the two sides must agree for
      // each patch. The grid is searched in steps of 10 and both loops end at the first such spot.
      const bool onlyFirst =
          std::all_of(dusk->darkObjects.begin(), dusk->darkObjects.end(),
                      [&](sObjGameSprite* p) { return IsPointInQuad(p->quad, x, y) == (p == first); });
      if (onlyFirst) {
        alone = {x, y};
      }
    }
  }
  ASSERT_GE(alone.x, 0) << "the first patch covers a spot of its own";

  ClickAt(at, 2);
  EXPECT_EQ(first->alpha, 255) << "a right click does nothing";
  EXPECT_FALSE(dusk->crossPending);

  // A click takes 40 off the alpha: 255 becomes 215, and six clicks leave 15. The seventh would go
  // below zero and stops at 0, which clears the patch.
  const int expected[] = {215, 175, 135, 95, 55, 15, 0};
  for (int alpha : expected) {
    ClickAt(at);
    EXPECT_EQ(first->alpha, alpha);
  }
  EXPECT_EQ(first->gameState, 3);
  ClickAt(alone);
  EXPECT_EQ(dusk->misclickCount, 0)
      << "a click on a cleared patch with nothing under it only shows the cross";
  // ClickAt has already stepped once, so the cross may be waiting or playing by now; either will
  // do.
  EXPECT_TRUE(dusk->crossPending || Game()->cross->currentAnimation != nullptr);
  Step();
  // The share is a whole-number division, so one patch out of three reads 33%. The step before it
  // refreshes the text.
  EXPECT_EQ(Game()->itemsText->text, std::to_string(100 / patches) + "%");
  sVector2 hint, unused;
  EXPECT_EQ(dusk->GetHintPos(hint, unused), 1);
  EXPECT_FLOAT_EQ(hint.x, dusk->darkObjects[patches - 2]->center.x) << "the next patch in scene order";

  for (sObjGameSprite* patch : dusk->darkObjects) {
    // A full patch takes seven clicks, so ten leave room. Patches already cleared are passed over
    // without a click.
    for (int i = 0; i < 10 && patch->gameState != 3; ++i) {
      ClickAt(Centre(patch));
    }
    EXPECT_EQ(patch->gameState, 3) << patch->name;
  }
  EXPECT_TRUE(dusk->IsWon());
  EXPECT_EQ(dusk->GetHintPos(hint, unused), 255);
  FinishLevel(2);
}

// The first %d or %i takes the number and a later one stays as text. Other conversions are copied
// unchanged, so "%s%n%d" becomes "%s%n37", and a doubled percent sign shrinks to one.
TEST(DuskCounter, TheDataFormatGetsOnlyItsNumber) {
  const struct {
    const char* format;
    const char* text;
  } cases[] = {
      {"%d", "37"},         {"Light %i", "Light 37"}, {"%d of %d", "37 of %d"},
      {"%s%n%d", "%s%n37"}, {"100%%", "100%"},        {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatWithOneInt(c.format, 37), c.text) << c.format;
  }
  // The result is capped: 100 characters go in and 63 come out.
  EXPECT_EQ(FormatWithOneInt(std::string(100, 'x'), 1).size(), 63u);
}

TEST_F(Tower, TheCodeLockListsAWrongOrderRefusesOtherDigitsAndOpensOnTheCode) {
  Enter(2);
  auto* lock = Mini<cObjGameMini17>();
  ASSERT_NE(lock, nullptr);
  ASSERT_EQ(lock->wheelCount, 2);
  const std::string code = lock->code;
  ASSERT_EQ(code.size(), 2u);
  std::string clues = lock->clueTexts[0]->text + lock->clueTexts[1]->text;
  // The clues may show the digits in another order than the code, so both sides are sorted before
  // comparing.
  std::sort(clues.begin(), clues.end());
  std::string sortedCode = code;
  std::sort(sortedCode.begin(), sortedCode.end());
  EXPECT_EQ(clues, sortedCode) << "the clues are the code's digits";

  // Turns the wheels forward by left clicks until they show the digits, then tries the handle. Ten
  // clicks take a wheel all the way round, so any digit is within reach from any start.
  auto enter = [&](const std::string& digits) {
    for (int i = 0; i < 2; ++i) {
      for (int turns = 0; turns < 10 && lock->EnteredCode()[static_cast<std::size_t>(i)] !=
                                            digits[static_cast<std::size_t>(i)];
           ++turns) {
        ClickAt(Centre(lock->glows[i]));
        // The turn has to finish before the wheel is read and clicked again.
        StepUntil([&] { return lock->firstTexts[i]->currentAnimation == nullptr; }, 100);
      }
    }
    ASSERT_EQ(lock->EnteredCode(), digits);
    ClickAt(Centre(lock->handle));
  };

  // This is a wrong order only if the code's two digits differ, which the checks that follow rely
  // on.
  const std::string reversed{code[1], code[0]};
  enter(reversed);
  EXPECT_EQ(lock->state, 0);
  EXPECT_EQ(lock->triedList->text, reversed);
  enter(reversed);
  EXPECT_EQ(lock->triedList->text, reversed) << "an arrangement is listed once";
  std::string other = code;
  // Moves the first digit up by one, with 9 going to 0: code 37 gives 47 and code 97 gives 07. The
  // digits are then no longer those of the code, so the attempt is refused without being listed.
  other[0] = code[0] == '9' ? '0' : static_cast<char>(code[0] + 1);
  if (other == reversed) {
    other[1] = other[1] == '9' ? '0' : static_cast<char>(other[1] + 1);
  }
  enter(other);
  EXPECT_EQ(lock->state, 0);
  EXPECT_EQ(lock->triedCount, 1) << "other digits are not listed";

  // Back one turn with the right button, forward again with the left.
  const std::string before = lock->EnteredCode();
  ClickAt(Centre(lock->glows[0]), 2);
  StepUntil([&] { return lock->firstTexts[0]->currentAnimation == nullptr; }, 100);
  EXPECT_EQ(lock->EnteredCode()[0], PreviousDigitText(std::string(1, before[0]))[0]);

  // State 0 is locked, 1 has the handle turning, 2 offers the key and 3 has it taken. The win
  // comes some time after state 3.
  enter(code);
  EXPECT_EQ(lock->state, 1) << "the handle turns";
  StepUntil([&] { return lock->state == 2; });
  ASSERT_EQ(lock->state, 2) << "the key is offered";
  EXPECT_FALSE(lock->clueTexts[0]->visible);
  ClickAt(Centre(lock->key), 2);
  EXPECT_EQ(lock->state, 3) << "either button takes the key";
  StepUntil([&] { return lock->IsWon(); });
  EXPECT_TRUE(lock->IsWon());
  EXPECT_FALSE(lock->key->visible);
  FinishLevel(3);
  // The last level does both: it raises the count to 3 and marks the location.
  EXPECT_EQ(gCurrentProfile->locationDone[kTowerLocation], 1) << "the tower's location is done";
}

// The digits are text of one character, and a wheel wraps on its own without carrying into its
// neighbour.
TEST(CodeLockDigits, WheelsWrapBothWays) {
  EXPECT_EQ(NextDigitText("9"), "0");
  EXPECT_EQ(NextDigitText("3"), "4");
  EXPECT_EQ(PreviousDigitText("0"), "9");
  EXPECT_EQ(PreviousDigitText("5"), "4");
}
