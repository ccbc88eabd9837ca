// The map: stage items, location views and ticks, the arrow's target, hovering, the secret
// place, locked stages and a profile outside the map.
#include "JourneyFixture.h"

#include "game/CMapMenu.h"
#include "platform/win32/kernel/DebugOutput.h"

#include "scene/DataArchive.h"
#include "scene/PlayerProfiles.h"
#include "scene/sObjSlideBar.h"
#include "scene/sObjSprite.h"
#include "scene/sObjText.h"
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Gives -1 when the object is missing or is no sprite, so a wrong name fails the comparison
// instead of crashing. Place markers show column 1 normally, 2 under the mouse and 3 for the
// current place; ticks show 1 for not done and 2 for done.
int Column(Kivo::CMapMenu& map, const std::string& name) {
  auto* sprite = dynamic_cast<sObjSprite*>(FindObject(map.scene, name));
  return sprite != nullptr ? sprite->celColumn : -1;
}

class MapScreen : public Journey {
protected:
  // The map reads the profile while it opens, so a test changes the profile before this call, with
  // the main menu on screen. ASSERT_NE works only in functions that return void, so the failure is
  // just recorded here and the callers assert the pointer again.
  Kivo::CMapMenu* OpenMap() {
    app->FadeToScreen(Kivo::kScreenMap, Kivo::kScreenMainMenu, 0);
    StepUntilIdle();
    auto* map = dynamic_cast<Kivo::CMapMenu*>(app->ScreenAt(Kivo::kScreenMap));
    EXPECT_NE(map, nullptr);
    return map;
  }
};

} // namespace

TEST_F(MapScreen, ANewPlayerSeesTheFirstStageWithTheArrowOnItsFirstPlace) {
  ToMainMenu();
  // A leftover count, which opening the map has to reset.
  gCurrentProfile->levelsDone = 2;
  Kivo::CMapMenu* map = OpenMap();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(gCurrentProfile->levelsDone, 0) << "a location chosen on the map starts at its first level";

  ASSERT_EQ(map->stageBar->GetItemCount(), 2) << "a tile for each stage of the map, no more";
  EXPECT_EQ(map->stageBar->items[0].image, GetResImage("lev_1"));
  EXPECT_EQ(map->stageBar->items[1].image, GetResImage("level_dis"));
  EXPECT_EQ(map->stageBar->selected, 0);

  ASSERT_EQ(map->views.size(), 6u)
      << "forest, lake, mill, garden, tower and vault; the secret place has none";
  for (const Kivo::MapLocationView& view : map->views) {
    // The map holds the views of both stages at once and shows those of the selected stage, so the
    // tower and the vault exist here but stay hidden.
    const bool firstStage = view.name != "tower" && view.name != "vault";
    EXPECT_EQ(view.shown, firstStage) << view.name;
    EXPECT_FALSE(view.arrowAnchor->visible) << view.name;
    if (firstStage) {
      EXPECT_EQ(view.tick->celColumn, 1) << view.name;
    }
  }
  EXPECT_EQ(gCurrentProfile->stage, 0);
  EXPECT_EQ(gCurrentProfile->location, 0);
  EXPECT_EQ(Column(*map, "spr_forest"), 3);
  EXPECT_EQ(map->currentSprite, FindObject(map->scene, "spr_forest"));

  // The arrow glides to the forest's anchor, then swings there.
  Step(40);
  const sObj* anchor = FindObject(map->scene, "sprArr_forest");
  const sVector2 c = map->arrow->center;
  // The tolerance leaves room for the swing, which keeps moving the arrow around the anchor.
  EXPECT_NEAR(c.x, anchor->center.x, 9.0f);
  EXPECT_NEAR(c.y, anchor->center.y, 9.0f);
  ASSERT_NE(map->arrow->currentAnimation, nullptr);
  EXPECT_EQ(map->arrow->currentAnimation->name, "arrow_pong");
}

