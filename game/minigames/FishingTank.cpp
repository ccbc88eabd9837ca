/*
 * Runs a fishing game in which a carriage travels along the top, lowers a hook on a click and
 * brings home a fish or a stone. The carriage, its swing, the arm and the hook form one chain of
 * nodes, so moving one carries everything below it. Clicks start moves, Update advances the tree
 * and looks for a catch, and each finished move comes back through OnProcessEvent, where the
 * states of carriage and arm decide the next leg. A wanted stone then passes through two carriers
 * before it counts towards the win. Load must come before play, since it binds the nodes to the
 * level's objects.
 */
#include "game/minigames/FishingTank.h"

#include "framework/StringUtils.h"
#include "game/GameApp.h"
#include "game/GameGlobals.h"
#include "game/minigames/LevelNumbers.h"
#include "game/ResourceIds.h"
#include "render/Font.h"
#include "render/Image.h"
#include "scene/sObj.h"
#include "scene/sObjProgress.h"
#include "scene/sObjSound.h"
#include "scene/sObjSprite.h"
#include "scene/sObjText.h"

#include <cstdio>
#include <utility>

namespace {

bool StartsWith(const std::string& text, const char* prefix) {
  // Searching backwards from position 0 can match only at the start, so the rest of the text is
  // not scanned.
  return text.rfind(prefix, 0) == 0;
}

// The value starts as the fallback, which is what the caller gets if the read leaves it alone.
float RealProperty(const Scene& level, const sObj* object, const char* key, float fallback, float low,
                   float high, std::vector<std::string>& refusals) {
  float value = fallback;
  ReadLevelNumber(refusals, level.empty() ? nullptr : level.front(), object, key, low, high, value);
  return value;
}

void PlayObjectSound(sObjSound* sound) {
  if (sound != nullptr) {
    sound->Play();
  }
}

void StopObjectSound(sObjSound* sound) {
  if (sound != nullptr) {
    sound->Stop();
  }
}

void ShowCelColumn(sObj* object, int column) {
  // The cast yields null both for a null object and for one that is not a sprite, so callers may
  // pass an empty number slot.
  if (auto* sprite = dynamic_cast<sObjSprite*>(object)) {
    sprite->celColumn = column;
  }
}

// Tells by address which of the tank's movers sent an event.
bool Is(const zkt::time_process<int>* process, CMoveNode& node) {
  return process == static_cast<zkt::time_process<int>*>(&node);
}

} // namespace

// Builds the node tree once; Load only hangs stones and fish on it. The rest and far points set
// here hold until Load replaces them from the arm and hand objects.
FishingTank::FishingTank() {
  root.tag = kRootTag;
  catchPoint.tag = kCatchTag;
  root.AddChild(&carriage);
  carriage.AddChild(&hookSwing);
  hookSwing.y = 11.0f;
  hookSwing.AddChild(&hookArm);
  hookArm.AddChild(&thread);
  thread.y = 3.0f;
  hookArm.AddChild(&hook);
  hook.AddChild(&catchPoint);
  catchPoint.y = 20.0f;
  root.AddChild(&deliveryCarrier);
  root.AddChild(&numberCarrier);

  carriage.restX = 640.0f;
  carriage.restY = 70.0f;
  carriage.farX = 10.0f;
  carriage.farY = 70.0f;
  carriage.x = carriage.restX;
  carriage.y = carriage.restY;
  carriage.ticks = kCarriageTicks;
  hookArm.restX = 0.0f;
  hookArm.restY = 40.0f;
  hookArm.farX = 0.0f;
  hookArm.farY = 390.0f;
  hookArm.x = hookArm.restX;
  hookArm.y = hookArm.restY;
  hookArm.ticks = kHookTicks;

  for (zkt::time_process<int>* process :
       {static_cast<zkt::time_process<int>*>(&carriage), static_cast<zkt::time_process<int>*>(&hookArm),
        static_cast<zkt::time_process<int>*>(&deliveryCarrier),
        static_cast<zkt::time_process<int>*>(&numberCarrier)}) {
    // These four moves drive the game's sequence: OnProcessEvent acts on them alone.
    process->processListener = this;
  }
  carriage.listener = this;
  hook.listener = this;
  thread.listener = this;
  numberCarrier.listener = this;
}

