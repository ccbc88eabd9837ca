// The demo's hidden-object levels played whole on the headless host: started from the map, a
// misclick on an empty spot, the hint, every wanted item clicked where the loaded level put it, and
// the profile moving on; one level lost when its clock runs out.
#include "GameFixture.h"

#include "framework/WidgetManager.h"
#include "game/CBaseDialog.h"
#include "game/CFade.h"
#include "game/CGame.h"
#include "game/CMapMenu.h"
#include "game/minigames/cObjGameMini.h"
#include "game/minigames/cObjGameMini2.h"
#include "game/minigames/cObjGameMini3.h"
#include "game/minigames/cObjGameMini4.h"
#include "render/MemoryImage.h"
#include "scene/HitTestImage.h"
#include "scene/PlayerProfiles.h"
#include "scene/sObjGameSprite.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

namespace {

class FindLevels : public GameRun {
protected:
  void SetUp() override {
    GameRun::SetUp();
    CopyData();
    // The levels are played without their story scene and tutorial, which have tests of their own.
    std::filesystem::remove_all(data / "data" / "dialogs");
    std::filesystem::remove_all(data / "data" / "tutorial");
    std::filesystem::create_directories(data / "data" / "dialogs");
    std::filesystem::create_directories(data / "data" / "tutorial");
    GameRun::ToMainMenu("Fin", true);
  }

  // Opens the map on the location and presses its play button; steps until the level shows.
  Kivo::CGame* StartFromMap(int location) {
    gCurrentProfile->location = location;
    app->FadeToScreen(Kivo::kScreenMap, Kivo::kScreenMainMenu, 0);
    StepUntilIdle();
    auto* map = dynamic_cast<Kivo::CMapMenu*>(app->ScreenAt(Kivo::kScreenMap));
    EXPECT_NE(map, nullptr);
    if (map == nullptr) {
      return nullptr;
    }
    const sObj* play = FindObject(map->scene, "btnGame");
    EXPECT_NE(play, nullptr);
    if (play == nullptr) {
      return nullptr;
    }
    Click(static_cast<int>(play->center.x), static_cast<int>(play->center.y));
    return AwaitLevel();
  }

  Kivo::CGame* AwaitLevel() {
    for (int i = 0; i < 600 && (ShownScreen() != Kivo::kScreenLevel || app->fader->state != Kivo::Idle);
         ++i) {
      Step();
    }
    auto* level = dynamic_cast<Kivo::CGame*>(app->ScreenAt(Kivo::kScreenLevel));
    EXPECT_NE(level, nullptr);
    EXPECT_EQ(ShownScreen(), Kivo::kScreenLevel);
    // The notebook opens by itself as a level starts; its button closes it.
    for (int i = 0; i < 100 && level != nullptr && level->playState != Kivo::CGame::kPlaying; ++i) {
      Step();
      if (auto* dialog = dynamic_cast<Kivo::CBaseDialog*>(app->widgetManager->mBaseModalWidget)) {
        dialog->OnDialogResult("btnOk");
      }
    }
    Step(20);
    if (level != nullptr) {
      EXPECT_EQ(level->playState, Kivo::CGame::kPlaying);
    }
    return level;
  }

  // A point of the picture at the quad's left-up corner that lies on an opaque pixel, nearest the
  // picture's middle.
  static std::optional<POINT> OpaquePoint(const sObjGameSprite* item, const sQuad& where) {
    auto* image = item->image;
    if (image == nullptr) {
      return std::nullopt;
    }
    const int w = image->GetWidth();
    const int h = image->GetHeight();
    for (int r = 0; r < std::max(w, h); ++r) {
      for (int dy = -r; dy <= r; ++dy) {
        for (int dx = -r; dx <= r; ++dx) {
          const int x = w / 2 + dx;
          const int y = h / 2 + dy;
          if (HitTestImage(image, sVector2{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f})) {
            return POINT{static_cast<LONG>(where.corners[0].x) + x,
                         static_cast<LONG>(where.corners[0].y) + y};
          }
        }
      }
    }
    return std::nullopt;
  }

  void ClickItem(const sObjGameSprite* item, const sQuad& where) {
    const auto at = OpaquePoint(item, where);
    ASSERT_TRUE(at.has_value()) << item->name;
    Click(static_cast<int>(at->x), static_cast<int>(at->y));
  }

