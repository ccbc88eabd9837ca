/*
 * Digit wheels are rolled to a code, a handle checks it, and taking a key ends the level. Each
 * wheel is a pair of texts that take turns: one is shown while the other waits to roll in with the
 * neighbouring digit, and front tells which is which. Clicks act by state, and the later steps
 * follow from animations ending: "rot" starts "to_visible", whose end offers the key in state 2,
 * and the end of "finded" wins. Load must run first, since it attaches the roll and fade
 * animations and measures where the rolls start.
 */
#include "game/minigames/cObjGameMini17.h"

#include "game/GameApp.h"
#include "game/GameGlobals.h"
#include "game/minigames/FindItems.h"
#include "game/minigames/LevelNumbers.h"
#include "game/minigames/MiniGameRegistry.h"
#include "game/ResourceIds.h"
#include "render/Graphics.h"
#include "scene/AnimationLibrary.h"
#include "scene/GameRandom.h"
#include "scene/HitTestImage.h"
#include "scene/sObj.h"
#include "scene/sObjEff.h"
#include "scene/sObjSprite.h"
#include "scene/sObjText.h"

#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

MiniGameRegistration kind17Registration("seif", [] { return std::make_unique<cObjGameMini17>(); });

void PlayLockSound(int id) {
  if (gGameApp != nullptr && id >= 0) {
    gGameApp->PlaySound(id);
  }
}

// Just the two end frames are stored, and their key numbers are set here, so callers fill in
// nothing but the values that change.
void MakeTenKeyAnimation(AnimationRecord& record, const char* name, KeyFrame first, KeyFrame last) {
  record.name = name;
  record.keyCount = 10;
  record.rate = 20;
  record.playType = kPlayOnce;
  first.key = 0;
  last.key = 9;
  record.frames.clear();
  record.frames.push_back(first);
  record.frames.push_back(last);
}

// A null object or one that is not an sObjSprite counts as a miss, so after a true result the
// caller may use the pointer.
bool OnPicture(const sObj* object, sVector2 point) {
  const auto* sprite = dynamic_cast<const sObjSprite*>(object);
  return sprite != nullptr && HitTestImage(sprite->image, sVector2{point.x - object->quad.corners[0].x,
                                                                   point.y - object->quad.corners[0].y});
}

bool InQuad(const sObj* object, sVector2 point) {
  return object != nullptr && IsPointInQuad(object->quad, point.x, point.y);
}

void GlowOn(sObj* glow) {
  if (glow != nullptr && !IsAnimating(glow)) {
    glow->PlayAnimation("glow");
  }
}

void GlowOff(sObj* glow) {
  if (glow != nullptr) {
    glow->OnAnimationEnd();
    glow->alpha = 0;
  }
}

std::string DigitText(int n) {
  return std::to_string(n);
}

} // namespace

std::string NextDigitText(const std::string& text) {
  const int n = std::atoi(text.c_str());
  return DigitText(n == 9 ? 0 : n + 1);
}

std::string PreviousDigitText(const std::string& text) {
  const int n = std::atoi(text.c_str());
  return DigitText(n == 0 ? 9 : n - 1);
}

void MakeRollDownAnimation(AnimationRecord& record, sVector2 step) {
  KeyFrame last;
  last.translateY = step.y;
  MakeTenKeyAnimation(record, "roll_down", KeyFrame{}, last);
}

void MakeRollUpAnimation(AnimationRecord& record, sVector2 step) {
  KeyFrame last;
  last.translateY = -step.y;
  MakeTenKeyAnimation(record, "roll_up", KeyFrame{}, last);
}

void MakeToVisibleAnimation(AnimationRecord& record) {
  KeyFrame first;
  KeyFrame last;
  first.alpha = 0.0f;
  last.alpha = 255.0f;
  MakeTenKeyAnimation(record, "to_visible", first, last);
}

