/*
 * Darkness is cleared from a picture click by click until none is left. Load gathers the group 3
 * sprites as patches in state 0, OnMouseDown pales the one hit and moves it to state 3 when it
 * vanishes, and AllCleared then decides the win. The counter, the hint and the win test all read
 * that state, so a patch must reach 3 to count.
 */
#include "game/minigames/cObjGameMini16.h"

#include "game/GameApp.h"
#include "game/GameGlobals.h"
#include "game/minigames/FindItems.h"
#include "game/minigames/MiniGameRegistry.h"
#include "game/ResourceIds.h"
#include "scene/EffectEvents.h"
#include "scene/sObj.h"
#include "scene/sObjGameSprite.h"
#include "scene/sQuad.h"
#include "scene/TextTable.h"

#include <cmath>

namespace {

MiniGameRegistration kind16Registration("dusk", [] { return std::make_unique<cObjGameMini16>(); });

void PlayDuskSound(int id) {
  if (gGameApp != nullptr && id >= 0) {
    gGameApp->PlaySound(id);
  }
}

} // namespace

// One pass from left to right. "%%" is tested first so that its second sign can't start a
// conversion, and a second "%d" is copied as it stands: "%d of %d%%" with 40 gives "40 of %d%".
std::string FormatWithOneInt(const std::string& format, int value) {
  std::string out;
  bool used = false;
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c == '%' && i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      ++i;
    } else if (c == '%' && !used && i + 1 < format.size() && (format[i + 1] == 'd' || format[i + 1] == 'i')) {
      out += std::to_string(value);
      used = true;
      ++i;
    } else {
      out += c;
    }
  }
  return out.size() > 63 ? out.substr(0, 63) : out;
}

void DrawLevelWithHud(cObjMiniBase& game, Kivo::Graphics* g) {
  if (game.levelScene == nullptr) {
    return;
  }
  // hudPosition is a marker in the scene: objects before it lie under the HUD, objects after it
  // cover it.
  for (sObj* object : *game.levelScene) {
    if (object == game.hudPosition) {
      game.DrawObjects(g);
    } else {
      object->Draw(g);
    }
  }
}

void cObjGameMini16::Load(Scene* level, Scene* hud) {
  cObjMiniBase::Load(level, hud);
  duskEffect = FindObject("effDusk");
  percentFormat.clear();
  darkObjects.clear();
  if (level == nullptr || level->empty()) {
    return;
  }
  percentFormat = GetText(GetProperty(level->front(), "_keyTextStayShablon"));
  for (sObjGameSprite* patch : GameSpritesReversed(*level)) {
    if (patch->group == 3) {
      patch->gameState = 0;
      darkObjects.push_back(patch);
    }
  }
  if (darkObjects.empty()) {
    Refuse("no dark patch (game sprites of group 3)");
  }
}

void cObjGameMini16::Update(int updateCount) {
  cObjMiniBase::Update(updateCount);
}

void cObjGameMini16::OnMouseDown(int x, int y, int clickCode) {
  if (clickCode < 0) {
    return;
  }
  const float px = static_cast<float>(x);
  const float py = static_cast<float>(y);
  sObjGameSprite* hit = nullptr;
  // Cleared patches are passed over, so a click goes through them to one that is still dark.
  for (auto it = darkObjects.rbegin(); it != darkObjects.rend(); ++it) {
    if ((*it)->gameState == 0 && IsPointInQuad((*it)->quad, px, py)) {
      hit = *it;
      break;
    }
  }
  if (hit == nullptr) {
    // Misclicks never start the penalty here: only the cross is shown.
    crossPoint = sVector2{px, py};
    crossPending = true;
    return;
  }
  // From alpha 255 six clicks leave 215, 175, 135, 95, 55 and 15, and the seventh clears the
  // patch. At exactly 40 it is cleared too, so the subtraction can't go below zero.
  if (hit->alpha > 40) {
    hit->alpha -= 40;
    PlayDuskSound(SOUND_DUSK);
  } else {
    StartEffectAt(trail, hit->center);
    hit->alpha = 0;
    hit->gameState = 3;
    PlayDuskSound(SOUND_FIND);
    if (!won && AllCleared()) {
      won = true;
    }
  }
  StartEffectAt(duskEffect, hit->center);
}

bool cObjGameMini16::AllCleared() const {
  for (const sObjGameSprite* patch : darkObjects) {
    if (patch->gameState != 3) {
      return false;
    }
  }
  return true;
}

float cObjGameMini16::GetItemsText(const char* format, std::string& text) {
  (void)format;
  int cleared = 0;
  for (const sObjGameSprite* patch : darkObjects) {
    cleared += patch->gameState == 3 ? 1 : 0;
  }
  // A level without patches shows everything cleared rather than dividing by zero.
  const float share =
      darkObjects.empty() ? 1.0f : static_cast<float>(cleared) / static_cast<float>(darkObjects.size());
  // Truncated, so 2 of 3 patches give 66, and 100 appears when the last one is gone.
  text = FormatWithOneInt(percentFormat, static_cast<int>(std::trunc(share * 100.0f)));
  text += "%";
  return share;
}

std::uint8_t cObjGameMini16::GetHintPos(sVector2& first, sVector2& second) {
  (void)second;
  for (auto it = darkObjects.rbegin(); it != darkObjects.rend(); ++it) {
    if ((*it)->gameState != 3) {
      first = (*it)->center;
      return 1;
    }
  }
  // 255 tells the caller that no patch is left to point at.
  return 255;
}

void cObjGameMini16::Draw(Kivo::Graphics* g) {
  cObjMiniBase::Draw(g);
  BeginLevelDrawing(g);
  DrawLevelWithHud(*this, g);
  EndLevelDrawing(g);
}
