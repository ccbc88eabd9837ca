/*
 * Runs a quest level where items are carried to the elements that need them and collectibles fly
 * to their targets. Load sorts the level's game sprites by group, then ReadElement links elements
 * by name. OnMouseDown starts a change and Update completes it when its animation has ended. Links
 * are removed as they are used, so once no element has needs or opens left, OpenElement enters the
 * end phase. RunFinalSequence then starts endTimer, and its running out sets won.
 */
#include "game/minigames/cObjGameMini15.h"

#include "game/GameApp.h"
#include "game/GameGlobals.h"
#include "game/minigames/cObjGameMini16.h"
#include "game/minigames/FindItems.h"
#include "game/minigames/LevelNumbers.h"
#include "game/minigames/MiniGameRegistry.h"
#include "game/ResourceIds.h"
#include "render/Graphics.h"
#include "scene/DataArchive.h"
#include "scene/HitTestImage.h"
#include "scene/PropertyList.h"
#include "scene/sCamera.h"
#include "scene/sObjEff.h"
#include "scene/sObjGameSprite.h"
#include "scene/sObjSound.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

MiniGameRegistration kind15Registration("quest", [] { return std::make_unique<cObjGameMini15>(); });

constexpr int kTypeSprite = 3;
constexpr int kTypeGameSprite = 7;

void PlayQuestSound(int id) {
  if (gGameApp != nullptr && id >= 0) {
    gGameApp->PlaySound(id);
  }
}

bool Hits(const sObjGameSprite* object, sVector2 point) {
  if (object->quadHit) {
    return IsPointInQuad(object->quad, point.x, point.y);
  }
  // The image test gets the point relative to corner 0: with that corner at (200, 100), a press at
  // (215, 130) is tested at (15, 30).
  return HitTestImage(object->image,
                      sVector2{point.x - object->quad.corners[0].x, point.y - object->quad.corners[0].y});
}

// An object that opens later starts in the colour of its "appear" animation's first frame.
void TakeAppearColour(sObj* object) {
  const AnimationRecord* appear = object->FindAnimation("appear");
  if (appear == nullptr || appear->frames.empty()) {
    return;
  }
  const KeyFrame& first = appear->frames.front();
  object->alpha = static_cast<int>(first.alpha);
  object->red = static_cast<int>(first.red);
  object->green = static_cast<int>(first.green);
  object->blue = static_cast<int>(first.blue);
}

void CollectIfAppearing(sObj* object) {
  if (GetProperty(object, "_iEffAppear") == "1") {
    if (auto* sprite = dynamic_cast<sObjSprite*>(object); sprite != nullptr) {
      // EmitAppearEffect picks its points from this list and does nothing when it is empty.
      sprite->CollectOpaquePixels();
    }
  }
}

// Only the first effect follows a carried item, so only that one is stopped on release; the whole
// list is started when the element opens.
void StopFirstEffect(QuestElement& element) {
  if (!element.effects.empty()) {
    element.effects.front()->Stop();
  }
}

void PlayElementSound(QuestElement& element) {
  if (auto* sound = dynamic_cast<sObjSound*>(element.sound); sound != nullptr) {
    sound->Play();
  }
}

bool Visible(const sObj* object) {
  return object->visible;
}

} // namespace

cObjGameMini15::~cObjGameMini15() = default;

