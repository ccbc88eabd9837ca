// "find_ident": the picture hides several copies of one item, the game sprites of one group; every
// one must be clicked, and each found one spins away to a final point. Items of other groups are
// scenery.
#pragma once

#include "game/minigames/cObjMiniBase.h"
#include "game/minigames/FindItems.h"

#include <vector>

class sObjGameSprite;

class cObjGameMini3 : public cObjMiniBase {
public:
  int wantedGroup = 2;
  std::vector<sObjGameSprite*> items;
  sVector2 finalPoint{738.0f, 118.0f};
  sObj* placeEffect = nullptr;    // "effOnPlace"
  sObj* collectedSound = nullptr; // "soundCollected"

  void Draw(Kivo::Graphics* g) override;
  void Update(int updateCount) override;
  void OnMouseDown(int x, int y, int clickCode) override;
  void Load(Scene* level, Scene* hud) override;
  float GetItemsText(const char* format, std::string& text) override;
  bool HasHint() override { return true; }
  bool HasItemsCounter() override { return true; }
  std::uint8_t GetHintPos(sVector2& first, sVector2& second) override;

  void FlyToFinal(sObjGameSprite* item);
  bool AllPlaced() const;
};
