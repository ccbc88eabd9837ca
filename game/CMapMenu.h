// The map: a strip of stage pictures, and over the map the locations of the selected stage,
// each with a caption and a done tick; a bouncing arrow marks the current location.
#pragma once

#include "game/CBaseMenu.h"
#include "game/GameGlobals.h"
#include "scene/AnimationRecord.h"

#include <string>
#include <vector>

class sObjSlideBar;
class sObjProgress;
class sObjSprite;
class sObjText;
struct PlayerProfile;

namespace Kivo {

struct MapLocationView {
  std::string name;
  sObjSprite* sprite = nullptr;
  sObj* arrowAnchor = nullptr;
  sObjText* caption = nullptr;
  sObjSprite* tick = nullptr;
  bool shown = false;
};

class CMapMenu : public CBaseMenu {
public:
  sObjSlideBar* stageBar = nullptr;
  sObjProgress* stageProgress = nullptr;
  std::vector<MapLocationView> views;
  sObj* arrow = nullptr;
  sObjSprite* currentSprite = nullptr;
  sObjSprite* hoveredSprite = nullptr;

  explicit CMapMenu(const std::string& layoutName);
  ~CMapMenu() override;

  void OnAttach(WidgetManager* manager) override;
  void Update() override;
  void Draw(Graphics* g) override;
  void OnMouseMove(int x, int y) override;
  void OnMouseDownCode(int x, int y, int clickCode) override;

  void OnButtonPressed(std::string buttonName) override;
  void OnValueChanged(std::string progressName, float value) override;
  void OnSlideBarItem(std::string slideBarName, std::string itemName, int how) override;

  void SelectStage(int stage);
  void PointArrowAt(int location);
  void BuildLocations();
  MapLocationView* FindLocation(const std::string& name);
  void HideAllBalloons();

  static void MakeHideBalloonAnimation(AnimationRecord& record);
  static void MakeShowBalloonAnimation(AnimationRecord& record);
  static void MakeArrowTransportAnimation(AnimationRecord& record);
  static void MakeArrowPongAnimation(AnimationRecord& record);

private:
  int TickColumn(int stage, int location) const;
  MapLocationView* ShownViewAt(float x, float y);
};

// Brings the profile's stage, location and level inside the map: a damaged or edited profile, or
// a map that has shrunk, must not index past the stage and location lists.
void ClampProfileToMap(PlayerProfile& profile, const std::vector<MapStage>& stages);

} // namespace Kivo
