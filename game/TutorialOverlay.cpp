/*
 * Lets the level screen drive a CMenuTutor through the LevelTutor interface by passing the calls
 * on to the menu it owns. The menu exists from the constructor on, so the forwarding methods use
 * it without a null check.
 */
#include "game/TutorialOverlay.h"

#include "game/CMenuTutor.h"

namespace Kivo {

TutorialOverlay::TutorialOverlay(const std::string& layoutName)
    : mMenu(std::make_unique<CMenuTutor>(layoutName)) {
  scene = mMenu->scene; // the overlay owns the objects; this is a view of them
}

TutorialOverlay::~TutorialOverlay() {
  // Runs before mMenu is destroyed, so the view is empty by the time the menu and its objects go.
  scene.clear();
}

void TutorialOverlay::Start() {
  mMenu->Start();
}

void TutorialOverlay::Update() {
  mMenu->Update();
}

void TutorialOverlay::Draw(Graphics* g) {
  mMenu->Draw(g);
}

void TutorialOverlay::OnMouseMove(int x, int y) {
  mMenu->OnMouseMove(x, y);
}

void TutorialOverlay::OnMouseUp(int x, int y, int clickCode) {
  mMenu->OnMouseUpCode(x, y, clickCode);
}

bool TutorialOverlay::IsInputBlocked() {
  return mMenu->IsInputBlocked();
}

bool TutorialOverlay::FilterMouseDown(int x, int y, int clickCode) {
  return mMenu->FilterMouseDown(x, y, clickCode);
}

void TutorialOverlay::OnLevelEvent(std::string eventName) {
  mMenu->OnLevelEvent(eventName);
}

// Both sides need the level: the base class keeps the pointer and the menu attaches itself to the
// same objects.
void TutorialOverlay::SetLevelScene(Scene* level) {
  LevelTutor::SetLevelScene(level);
  mMenu->AttachToLevel(level);
}

void TutorialOverlay::OnButtonPressed(std::string buttonName) {
  mMenu->OnButtonPressed(std::move(buttonName));
}

void TutorialOverlay::OnAnimationEnd(std::string objectName, std::string animationName) {
  mMenu->OnAnimationEnd(std::move(objectName), std::move(animationName));
}

} // namespace Kivo
