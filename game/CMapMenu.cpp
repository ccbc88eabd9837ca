/*
 * Lets the player choose a stage and a location on the map and starts the story there. The stage
 * bar reports to OnSlideBarItem, SelectStage then swaps the balloons, and PointArrowAt sends the
 * arrow to one location. The choice is kept in the current profile, which these methods write and
 * read back, so the stage has to be stored before the arrow is pointed. Objects the layout lacks
 * are logged and skipped.
 */
#include "game/CMapMenu.h"

#include "game/GameApp.h"
#include "game/ResourceIds.h"
#include "platform/win32/Kernel.h"
#include "scene/ParticleManager.h"
#include "scene/PlayerProfiles.h"
#include "scene/sObjProgress.h"
#include "scene/sObjSlideBar.h"
#include "scene/sObjSprite.h"
#include "scene/sObjText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Kivo {

namespace {

// Caps both the tiles on the bar and the stage a profile may hold, so a clamped stage has a tile.
constexpr int kStageItems = 12;

sVector2 Centre(const sQuad& q) {
  return sVector2{(q.corners[0].x + q.corners[1].x + q.corners[2].x + q.corners[3].x) / 4.0f,
                  (q.corners[0].y + q.corners[1].y + q.corners[2].y + q.corners[3].y) / 4.0f};
}

// From the centre towards the middle of the right edge.
float Heading(const sQuad& q) {
  const sVector2 c = Centre(q);
  const float hx = (q.corners[1].x + q.corners[2].x) / 2.0f - c.x;
  const float hy = (q.corners[1].y + q.corners[2].y) / 2.0f - c.y;
  // With x passed first, the angle counts from the y axis: a heading of (1, 0) gives a quarter
  // turn and (0, 1) gives 0. PointArrowAt uses only the difference of two headings, so the zero
  // direction cancels out.
  return std::atan2(hx, hy);
}

void Replay(sObj* object, const char* animation) {
  if (object != nullptr) {
    object->StopAnimation();
    object->PlayAnimation(animation);
  }
}

// Null for a stage outside the map; otherwise a pointer into gMapStages itself, not a copy.
const std::vector<std::string>* StageLocations(int stage) {
  if (stage < 0 || stage >= static_cast<int>(gMapStages.size())) {
    return nullptr;
  }
  return &gMapStages[static_cast<std::size_t>(stage)].locations;
}

} // namespace

// The order matters: highestStage is bounded first because it limits stage, and stage then decides
// how many locations are valid. With 3 stages, a highestStage of 7 and a stage of 5 both become 2.
// A location out of range goes back to 0 rather than to the nearest one. An empty map leaves the
// profile as it is.
void ClampProfileToMap(PlayerProfile& profile, const std::vector<MapStage>& stages) {
  const int lastStage = std::min(static_cast<int>(stages.size()), kStageItems) - 1;
  if (lastStage < 0) {
    return;
  }
  const PlayerProfile before = profile;
  profile.highestStage = std::clamp(profile.highestStage, 0, lastStage);
  profile.stage = std::clamp(profile.stage, 0, profile.highestStage);
  const int locations =
      std::min(static_cast<int>(stages[static_cast<std::size_t>(profile.stage)].locations.size()),
               PlayerProfile::kLocations);
  if (profile.location < 0 || profile.location >= locations) {
    profile.location = 0;
  }
  profile.levelsDone = std::max(profile.levelsDone, 0);
  if (before.highestStage != profile.highestStage || before.stage != profile.stage ||
      before.location != profile.location || before.levelsDone != profile.levelsDone) {
    OutputDebugStringA(
        "Map: the player's stage, location or level lay outside the map and was brought inside\n");
  }
}

// The last key is keyCount minus one, here 5 of 6. Only the last frame's alpha is set, so the
// balloon fades from the default alpha to 0.
void CMapMenu::MakeHideBalloonAnimation(AnimationRecord& record) {
  record.name = "hide_baloon";
  record.keyCount = 6;
  record.rate = 30;
  record.playType = kPlayOnce;
  KeyFrame first;
  KeyFrame last;
  last.key = 5;
  last.alpha = 0.0f;
  record.frames = {first, last};
}