TEST_F(MapScreen, TheArrowGoesToTheFirstPlaceNotDoneAndEarlierStagesShowAllDone) {
  ToMainMenu();
  gCurrentProfile->highestStage = 1;
  Kivo::CMapMenu* map = OpenMap();
  ASSERT_NE(map, nullptr);

  // Stage 0 lies below highestStage 1, and that alone ticks its places: no locationDone flag has
  // been set here.
  map->SelectStage(0);
  for (const Kivo::MapLocationView& view : map->views) {
    if (view.shown) {
      EXPECT_EQ(view.tick->celColumn, 2) << view.name << " of an earlier stage";
    }
  }
  EXPECT_EQ(gCurrentProfile->location, 0);

  gCurrentProfile->highestStage = 0;
  struct Case {
    std::vector<int> done;
    int expected;
  };
  // The target is the lowest index not done: {0, 1} gives 2, {0, 2} gives the gap at 1, and with
  // all four done the arrow falls back to 0.
  for (const Case& c : {Case{{}, 0}, Case{{0, 1}, 2}, Case{{0, 2}, 1}, Case{{0, 1, 2, 3}, 0}}) {
    // The cases share one profile, so the flags of the case before are cleared first.
    for (int& flag : gCurrentProfile->locationDone) {
      flag = 0;
    }
    for (int i : c.done) {
      gCurrentProfile->locationDone[i] = 1;
    }
    map->SelectStage(0);
    EXPECT_EQ(gCurrentProfile->location, c.expected) << c.done.size() << " done";
    // The lake is index 1. The size check keeps done[1] from being read in the empty case; in {0,
    // 2} that element is 2, so the lake's tick stays at column 1.
    EXPECT_EQ(Column(*map, "sprCheck_lake"), c.done.size() >= 2 && c.done[1] == 1 ? 2 : 1);
  }
  const std::string current = "spr_" + gMapStages[0].locations[0];
  EXPECT_EQ(Column(*map, current), 3);
  // The mill was current in the {0, 1} case and lost the arrow in the one after it.
  EXPECT_EQ(Column(*map, "spr_mill"), 1) << "the previous current place returns to its normal look";
}

TEST_F(MapScreen, TheSecretPlaceTakesTheArrowOnlyWhereItsAnchorExists) {
  ToMainMenu();
  gCurrentProfile->highestStage = 1;
  gCurrentProfile->stage = 1;
  // Index 0 of this stage is the tower; with it done, the search for the next place stops at index
  // 1, the secret one.
  gCurrentProfile->locationDone[0] = 1;
  Kivo::CMapMenu* map = OpenMap();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->stageBar->selected, 1);
  EXPECT_TRUE(map->FindLocation("tower")->shown);
  EXPECT_EQ(map->FindLocation("secret"), nullptr);
  EXPECT_EQ(gCurrentProfile->location, 1) << "the secret place is the first not done";
  EXPECT_EQ(map->currentSprite, nullptr) << "it has no marker";
  EXPECT_EQ(Column(*map, "sprCheck_tower"), 2);

  // Without its anchor the arrow stays where it was.
  map->PointArrowAt(0);
  // Starting from 0 gives the check below its meaning: if SelectStage(1) still took the secret
  // place, the location would go back to 1.
  ASSERT_EQ(gCurrentProfile->location, 0);
  // The new name hides the anchor from lookups by name while the object itself stays in the scene.
  FindObject(map->scene, "sprArr_secret")->name = "gone";
  map->SelectStage(1);
  EXPECT_EQ(gCurrentProfile->location, 0);
  EXPECT_EQ(Column(*map, "spr_tower"), 3);
}

