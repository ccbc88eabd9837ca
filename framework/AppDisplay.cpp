// The application's use of the display and its image tables. The display is made with the main
// window; until then every query answers as without one.
#include "framework/KivoAppBase.h"

namespace Kivo {

int KivoAppBase::DisplayRefreshPeriod() const {
  return 1000 / 60;
}
bool KivoAppBase::D3DFrameTroubled() const {
  return false;
}
void KivoAppBase::SetDisplay3DFlag(bool) {}
bool KivoAppBase::DisplayFlipToGDISurface() {
  return false;
}
void KivoAppBase::DisplayRestoreMode() {}
POINT KivoAppBase::DisplayCursorPosition() const {
  return POINT{0, 0};
}
void KivoAppBase::DisplayMoveCursor(POINT) {}
void KivoAppBase::DisplaySetPendingCursor(POINT) {}
void KivoAppBase::DestroyDisplay() {
  display = nullptr;
}
void KivoAppBase::DeleteSharedImages() {}
void KivoAppBase::PurgeUnusedSharedImages() {}

bool KivoAppBase::HardwareTestPassed() const {
  return false;
}
bool KivoAppBase::HardwareTestRecommends3D() const {
  return false;
}
bool KivoAppBase::IsHardware3DOn() const {
  return false;
}

void KivoAppBase::PresentScreen(const Rect*) {
  if (drawingFrame || quitting || idleFrozen || display == nullptr) {
    return;
  }
}

void KivoAppBase::RefreshCursor() {}
void KivoAppBase::SetWindowed(bool) {}
SIZE KivoAppBase::DisplayWindowSize() const {
  return SIZE{width, height};
}

void KivoAppBase::SetCursorKind(int kind) {
  cursorKind = kind;
  RefreshCursor();
}

void KivoAppBase::EnableCustomCursors(bool on) {
  customCursorsEnabled = on;
  RefreshCursor();
}

} // namespace Kivo