// The hiding run backwards: the zero alpha sits on the first frame.
void CMapMenu::MakeShowBalloonAnimation(AnimationRecord& record) {
  record.name = "show_baloon";
  record.keyCount = 6;
  record.rate = 30;
  record.playType = kPlayOnce;
  KeyFrame first;
  first.alpha = 0.0f;
  KeyFrame last;
  last.key = 5;
  record.frames = {first, last};
}

// The last frame is a blank to be filled: PointArrowAt writes the turn and shift into it before
// each glide, so the record needs its two frames.
void CMapMenu::MakeArrowTransportAnimation(AnimationRecord& record) {
  record.name = "arrow_transport";
  record.keyCount = 8;
  record.rate = 20;
  record.playType = kPlayOnce;
  KeyFrame first;
  first.cosine = true;
  KeyFrame last;
  last.key = 7;
  last.cosine = true;
  record.frames = {first, last};
  record.effPlayed = "effSleif";
}

// Update writes the swing's shift into the last frame before playing it.
void CMapMenu::MakeArrowPongAnimation(AnimationRecord& record) {
  record.name = "arrow_pong";
  record.keyCount = 8;
  record.rate = 20;
  record.playType = kPlayPingPong;
  KeyFrame first;
  KeyFrame last;
  last.key = 7;
  record.frames = {first, last};
  record.effPlayed.clear();
}

CMapMenu::CMapMenu(const std::string& layoutName) : CBaseMenu(layoutName) {
  if (gCurrentProfile != nullptr) {
    // Must come before highestStage is read below for the tiles and the bar's limit.
    ClampProfileToMap(*gCurrentProfile, gMapStages);
    // Levels are counted within one location, so a location entered from the map begins at its
    // first level.
    gCurrentProfile->levelsDone = 0;
  }
  stageProgress = dynamic_cast<sObjProgress*>(FindObject(scene, "progrBar"));
  if (stageProgress != nullptr) {
    stageProgress->SetDraggable(true);
  }
  stageBar = dynamic_cast<sObjSlideBar*>(FindObject(scene, "slider"));
  arrow = FindObject(scene, "sprArrow");
  if (stageBar == nullptr || arrow == nullptr || stageProgress == nullptr) {
    OutputDebugStringA("Map: the layout lacks \"slider\", \"progrBar\" or \"sprArrow\"\n");
  }
  if (arrow != nullptr) {
    AnimationRecord work;
    MakeArrowTransportAnimation(work);
    work.effPlayedObject = FindObject(scene, work.effPlayed);
    arrow->animations.push_back(work);
    work.frames.clear();
    // The same record is reused for the pong, which must not inherit the glide's effect object;
    // its maker empties the effect's name.
    work.effPlayedObject = nullptr;
    MakeArrowPongAnimation(work);
    arrow->animations.push_back(work);
  }
  const int highest = gCurrentProfile != nullptr ? gCurrentProfile->highestStage : 0;
  if (stageBar != nullptr) {
    char item[32];
    char image[32];
    // One tile a stage of the map: a tile past the last stage would lead nowhere.
    const int tiles = std::min(static_cast<int>(gMapStages.size()), kStageItems);
    for (int n = 1; n <= tiles; ++n) {
      std::snprintf(item, sizeof item, "stage_%d", n);
      // n counts from 1 and highest from 0: with highest 2, tiles 1 to 3 get their own picture and
      // tile 4 onwards "level_dis". The bar's maxIndex below sets the same limit.
      if (n - 1 <= highest) {
        std::snprintf(image, sizeof image, "lev_%d", n);
      } else {
        std::snprintf(image, sizeof image, "level_dis");
      }
      stageBar->AddItem(item, image);
    }
    stageBar->maxIndex = highest;
  }
  BuildLocations();
}

CMapMenu::~CMapMenu() {
  gParticleManager.Clear();
}

void CMapMenu::Draw(Graphics* g) {
  CBaseMenu::Draw(g);
  gParticleManager.Draw(g);
}

int CMapMenu::TickColumn(int stage, int location) const {
  // locationDone describes the highest stage alone and is emptied when a new one is reached, so
  // other stages show the finished column, 2.
  if (gCurrentProfile == nullptr || stage != gCurrentProfile->highestStage) {
    return 2;
  }
  // A location beyond the array of flags counts as not done instead of being read out of bounds.
  if (location < 0 || location >= PlayerProfile::kLocations) {
    return 1;
  }
  return gCurrentProfile->locationDone[location] == 0 ? 1 : 2;
}