void FishingTank::Load(Scene* level) {
  levelScene = level;
  refusals.clear();
  for (int i = 0; i < 4; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "sprNumber%i", i);
    if (sObj* slot = FindObject(*levelScene, name)) {
      numberSlots[i] = slot;
    }
  }
  soundHorizontal = dynamic_cast<sObjSound*>(FindObject(*levelScene, "soundMoveHor"));
  soundVertical = dynamic_cast<sObjSound*>(FindObject(*levelScene, "soundMoveVert"));

  wantedCount = 0;
  for (sObj* object : *levelScene) {
    const std::string& name = object->name;
    if (StartsWith(name, "sprStone")) {
      AddStone(object);
    }
    if (StartsWith(name, "sprFish")) {
      AddFish(object);
    }
    if (StartsWith(name, "sprArm")) {
      carriage.x = object->center.x;
      carriage.y = object->center.y;
      bindings.Add(&carriage, object);
      const float distance =
          RealProperty(*levelScene, object, "_fDistance", 600.0f, 0.0f, kMaxLevelCoordinate, refusals);
      carriage.restX = carriage.x;
      carriage.restY = carriage.y;
      // The trip runs to the left: an arm at x = 640 with a distance of 600 turns at 40.
      carriage.farX = carriage.x - distance;
      carriage.farY = carriage.y;
    }
    if (StartsWith(name, "sprHand")) {
      const Kivo::Image* image = ObjectImage(object);
      hook.x = 0.0f;
      hook.y = static_cast<float>(image != nullptr ? image->GetCellHeight() / 2 : 0);
      bindings.Add(&hook, object);
      hookArm.x = 0.0f;
      // Takes off the heights of the nodes above, so that the hand starts where the level puts it.
      // With the carriage at 70, the swing at 11, a 40-pixel cell (hook.y = 20) and the hand at
      // 141, the arm starts at 40. The carriage's placed height is used only if the arm object
      // comes earlier in the scene.
      hookArm.y = object->center.y - (carriage.y + hookSwing.y + hook.y);
      const float distance =
          RealProperty(*levelScene, object, "_fDistance", 600.0f, 0.0f, kMaxLevelCoordinate, refusals);
      hookArm.restX = 0.0f;
      hookArm.restY = hookArm.y;
      hookArm.farX = 0.0f;
      hookArm.farY = hookArm.y + distance;
    }
    if (StartsWith(name, "prsThread")) {
      bindings.Add(&thread, object);
      const auto* bar = dynamic_cast<const sObjProgress*>(object);
      const int width = bar != nullptr && bar->barImage != nullptr ? bar->barImage->GetWidth() : 0;
      thread.pivotX = 0.0f;
      // Half the bar's width, rounded down: 301 gives -150.
      thread.pivotY = static_cast<float>(-(width >> 1));
    }
  }
  deliveredCount = 0;
  // Each delivered stone shows its number in the next of these; without one the count stops.
  for (int i = 0; i < wantedCount; ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "txtNumber%i", i);
    if (FindObject(*levelScene, name) == nullptr) {
      refusals.push_back(std::string("no text \"") + name + "\" for the delivered stone " +
                         std::to_string(i + 1));
    }
  }
  // Marks the entire tree, so the first update computes every world matrix and projects the bound
  // sprites.
  root.SetDirty();
}

// A stone numbered 0 or higher is wanted and raises the count needed to win; -1, also the default,
// makes it a stone that can be caught but earns nothing. Its starting height is kept as homeY, to
// which an unwanted stone sinks back.
void FishingTank::AddStone(sObj* object) {
  int number = -1;
  ReadLevelNumber(refusals, levelScene->empty() ? nullptr : levelScene->front(), object, "_iStoneNumber", -1,
                  kMaxLevelItems, number);
  if (number >= 0) {
    ++wantedCount;
  }
  CStoneNode& stone = stones.emplace_back();
  stone.tag = kStoneTag;
  stone.x = object->center.x;
  stone.y = object->center.y;
  stone.homeY = stone.y;
  if (number >= 0) {
    stone.flags |= kStoneWanted;
  }
  stone.number = number;
  stone.listener = this;
  root.AddChild(&stone);
  bindings.Add(&stone, object);
}

void FishingTank::AddFish(sObj* object) {
  CFishNode& fish = fishes.emplace_back();
  fish.tag = kFishTag;
  fish.swimArea = swimArea;
  fish.listener = this;
  fish.x = object->center.x;
  fish.y = object->center.y;
  fish.swimSpeed = RealProperty(*levelScene, object, "_fFishSpeed", 0.1f, 0.0f, 100.0f, refusals);
  root.AddChild(&fish);
  bindings.Add(&fish, object);
  // Started last, once area, position and speed are set.
  fish.SwimToRandomPoint();
}

void FishingTank::OnMouseMove(int x, int y) {
  ScareFish(x, y);
}