  // A spot of the playing field that no game sprite of the level covers, in either half.
  POINT EmptySpot(const Kivo::CGame* level) {
    for (int y = 20; y < 580; y += 7) {
      for (int x = 10; x < 330; x += 7) {
        bool covered = false;
        for (const sObj* object : level->scene) {
          const auto* item = object->typeCode == 7 ? dynamic_cast<const sObjGameSprite*>(object) : nullptr;
          for (int shift : {0, 340}) {
            const float px = static_cast<float>(x + shift);
            if (item != nullptr && (item->IsHitAt(px, static_cast<float>(y)) ||
                                    IsPointInQuad(item->quad, px, static_cast<float>(y)))) {
              covered = true;
            }
          }
        }
        if (!covered) {
          return POINT{x, y};
        }
      }
    }
    ADD_FAILURE() << "no empty spot";
    return POINT{0, 0};
  }

  void ExpectMisclickOnEmptySpot(Kivo::CGame* level) {
    const POINT spot = EmptySpot(level);
    const int before = level->miniGame->misclickCount;
    Click(static_cast<int>(spot.x), static_cast<int>(spot.y));
    EXPECT_TRUE(level->miniGame->crossPending);
    EXPECT_EQ(level->miniGame->misclickCount, before + 1);
    Step();
  }

  bool StepUntil(const std::function<bool()>& done, int limit = 4000) {
    for (int i = 0; i < limit && !done(); ++i) {
      Step();
    }
    return done();
  }

  // Steps until the won level has handed over to the next screen.
  void FinishWonLevel(Kivo::CGame* level) {
    ASSERT_TRUE(StepUntil([&] { return level->miniGame->IsWon(); }));
    ASSERT_TRUE(StepUntil([&] { return app->fader->state != Kivo::Idle; })) << "the level hands over";
    StepUntilIdle();
  }

