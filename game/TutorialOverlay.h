// The tutorial overlay as the level screen holds it: the level's seam around `CMenuTutor`.
#pragma once

#include "game/LevelTutor.h"

#include <memory>
#include <string>

namespace Kivo {

class CMenuTutor;

// Owns the menu and forwards to it; the inherited scene is just a view of the menu's objects,
// taken at construction.
class TutorialOverlay : public LevelTutor {
public:
  explicit TutorialOverlay(const std::string& layoutName);
  // Defined in the source file because the unique_ptr needs the complete CMenuTutor to delete it.
  ~TutorialOverlay() override;

  void Start() override;
  void Update() override;
  void Draw(Graphics* g) override;
  void OnMouseMove(int x, int y) override;
  void OnMouseUp(int x, int y, int clickCode) override;
  bool IsInputBlocked() override;
  bool FilterMouseDown(int x, int y, int clickCode) override;
  void OnLevelEvent(std::string eventName) override;
  void SetLevelScene(Scene* level) override;
  void OnButtonPressed(std::string buttonName) override;
  void OnAnimationEnd(std::string objectName, std::string animationName) override;

  // The reference is good for as long as this overlay lives.
  CMenuTutor& Menu() { return *mMenu; }

private:
  std::unique_ptr<CMenuTutor> mMenu;
};

} // namespace Kivo