void FishingTank::ScareFish(int x, int y) {
  for (CFishNode& fish : fishes) {
    // Fish already fleeing or outside are passed over, so a stream of mouse moves does not restart
    // their flight.
    if (IsFree(fish) && !fish.outside && !fish.fleeing) {
      fish.FleeFrom(static_cast<float>(x), static_cast<float>(y));
    }
  }
}

void FishingTank::OnMouseDown(int x, int y, int clickCode) {
  // Any other click code only scares fish, just as moving the mouse does.
  if (clickCode != 1) {
    ScareFish(x, y);
    return;
  }
  // The first click sends the carriage out and a later one, on either leg, drops the hook. Each
  // trip allows one drop: afterwards OnHookUp puts the carriage in kReturningWithCatch, which
  // neither branch accepts.
  if (carriage.state == kIdle) {
    carriage.Extend();
    hookSwing.Swing(20.0f, kSwingStepTicks);
    PlayObjectSound(soundHorizontal);
  } else if ((carriage.state == kOutbound || carriage.state == kReturning) && hookArm.state == kIdle) {
    StopObjectSound(soundHorizontal);
    PlayObjectSound(soundVertical);
    if (carriage.IsRunning()) {
      // The carriage waits while the hook is down; OnHookUp either resumes this move or uses its
      // elapsed ticks for the way home.
      carriage.SetPaused(true);
    }
    hookArm.Extend();
    // The sign follows the direction of travel: -8 when moving left, 8 otherwise.
    hookSwing.Swing(carriage.velocityX < 0.0f ? -8.0f : 8.0f, kSwingStepTicks);
  }
}

void FishingTank::Update(int) {
  // Must come before the hit tests, which need this update's hook position. It may also end the
  // descent and change hookArm.state, in which case no catch is tried.
  root.UpdateTransform();
  if (hookArm.state == kOutbound) {
    const sVector2 p = catchPoint.WorldPosition();
    const int px = static_cast<int>(p.x);
    const int py = static_cast<int>(p.y);
    // Fish are tried before stones, so a fish in front of a stone is taken. Either catch moves the
    // arm out of kOutbound, which limits a descent to one catch.
    if (CFishNode* fish = FishAt(px, py)) {
      CatchFish(fish);
    } else if (CStoneNode* stone = StoneAt(px, py)) {
      CatchStone(stone);
    }
  }
  // With no wanted stones, 0 >= 0 holds at the first update.
  if (!won && deliveredCount >= wantedCount) {
    won = true;
  }
}

CFishNode* FishingTank::FishAt(int x, int y) {
  for (CFishNode& fish : fishes) {
    const NodeSpriteBinding* binding = bindings.Find(&fish);
    if (binding == nullptr) {
      continue;
    }
    // Works on a copy, so the drawn quad stays as it is. When the quad is mirrored, corner 1 lies
    // left of corner 0; swapping both pairs turns x values of 120 and 80 into 80 and 120 for the
    // test.
    sQuad quad = binding->sprite->quad;
    if (quad.corners[1].x < quad.corners[0].x) {
      std::swap(quad.corners[0], quad.corners[1]);
      std::swap(quad.corners[2], quad.corners[3]);
    }
    if (HitTestSpriteQuad(binding->sprite, quad, x, y)) {
      return &fish;
    }
  }
  return nullptr;
}

CStoneNode* FishingTank::StoneAt(int x, int y) {
  for (CStoneNode& stone : stones) {
    // A taken stone may still be on screen, dissolving or being delivered, and must not be caught
    // again.
    if ((stone.flags & kStoneTaken) != 0) {
      continue;
    }
    const NodeSpriteBinding* binding = bindings.Find(&stone);
    if (binding != nullptr && HitTestBoundSprite(*binding, x, y)) {
      return &stone;
    }
  }
  return nullptr;
}

// Expects a node that hangs on the root. Its position becomes relative to the catch point, hence
// the zeros. It must leave the root first, because AddChild does not unlink the old parent and the
// node would then be updated through both.
void FishingTank::HangOnHook(CSceneNode* node, int soundId) {
  node->x = 0.0f;
  node->y = 0.0f;
  root.RemoveChild(node);
  catchPoint.AddChild(node);
  ShowHandCel(2);
  PlayGameSound(soundId);
  // Up at the speed it went down.
  hookArm.MoveTo(hookArm.restX, hookArm.restY, hookArm.elapsed);
  hookArm.state = kReturningWithCatch;
}

