// The tutorial overlay over a level: a script of hint panels, pointing arrows and waits that
// decides which presses reach the level and whether the level's game step is held.
#pragma once

#include "game/CBaseMenu.h"
#include "scene/CountdownTimer.h"
#include "scene/ScriptReader.h"
#include "scene/sQuad.h"

#include <map>
#include <string>

class sObjButton;
class sObjText;

namespace Kivo {

class CMenuTutor : public CBaseMenu {
public:
  bool waitingTimer = false;
  CountdownTimer waitTimer;
  bool gameStepHeld = false;
  bool waitingLeftClick = false;
  bool waitingRightClick = false;
  bool waitingButton = false;
  bool waitingAnimationEnd = false;
  bool waitingLevelEvent = false;
  std::string awaitedName;
  std::string awaitedAnimation;
  std::map<std::string, std::string> eventLabels;
  ScriptProgram script;
  bool finished = true;
  sObj* back = nullptr;
  sObjText* text = nullptr;
  sObjButton* okButton = nullptr;
  float arrowAngles[3] = {};
  sObj* arrows[3] = {};
  sQuad areas[4] = {};
  bool areaUsed[4] = {};
  const Scene* levelScene = nullptr;

  // The script of the current profile's level; without one the overlay stays finished.
  explicit CMenuTutor(const std::string& layoutName);
  ~CMenuTutor() override;

  // Stores the level's scene for "rect_strict" and makes the overlay the listener of its objects.
  void AttachToLevel(const Scene* level);
  void Start();
  void RunScript();
  void Update() override;
  // The level around the places a click is awaited in is veiled and those places framed, under
  // the panel and the arrows.
  void Draw(Graphics* g) override;
  // Whether the level may take this press.
  bool FilterMouseDown(int x, int y, int clickCode);
  bool IsInputBlocked() const { return !finished && gameStepHeld; }
  void OnLevelEvent(const std::string& eventName);
  bool IsInAllowedRect(float x, float y) const;
  void Skip();

  void OnButtonPressed(std::string buttonName) override;
  void OnAnimationEnd(std::string objectName, std::string animationName) override;

  // The path of the tutorial script of a level, numbered from 1.
  static std::string ScriptPath(int stage, int location, int level);
  static const ScriptCommand* Commands();
  // The running tutorial that the script commands act on; null when none.
  static CMenuTutor* current;

  // Script commands.
  void CmdShow(const std::string& key, float x, float y);
  void CmdArrowShow(float x, float y, float degrees);
  // The first free allowed area, or -1.
  int FreeArea() const;

private:
  void PlayArrowPong(sObj* arrow);
};

} // namespace Kivo