// The pointer leads into the vector of views and goes stale once another view is added.
MapLocationView* CMapMenu::FindLocation(const std::string& name) {
  for (MapLocationView& view : views) {
    if (view.name == name) {
      return &view;
    }
  }
  return nullptr;
}

// Makes one view for each distinct name, so stages that share a location share its balloon.
// "secret" gets no view and therefore no balloon to click.
void CMapMenu::BuildLocations() {
  for (std::size_t s = 0; s < gMapStages.size(); ++s) {
    const std::vector<std::string>& names = gMapStages[s].locations;
    for (std::size_t j = 0; j < names.size(); ++j) {
      const std::string& name = names[j];
      if (name == "secret" || FindLocation(name) != nullptr) {
        continue;
      }
      MapLocationView view;
      view.name = name;
      view.sprite = dynamic_cast<sObjSprite*>(FindObject(scene, "spr_" + name));
      view.caption = dynamic_cast<sObjText*>(FindObject(scene, "txt_" + name));
      view.tick = dynamic_cast<sObjSprite*>(FindObject(scene, "sprCheck_" + name));
      view.arrowAnchor = FindObject(scene, "sprArr_" + name);
      if (view.sprite == nullptr || view.caption == nullptr || view.tick == nullptr ||
          view.arrowAnchor == nullptr) {
        OutputDebugStringA(("Map: the layout lacks an object of the location " + name + "\n").c_str());
      }
      if (view.sprite != nullptr) {
        AnimationRecord work;
        MakeHideBalloonAnimation(work);
        view.sprite->animations.push_back(work);
        work.frames.clear();
        MakeShowBalloonAnimation(work);
        view.sprite->animations.push_back(work);
        view.sprite->PlayAnimation("hide_baloon");
        view.sprite->StopAnimation();
        for (sObj* follower : {static_cast<sObj*>(view.caption), static_cast<sObj*>(view.tick)}) {
          if (follower != nullptr) {
            // Dropped before the list is replaced, so that it does not go on referring to a record
            // of the old list.
            follower->currentAnimation = nullptr;
            follower->animations = view.sprite->animations;
            follower->PlayAnimation("hide_baloon");
            follower->StopAnimation();
          }
        }
      }
      if (view.tick != nullptr) {
        // For a shared name this is the column of the first stage that has it; SelectStage sets it
        // anew for the stage shown.
        view.tick->celColumn = TickColumn(static_cast<int>(s), static_cast<int>(j));
      }
      // The anchor only marks where the arrow should stand: PointArrowAt reads its quad, which
      // needs no drawing.
      if (view.arrowAnchor != nullptr) {
        view.arrowAnchor->SetVisible(false);
      }
      views.push_back(view);
    }
  }
}

void CMapMenu::OnAttach(WidgetManager* manager) {
  CBaseMenu::OnAttach(manager);
  // By now the constructor has clamped the stage and filled the bar.
  if (stageBar != nullptr && gCurrentProfile != nullptr) {
    stageBar->SelectItem(gCurrentProfile->stage);
  }
}

void CMapMenu::HideAllBalloons() {
  for (MapLocationView& view : views) {
    // A balloon already hidden is passed over, as replaying the fade would start it from visible
    // again.
    if (!view.shown) {
      continue;
    }
    view.shown = false;
    Replay(view.sprite, "hide_baloon");
    Replay(view.caption, "hide_baloon");
    Replay(view.tick, "hide_baloon");
  }
}

