/*
 * Bounces items across a gap on a trampoline that follows the pointer. An item waits in state 0
 * off the left side, flies in state 1 and ends in state 2 when it leaves on the right; one that
 * falls below the screen goes back to state 0. Update moves the items, starts a new flight at each
 * bounce and releases waiting items in growing waves. An item's quad and flight.centre must move
 * together, because the hit tests use the centre and the drawing uses the quad.
 */
#include "game/minigames/cObjGameMini11.h"

#include "game/minigames/LevelNumbers.h"
#include "game/minigames/MiniGameRegistry.h"
#include "game/minigames/PuzzleGeometry.h"
#include "game/ResourceIds.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "scene/DataArchive.h"
#include "scene/GameRandom.h"
#include "scene/sObj.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace Kivo::Puzzles;

namespace {

MiniGameRegistration kind11Registration("jumper", [] { return std::make_unique<cObjGameMini11>(); });

void SetTimer(CountdownTimer& timer, float seconds) {
  timer.total = seconds;
  timer.remaining = seconds;
  timer.step = 0.01f;
}

} // namespace

void JumperItem::Place(sVector2 centre, float w, float h) {
  flight.centre = centre;
  quad = {{{centre.x - w / 2, centre.y - h / 2},
           {centre.x + w / 2, centre.y - h / 2},
           {centre.x + w / 2, centre.y + h / 2},
           {centre.x - w / 2, centre.y + h / 2}}};
}

void JumperItem::Move(float dx, float dy) {
  MoveQuad(quad, dx, dy);
  flight.centre.x += dx;
  flight.centre.y += dy;
}

void JumperItem::Rotate(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  for (sVector2& p : quad.corners) {
    const float x = p.x - flight.centre.x, y = p.y - flight.centre.y;
    p = {flight.centre.x + x * c - y * s, flight.centre.y + x * s + y * c};
  }
}

void cObjGameMini11::Load(Scene* level, Scene* hud) {
  cObjMiniBase::Load(level, hud);
  const sObj* root = LevelRoot(*this);
  compression = 0;
  leftX = 100, leftY = 500, rightX = 574, rightY = 500;
  leftInWave = 1, nextWave = 2;
  int count = 10;
  ReadLevelNumber(*this, root, "_iNumObj", 0, kMaxLevelItems, count);
  for (auto [key, value] : {std::pair{"_iLeftY", &leftY}, std::pair{"_iLeftX", &leftX},
                            std::pair{"_iRightY", &rightY}, std::pair{"_iRightX", &rightX}}) {
    ReadLevelNumber(*this, root, key, -kMaxLevelCoordinate, kMaxLevelCoordinate, *value);
  }
  savedEffect = level != nullptr ? ::FindObject(*level, "effElElapsed") : nullptr;
  trampolineImage = GetResImage("jumper");
  springImage = GetResImage("spring");
  char key[16];
  for (int i = 0; i < 6; ++i) {
    std::snprintf(key, sizeof key, "round%d", i + 1);
    pictures[i] = GetResImage(key);
  }
  springHalf = springImage != nullptr ? static_cast<float>(springImage->GetWidth() / 2) : 0.0f;
  itemW = pictures[0] != nullptr ? static_cast<float>(pictures[0]->GetWidth()) : 0.0f;
  itemH = pictures[0] != nullptr ? static_cast<float>(pictures[0]->GetHeight()) : 0.0f;
  // Halfway between the right limit and the screen edge at 680: the default rightX of 574 gives
  // 627.
  exit = {rightX + (680 - rightX) * 0.5f, rightY - itemH / 2};
  entry = {leftX * 0.5f, leftY - itemH / 2};
  half = trampolineImage != nullptr ? static_cast<float>(trampolineImage->GetWidth() / 2) : 0.0f;
  const float top = exit.y + 40;
  const float bottom =
      top + (trampolineImage != nullptr ? static_cast<float>(trampolineImage->GetHeight()) : 0.0f);
  trampoline = {{{340 - half, top}, {340 + half, top}, {340 + half, bottom}, {340 - half, bottom}}};
  trampolineCentre = QuadCentre(trampoline);
  // No pointer yet: the first update puts the trampoline at its left limit.
  mouse = {};
  items.assign(static_cast<std::size_t>(count), {});
  for (JumperItem& item : items) {
    ToStart(item);
  }
  SetTimer(launch, 3);
}

void cObjGameMini11::ToStart(JumperItem& item) {
  item.state = 0;
  item.visible = true;
  item.picture = static_cast<int>(Rand(60) / 10);
  // Place builds a fresh upright quad, which clears the turn left from an earlier flight; the move
  // then puts the item out of view.
  item.Place({0, leftY - itemW / 2}, itemW, itemH);
  item.Move(-100, 0);
}

void cObjGameMini11::ThrowOn(JumperItem& item) {
  // Thrown further right, but never past where the trampoline can follow.
  const float x = item.flight.centre.x;
  const JumperReach reach = ClampThrow(x + 60, x + 300, leftX, rightX);
  item.flight.Launch({RandFloat(reach.low, reach.high), exit.y}, RandFloat(120, 190));
  item.state = 1;
}

void cObjGameMini11::Dip(float dy) {
  MoveQuad(trampoline, 0, dy);
  trampolineCentre.y += dy;
}

int cObjGameMini11::Saved() const {
  int saved = 0;
  for (const JumperItem& item : items) {
    saved += item.state == 2;
  }
  return saved;
}

