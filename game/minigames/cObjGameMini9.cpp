/*
 * Runs a square grid of lamps that the player clicks until all are lit. Load reads the level's
 * settings and builds one quad per lamp in the order of the board's flat index, and that shared
 * order lets clicks, hints and drawing use the same number. A click goes from its quad to the
 * board; once all lamps are lit, further clicks are ignored and the win waits for the progress bar
 * to fill, or comes at once without a bar.
 */
#include "game/minigames/cObjGameMini9.h"

#include "game/minigames/LevelNumbers.h"
#include "game/minigames/MiniGameRegistry.h"
#include "game/minigames/PuzzleGeometry.h"
#include "game/ResourceIds.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "scene/DataArchive.h"
#include "scene/sObjEff.h"
#include "scene/sObjProgress.h"
#include "scene/sObjSprite.h"

#include <cstdlib>

using namespace Kivo::Puzzles;

namespace {

MiniGameRegistration kind9Registration("lamps", [] { return std::make_unique<cObjGameMini9>(); });

} // namespace

// The base Load has to come first: it sets the scenes searched below and empties the refusals, so
// a Refuse made before it would be lost.
void cObjGameMini9::Load(Scene* level, Scene* hud) {
  cObjMiniBase::Load(level, hud);
  const sObj* root = LevelRoot(*this);
  const std::string lampKey = GetProperty(root, "_keyImg_lamp");
  lamp = lampKey.empty() ? nullptr : GetResImage(lampKey);
  bar = level != nullptr ? dynamic_cast<sObjProgress*>(::FindObject(*level, "barProgress")) : nullptr;
  left = level != nullptr ? dynamic_cast<sObjSprite*>(::FindObject(*level, "sprLeft")) : nullptr;
  right = level != nullptr ? dynamic_cast<sObjSprite*>(::FindObject(*level, "sprRight")) : nullptr;
  for (sObjSprite* sprite : {left, right}) {
    if (sprite != nullptr) {
      sprite->celRow = 2;
    }
  }
  finishEffects.clear();
  for (int k = 1;; ++k) {
    const std::string name = GetProperty(root, "_sEffDo_" + std::to_string(k));
    if (name.empty()) {
      break;
    }
    // An object that is not found is stored as null; FinishPuzzle's cast of a null pointer gives
    // null, so such an entry is skipped there.
    finishEffects.push_back(FindObject(name));
  }
  int n = 5;
  float beginX = 100.0f, beginY = 100.0f, gapX = 0.0f, gapY = 0.0f;
  ReadLevelNumber(*this, root, "_iNumQuad", 1, kMaxLampSide, n);
  const std::pair<const char*, float*> places[] = {
      {"_iBeginX", &beginX}, {"_iBeginY", &beginY}, {"_iGapX", &gapX}, {"_iGapY", &gapY}};
  for (const auto& [key, value] : places) {
    ReadLevelNumber(*this, root, key, -kMaxLevelCoordinate, kMaxLevelCoordinate, *value);
  }
  if (lamp == nullptr) {
    Refuse("no lamp picture \"_keyImg_lamp\"");
  }
  // A refused level keeps a zero-sized board and no quads, so no click can reach Press or a win.
  if (Refused()) {
    board.Reset(0);
    done = false;
    quads.clear();
    return;
  }
  // The picture holds two cels side by side, so a lamp is half as wide as the picture.
  const float w = lamp != nullptr ? static_cast<float>(lamp->GetWidth() / 2) : 0.0f;
  const float h = lamp != nullptr ? static_cast<float>(lamp->GetHeight()) : 0.0f;
  board.Reset(n);
  done = false;
  quads.clear();
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      // The outer loop walks columns, so lamp (i, j) gets index i * n + j. With a start of 100, a
      // width of 64 and a gap of 4, column 2 begins at 100 + 2 * 68 = 236.
      const float x = beginX + static_cast<float>(i) * (w + gapX),
                  y = beginY + static_cast<float>(j) * (h + gapY);
      quads.push_back(sQuad{{{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}});
    }
  }
}

void cObjGameMini9::OnMouseDown(int x, int y, int clickCode) {
  (void)clickCode;
  if (done) {
    return;
  }
  for (int k = 0; k < static_cast<int>(quads.size()); ++k) {
    if (IsPointInQuad(quads[k], static_cast<float>(x), static_cast<float>(y))) {
      // Undoes the index made in Load: with a side of 5, quad 7 is column 1, row 2.
      board.Press(k / board.side, k % board.side);
      PlayGameSound(SOUND_BTN_CLK);
      if (board.AllLit()) {
        // With a bar the win is delayed: Update calls FinishPuzzle when the bar reads 1, and done
        // blocks clicks in the meantime.
        if (bar != nullptr) {
          bar->SetTarget(1.0f);
        } else {
          FinishPuzzle();
        }
        done = true;
        PlayGameSound(SOUND_ENERGY_UP);
      }
      return;
    }
  }
}

void cObjGameMini9::FinishPuzzle() {
  // Update calls this again on each update while the bar reads full, so the effects must start
  // just once.
  if (won) {
    return;
  }
  won = true;
  for (sObjSprite* sprite : {left, right}) {
    if (sprite != nullptr) {
      sprite->celRow = 1;
    }
  }
  for (sObj* effect : finishEffects) {
    if (auto* particles = dynamic_cast<sObjEff*>(effect)) {
      particles->Start();
    }
  }
}

void cObjGameMini9::Update(int updateCount) {
  cObjMiniBase::Update(updateCount);
  if (bar != nullptr && bar->GetValue() == 1.0f) {
    FinishPuzzle();
  }
}

// Turns the board's suggested lamps into quad centres. With no suggestion neither point is
// written, and with one suggestion second is left as it was.
std::uint8_t cObjGameMini9::GetHintPos(sVector2& first, sVector2& second) {
  int a = -1, b = -1;
  const int count = board.Hint(a, b);
  if (count == 0) {
    return 255;
  }
  first = QuadCentre(quads[a]);
  if (count == 1) {
    return 1;
  }
  second = QuadCentre(quads[b]);
  return 2;
}

void cObjGameMini9::Draw(Kivo::Graphics* g) {
  cObjMiniBase::Draw(g);
  BeginLevelDraw(*this, g);
  g->SetColorARGB(255, 255, 255, 255);
  if (lamp != nullptr) {
    for (int k = 0; k < static_cast<int>(quads.size()); ++k) {
      g->DrawCellQuad(lamp, quads[k], board.lit[k] ? 2 : 1, 1);
    }
  }
  EndLevelDraw(g);
}