void cObjGameMini15::Load(Scene* level, Scene* hud) {
  cObjMiniBase::Load(level, hud);
  AnimationRecord* finded = PrepareFindedAnimation(FindObject("soundFind"));
  collectedSound = FindObject("soundCollected");
  appearEffect = FindObject("effSprAppear");
  elements.clear();
  collectibles.clear();
  labels.clear();
  // These pointed into the elements destroyed just above and would dangle.
  held = hovered = finalElement = nullptr;
  endPhase = 0;
  hintAvailable = true;
  if (level == nullptr || level->empty()) {
    return;
  }
  lastCamera = ::FindObject(*level, "cameraLast");
  endWithoutClick = !GetProperty(level->front(), "end_level_wo_click").empty();

  auto* camera = dynamic_cast<sCamera*>(lastCamera);
  for (sObj* object : *level) {
    // Without a "cameraLast" the cast gives null, and every object's camera is set to null.
    object->camera = camera;
    if (object->typeCode != kTypeGameSprite) {
      continue;
    }
    auto* sprite = static_cast<sObjGameSprite*>(object);
    if (sprite->group == 3 || sprite->group == 4) {
      // Elements live on the heap so that their addresses hold while the vector grows; needs,
      // opens, held and labels all keep raw pointers to them.
      auto element = std::make_unique<QuestElement>();
      element->object = sprite;
      elements.push_back(std::move(element));
    } else if (sprite->group == 1) {
      const std::string to = GetProperty(sprite, "_sObjTo");
      if (to.empty()) {
        continue;
      }
      // For a collectible, 1 means waiting, 2 picked up and 3 arrived.
      sprite->gameState = 1;
      if (finded != nullptr) {
        sprite->animations.push_back(*finded);
      }
      collectibles.push_back(QuestCollectible{sprite, ::FindObject(*level, to), nullptr});
    }
  }
  // A second pass, because an element may name one that comes later in the level and FindElement
  // sees only those already in the list.
  for (auto& element : elements) {
    ReadElement(*element);
  }
  if (finalElement == nullptr && !endWithoutClick) {
    Refuse("no element with \"_sElem\" \"final\" and no \"end_level_wo_click\"");
  }
  for (QuestCollectible& collectible : collectibles) {
    const std::string enable = GetProperty(collectible.item, "_sObjEnable");
    if (!enable.empty()) {
      collectible.element = FindElement(enable);
    }
  }
  for (auto& element : elements) {
    // A label with non-zero alpha belongs to an element with a place. The count is written only
    // now, when all properties have been read and targets is complete.
    if (element->label.alpha != 0) {
      element->label.text = std::to_string(element->targets.size());
    }
  }
}

