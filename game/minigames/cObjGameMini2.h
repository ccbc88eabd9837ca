// "find_diff": the level's picture is shown twice side by side, and every difference is drawn in
// only one of the two copies; a second pointer mirrors the mouse in the other half, and a click on
// a difference or on its mirrored spot finds it.
#pragma once

#include "game/minigames/cObjMiniBase.h"
#include "game/minigames/FindItems.h"

#include <cstdint>
#include <vector>

class sObjGameSprite;

class cObjGameMini2 : public cObjMiniBase {
public:
  std::uint8_t leftFlag = 0;
  float halfOffset = -340.0f;
  int differencesToFind = 10;
  std::vector<sObjGameSprite*> differences;
  Kivo::Image* pointerImage = nullptr; // "custom_pointer"
  sVector2 finalPoint{738.0f, 118.0f};
  sVector2 mousePoint;
  sVector2 mirroredPoint;
  sQuad pointerQuad;
  sObj* placeEffect = nullptr;    // "effOnPlace"
  sObj* collectedSound = nullptr; // "soundCollected"
  sObj* secondCopy = nullptr;     // "part_game_draw"
  sObj* cover = nullptr;          // "fake_back"

  cObjGameMini2();
  ~cObjGameMini2() override;

  void Draw(Kivo::Graphics* g) override;
  void Update(int updateCount) override;
  void OnMouseMove(int x, int y) override;
  void OnMouseDown(int x, int y, int clickCode) override;
  void OnMouseUp(int x, int y, int clickCode) override;
  void Load(Scene* level, Scene* hud) override;
  float GetItemsText(const char* format, std::string& text) override;
  bool HasHint() override { return true; }
  bool HasItemsCounter() override { return true; }
  std::uint8_t GetHintPos(sVector2& first, sVector2& second) override;

  void UpdatePointer();
  void DrawShifted(Kivo::Graphics* g);
  void FlyToFinal(sObjGameSprite* difference);
  bool AllFound() const;

private:
  sObjGameSprite* HitAt(sVector2 point) const;
};