void FishingTank::CatchFish(CFishNode* fish) {
  if (fish->IsRunning()) {
    fish->SetPaused(true);
  }
  HangOnHook(fish, ResId::SOUND_FISH);
}

void FishingTank::CatchStone(CStoneNode* stone) {
  HangOnHook(stone, ResId::SOUND_AKVA_CHUPA);
}

void FishingTank::ShowHandCel(int column) {
  if (NodeSpriteBinding* hand = bindings.Find(&hook)) {
    ShowCelColumn(hand->sprite, column);
  }
}

// The event says only that a move stopped; the state at that moment tells which leg it was. The
// handlers therefore have to set the new state whenever they start a new move.
void FishingTank::OnProcessEvent(zkt::time_process<int>* process, int event, int) {
  if (event != zkt::kProcessStopped) {
    return;
  }
  if (Is(process, carriage)) {
    if (carriage.state == kOutbound) {
      TurnBack();
    } else if (carriage.state == kReturning || carriage.state == kReturningWithCatch) {
      StopObjectSound(soundHorizontal);
      OnCarriageHome();
    }
  } else if (Is(process, hookArm)) {
    if (hookArm.state == kOutbound) {
      OnHookBottom();
    } else if (hookArm.state == kReturning || hookArm.state == kReturningWithCatch) {
      PlayObjectSound(soundHorizontal);
      StopObjectSound(soundVertical);
      OnHookUp();
    }
  } else if (Is(process, deliveryCarrier)) {
    OnDeliveryArrived();
  } else if (Is(process, numberCarrier)) {
    OnNumberArrived();
  }
}

void FishingTank::OnDeliveryArrived() {
  if (deliveryCarrier.children.empty()) {
    return;
  }
  // The delivery carrier is given nothing but stones, in OnCarriageHome, which makes this cast
  // valid.
  auto* stone = static_cast<CStoneNode*>(deliveryCarrier.children.back());
  deliveryCarrier.RemoveChild(stone);
  if (!bindings.Remove(stone)) {
    return;
  }
  char name[24];
  // deliveredCount still excludes this stone, so the first delivery uses txtNumber0 and slot 0. It
  // rises only when the number lands.
  std::snprintf(name, sizeof name, "txtNumber%i", deliveredCount);
  sObj* number = FindObject(*levelScene, name);
  if (number == nullptr) {
    return;
  }
  number->SetVisible(true);
  if (auto* text = dynamic_cast<sObjText*>(number)) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%i", stone->number);
    text->text = digits;
  }
  numberCarrier.x = deliveryCarrier.x;
  numberCarrier.y = deliveryCarrier.y;
  // A missing slot leaves the number where the stone was delivered.
  const sObj* slot = deliveredCount < 4 ? numberSlots[deliveredCount] : nullptr;
  sVector2 target = slot != nullptr ? slot->center : sVector2{numberCarrier.x, numberCarrier.y};
  if (auto* text = dynamic_cast<sObjText*>(number);
      slot != nullptr && text != nullptr && text->font != nullptr) {
    // A text is written from the top of its box: the box goes down by what its line leaves free,
    // so that the digits, not the box, stand in the middle of the slot.
    const float box = text->quad.corners[3].y - text->quad.corners[0].y;
    const float line = static_cast<float>(text->font->GetAscent() - text->font->GetAscentPadding() +
                                          text->font->GetDescent());
    // A box 40 high with a line of 24 leaves 16 free, so the target moves down by 8.
    target.y += (box - line) / 2.0f;
  }
  bindings.Add(&numberCarrier, number);
  numberCarrier.SetDirty();
  numberCarrier.MoveToAtSpeed(target.x, target.y, kDeliverySpeed);
  // If the move did not start, no stop event will follow, so the arrival is handled here;
  // otherwise the count would not rise.
  if (!numberCarrier.IsRunning()) {
    OnNumberArrived();
  }
}

// The slot is read with the old count, so the increment comes last. Deliveries after the fourth
// have no slot but still count.
void FishingTank::OnNumberArrived() {
  bindings.Remove(&numberCarrier);
  if (deliveredCount < 4) {
    ShowCelColumn(numberSlots[deliveredCount], 2);
  }
  ++deliveredCount;
}

void FishingTank::TurnBack() {
  // The carriage has covered the full distance, so the way back gets the full number of ticks. In
  // kReturning a hook may still be dropped.
  carriage.MoveTo(carriage.restX, carriage.restY, carriage.ticks);
  carriage.state = kReturning;
  hookSwing.Swing(-20.0f, kSwingStepTicks);
}