void cObjGameMini15::ReadElement(QuestElement& e) {
  sObjGameSprite* o = e.object;
  e.final = false;
  e.active = true;
  e.appearPending = e.endPending = false;
  e.disabled = 0;
  e.byHand = false;
  e.needs.clear();
  e.opens.clear();
  e.shows.clear();
  e.ends.clear();
  e.targets.clear();
  e.place = nullptr;
  e.label.alpha = 0;
  e.effects.clear();
  o->InitSparkles(20, 1.0f, 3.0f);
  e.sound = FindObject("soundUniQuest");
  for (const AnimationRecord& record : o->animations) {
    if (record.name == "appear") {
      // An element with an "appear" animation takes no presses until another one opens it and
      // Update sets active again.
      e.active = false;
      TakeAppearColour(o);
      break;
    }
  }
  auto indexed = [o](const char* format, int i) {
    char key[64];
    std::snprintf(key, sizeof key, format, i);
    return GetProperty(o, key);
  };
  for (const auto& [key, value] : o->properties) {
    int n = 0;
    if (key == "_iNumElemFromOpen" || key == "_iNumElemToOpen" || key == "_iNumElEndAnimPlay" ||
        key == "_iNumObjFrom" || key == "_iNumElemToOpenSpr" || key == "_iDisableMouse") {
      // Keys other than these leave n at 0. The numbered names that go with a count start at 1, so
      // a count of 3 reads the names ending in _1 to _3.
      ReadLevelNumber(*this, o, key.c_str(), 0, key == "_iDisableMouse" ? 255 : kMaxLevelItems, n);
    }
    if (key == "_iNumElemFromOpen") {
      for (int i = 1; i <= n; ++i) {
        const std::string v = indexed("_sElemFromOpen_%d", i);
        // This word stands in place of an element name: the element opens on a plain press, with
        // no item carried to it.
        if (v == "by_hand") {
          e.byHand = true;
        } else if (QuestElement* found = FindElement(v); found != nullptr) {
          // The listed order is kept and matters, since OnMouseDown accepts only the item at the
          // front.
          e.needs.push_back(found);
        }
      }
    } else if (key == "_iNumElemToOpen") {
      for (int i = 1; i <= n; ++i) {
        if (QuestElement* found = FindElement(indexed("_sElemToOpen_%d", i)); found != nullptr) {
          e.opens.push_back(found);
          CollectIfAppearing(found->object);
        }
      }
    } else if (key == "_iNumElEndAnimPlay") {
      for (int i = 1; i <= n; ++i) {
        if (QuestElement* found = FindElement(indexed("_sElemEndAnimPlay_%d", i)); found != nullptr) {
          e.ends.push_back(found);
        }
      }
    } else if (key == "_iNumObjFrom") {
      for (int i = 1; i <= n; ++i) {
        auto* target = dynamic_cast<sObjGameSprite*>(::FindObject(*levelScene, indexed("_sObjFrom_%d", i)));
        if (target != nullptr) {
          target->gameState = 1;
          // Targets start dim and brighten in Update when their collectible arrives.
          target->alpha = 150;
          e.targets.push_back(target);
        }
      }
      if (!e.targets.empty()) {
        // The element stays hidden until all its targets have been reached; CollectorArrived then
        // shows it at alpha 0 for Update to fade in.
        o->SetVisible(false);
        o->alpha = 0;
      }
    } else if (key == "_sSprPl") {
      e.place = ::FindObject(*levelScene, value);
      if (e.place != nullptr) {
        AnimationRecord rotate;
        MakeRotateAnimation(rotate);
        AnimationRecord showOff;
        MakeShowOffAnimation(showOff);
        // Added here so that the later "rotate" and "show_off" calls have animations of the
        // place's own to play.
        e.place->animations.push_back(rotate);
        e.place->animations.push_back(showOff);
        e.label.red = e.label.green = e.label.blue = e.label.alpha = 255;
        e.label.text.clear();
        e.label.align = -1;
        e.label.lineSpacing = 0;
        e.label.font = FONT_GENERAL;
        const sVector2 ru = e.place->quad.corners[1];
        // The box is 30 by 30, set from the place's corner 1: with that corner at (300, 100) it
        // runs from (281, 181) to (311, 211).
        e.label.quad.corners[0] = {ru.x - 19.0f, ru.y + 81.0f};
        e.label.quad.corners[1] = {ru.x + 11.0f, ru.y + 81.0f};
        e.label.quad.corners[2] = {ru.x + 11.0f, ru.y + 111.0f};
        e.label.quad.corners[3] = {ru.x - 19.0f, ru.y + 111.0f};
        labels.push_back(&e.label);
      }
    } else if (key == "_sElem") {
      if (value == "final") {
        e.final = true;
        finalElement = &e;
      }
    } else if (key == "_iDisableMouse") {
      e.disabled = n;
    } else if (key.rfind("_sEffDo", 0) == 0) {
      if (auto* effect = dynamic_cast<sObjEff*>(::FindObject(*levelScene, value)); effect != nullptr) {
        e.effects.push_back(effect);
      }
    } else if (key == "_iNumElemToOpenSpr") {
      for (int i = 1; i <= n; ++i) {
        sObj* shown = ::FindObject(*levelScene, indexed("_sElemToOpenSpr_%d", i));
        if (shown == nullptr) {
          continue;
        }
        if (shown->typeCode == kTypeSprite || shown->typeCode == kTypeGameSprite) {
          CollectIfAppearing(shown);
        }
        // Sets the colour the object waits in until OpenElement plays its "appear".
        TakeAppearColour(shown);
        e.shows.push_back(shown);
      }
    } else if (key == "_fVEffDeltaX") {
      ReadLevelNumber(*this, o, key.c_str(), -kMaxLevelCoordinate, kMaxLevelCoordinate, e.effectOffset.x);
    } else if (key == "_fVEffDeltaY") {
      ReadLevelNumber(*this, o, key.c_str(), -kMaxLevelCoordinate, kMaxLevelCoordinate, e.effectOffset.y);
    } else if (key == "_sSoundDo") {
      // Replaces the default sound set above; if the named object is not found or is no sound,
      // PlayElementSound stays silent.
      e.sound = FindObject(value);
    }
  }
}

QuestElement* cObjGameMini15::FindElement(const std::string& name) {
  for (auto& element : elements) {
    if (element->object->name == name) {
      return element.get();
    }
  }
  return nullptr;
}

