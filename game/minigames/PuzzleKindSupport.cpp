/*
 * Gives the puzzle kinds their common drawing frame, their picture setup and their movement of
 * pieces. Loading reads the side count, then cuts the level's sprite image into that many cels per
 * side and hides the sprite, so the pieces can be drawn in its stead. While drawing,
 * BeginLevelDraw leaves tinting and transforms on for the kind's own pieces, and EndLevelDraw must
 * follow to close them.
 */
#include "game/minigames/PuzzleKindSupport.h"

#include "game/GameApp.h"
#include "game/GameGlobals.h"
#include "game/minigames/LevelNumbers.h"
#include "game/minigames/PictureBoards.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "scene/sObjEff.h"
#include "scene/sObjSprite.h"

#include <algorithm>
#include <cstring>

namespace Kivo::Puzzles {

namespace {

_D3DMATRIX ToD3D(const sMatrix4& matrix) {
  _D3DMATRIX out;
  static_assert(sizeof out == sizeof matrix.m);
  std::memcpy(&out, matrix.m, sizeof out);
  return out;
}

} // namespace

void BeginLevelDraw(cObjMiniBase& game, Kivo::Graphics* g) {
  g->SetImageTinting(true);
  if (gGameApp != nullptr) {
    g->Begin3DTransforms(ToD3D(gGameApp->worldMatrix), ToD3D(gGameApp->projectionMatrix),
                         ToD3D(gGameApp->viewMatrix));
  }
  if (game.levelScene != nullptr) {
    for (sObj* object : *game.levelScene) {
      if (object == game.hudPosition) {
        game.DrawObjects(g);
      } else {
        object->Draw(g);
      }
    }
  }
}

void EndLevelDraw(Kivo::Graphics* g) {
  if (gGameApp != nullptr) {
    g->End3DTransforms();
  }
  g->SetImageTinting(false);
}

void PlayGameSound(int slot) {
  if (gGameApp != nullptr) {
    gGameApp->PlaySound(slot);
  }
}

void StartEffectAt(sObj* effect, sVector2 point) {
  if (auto* particles = dynamic_cast<sObjEff*>(effect)) {
    particles->StartAt(point);
  }
}

const sObj* LevelRoot(const cObjMiniBase& game) {
  return game.levelScene != nullptr && !game.levelScene->empty() ? (*game.levelScene)[0] : nullptr;
}

bool CutLevelPicture(cObjMiniBase& game, int n, CutPicture& out) {
  auto* sprite = dynamic_cast<sObjSprite*>(
      game.levelScene != nullptr ? ::FindObject(*game.levelScene, "sprGame") : nullptr);
  if (sprite == nullptr || sprite->image == nullptr || n < 1) {
    return false;
  }
  out.image = sprite->image;
  // The cel grid is set on the sprite's own image, so whatever else draws that image by cels sees
  // the new division too.
  out.image->mCelColumns = n;
  out.image->mCelRows = n;
  sprite->SetVisible(false);
  // Cells are square and sized from the width alone: 600 pixels at n = 4 give 150.
  out.cell = static_cast<float>(static_cast<unsigned>(out.image->GetWidth())) / static_cast<float>(n);
  out.origin = sprite->quad.corners[0];
  return true;
}

bool LoadLevelPicture(cObjMiniBase& game, int least, int& n, CutPicture& out) {
  // Set before the read, because a missing key leaves the variable as it is.
  n = 4;
  if (!ReadLevelNumber(game, nullptr, "_iNumQuad", least, kMaxPictureSide, n)) {
    return false;
  }
  if (!CutLevelPicture(game, n, out)) {
    game.Refuse("no sprite \"sprGame\" with a picture to cut");
    return false;
  }
  return true;
}

void Glide::Start(const sQuad& from, const sQuad& to) {
  start = from;
  target = to;
  progress = 0.0f;
  const sVector2 d{to.corners[3].x - from.corners[3].x, to.corners[3].y - from.corners[3].y};
  const float length = d.Length();
  // The step is a fraction of the whole way: a distance of 100 gives 0.08, so the glide ends on
  // the 13th update. A zero length would divide by zero, so it finishes in one update instead.
  step = length > 0.0f ? 8.0f / length : 1.0f;
}

void Glide::Step(sQuad& quad) {
  progress = std::min(progress + step, 1.0f);
  // Interpolating from the stored start, not from the quad's present corners, keeps the speed
  // even.
  for (int i = 0; i < 4; ++i) {
    quad.corners[i].x = start.corners[i].x + (target.corners[i].x - start.corners[i].x) * progress;
    quad.corners[i].y = start.corners[i].y + (target.corners[i].y - start.corners[i].y) * progress;
  }
}

} // namespace Kivo::Puzzles
