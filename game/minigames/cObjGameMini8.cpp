/*
 * Runs a jigsaw in which one click picks up a piece and the next one drops it. board holds where
 * the pieces logically are, and shown holds the quads on screen, which follow directly or through
 * a glide. The mouse handlers record pointer, and Update moves the held piece to it. The win waits
 * until nothing glides.
 */
#include "game/minigames/cObjGameMini8.h"

#include "game/minigames/MiniGameRegistry.h"
#include "game/minigames/PictureBoards.h"
#include "game/minigames/PuzzleGeometry.h"
#include "game/ResourceIds.h"
#include "render/Graphics.h"
#include "scene/sObj.h"

using namespace Kivo::Puzzles;

namespace {

MiniGameRegistration kind8Registration("pict_puzzle", [] { return std::make_unique<cObjGameMini8>(); });

} // namespace

void cObjGameMini8::Load(Scene* level, Scene* hud) {
  cObjMiniBase::Load(level, hud);
  onPlace = FindObject("effOnPlace");
  shown.clear();
  glides.clear();
  int n = 0;
  if (!LoadLevelPicture(*this, 1, n, picture)) {
    board = {};
    return;
  }
  board.Deal(n, JigsawArea{picture.origin, picture.cell, 800.0f, 600.0f});
  for (const JigsawPiece& piece : board.pieces) {
    shown.push_back(piece.quad);
  }
  glides.assign(shown.size(), {});
}

bool cObjGameMini8::AnyGliding() const {
  for (const Glide& glide : glides) {
    if (glide.Moving()) {
      return true;
    }
  }
  return false;
}

void cObjGameMini8::OnMouseMove(int x, int y) {
  pointer = {static_cast<float>(x), static_cast<float>(y)};
}

void cObjGameMini8::OnMouseUp(int x, int y, int clickCode) {
  (void)clickCode;
  // Releasing the button does not drop the piece; that takes another OnMouseDown.
  pointer = {static_cast<float>(x), static_cast<float>(y)};
}

void cObjGameMini8::OnMouseDown(int x, int y, int clickCode) {
  pointer = {static_cast<float>(x), static_cast<float>(y)};
  if (clickCode <= 0) {
    if (board.held >= 0 && !glides[board.held].Moving()) {
      PlayGameSound(SOUND_CARD_FLIP);
      board.TurnHeld();
      glides[board.held].Start(shown[board.held], board.pieces[board.held].quad);
    }
    return;
  }
  if (board.held >= 0) {
    // The index is saved first, since it is still needed after Drop has let go of the piece.
    const int k = board.held;
    const int slot = board.Drop(pointer.x + board.grab.x, pointer.y + board.grab.y);
    // A piece that found a slot glides into it; otherwise it stays where it was dropped, with no
    // glide.
    if (slot >= 0) {
      glides[k].Start(shown[k], board.pieces[k].quad);
    } else {
      shown[k] = board.pieces[k].quad;
      PlayGameSound(SOUND_BTN_CLK);
    }
    return;
  }
  // A gliding piece is looked through: the one beneath it can be taken.
  if (board.PickUp(pointer.x, pointer.y, [this](int k) { return glides[k].Moving(); })) {
    PlayGameSound(SOUND_BTN_CLK);
  }
}

void cObjGameMini8::Update(int updateCount) {
  cObjMiniBase::Update(updateCount);
  if (board.held >= 0) {
    board.MoveHeldTo(pointer.x, pointer.y);
    if (!glides[board.held].Moving()) {
      shown[board.held] = board.pieces[board.held].quad;
    } else {
      // The pointer may move while a held piece is still turning, so only the end of the glide is
      // shifted; writing shown here would cut the turn short.
      glides[board.held].target = board.pieces[board.held].quad;
    }
  }
  for (std::size_t k = 0; k < glides.size(); ++k) {
    if (!glides[k].Moving()) {
      continue;
    }
    glides[k].Step(shown[k]);
    if (!glides[k].Moving() && board.IsFixed(static_cast<int>(k)) && onPlace != nullptr) {
      StartEffectAt(onPlace, QuadCentre(shown[k]));
      PlayGameSound(SOUND_GOOD_OBJECT);
    }
  }
  if (!won && !AnyGliding() && board.IsSolved()) {
    won = true;
  }
}

void cObjGameMini8::Draw(Kivo::Graphics* g) {
  cObjMiniBase::Draw(g);
  BeginLevelDraw(*this, g);
  const int n = board.side;
  g->SetColorARGB(255, 255, 255, 255);
  auto draw = [&](int k) { g->DrawCellQuad(picture.image, shown[k], k % n + 1, k / n + 1); };
  // Later pieces cover earlier ones: those in slots come first, then the loose ones, then the held
  // one. A negative occupant is an empty slot.
  for (int k : board.occupant) {
    if (k >= 0) {
      draw(k);
    }
  }
  for (int k : board.loose) {
    draw(k);
  }
  if (board.held >= 0) {
    draw(board.held);
  }
  EndLevelDraw(g);
}