QuestElement* cObjGameMini15::ElementAt(sVector2 point) {
  // Searched from the end, so of two overlapping elements the later one in the level is taken.
  for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
    QuestElement& e = **it;
    // An element is out of reach while it is animating in or out, and as long as it still waits
    // for targets. Visibility is not tested, so a carried item still answers at its home spot.
    if (e.disabled == 0 && !e.appearPending && !e.endPending && e.active && e.targets.empty() &&
        Hits(e.object, point)) {
      return &e;
    }
  }
  return nullptr;
}

QuestCollectible* cObjGameMini15::CollectibleAt(sVector2 point) {
  for (auto it = collectibles.rbegin(); it != collectibles.rend(); ++it) {
    // A collectible below full alpha cannot be picked up; GetHintPos reports such a one with a
    // different code.
    if (it->item->gameState == 1 && it->item->alpha == 255 && Hits(it->item, point)) {
      return &*it;
    }
  }
  return nullptr;
}

void cObjGameMini15::OnMouseMove(int x, int y) {
  pointer = sVector2{static_cast<float>(x), static_cast<float>(y)};
}

void cObjGameMini15::OnMouseUp(int x, int y, int clickCode) {
  (void)clickCode;
  pointer = sVector2{static_cast<float>(x), static_cast<float>(y)};
}

void cObjGameMini15::OnMouseDown(int x, int y, int clickCode) {
  pointer = sVector2{static_cast<float>(x), static_cast<float>(y)};
  if (won) {
    return;
  }
  if (held == nullptr) {
    QuestCollectible* c = CollectibleAt(pointer);
    if (c != nullptr && !c->item->gameFlag) {
      c->item->PlayAnimationMode("finded", 1);
      // State 2 only marks the pick-up. Update waits for "finded" to end before it lets the
      // collectible fly.
      c->item->gameState = 2;
      ResetMisclicks();
    } else if (x < 680 && endPhase != 2) {
      // Counted before the element steps, so a pick-up or an opening click is a misclick too.
      crossPoint = pointer;
      crossPending = true;
      OnMisclick();
    }
  }
  // A negative click code puts the carried item down. Only animatedQuad followed the pointer, so
  // showing the object again puts it back at its own quad.
  if (clickCode < 0) {
    if (held != nullptr) {
      held->object->SetVisible(true);
      StopFirstEffect(*held);
      held = nullptr;
    }
    return;
  }
  QuestElement* e = ElementAt(pointer);
  if (e == nullptr) {
    // A press on nothing makes a sound only while an item is carried, and the item stays in hand.
    if (held != nullptr) {
      PlayQuestSound(SOUND_MISS);
    }
    return;
  }
  if (e->final) {
    // With endWithoutClick set, OpenElement runs the sequence itself, so a press must not start it
    // a second time.
    if (!AnythingLeftToOpen() && !endWithoutClick) {
      RunFinalSequence();
    }
    return;
  }
  if (e->byHand) {
    ResetMisclicks();
    penaltyStarted = false;
    // Withdraws the cross that this same press asked for further up.
    crossPending = false;
    OpenElement(*e);
    e->byHand = false;
    if (hovered != nullptr) {
      StopHoverSparkles(*hovered);
      hovered = nullptr;
    }
  }
  sObjGameSprite* o = e->object;
  if (held == nullptr) {
    // Group 4 sprites can be carried, and the alpha test keeps out those still fading in.
    if (o->group == 4 && o->alpha == 255) {
      held = e;
      // From here animatedQuad is the carried copy, while quad keeps the home position for putting
      // the item back.
      o->animatedQuad = o->quad;
      o->UpdateAnimatedCenter();
      held->effectPoint = sVector2{o->center.x + e->effectOffset.x, o->center.y + e->effectOffset.y};
      if (!e->effects.empty()) {
        // The effect is given the address of a point inside the element, which Update moves along
        // with the item.
        e->effects.front()->StartFollowing(&held->effectPoint);
      }
      o->SetVisible(false);
    }
  } else if (o->group == 3) {
    // Items must come in the listed order. If A and B are needed, bringing B first only plays the
    // refusal sound and B stays in hand.
    if (!e->needs.empty() && e->needs.front() == held) {
      SendEvent(held->object->name);
      PlayElementSound(*held);
      e->needs.erase(e->needs.begin());
      if (held->place != nullptr) {
        held->place->OnAnimationEnd();
        held->place->PlayAnimation("show_off");
      }
      if (e->needs.empty()) {
        // With its last need met the element takes no more presses, as ElementAt skips any
        // non-zero value.
        e->disabled = 1;
        OpenElement(*e);
      }
      if (hovered != nullptr) {
        StopHoverSparkles(*hovered);
        hovered = nullptr;
      }
      // Group 1 is neither 3 nor 4, so pressing on the used item has no further effect; it also
      // stays hidden from when it was picked up.
      held->object->group = 1;
      StopFirstEffect(*held);
      held = nullptr;
    } else {
      PlayQuestSound(SOUND_QUEST_LOOSE);
    }
  } else if (held->place != nullptr && IsPointInQuad(held->place->quad, pointer.x, pointer.y)) {
    held->object->SetVisible(true);
    StopFirstEffect(*held);
    held = nullptr;
  }
}