void CMapMenu::SelectStage(int stage) {
  const std::vector<std::string>* names = StageLocations(stage);
  if (names == nullptr || gCurrentProfile == nullptr) {
    OutputDebugStringA("Map: a stage outside the map was selected\n");
    return;
  }
  gCurrentProfile->stage = stage;
  // All balloons are hidden before the stage's own are shown; one that belongs to both the old and
  // the new stage gets its hiding replaced by the showing.
  HideAllBalloons();
  for (MapLocationView& view : views) {
    for (std::size_t j = 0; j < names->size(); ++j) {
      if ((*names)[j] != view.name) {
        continue;
      }
      // A name listed twice in the stage starts the animation once, while the tick below follows
      // its last entry.
      if (!view.shown) {
        view.shown = true;
        Replay(view.sprite, "show_baloon");
        Replay(view.caption, "show_baloon");
        Replay(view.tick, "show_baloon");
      }
      if (view.tick != nullptr) {
        view.tick->celColumn = TickColumn(stage, static_cast<int>(j));
      }
    }
  }
  // On the highest stage the arrow goes to the first location not done: flags 1, 1, 0, 1 give 2.
  // On other stages, or with all done, it goes to the first.
  int target = 0;
  if (stage == gCurrentProfile->highestStage) {
    const int count = std::min(static_cast<int>(names->size()), PlayerProfile::kLocations);
    for (int j = 0; j < count; ++j) {
      if (gCurrentProfile->locationDone[j] == 0) {
        target = j;
        break;
      }
    }
  }
  PointArrowAt(target);
}

void CMapMenu::PointArrowAt(int location) {
  if (gCurrentProfile == nullptr || arrow == nullptr) {
    return;
  }
  const std::vector<std::string>* names = StageLocations(gCurrentProfile->stage);
  if (names == nullptr || location < 0 || location >= static_cast<int>(names->size()) ||
      location >= PlayerProfile::kLocations) {
    return;
  }
  const std::string& name = (*names)[static_cast<std::size_t>(location)];
  // Ends the running glide or swing first, since the turn and shift below are measured from the
  // arrow's own quad.
  arrow->OnAnimationEnd();
  sObj* anchor = FindObject(scene, "sprArr_" + name);
  if (anchor == nullptr) {
    return;
  }
  AnimationRecord* transport = arrow->FindAnimation("arrow_transport");
  if (transport == nullptr || transport->frames.size() < 2) {
    return;
  }
  // The end frame is relative to where the arrow stands: from a centre of (100, 200) to an anchor
  // at (160, 180) the shift is (60, -20).
  KeyFrame& last = transport->frames.back();
  last.rotation = Heading(anchor->quad) - Heading(arrow->quad);
  const sVector2 to = Centre(anchor->quad);
  const sVector2 from = Centre(arrow->quad);
  last.translateX = to.x - from.x;
  last.translateY = to.y - from.y;
  arrow->PlayAnimation("arrow_transport");
  // Stored only once the glide has been started, so the early returns above keep the former
  // location.
  gCurrentProfile->location = location;
  // The old sprite goes back to column 1 before the new one gets 3; in this order, choosing the
  // same location again still ends at 3.
  if (currentSprite != nullptr) {
    currentSprite->celColumn = 1;
  }
  currentSprite = dynamic_cast<sObjSprite*>(FindObject(scene, "spr_" + name));
  if (currentSprite != nullptr) {
    currentSprite->celColumn = 3;
  }
}

void CMapMenu::Update() {
  // No animation means the glide or swing is over, so the arrow starts swinging at its new place.
  if (arrow != nullptr && arrow->currentAnimation == nullptr) {
    if (AnimationRecord* pong = arrow->FindAnimation("arrow_pong");
        pong != nullptr && pong->frames.size() >= 2) {
      // Points from corner 1 to corner 0, away from the right edge, so the arrow swings back along
      // its own direction however it is turned. Corners at (10, 20) and (50, 20) give (-40, 0),
      // shortened to (-8, 0).
      sVector2 v{arrow->quad.corners[0].x - arrow->quad.corners[1].x,
                 arrow->quad.corners[0].y - arrow->quad.corners[1].y};
      v.SetLength(8.0f);
      pong->frames.back().translateX = v.x;
      pong->frames.back().translateY = v.y;
      arrow->PlayAnimation("arrow_pong");
    }
  }
  gParticleManager.Update();
  CBaseMenu::Update();
  Invalidate();
}

// Where balloons overlap, the first in the list wins. A view returned here has a sprite, which
// OnMouseMove relies on.
MapLocationView* CMapMenu::ShownViewAt(float x, float y) {
  for (MapLocationView& view : views) {
    if (view.shown && view.sprite != nullptr && IsPointInQuad(view.sprite->quad, x, y)) {
      return &view;
    }
  }
  return nullptr;
}