void cObjGameMini17::Load(Scene* level, Scene* hud) {
  cObjMiniBase::Load(level, hud);
  if (level == nullptr || level->empty()) {
    return;
  }
  const sObj* root = level->front();
  ReadLevelNumber(*this, root, "_iNumDigit", 1, kMaxWheels, wheelCount);
  if (const std::string value = GetProperty(root, "_iDigitIn"); !value.empty()) {
    code = value;
  }
  // Every wheel array holds four, and the code gives one digit per wheel.
  wheelCount = std::max(0, std::min(wheelCount, kMaxWheels));
  // A short code is filled with zeros at its end, so "12" with three wheels becomes "120" and
  // code[i] exists for each wheel.
  if (code.size() < static_cast<std::size_t>(wheelCount)) {
    code.append(static_cast<std::size_t>(wheelCount) - code.size(), '0');
  }

  handle = ::FindObject(*level, "sprRuchka");
  handleGlow = ::FindObject(*level, "sprRuchkaGlow");
  key = ::FindObject(*level, "sprKey");
  keyGlow = ::FindObject(*level, "sprKeyGlow");
  openedPicture = ::FindObject(*level, "sprOpened");
  triedList = dynamic_cast<sObjText*>(::FindObject(*level, "txtCodeDone"));
  wrongCaption = dynamic_cast<sObjText*>(::FindObject(*level, "txtWrong"));

  AnimationRecord toVisible;
  MakeToVisibleAnimation(toVisible);
  for (sObj* object : {key, openedPicture}) {
    if (object != nullptr) {
      object->animations.push_back(toVisible);
    }
  }
  if (AnimationRecord* finded = PrepareFindedAnimation(FindObject("soundFind"));
      finded != nullptr && key != nullptr) {
    key->animations.push_back(*finded);
  }
  AnimationRecord glow;
  MakeGlowAnimation(glow);
  for (sObj* object : {handleGlow, keyGlow}) {
    if (object != nullptr) {
      object->animations.push_back(glow);
    }
  }
  if (const sObj* clip = ::FindObject(*level, "rc_clip"); clip != nullptr) {
    clipQuad = clip->quad;
  } else {
    Refuse("no clip object \"rc_clip\"");
  }
  if (handle == nullptr) {
    Refuse("no handle \"sprRuchka\"");
  } else if (!handle->HasAnimation("rot")) {
    Refuse("the handle \"sprRuchka\" has no animation \"rot\"");
  }
  if (key == nullptr) {
    Refuse("no key \"sprKey\"");
  }
  for (int i = 0; i < wheelCount; ++i) {
    const char digit = code[static_cast<std::size_t>(i)];
    if (digit < '0' || digit > '9') {
      Refuse("\"_iDigitIn\" \"" + code + "\" holds more than digits");
      break;
    }
  }

  // A wheel without both its texts is left out: the wheels are those before the first missing one.
  for (int i = 0; i < wheelCount; ++i) {
    const std::string n = std::to_string(i + 1);
    auto* first = dynamic_cast<sObjText*>(::FindObject(*level, "txt_" + n + "_1"));
    auto* second = dynamic_cast<sObjText*>(::FindObject(*level, "txt_" + n + "_2"));
    if (first == nullptr || second == nullptr) {
      wheelCount = i;
      break;
    }
    front[i] = false;
    firstTexts[i] = first;
    first->text = DigitText(static_cast<int>(RandRange(0, 9)));
    secondTexts[i] = second;
    // Taken as the level lays them out: the first text stands where the digit is shown and the
    // second waits above it. The lower point is moved further down once the step is known.
    upperPoints[i] = second->center;
    lowerPoints[i] = first->center;
    second->text = NextDigitText(first->text);
    glows[i] = ::FindObject(*level, "glowTxt_" + n);
    if (glows[i] != nullptr) {
      glows[i]->animations.push_back(glow);
    }
    clueTexts[i] = dynamic_cast<sObjText*>(::FindObject(*level, "txt_" + n));
    if (clueTexts[i] != nullptr) {
      clueTexts[i]->text = std::string(1, code[static_cast<std::size_t>(i)]);
    }
  }
  if (wheelCount == 0) {
    Refuse("no wheel: the texts \"txt_1_1\" and \"txt_1_2\" are missing");
    return;
  }

  // Wheel 1's spacing serves all the wheels, so their texts must be laid out alike. With the
  // second text at y 100 and the first at 140 the step is 40.
  const sVector2 step{firstTexts[0]->center.x - secondTexts[0]->center.x,
                      firstTexts[0]->center.y - secondTexts[0]->center.y};
  AnimationRecord rollDown;
  MakeRollDownAnimation(rollDown, step);
  for (int i = 0; i < wheelCount; ++i) {
    // Swapping each clue with a random one shuffles the digits over the picture; i may equal j,
    // which changes nothing. The code itself stays in order.
    const int j = static_cast<int>(Rand(static_cast<std::uint32_t>(wheelCount)));
    if (clueTexts[i] != nullptr && clueTexts[j] != nullptr) {
      std::swap(clueTexts[i]->text, clueTexts[j]->text);
    }
    firstTexts[i]->animations.push_back(rollDown);
    secondTexts[i]->animations.push_back(rollDown);
  }
  AnimationRecord rollUp;
  MakeRollUpAnimation(rollUp, step);
  for (int i = 0; i < wheelCount; ++i) {
    // The lower point becomes the waiting place under the shown digit: 140 plus 40 gives 180, from
    // where a roll up by 40 ends at 140.
    lowerPoints[i].x += step.x;
    lowerPoints[i].y += step.y;
    firstTexts[i]->animations.push_back(rollUp);
    secondTexts[i]->animations.push_back(rollUp);
  }
}