bool cObjGameMini15::AnythingLeftToOpen() const {
  for (const auto& element : elements) {
    // The two lists double as the record of what remains: needs shrink item by item, and opens is
    // cleared when its element opens.
    if (!element->needs.empty() || !element->opens.empty()) {
      return true;
    }
  }
  return false;
}

void cObjGameMini15::RunFinalSequence() {
  if (finalElement == nullptr) {
    // A level without a final object ends as if it had been clicked.
    endTimer.remaining = endTimer.total;
    return;
  }
  QuestElement& f = *finalElement;
  PlayElementSound(f);
  f.object->PlayAnimation("end");
  for (sObjEff* effect : f.effects) {
    effect->Start();
  }
  for (QuestElement* other : f.ends) {
    other->object->PlayAnimation("end");
  }
  for (sObj* shown : f.shows) {
    shown->PlayAnimation("appear");
  }
  // Keeps a second press from starting the sequence again while the timer runs.
  f.disabled = 1;
  endTimer.remaining = endTimer.total;
  if (lastCamera != nullptr) {
    lastCamera->PlayAnimation("cam");
  }
  f.object->StopSparkles();
}

void cObjGameMini15::OpenElement(QuestElement& e) {
  for (QuestElement* other : e.opens) {
    other->object->PlayAnimation("appear");
    // Blocks presses on the element until Update sees the animation end and makes it active.
    other->appearPending = true;
    EmitAppearEffect(other->object);
  }
  for (sObj* shown : e.shows) {
    shown->PlayAnimation("appear");
    EmitAppearEffect(shown);
  }
  // Must come before the AnythingLeftToOpen test below, or this element would still count itself
  // as unopened and the end phase would not start.
  e.opens.clear();
  e.shows.clear();
  // The final element's own "end" animation and effects are left to RunFinalSequence.
  if (!e.final) {
    e.object->PlayAnimation("end");
    for (sObjEff* effect : e.effects) {
      effect->Start();
    }
    e.endPending = true;
  }
  // The phase test keeps "final_click" from being sent again if another element opens during phase
  // 1.
  if (AnythingLeftToOpen() || endPhase == 1) {
    return;
  }
  endPhase = 1;
  SendEvent("final_click");
  if (endWithoutClick) {
    RunFinalSequence();
  }
}

void cObjGameMini15::EmitAppearEffect(sObj* object) {
  auto* sprite = dynamic_cast<sObjSprite*>(object);
  auto* effect = dynamic_cast<sObjEff*>(appearEffect);
  if (sprite == nullptr || sprite->image == nullptr || effect == nullptr || sprite->opaquePixels.empty()) {
    return;
  }
  const int n = static_cast<int>(sprite->opaquePixels.size());
  // Under ten pixels the tenth would be 0 and the walk would never end.
  const int step = std::max(1, n / 10);
  // Walks the opaque pixels backwards in tenths: 100 pixels give a step of 10 and effects at
  // indexes 99, 89 and so on down to 9. Index 0 is never used, so a single pixel gives none.
  for (int d = n - 1; d > 0; d -= step) {
    sVector2 point;
    sprite->PixelToPoint(sprite->opaquePixels[static_cast<std::size_t>(d)], point);
    effect->StartAt(point);
  }
}

