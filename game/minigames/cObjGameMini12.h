// cards: the memory game. Two cards turn at a time; a pair shrinks away, a mismatch turns back.
#pragma once

#include "game/minigames/CardsDeal.h"
#include "game/minigames/PuzzleKindSupport.h"

#include <vector>

struct MemoryCard {
  sQuad quad{};
  sQuad start{};
  sQuad end{};
  sVector2 centre{};
  float t = 1.0f;
  float step = 0.0f;
  bool faceShown = false;
  bool faceWanted = false;
  int state = 0;         // 0 in play, 1 shrinking, 2 gone
  sObj* trail = nullptr; // the level's "effCardTrack"
  int trailCounter = 0;
};

class cObjGameMini12 : public cObjMiniBase {
public:
  Kivo::Puzzles::CardsDeal deal;
  std::vector<MemoryCard> cards;
  Kivo::Image* faces[Kivo::Puzzles::kCardFaces] = {};
  Kivo::Image* back = nullptr;
  int first = -1;
  int second = -1;
  int mismatchDelay = 50;
  sObj* flipSound = nullptr; // "soundCardFlip"
  sObj* findSound = nullptr; // "soundFind"

  void Load(Scene* level, Scene* hud) override;
  void Update(int updateCount) override;
  void Draw(Kivo::Graphics* g) override;
  void OnMouseDown(int x, int y, int clickCode) override;
  bool HasHint() override { return true; }
  std::uint8_t GetHintPos(sVector2& a, sVector2& b) override;

  void StartFlip(MemoryCard& card);
  void StartShrink(MemoryCard& card);
  void Animate(MemoryCard& card);
};