// The hidden text is placed above with the next digit, then both move down together, one out and
// one in. It must be placed anew each time, as the last roll may have gone the other way. Flipping
// front at once makes the new digit count as entered while the wheel still moves.
void cObjGameMini17::RollDown(int wheel) {
  sObjText* shown = front[wheel] ? secondTexts[wheel] : firstTexts[wheel];
  sObjText* hidden = front[wheel] ? firstTexts[wheel] : secondTexts[wheel];
  hidden->SetCenter(upperPoints[wheel]);
  hidden->text = NextDigitText(shown->text);
  shown->PlayAnimation("roll_down");
  hidden->PlayAnimation("roll_down");
  front[wheel] = !front[wheel];
  PlayLockSound(SOUND_CHELK_SEIF);
}

// Mirror of RollDown: the hidden text starts below with the previous digit, so 0 is followed by 9.
void cObjGameMini17::RollUp(int wheel) {
  sObjText* shown = front[wheel] ? secondTexts[wheel] : firstTexts[wheel];
  sObjText* hidden = front[wheel] ? firstTexts[wheel] : secondTexts[wheel];
  hidden->SetCenter(lowerPoints[wheel]);
  hidden->text = PreviousDigitText(shown->text);
  shown->PlayAnimation("roll_up");
  hidden->PlayAnimation("roll_up");
  front[wheel] = !front[wheel];
  PlayLockSound(SOUND_CHELK_SEIF);
}

std::string cObjGameMini17::EnteredCode() const {
  std::string entered;
  for (int i = 0; i < wheelCount; ++i) {
    entered += (front[i] ? secondTexts[i] : firstTexts[i])->text;
  }
  return entered;
}

// True means the exact code. A wrong one is listed and announced only when it has the right digits
// in another order; a code with a wrong digit, or one already in the list, returns false without
// an event.
bool cObjGameMini17::CheckCode() {
  const std::string entered = EnteredCode();
  // The code can be longer than the wheels in use, as Load cuts wheelCount at the first missing
  // text.
  const std::string wanted = code.substr(0, static_cast<std::size_t>(wheelCount));
  if (entered == wanted) {
    return true;
  }
  if (triedList != nullptr && triedList->text.find(entered) != std::string::npos) {
    return false;
  }
  std::string left = entered;
  // Each wanted digit uses up one entered digit. For 1123, an entry of 1213 matches fully and is
  // listed, while 1223 fails at the second 1, because its single 1 is already struck out.
  for (const char digit : wanted) {
    const std::size_t at = left.find(digit);
    if (at == std::string::npos) {
      return false;
    }
    left[at] = '\0'; // matched
  }
  const int n = triedCount++;
  if (triedList != nullptr) {
    // Two codes go on a line: the second entry follows a comma and a space, the third a comma and
    // a line break, the fourth a space again.
    if (n % 2 == 1) {
      triedList->text += ", ";
    } else if (n != 0) {
      triedList->text += ",\n";
    }
    triedList->text += entered;
  }
  SendEvent("not_right_code");
  return false;
}