void cObjGameMini15::FlyCollectible(QuestCollectible& c) {
  SpinQuad(c.item);
  if (c.target == nullptr) {
    // Nowhere to fly: it arrives where it is.
    c.item->gameState = 3;
    c.item->SetVisible(false);
    return;
  }
  const sVector2 d{c.target->center.x - c.item->center.x, c.target->center.y - c.item->center.y};
  // The collectible moves 5 units a call and arrives once it is closer than that: from 52 away,
  // ten calls leave 2 and the eleventh ends the flight.
  if (Length(d) < 5.0f) {
    c.item->gameState = 3;
    c.item->SetVisible(false);
    return;
  }
  const sVector2 step = WithLength(d, 5.0f);
  MoveQuad(c.item->quad, step);
  // The centre moves together with the quad because the remaining distance is measured from it.
  c.item->center.x += step.x;
  c.item->center.y += step.y;
  // The effect starts on every third call. The counter belongs to the game, so collectibles in
  // flight at the same time share it.
  if (trailCounter >= 2) {
    StartEffectAt(trail, c.item->center);
    trailCounter = 0;
  } else {
    ++trailCounter;
  }
}

void cObjGameMini15::CollectorArrived(QuestElement* e) {
  if (e == nullptr) {
    return;
  }
  int left = 0;
  for (const sObjGameSprite* target : e->targets) {
    // Update marks the reached target with 3 before calling here, so that one is no longer
    // counted.
    left += target->gameState != 3 ? 1 : 0;
  }
  e->label.text = std::to_string(left);
  PlayQuestSound(SOUND_GOOD_OBJECT);
  if (left != 0) {
    return;
  }
  for (sObjGameSprite* target : e->targets) {
    target->SetVisible(false);
  }
  e->object->SetVisible(true);
  // Shown but fully transparent, so that Update can fade the element in where it has a place.
  e->object->alpha = 0;
  // An empty list is what lets ElementAt find this element from now on.
  e->targets.clear();
  PlaySoundObject(collectedSound);
}

void cObjGameMini15::StartHoverSparkles(QuestElement& e) {
  e.object->StartSparkles(GetResImage("rocket_spark"));
}

void cObjGameMini15::StopHoverSparkles(QuestElement& e) {
  e.object->StopSparkles();
}