// With 4 of 10 items saved the text shows 6 and the result is 0.4. No items counts as complete,
// and a null format leaves text unchanged.
float cObjGameMini11::GetItemsText(const char* format, std::string& text) {
  const int count = static_cast<int>(items.size());
  const int saved = Saved();
  // The format comes from the data: only a single integer conversion is used.
  const char* percent = format != nullptr ? std::strchr(format, '%') : nullptr;
  if (percent != nullptr && percent[1] == 'd' && std::strchr(percent + 2, '%') == nullptr) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, count - saved);
    text = buffer;
  } else if (format != nullptr) {
    text = format;
  }
  return count == 0 ? 1.0f : static_cast<float>(saved) / static_cast<float>(count);
}

void cObjGameMini11::Update(int updateCount) {
  cObjMiniBase::Update(updateCount);
  launch.Tick();
  // The trampoline may pass each limit by 15: with the default limits and a half width of 40, its
  // centre stays between 125 and 549.
  mouse.x = std::max(mouse.x, leftX + half - 15);
  mouse.x = std::min(mouse.x, rightX - half + 15);
  trampoline.corners[0].x = trampoline.corners[3].x = mouse.x - half;
  trampoline.corners[1].x = trampoline.corners[2].x = mouse.x + half;
  trampolineCentre.x = mouse.x;
  // Each hit pushes the trampoline down by 10, and 0.2 of that returns per update. The last step
  // takes exactly what is left, so it ends at its old height.
  if (compression != 0) {
    const float back = compression - 0.2f > 0 ? 0.2f : compression;
    compression -= back;
    Dip(-back);
  }
  // Due on one update in four, for all flying items at once.
  const bool trailDue = trailCounter == 3;
  trailCounter = trailDue ? 0 : trailCounter + 1;
  for (JumperItem& item : items) {
    if (item.state != 1) {
      continue;
    }
    item.Move(item.flight.velocity.x, item.flight.velocity.y);
    item.Rotate(-0.04f);
    // Velocity changes after the move, so the first step of a flight uses the launch velocity as
    // it was set.
    item.flight.velocity.x += item.flight.acceleration.x;
    item.flight.velocity.y += item.flight.acceleration.y;
    if (trailDue && trail != nullptr) {
      StartEffectAt(trail, item.flight.centre);
    }
    const sVector2 c = item.flight.centre;
    if (IsPointInQuad(trampoline, c.x, c.y)) {
      compression += 10;
      Dip(10);
      // Within reach of the right side the item is aimed at the exit, otherwise it is thrown on.
      // With exit.x at 627 and half at 40, that means from x 287 onwards.
      if (exit.x - half <= c.x + 300) {
        item.flight.Launch(exit, 130);
      } else {
        ThrowOn(item);
      }
      PlayGameSound(SOUND_SPRING);
      continue;
    }
    // An item counts as gone when its centre is half a trampoline width past the bottom or right
    // edge. Height is checked first, so one that is also below 600 is lost, not saved.
    if (c.y - half > 600 || c.x - half > 680) {
      if (c.y > 600) {
        ToStart(item);
        PlayGameSound(SOUND_OUT_SCREEN);
      } else {
        item.state = 2;
        item.visible = false;
        StartEffectAt(savedEffect, c);
        PlayGameSound(SOUND_GOOD_OBJECT);
      }
      continue;
    }
    // The squared distance means within about 3.2 pixels. From the exit the item is aimed at x
    // 738, beyond the right edge, where the test above saves it; from the entry it gets its first
    // throw over the gap.
    if (exit.DistanceSq(c) < 10) {
      item.flight.Launch({738, 118}, 80);
      PlayGameSound(SOUND_SPRING);
    } else if (entry.DistanceSq(c) < 10) {
      ThrowOn(item);
      PlayGameSound(SOUND_SPRING);
    }
  }
  // Each firing releases one waiting item, and leftInWave counts down even if none is waiting. The
  // first wave has one item; after 7 seconds come two, 0.8 seconds apart, then three, and so on.
  if (launch.remaining == 0 || launch.total == 0) {
    for (JumperItem& item : items) {
      if (item.state == 0) {
        item.flight.Launch(entry, 80);
        item.state = 1;
        break;
      }
    }
    if (--leftInWave == 0) {
      leftInWave = nextWave++;
      SetTimer(launch, 7);
    } else {
      SetTimer(launch, 0.8f);
    }
  }
  const float cx = trampolineCentre.x, cy = trampolineCentre.y;
  // The foot stays at 600 while the top follows the trampoline, so the spring shortens with each
  // dip.
  spring = {{{cx - springHalf, cy}, {cx + springHalf, cy}, {cx + springHalf, 600}, {cx - springHalf, 600}}};
  if (!won) {
    won = Saved() == static_cast<int>(items.size());
  }
}

void cObjGameMini11::Draw(Kivo::Graphics* g) {
  cObjMiniBase::Draw(g);
  BeginLevelDraw(*this, g);
  g->SetColorARGB(100, 0, 0, 0);
  g->FillRect3D(0, 0, 680, 600);
  g->SetColorARGB(255, 255, 255, 255);
  g->DrawCellQuad(springImage, spring, 1, 1);
  g->DrawCellQuad(trampolineImage, trampoline, 1, 1);
  for (const JumperItem& item : items) {
    if (item.visible) {
      g->DrawCellQuad(pictures[item.picture], item.quad, 1, 1);
    }
  }
  EndLevelDraw(g);
}