void cObjGameMini17::OnMouseDown(int x, int y, int clickCode) {
  const sVector2 point{static_cast<float>(x), static_cast<float>(y)};
  // A negative code turns the wheels back. Outside state 0 it falls through, so the key can be
  // taken with that button as well.
  if (clickCode < 0 && state == 0) {
    for (int i = 0; i < wheelCount; ++i) {
      // Both texts of a wheel roll together, so testing the first is enough. A click during a roll
      // is dropped, because a new roll would displace a text that is still moving. The glow's quad
      // is the click area, so a wheel without a glow can't be turned.
      if (!IsAnimating(firstTexts[i]) && InQuad(glows[i], point)) {
        RollUp(i);
      }
    }
    return;
  }
  if (state == 2 && OnPicture(key, point)) {
    if (keyGlow != nullptr) {
      keyGlow->SetVisible(false);
    }
    key->PlayAnimation("finded");
    state = 3;
  }
  if (state != 0) {
    return;
  }
  if (OnPicture(handle, point)) {
    PlayLockSound(SOUND_RUCHKA_SEIF);
    if (CheckCode()) {
      if (handleGlow != nullptr) {
        handleGlow->SetVisible(false);
      }
      handle->PlayAnimation("rot");
      PlayLockSound(SOUND_COLLECTED);
      // From here no click acts until the end of "to_visible" sets state 2.
      state = 1;
    }
    return;
  }
  for (int i = 0; i < wheelCount; ++i) {
    if (!IsAnimating(firstTexts[i]) && InQuad(glows[i], point)) {
      RollDown(i);
    }
  }
}

void cObjGameMini17::OnMouseMove(int x, int y) {
  const sVector2 point{static_cast<float>(x), static_cast<float>(y)};
  if (state == 2) {
    if (OnPicture(key, point)) {
      GlowOn(keyGlow);
      return;
    }
    GlowOff(keyGlow);
  }
  if (state != 0) {
    return;
  }
  if (OnPicture(handle, point)) {
    GlowOn(handleGlow);
    return;
  }
  GlowOff(handleGlow);
  for (int i = 0; i < wheelCount; ++i) {
    if (InQuad(glows[i], point)) {
      GlowOn(glows[i]);
    } else {
      GlowOff(glows[i]);
    }
  }
}

// Goes by the animation's name alone, whichever object played it, so these three names must stay
// reserved for the opening sequence.
void cObjGameMini17::OnAnimationEnd(std::string objectName, std::string animationName) {
  (void)objectName;
  if (animationName == "rot") {
    for (sObj* object : {key, openedPicture}) {
      if (object != nullptr) {
        object->PlayAnimation("to_visible");
      }
    }
    for (int i = 0; i < wheelCount; ++i) {
      if (clueTexts[i] != nullptr) {
        clueTexts[i]->SetVisible(false);
      }
    }
  } else if (animationName == "to_visible") {
    state = 2;
  } else if (animationName == "finded") {
    if (levelScene != nullptr) {
      for (const char* name : {"effKeyElapsed", "effKeyElapsed1", "effKeyElapsed2"}) {
        if (auto* effect = dynamic_cast<sObjEff*>(::FindObject(*levelScene, name)); effect != nullptr) {
          effect->Start();
        }
      }
    }
    if (key != nullptr) {
      key->SetVisible(false);
    }
    won = true;
  }
}

void cObjGameMini17::Draw(Kivo::Graphics* g) {
  cObjMiniBase::Draw(g);
  BeginLevelDrawing(g);
  if (g != nullptr) {
    // Corner 0 is taken as the top left, corner 1 gives the width and corner 3 the height. The
    // whole level with its HUD is cut to this rectangle.
    g->IntersectClip(static_cast<int>(clipQuad.corners[0].x), static_cast<int>(clipQuad.corners[0].y),
                     static_cast<int>(clipQuad.corners[1].x - clipQuad.corners[0].x),
                     static_cast<int>(clipQuad.corners[3].y - clipQuad.corners[0].y));
  }
  DrawLevelWithHud(*this, g);
  if (g != nullptr) {
    g->ClearClip();
  }
  // These texts belong to the level scene too; drawing them after the clip is cleared lets them
  // show outside it and on top of the other objects.
  for (int i = 0; i < wheelCount; ++i) {
    if (clueTexts[i] != nullptr) {
      clueTexts[i]->Draw(g);
    }
  }
  for (sObjText* text : {triedList, wrongCaption}) {
    if (text != nullptr) {
      text->Draw(g);
    }
  }
  EndLevelDrawing(g);
}