// Reached when the arm went all the way down without a catch; it comes up over the full time.
void FishingTank::OnHookBottom() {
  if (bindings.Find(&hook) != nullptr) {
    ShowHandCel(3);
    PlayGameSound(ResId::SOUND_AKVA_CHUPA);
  }
  hookArm.MoveTo(hookArm.restX, hookArm.restY, hookArm.ticks);
  hookArm.state = kReturning;
}

void FishingTank::OnHookUp() {
  hookArm.state = kIdle;
  if (carriage.state == kOutbound) {
    // Home from where it stopped, as fast as it came.
    carriage.MoveTo(carriage.restX, carriage.restY, carriage.elapsed);
    // Set even when the hook comes up empty: the state marks this trip's drop as used.
    carriage.state = kReturningWithCatch;
    hookSwing.Swing(-20.0f, kSwingStepTicks);
  } else if (carriage.state == kReturning) {
    // The way home had already begun, so the paused move goes on to the same target instead of
    // starting afresh.
    if (carriage.IsRunning() && carriage.IsPaused()) {
      carriage.SetPaused(false);
    }
    carriage.state = kReturningWithCatch;
    hookSwing.Swing(-20.0f, kSwingStepTicks);
  }
}

void FishingTank::OnCarriageHome() {
  carriage.state = kIdle;
  hookSwing.Swing(10.0f, kSwingStepTicks);
  if (bindings.Find(&hook) != nullptr) {
    ShowHandCel(1);
    PlayGameSound(ResId::SOUND_AKVA_CHUPA);
  }
  if (catchPoint.children.empty()) {
    return;
  }
  CSceneNode* caught = catchPoint.children.front();
  catchPoint.RemoveChild(caught);
  // RemoveChild leaves the world matrix alone, so this is still the place where the catch was last
  // shown. The root stays at 0, 0, which lets world coordinates serve as the position under it or
  // under a carrier's parent.
  const sVector2 at = caught->WorldPosition();
  caught->x = at.x;
  caught->y = at.y;
  caught->SetDirty();
  NodeSpriteBinding* binding = bindings.Find(caught);
  if (caught->tag == kStoneTag) {
    auto* stone = static_cast<CStoneNode*>(caught);
    // Set for unwanted stones too, so that StoneAt skips both kinds from now on.
    stone->flags |= kStoneTaken;
    if ((stone->flags & kStoneWanted) != 0) {
      // The carrier takes over the stone's place and the stone goes to 0, 0 within it, so nothing
      // jumps when the flight starts.
      deliveryCarrier.x = stone->x;
      deliveryCarrier.y = stone->y;
      stone->x = 0.0f;
      stone->y = 0.0f;
      deliveryCarrier.AddChild(stone);
      deliveryCarrier.SetDirty();
      deliveryCarrier.MoveToAtSpeed(320.0f, 300.0f, kDeliverySpeed);
      if (binding != nullptr) {
        binding->sprite->PlayAnimation("stone_scale");
        if (auto* sprite = dynamic_cast<sObjSprite*>(binding->sprite)) {
          sprite->StartCelAnimation();
        }
        PlayGameSound(ResId::SOUND_FIND);
      }
    } else {
      root.AddChild(stone);
      // A wrong stone sinks back to the bottom while it dissolves.
      stone->MoveToAtSpeed(stone->x, stone->homeY, kSinkSpeed);
      if (binding != nullptr) {
        binding->sprite->PlayAnimation("stone_dilution");
      }
    }
  } else if (caught->tag == kFishTag) {
    root.AddChild(caught);
    static_cast<CFishNode*>(caught)->SwimToRandomPoint();
  }
}

void FishingTank::OnNodeTransformed(CSceneNode* node) {
  if (node == &thread) {
    if (NodeSpriteBinding* binding = bindings.Find(&thread)) {
      auto* bar = dynamic_cast<sObjProgress*>(binding->sprite);
      if (bar != nullptr && bar->barImage != nullptr && bar->barImage->GetWidth() > 0) {
        // The arm's drop sets the thread's length as a part of the bar: with the arm at 195 and a
        // bar 390 wide, the target is 0.5.
        bar->SetTarget(thread.parent->y / static_cast<float>(bar->barImage->GetWidth()));
      }
    }
  }
  // Called for each node that has the tank as its listener, after its world matrix is rebuilt, so
  // the sprite follows the new position.
  bindings.ProjectNode(node);
}

void FishingTank::PlayGameSound(int resourceId) {
  if (gGameApp != nullptr) {
    gGameApp->PlaySound(SoundById(static_cast<ResourceId>(resourceId)));
  }
}
