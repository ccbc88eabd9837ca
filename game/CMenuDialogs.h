// The story scene before a level: up to three characters, placed and animated by a script, speak
// lines of the dialog text table in balloons; at its end, or on the skip button, the level that
// the screen built beforehand takes over.
#pragma once

#include "game/CBaseMenu.h"
#include "scene/CountdownTimer.h"
#include "scene/ScriptReader.h"

#include <string>

class sObjSprite;
class sObjBaloon;

namespace Kivo {

struct PersonageSlot {
  std::string name;
  sObjSprite* head = nullptr;
  float headOffsetX = 0.0f;
  float headOffsetY = 0.0f;
  sObjSprite* body = nullptr;
  float centreX = 0.0f;
  float centreY = 0.0f;
  sObjBaloon* balloon = nullptr;
  bool mirrored = false;
};

class CMenuDialogs : public CBaseMenu {
public:
  bool waitingClick = false;
  bool waitingTimer = false;
  CountdownTimer waitTimer;
  ScriptProgram script;
  PersonageSlot slots[3];
  bool finished = true;

  explicit CMenuDialogs(const std::string& layoutName);
  ~CMenuDialogs() override;

  void OnAttach(WidgetManager* manager) override;
  void Update() override;
  void Draw(Graphics* g) override;
  void OnBackgroundMouseDown(int x, int y, int clickCode) override;
  void OnButtonPressed(std::string buttonName) override;

  void RunScript();
  // Adds the level screen behind everything and fades to it.
  void HandOver();
  PersonageSlot* FindPersonage(const std::string& name);
  void HideSpeechBalloons();
  void ShowSpeech(PersonageSlot& slot, const std::string& text, const std::string& suffix);
  void SetBodyImage(PersonageSlot& slot, const std::string& key);
  void SetHeadImage(PersonageSlot& slot, const std::string& key);
  void PlaceHead(PersonageSlot& slot, float offsetX, float offsetY);
  void MovePersonage(PersonageSlot& slot, float x, float y);
  void MirrorPersonage(PersonageSlot& slot);

  static std::string ScriptPath(int stage, int location, int level);
  static CMenuDialogs* current;
};

} // namespace Kivo
