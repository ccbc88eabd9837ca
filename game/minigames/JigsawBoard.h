// The jigsaw (pict_puzzle) apart from drawing: pieces lying loose, held or in a place of the
// picture, the deal around the picture, pick-up, turn and drop with its snap into an empty place.
#pragma once

#include "scene/sQuad.h"

#include <functional>
#include <vector>

namespace Kivo::Puzzles {

struct JigsawPiece {
  int home = 0;
  int turn = 3; // 0, 1, 2 a quarter, a half, three quarters; 3 upright
  sQuad quad{};
  sVector2 centre{};
};

struct JigsawArea {
  sVector2 origin{}; // left-up corner of the picture
  float cell = 0.0f;
  float screenWidth = 800.0f;
  float screenHeight = 600.0f;
};

struct JigsawBoard {
  int side = 0;
  JigsawArea area;
  std::vector<JigsawPiece> pieces;
  std::vector<int> occupant; // per place: the piece lying there, -1 empty
  std::vector<int> loose;    // drawing order, the last on top
  int held = -1;
  sVector2 grab{}; // held piece's centre minus the pointer when it was picked up

  // n pieces start in place; the rest lie around the picture, turned, their centres on the screen.
  void Deal(int n, const JigsawArea& where);
  sQuad PlaceQuad(int slot) const;
  // Topmost loose piece under the point, else a wrong piece lying in a place; -1 when none.
  // Pieces for which `passOver` answers true (gliding ones) are looked through.
  using PassOver = std::function<bool(int piece)>;
  int PieceUnder(float x, float y, const PassOver& passOver = {}) const;
  bool PickUp(float x, float y, const PassOver& passOver = {});
  void TurnHeld();
  // The held piece's centre to the pointer plus the grab offset.
  void MoveHeldTo(float x, float y);
  // Moves the held piece's centre to (x, y) and drops it: into the first empty place whose cell
  // holds the centre (it then lies exactly there, keeping its turn), else on top of the loose ones.
  // Returns the place that took it, -1 when none.
  int Drop(float x, float y);
  bool IsSolved() const;
  bool IsFixed(int piece) const;
};

} // namespace Kivo::Puzzles
