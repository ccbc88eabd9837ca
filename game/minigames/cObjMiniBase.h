// The base of every mini-game kind: the optional time limit with its misclick penalty, the won and
// lost flags, the HUD drawing, object lookup over the level and the HUD, the time text, the
// default hint and the forwarding of named game events to the level screen.
#pragma once

#include "scene/AnimationRecord.h"
#include "scene/CountdownTimer.h"
#include "scene/HitTestImage.h"
#include "scene/Scene.h"
#include "scene/sQuad.h"
#include "scene/sVector2.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Kivo {
class Graphics;
class Image;
} // namespace Kivo

class sListener;
class sObj;

// Stops every mini-game's time limit, misclick window and penalty; the level screen's test mode
// toggles it.
extern bool gClockFreeze;

// The longest time limit a level may set, in minutes.
inline constexpr int kMaxTimeLimitMinutes = 600;

class cObjMiniBase {
public:
  sListener* listener = nullptr;
  Scene* levelScene = nullptr;
  Scene* hudScene = nullptr;
  sObj* hudPosition = nullptr; // "game_menu_draw" of the level
  sObj* trail = nullptr;       // "effSleif"
  bool started = false;
  bool won = false;
  bool lost = false;
  CountdownTimer timeLimit;
  CountdownTimer misclickWindow;
  CountdownTimer penalty;
  int misclickCount = 0;
  bool penaltyStarted = false;
  int timeLimitMinutes = 0; // 0: no limit
  int lastMinutes = 0;
  int lastSeconds = 0;
  bool crossPending = false;
  sVector2 crossPoint;
  bool congratulation = true;
  // Why the level's data cannot make a playable, winnable level; the level screen then refuses it.
  std::vector<std::string> refusals;

  cObjMiniBase() = default;
  cObjMiniBase(const cObjMiniBase&) = delete;
  cObjMiniBase& operator=(const cObjMiniBase&) = delete;

  virtual ~cObjMiniBase();
  virtual void Draw(Kivo::Graphics* g);
  virtual void DrawObjects(Kivo::Graphics* g);
  virtual void Update(int updateCount);
  virtual void OnMouseMove(int x, int y) { (void)x, (void)y; }
  virtual void OnMouseDown(int x, int y, int clickCode) { (void)x, (void)y, (void)clickCode; }
  virtual void OnMouseUp(int x, int y, int clickCode) { (void)x, (void)y, (void)clickCode; }
  virtual void OnKey(char character) { (void)character; }
  virtual void Load(Scene* level, Scene* hud);
  virtual bool IsWon() { return won; }
  virtual bool IsLost() { return lost; }
  // Formats the clock into text when it changed; the remaining fraction of the limit (1 without one).
  virtual float GetTimeText(const char* format, std::string& text);
  virtual float GetItemsText(const char* format, std::string& text);
  virtual bool HasHint() { return false; }
  virtual bool HasPanel2() { return false; }
  virtual bool HasItemsCounter() { return false; }
  // 255 no hint; 1 or 2 points for "effHint", 3 or 4 for "effHintClosed".
  virtual std::uint8_t GetHintPos(sVector2& first, sVector2& second);
  virtual void OnAnimationEnd(std::string objectName, std::string animationName) {
    (void)objectName, (void)animationName;
  }
  virtual void SendEvent(std::string eventName);
  virtual void OnMisclick();
  virtual void ResetMisclicks();

  void SetListener(sListener* value) { listener = value; }
  void Refuse(std::string why) { refusals.push_back(std::move(why)); }
  bool Refused() const { return !refusals.empty(); }
  // The level's object of that name, else the HUD's; null when neither has it.
  sObj* FindObject(const std::string& name) const;
  // The application's three transforms around a kind's drawing; Begin is false (and nothing is
  // begun) without an application.
  bool BeginSceneTransforms(Kivo::Graphics* g);
  void EndSceneTransforms(Kivo::Graphics* g);
};

void SetQuadFromGrid(int column, int row, float cellSize, sQuad& quad, sVector2 origin);
// 0 a quarter turn, 1 a half, 2 three quarters; other codes leave the quad as it is.
sQuad& RotateQuadCorners(sQuad& quad, int code);
void MakeGlowAnimation(AnimationRecord& record);
void MakeRotateAnimation(AnimationRecord& record);
void MakeShowOffAnimation(AnimationRecord& record);
