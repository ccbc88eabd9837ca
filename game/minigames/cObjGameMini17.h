// "seif": a safe with up to four digit wheels. The code's digits lie shuffled over the picture; the
// wheels turn forward on a left click and back on a right click, and the handle opens the safe on
// the right code. Taking the key then wins the level; a wrong order of the right digits is listed.
#pragma once

#include "game/minigames/cObjGameMini16.h"

#include <array>
#include <cstdint>
#include <string>

class sObjText;

class cObjGameMini17 : public cObjMiniBase {
public:
  static constexpr int kMaxWheels = 4;

  std::string code = "0000";
  sQuad clipQuad;
  std::array<bool, kMaxWheels> front{};
  std::array<sObjText*, kMaxWheels> firstTexts{};
  std::array<sObjText*, kMaxWheels> secondTexts{};
  std::array<sObjText*, kMaxWheels> clueTexts{};
  std::array<sObj*, kMaxWheels> glows{};
  std::array<sVector2, kMaxWheels> upperPoints{};
  std::array<sVector2, kMaxWheels> lowerPoints{};
  sObjText* triedList = nullptr;    // "txtCodeDone"
  sObjText* wrongCaption = nullptr; // "txtWrong"
  int triedCount = 0;
  sObj* handle = nullptr;
  sObj* handleGlow = nullptr;
  sObj* key = nullptr;
  sObj* keyGlow = nullptr;
  int wheelCount = 0;
  sObj* openedPicture = nullptr;
  std::uint8_t state = 0; // 0 entering, 1 handle turning, 2 key offered, 3 key taken

  ~cObjGameMini17() override = default;
  void Draw(Kivo::Graphics* g) override;
  void Update(int updateCount) override { cObjMiniBase::Update(updateCount); }
  void OnMouseMove(int x, int y) override;
  void OnMouseDown(int x, int y, int clickCode) override;
  void Load(Scene* level, Scene* hud) override;
  void OnAnimationEnd(std::string objectName, std::string animationName) override;
  bool HasPanel2() override { return true; }

  void RollDown(int wheel);
  void RollUp(int wheel);
  bool CheckCode();
  // The digits the wheels show, joined.
  std::string EnteredCode() const;
};

std::string NextDigitText(const std::string& text);
std::string PreviousDigitText(const std::string& text);
void MakeRollDownAnimation(AnimationRecord& record, sVector2 step);
void MakeRollUpAnimation(AnimationRecord& record, sVector2 step);
void MakeToVisibleAnimation(AnimationRecord& record);