void CMapMenu::OnMouseMove(int x, int y) {
  CBaseMenu::OnMouseMove(x, y);
  MapLocationView* found = ShownViewAt(static_cast<float>(x), static_cast<float>(y));
  if (found != nullptr) {
    // Sprite columns: 1 plain, 2 under the mouse, 3 the chosen location. Only a 2 is taken back
    // here, so moving from the chosen balloon to another leaves its 3 alone.
    if (hoveredSprite != nullptr && hoveredSprite != found->sprite && hoveredSprite->celColumn == 2) {
      hoveredSprite->celColumn = 1;
    }
    hoveredSprite = found->sprite;
    if (hoveredSprite->celColumn != 3) {
      hoveredSprite->celColumn = 2;
    }
  } else if (hoveredSprite != nullptr) {
    hoveredSprite->celColumn = 1;
    hoveredSprite = nullptr;
  }
  // Leaving a balloon sets it to 1 even when it is the chosen one; this puts the 3 back.
  if (currentSprite != nullptr) {
    currentSprite->celColumn = 3;
  }
}

void CMapMenu::OnMouseDownCode(int x, int y, int clickCode) {
  CBaseMenu::OnMouseDownCode(x, y, clickCode);
  MapLocationView* found = ShownViewAt(static_cast<float>(x), static_cast<float>(y));
  if (found == nullptr || gCurrentProfile == nullptr) {
    return;
  }
  const std::vector<std::string>* names = StageLocations(gCurrentProfile->stage);
  if (names == nullptr) {
    return;
  }
  // Turns the balloon's name into its index within the selected stage, as a view may serve several
  // stages.
  const auto match = std::find(names->begin(), names->end(), found->name);
  if (match == names->end()) {
    return;
  }
  gGameApp->PlaySound(SoundById(ResId::SOUND_BTN_CLK));
  // Comes before the fade because it writes the chosen location into the profile.
  PointArrowAt(static_cast<int>(match - names->begin()));
  if (clickCode == 2) {
    gGameApp->FadeToScreen(kScreenStory, kScreenMap, 0);
  }
}

void CMapMenu::OnButtonPressed(std::string buttonName) {
  gGameApp->PlaySound(SoundById(ResId::SOUND_BTN_CLK));
  // The side buttons only move the bar; the profile's stage is written in SelectStage.
  if (buttonName == "btnLeft") {
    if (stageBar != nullptr) {
      stageBar->SelectPrevious();
    }
  } else if (buttonName == "btnRight") {
    if (stageBar != nullptr) {
      stageBar->SelectNext();
    }
  } else if (buttonName == "btnMenu") {
    gGameApp->FadeToScreen(kScreenMainMenu, kScreenMap, 0);
  } else if (buttonName == "btnGame") {
    gGameApp->FadeToScreen(kScreenStory, kScreenMap, 0);
  }
}

void CMapMenu::OnValueChanged(std::string, float value) {
  if (stageBar == nullptr) {
    return;
  }
  const int count = stageBar->GetItemCount();
  // Adding 0.5 rounds to the nearest tile: with 5 tiles, 0.6 becomes 2.4 + 0.5 and is cut to 2.
  const int index = static_cast<int>(value * static_cast<float>(count - 1) + 0.5f);
  stageBar->SelectItem(index);
  // The target comes from the bar, not from the dragged value, so the progress bar settles on a
  // tile's position.
  if (stageProgress != nullptr) {
    stageProgress->SetTarget(stageBar->GetPosition());
  }
}

void CMapMenu::OnSlideBarItem(std::string, std::string, int how) {
  if (stageProgress != nullptr && stageBar != nullptr) {
    stageProgress->SetTarget(stageBar->GetPosition());
  }
  gGameApp->PlaySound(SoundById(ResId::SOUND_BTN_CLK));
  // Code 2 goes straight to the story with the stage and location already in the profile; any
  // other code selects the bar's stage, which also moves the arrow.
  if (how == 2) {
    gGameApp->FadeToScreen(kScreenStory, kScreenMap, 0);
  } else if (stageBar != nullptr) {
    SelectStage(stageBar->selected);
  }
}

} // namespace Kivo