TEST_F(MapScreen, HoverHighlightsOnePlaceAndLockedStagesCannotBeChosen) {
  ToMainMenu();
  Kivo::CMapMenu* map = OpenMap();
  ASSERT_NE(map, nullptr);
  // The four points lie on the lake, the mill, the forest and on no place; each move has to undo
  // the highlight of the one before.
  map->OnMouseMove(340, 270);
  EXPECT_EQ(Column(*map, "spr_lake"), 2);
  map->OnMouseMove(210, 430);
  EXPECT_EQ(Column(*map, "spr_lake"), 1);
  EXPECT_EQ(Column(*map, "spr_mill"), 2);
  map->OnMouseMove(150, 170);
  EXPECT_EQ(Column(*map, "spr_mill"), 1);
  EXPECT_EQ(Column(*map, "spr_forest"), 3) << "the current place keeps its look";
  map->OnMouseMove(700, 50);
  EXPECT_EQ(map->hoveredSprite, nullptr);

  // A single click makes a place current without leaving the map.
  map->OnMouseDownCode(340, 270, 1);
  EXPECT_EQ(gCurrentProfile->location, 1);
  EXPECT_EQ(Column(*map, "spr_lake"), 3);
  EXPECT_EQ(Column(*map, "spr_forest"), 1);
  // The tower is not shown in the first stage, so its marker takes no click.
  map->OnMouseDownCode(640, 230, 1);
  EXPECT_EQ(gCurrentProfile->location, 1);

  // The tile, the button and the bar's value are three ways to ask for another stage. With
  // highestStage at 0 the profile must not follow them, and the tile bar's selection has to return
  // to 0.
  map->stageBar->SelectItem(1);
  map->OnButtonPressed("btnRight");
  map->OnValueChanged("progrBar", 1.0f);
  EXPECT_EQ(gCurrentProfile->stage, 0) << "the second stage is not reached";
  EXPECT_EQ(map->stageBar->selected, 0);
}

TEST_F(MapScreen, AProfileOutsideTheMapIsBroughtInside) {
  ToMainMenu();
  gCurrentProfile->highestStage = 30;
  gCurrentProfile->stage = 9;
  gCurrentProfile->location = 40;
  gCurrentProfile->levelsDone = -5;
  // Capturing starts before the map opens, because the message is written while the profile is
  // being corrected.
  KivoDebugOutput::Capture capture;
  Kivo::CMapMenu* map = OpenMap();
  ASSERT_NE(map, nullptr);
  // The map has two stages, so 1 is the highest index: 30 and 9 both come down to it, and a
  // location of 40 has to end as 0 or 1.
  EXPECT_EQ(gCurrentProfile->highestStage, 1);
  EXPECT_EQ(gCurrentProfile->stage, 1);
  EXPECT_GE(gCurrentProfile->location, 0);
  EXPECT_LT(gCurrentProfile->location, 2);
  EXPECT_EQ(map->stageBar->maxIndex, 1);
  EXPECT_NE(capture.Text().find("outside the map"), std::string::npos) << capture.Text();
  map->SelectStage(5);
  EXPECT_EQ(gCurrentProfile->stage, 1);
}

TEST(MapDescription, AGapEndsTheLocationListWithADebugLineAndAStageHoldsTenAtMost) {
  const std::filesystem::path file = std::filesystem::path(std::getenv("HOME")) / "gaps.ini";
  {
    // The inner block closes the stream, so the text is written out before the file is read back.
    std::ofstream out(file);
    // With loc2 absent the list stops after the lake, and the mill is dropped although loc3 names
    // it. The second section gets loc0 to loc11, of which the first ten are kept.
    out << "[stage0]\nloc0=forest\nloc1=lake\nloc3=mill\nfinal=0\n[stage1]\n";
    for (int i = 0; i < 12; ++i) {
      out << "loc" << i << "=place" << i << "\n";
    }
    out << "final=1\n";
  }
  KivoDebugOutput::Capture capture;
  const std::vector<MapStage> stages = ReadMapStages(file.string().c_str());
  ASSERT_EQ(stages.size(), 2u);
  EXPECT_EQ(stages[0].locations, (std::vector<std::string>{"forest", "lake"}));
  EXPECT_NE(capture.Text().find("[stage0] has no loc2; loc3"), std::string::npos) << capture.Text();
  EXPECT_EQ(stages[1].locations.size(), 10u);
  EXPECT_TRUE(stages[1].final);
  EXPECT_NE(capture.Text().find("[stage1] has more than 10 locations"), std::string::npos) << capture.Text();
}