void cObjGameMini15::Update(int updateCount) {
  cObjMiniBase::Update(updateCount);
  if (won) {
    return;
  }
  if (endTimer.IsRunning()) {
    endTimer.Tick();
    if (endTimer.remaining == 0.0f) {
      won = true;
    }
    // While the end timer runs, the carried item, hovering, fades and collectibles all stand
    // still.
    return;
  }
  for (auto& element : elements) {
    QuestElement& e = *element;
    sObjGameSprite* o = e.object;
    // Cross-fades a completed element with its place: alpha rises by 3 an update, reaching 252
    // after 84, and the next update snaps it to 255 and gives the place its new image.
    if (Visible(o) && e.place != nullptr && o->alpha != 255) {
      if (o->alpha >= 252) {
        o->alpha = 255;
        e.label.alpha = 0;
        if (auto* place = dynamic_cast<sObjSprite*>(e.place); place != nullptr) {
          place->image = GetResImage("full_add");
          place->additive = true;
        }
        e.place->PlayAnimation("rotate");
        e.place->alpha = 255;
      } else {
        e.place->alpha = std::max(0, e.place->alpha - 3);
        e.label.alpha = std::max(0, e.label.alpha - 3);
        o->alpha = std::min(255, o->alpha + 3);
      }
    }
    if (!IsAnimating(o)) {
      if (e.appearPending) {
        e.appearPending = false;
        e.active = true;
        // The animation worked on animatedQuad; copying it makes hit tests use the place where the
        // object ended up.
        o->quad = o->animatedQuad;
      } else if (e.endPending) {
        e.endPending = false;
        o->quad = o->animatedQuad;
      }
    }
  }
  if (held != nullptr) {
    sObjGameSprite* o = held->object;
    // Shifts the carried quad so that corner 0 sits on the pointer: with the corner at (100, 100)
    // and the pointer at (130, 90) everything moves by (30, -10).
    const sVector2 d{pointer.x - o->animatedQuad.corners[0].x, pointer.y - o->animatedQuad.corners[0].y};
    for (sVector2& corner : o->animatedQuad.corners) {
      corner.x += d.x;
      corner.y += d.y;
    }
    held->effectPoint.x += d.x;
    held->effectPoint.y += d.y;
  }
  if (endPhase == 0) {
    // Sparkles stop when the pointer leaves the image, which frees hovered for the next element.
    if (hovered != nullptr && hovered->object->sparklesOn &&
        !HitTestImage(hovered->object->image, sVector2{pointer.x - hovered->object->quad.corners[0].x,
                                                       pointer.y - hovered->object->quad.corners[0].y})) {
      StopHoverSparkles(*hovered);
      hovered = nullptr;
    }
    QuestElement* e = ElementAt(pointer);
    if (e != nullptr && e != hovered) {
      hovered = e;
      // Only elements that still wait for a press or an item sparkle.
      if (e->object->group == 3 && (e->byHand || !e->needs.empty())) {
        StartHoverSparkles(*e);
      }
    }
  } else if (endPhase == 1 && finalElement != nullptr && !IsAnimating(finalElement->object)) {
    StartHoverSparkles(*finalElement);
    endPhase = 2;
  }
  for (QuestCollectible& c : collectibles) {
    // A picked-up collectible takes one flight step per update, starting after its "finded"
    // animation.
    if (c.item->gameState == 2 && !IsAnimating(c.item)) {
      FlyCollectible(c);
    } else if (c.item->gameState == 3 && c.target != nullptr && c.target->alpha < 255) {
      // A target starting at 150 gains 10 an update up to 250, and the next update sets it to 255.
      // The arrival is reported just once, because the branch needs an alpha below 255.
      if (c.target->alpha >= 245) {
        c.target->alpha = 255;
        if (auto* target = dynamic_cast<sObjGameSprite*>(c.target); target != nullptr) {
          target->gameState = 3;
        }
        CollectorArrived(c.element);
      } else {
        c.target->alpha += 10;
      }
    }
  }
}

std::uint8_t cObjGameMini15::GetHintPos(sVector2& first, sVector2& second) {
  (void)second;
  if (collectibles.empty()) {
    hintAvailable = false;
    return 255;
  }
  const QuestCollectible* dimmed = nullptr;
  for (const QuestCollectible& c : collectibles) {
    if (c.item->gameState == 2 || c.item->gameState == 3) {
      continue;
    }
    // A collectible at full alpha is returned at once with code 1. A dimmed one is only
    // remembered, and returned with code 3 if no better one turns up.
    if (c.item->alpha == 255) {
      first = c.item->center;
      return 1;
    }
    dimmed = &c;
  }
  if (dimmed != nullptr) {
    first = dimmed->item->center;
    return 3;
  }
  hintAvailable = false;
  return 255;
}

void cObjGameMini15::Draw(Kivo::Graphics* g) {
  cObjMiniBase::Draw(g);
  BeginLevelDrawing(g);
  DrawLevelWithHud(*this, g);
  // Collectibles in flight are drawn after the level, so they pass over it.
  for (QuestCollectible& c : collectibles) {
    if (c.item->gameState == 2) {
      c.item->Draw(g);
    }
  }
  // The carried object was made invisible at pick-up, so its image is drawn here from the quad
  // that follows the pointer.
  if (held != nullptr && g != nullptr) {
    const sObjGameSprite* o = held->object;
    g->SetColorARGB(static_cast<std::uint8_t>(o->alpha), static_cast<std::uint8_t>(o->red),
                    static_cast<std::uint8_t>(o->green), static_cast<std::uint8_t>(o->blue));
    g->DrawCellQuad(o->image, o->animatedQuad, 1, 1);
  }
  for (sObjText* label : labels) {
    label->Draw(g);
  }
  EndLevelDrawing(g);
}
