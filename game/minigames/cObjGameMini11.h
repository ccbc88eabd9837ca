// jumper: items thrown from the left are bounced on a trampoline to the exit on the right.
#pragma once

#include "game/minigames/JumperFlight.h"
#include "game/minigames/PuzzleKindSupport.h"
#include "scene/CountdownTimer.h"

#include <vector>

// Keeps the state of the bouncing game: a list of items, each with its own flight, quad and
// waiting, flying or saved state, beside one trampoline that they share. Mouse moves, presses and
// releases all do nothing but store the pointer position in mouse, so no handler starts a throw by
// itself. Whatever reacts to the pointer has to read that field afterwards.
struct JumperItem {
  Kivo::Puzzles::JumperFlight flight;
  sQuad quad{};
  int state = 0; // 0 waiting, 1 flying, 2 saved
  int picture = 0;
  bool visible = true;

  void Place(sVector2 centre, float w, float h);
  void Move(float dx, float dy);
  void Rotate(float angle);
};

class cObjGameMini11 : public cObjMiniBase {
public:
  sVector2 mouse{};
  float leftX = 100, leftY = 500, rightX = 574, rightY = 500;
  sVector2 entry{}, exit{};
  sQuad trampoline{};
  sVector2 trampolineCentre{};
  float half = 0.0f;
  Kivo::Image* trampolineImage = nullptr;
  Kivo::Image* springImage = nullptr;
  Kivo::Image* pictures[6] = {};
  std::vector<JumperItem> items;
  CountdownTimer launch;
  int leftInWave = 1;
  int nextWave = 2;
  float compression = 0.0f;
  sQuad spring{};
  float springHalf = 0.0f;
  float itemW = 0.0f, itemH = 0.0f;
  int trailCounter = 0;
  sObj* savedEffect = nullptr; // "effElElapsed"

  void Load(Scene* level, Scene* hud) override;
  void Update(int updateCount) override;
  void Draw(Kivo::Graphics* g) override;
  void OnMouseMove(int x, int y) override { mouse = {static_cast<float>(x), static_cast<float>(y)}; }
  void OnMouseDown(int x, int y, int clickCode) override {
    (void)clickCode;
    // A press counts as a move too, so the stored position is right even when no move event came
    // before it.
    OnMouseMove(x, y);
  }
  void OnMouseUp(int x, int y, int clickCode) override {
    (void)clickCode;
    OnMouseMove(x, y);
  }
  bool HasItemsCounter() override { return true; }
  float GetItemsText(const char* format, std::string& text) override;
  int Saved() const;

private:
  void ToStart(JumperItem& item);
  void ThrowOn(JumperItem& item);
  void Dip(float dy);
};
