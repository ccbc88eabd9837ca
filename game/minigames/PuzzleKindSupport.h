// What the puzzle kinds share: the level drawn with the HUD at its place, sounds, the picture of
// "sprGame" cut into cells, and straight-line glides of quads.
#pragma once

#include "game/minigames/cObjMiniBase.h"

namespace Kivo::Puzzles {

// Tinting on, the game's view transform, every level object (the HUD at its position object);
// EndLevelDraw closes it.
void BeginLevelDraw(cObjMiniBase& game, Kivo::Graphics* g);
void EndLevelDraw(Kivo::Graphics* g);
void PlayGameSound(int slot);
// Starts the effect object at the point; nothing when it is missing or no effect.
void StartEffectAt(sObj* effect, sVector2 point);
const sObj* LevelRoot(const cObjMiniBase& game);

struct CutPicture {
  Kivo::Image* image = nullptr;
  sVector2 origin{};
  float cell = 0.0f;
};
// Finds "sprGame", cuts its image into n x n cels and hides the sprite; false when it is missing.
bool CutLevelPicture(cObjMiniBase& game, int n, CutPicture& out);
// The pieces per side from "_iNumQuad" (4 when missing), at least `least`, and the picture of
// "sprGame" cut into them. False, with the level refused, when either is wanting.
bool LoadLevelPicture(cObjMiniBase& game, int least, int& n, CutPicture& out);

// Every corner slides in a straight line, 8 units an update measured at the left-down corner.
struct Glide {
  sQuad start{};
  sQuad target{};
  float progress = 1.0f;
  float step = 0.0f;

  void Start(const sQuad& from, const sQuad& to);
  bool Moving() const { return progress < 1.0f; }
  // One update; the quad follows.
  void Step(sQuad& quad);
};

} // namespace Kivo::Puzzles