  // Plays a list level: hint, then each listed item in turn at its place in the picture.
  void PlayListLevel(Kivo::CGame* level) {
    auto* kind = dynamic_cast<cObjGameMini*>(level->miniGame.get());
    ASSERT_NE(kind, nullptr);
    if (auto* object = dynamic_cast<cObjGameMini4*>(kind)) {
      // Here a press counts only once a list item is chosen.
      const sObjGameSprite* first = kind->list.front().item;
      ASSERT_NE(first, nullptr);
      Click(static_cast<int>(first->center.x), static_cast<int>(first->center.y));
      ASSERT_EQ(object->selected, &kind->list.front());
    }
    ExpectMisclickOnEmptySpot(level);
    for (int round = 0; round < 50 && !kind->IsWon(); ++round) {
      ListSlot* slot = nullptr;
      for (ListSlot& s : kind->list) {
        if (s.item != nullptr && s.item->gameState == 0) {
          slot = &s;
          break;
        }
      }
      if (slot == nullptr) {
        Step();
        continue;
      }
      sVector2 hint, second;
      const std::uint8_t points = kind->GetHintPos(hint, second);
      ASSERT_NE(points, 255);
      const sObjGameSprite* hinted = nullptr;
      for (const ListSlot& s : kind->list) {
        if (s.item != nullptr && s.item->center.x == hint.x && s.item->center.y == hint.y) {
          hinted = s.item;
        }
      }
      ASSERT_NE(hinted, nullptr);
      EXPECT_NE(hinted->gameState, 1) << "the hint points at an item not yet found";
      sObjGameSprite* item = slot->item;
      if (auto* object = dynamic_cast<cObjGameMini4*>(kind)) {
        Click(static_cast<int>(item->center.x), static_cast<int>(item->center.y));
        ASSERT_EQ(object->selected, slot)
            << item->center.x << "," << item->center.y << " " << level->playState;
        ClickItem(item, item->savedQuad);
        ASSERT_EQ(item->gameState, 1);
        ASSERT_TRUE(StepUntil([&] { return item->gameState == 2; }));
      } else {
        ClickItem(item, item->quad);
        ASSERT_EQ(item->gameState, 1) << item->name;
        ASSERT_TRUE(StepUntil([&] {
          return std::none_of(kind->list.begin(), kind->list.end(),
                              [&](const ListSlot& s) { return s.item == item; });
        }));
      }
    }
    EXPECT_TRUE(kind->IsWon());
    std::string text;
    kind->GetItemsText("%d", text);
    EXPECT_EQ(text, "0");
  }
};

TEST_F(FindLevels, TheForestIsPlayedFromTheMapThroughItsFourLevels) {
  Kivo::CGame* level = StartFromMap(0);
  ASSERT_NE(level, nullptr);
  const char* kinds[] = {"find_list_mask", "find_list_text", "find_list_object"};
  for (int n = 0; n < 3; ++n) {
    ASSERT_NE(level->miniGame, nullptr) << kinds[n];
    EXPECT_EQ(GetProperty(level->scene.front(), "type_game"), kinds[n]);
    EXPECT_EQ(gCurrentProfile->levelsDone, n);
    PlayListLevel(level);
    FinishWonLevel(level);
    EXPECT_EQ(gCurrentProfile->levelsDone, n + 1) << "the profile moved on to the next level";
    level = AwaitLevel();
    ASSERT_NE(level, nullptr);
  }

  // The fourth: the differences, each clicked where it is drawn.
  auto* diff = dynamic_cast<cObjGameMini2*>(level->miniGame.get());
  ASSERT_NE(diff, nullptr);
  ExpectMisclickOnEmptySpot(level);
  ASSERT_EQ(diff->differences.size(), 7u);
  for (sObjGameSprite* item : diff->differences) {
    sVector2 hint, second;
    ASSERT_EQ(diff->GetHintPos(hint, second), 1);
    const auto hinted =
        std::find_if(diff->differences.begin(), diff->differences.end(),
                     [&](const sObjGameSprite* d) { return d->center.x == hint.x && d->center.y == hint.y; });
    ASSERT_NE(hinted, diff->differences.end());
    EXPECT_EQ((*hinted)->gameState, 2);
    ClickItem(item, item->quad);
    EXPECT_EQ(item->gameState, 1) << item->name;
  }
  FinishWonLevel(level);
  EXPECT_EQ(gCurrentProfile->locationDone[0], 1) << "the forest is done";
}

TEST_F(FindLevels, TheGardensButterfliesAreFoundAndTheClockCanRunOut) {
  // The garden is the fourth place of the first stage: the three before it are done.
  for (int done = 0; done < 3; ++done) {
    gCurrentProfile->locationDone[done] = 1;
  }
  Kivo::CGame* level = StartFromMap(3);
  ASSERT_NE(level, nullptr);
  auto* ident = dynamic_cast<cObjGameMini3*>(level->miniGame.get());
  ASSERT_NE(ident, nullptr);
  ExpectMisclickOnEmptySpot(level);
  ASSERT_EQ(ident->items.size(), 7u);
  for (sObjGameSprite* item : ident->items) {
    sVector2 hint, second;
    ASSERT_EQ(ident->GetHintPos(hint, second), 1);
    ClickItem(item, item->quad);
    EXPECT_EQ(item->gameState, 1);
  }
  FinishWonLevel(level);
  EXPECT_EQ(gCurrentProfile->stage, 1) << "the last place of the first stage opens the second";
  EXPECT_EQ(gCurrentProfile->highestStage, 1);

  // Again, and now the clock runs out with one butterfly still hidden.
  gCurrentProfile->stage = 0;
  gCurrentProfile->highestStage = 0;
  for (int done = 0; done < 3; ++done) {
    gCurrentProfile->locationDone[done] = 1;
  }
  app->FadeToScreen(Kivo::kScreenMainMenu, ShownScreen(), 0);
  StepUntilIdle();
  level = StartFromMap(3);
  ASSERT_NE(level, nullptr);
  ident = dynamic_cast<cObjGameMini3*>(level->miniGame.get());
  ASSERT_NE(ident, nullptr);
  ClickItem(ident->items.front(), ident->items.front()->quad);
  ASSERT_TRUE(StepUntil([&] { return ident->IsLost(); }, 3 * 60 * 100 + 500));
  EXPECT_FALSE(ident->IsWon());
  EXPECT_EQ(gCurrentProfile->locationDone[3], 0);
  EXPECT_EQ(gCurrentProfile->levelsDone, 0);
}

} // namespace
