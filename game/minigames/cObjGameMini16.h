// "dusk": patches of darkness lie over the picture; each click on one makes it paler by 40 until it
// vanishes, and the level is won when every patch is gone. Also the base update the code lock shares.
#pragma once

#include "game/minigames/cObjMiniBase.h"

#include <string>
#include <vector>

class sObjGameSprite;

class cObjGameMini16 : public cObjMiniBase {
public:
  std::vector<sObjGameSprite*> darkObjects; // the last patch of the scene first
  sObj* duskEffect = nullptr;               // "effDusk"
  std::string percentFormat;

  ~cObjGameMini16() override = default;
  void Draw(Kivo::Graphics* g) override;
  void Update(int updateCount) override;
  void OnMouseDown(int x, int y, int clickCode) override;
  void Load(Scene* level, Scene* hud) override;
  float GetItemsText(const char* format, std::string& text) override;
  bool HasHint() override { return true; }
  bool HasItemsCounter() override { return true; }
  std::uint8_t GetHintPos(sVector2& first, sVector2& second) override;

  bool AllCleared() const;
};

// The level's objects in order with the HUD at its place, between the level transforms.
void DrawLevelWithHud(cObjMiniBase& game, Kivo::Graphics* g);

// The data's counter format with the number put in at its first "%d" or "%i" and "%%" as "%"; any
// other conversion stays as written, so a text from the data never reaches printf. At most 63
// characters, as the counter's buffer holds.
std::string FormatWithOneInt(const std::string& format, int value);
