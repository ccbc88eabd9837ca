// The application's use of the display it owns, and what the display asks of the application.
#include "framework/KivoAppBase.h"

#include "framework/WidgetManager.h"
#include "render/CriticalSectionGuard.h"
#include "render/D3DInterface.h"
#include "render/DDImage.h"
#include "render/DDInterface.h"

namespace Kivo {

// Without a display this gives 1000 / 60 in whole numbers, so 16 milliseconds.
int KivoAppBase::DisplayRefreshPeriod() const {
  if (display == nullptr) {
    return 1000 / 60;
  }
  // The cursor thread asks too, while a re-initialisation may be changing the rate.
  CriticalSectionGuard guard(&display->mLock);
  return display->mRefreshPeriod;
}

bool KivoAppBase::D3DFrameTroubled() const {
  return D3DRenderTargetLost;
}

void KivoAppBase::SetDisplay3DFlag(bool on) {
  if (display != nullptr) {
    display->mIs3D = on;
  }
}

// False means there was no DirectDraw object to ask. True says only that the flip was requested,
// since the call's own result is not passed on.
bool KivoAppBase::DisplayFlipToGDISurface() {
  if (display == nullptr || display->mDirectDraw7 == nullptr) {
    return false;
  }
  display->mDirectDraw7->FlipToGDISurface();
  return true;
}

void KivoAppBase::DisplayRestoreMode() {
  if (display != nullptr && display->mDirectDraw7 != nullptr) {
    display->mDirectDraw7->RestoreDisplayMode();
  }
}

POINT KivoAppBase::DisplayCursorPosition() const {
  if (display == nullptr) {
    return POINT{0, 0};
  }
  // A present moves the software cursor under the lock.
  CriticalSectionGuard guard(&display->mLock);
  return POINT{display->mCursorX, display->mCursorY};
}

void KivoAppBase::DisplayMoveCursor(POINT position) {
  if (display != nullptr) {
    display->SetSoftwareCursorPos(position.x, position.y);
  }
}

// Only stores the wanted position; unlike DisplayMoveCursor, nothing is moved here.
void KivoAppBase::DisplaySetPendingCursor(POINT position) {
  if (display != nullptr) {
    display->mCursorWantX = position.x;
    display->mCursorWantY = position.y;
  }
}

void KivoAppBase::DestroyDisplay() {
  delete display;
  // Cleared so that the other methods here take their branch for no display; a second call then
  // deletes null, which does nothing.
  display = nullptr;
}

SIZE KivoAppBase::DisplayWindowSize() const {
  if (display == nullptr) {
    return SIZE{width, height};
  }
  return SIZE{display->mDisplayWidth, display->mDisplayHeight};
}

void KivoAppBase::LockDisplay() {
  // The lock is chosen by whether a display exists, and UnlockDisplay chooses again. The display
  // must therefore not be created or destroyed between the two calls, or a different lock would be
  // left than was entered.
  EnterCriticalSection(display != nullptr ? &display->mLock : &imageTablesLock);
}

void KivoAppBase::UnlockDisplay() {
  LeaveCriticalSection(display != nullptr ? &display->mLock : &imageTablesLock);
}

bool KivoAppBase::HardwareTestPassed() const {
  return display != nullptr && display->mTester != nullptr && display->mTester->FailureReason().empty();
}

// Stricter than HardwareTestPassed: a tester with no failure reason but with a warning passes
// there and is not recommended here. The first call also guards the use of display and mTester.
bool KivoAppBase::HardwareTestRecommends3D() const {
  return HardwareTestPassed() && display->mTester->Warning().empty();
}

bool KivoAppBase::IsHardware3DOn() const {
  return display != nullptr && display->mIs3D;
}

const NativeDisplay* KivoAppBase::GetNativeDisplay() const {
  return display;
}

bool KivoAppBase::ReadTextureBits(MemoryImage* image) {
  return display != nullptr && display->mD3D != nullptr && display->mD3D->ReadTextureBits(image);
}

void KivoAppBase::PresentScreen(const Rect* clip) {
  if (drawingFrame || quitting || idleFrozen || display == nullptr) {
    return;
  }
  // Read before Redraw, which may turn 3D off; the comparison below depends on the old value.
  const bool was3D = display->mIs3D;
  if (display->Redraw(clip)) {
    if (displayLost) {
      displayLost = false;
      // With the tick back at zero, the one-second wait below does not count from an earlier,
      // already repaired loss.
      lastRecreateTick = 0;
    }
    ++presentCount;
    return;
  }
  D3DRenderTargetLost = false;
  displayLost = true;
  if (was3D && !display->mIs3D) {
    // Direct3D failed during the frame: the display is rebuilt in software and stays so.
    wanted3D = false;
    threeDChangedThisSession = true;
  }
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  GetWindowPlacement(hwnd, &placement);
  // An active application may rebuild on every failed present. An inactive one must be windowed
  // and wait over a second: after an attempt at tick 5000, 5900 is too early and 6001 is allowed.
  bool mayRetry = active || (GetTickCount() - lastRecreateTick > 1000 && isWindowedNow);
  if (!mayRetry || placement.showCmd == SW_SHOWMINIMIZED || minimized) {
    return;
  }
  lastRecreateTick = GetTickCount();
  widgetManager->mImage = nullptr;
  // A window as large as the usable desktop in either direction cannot stay windowed, so full
  // screen is tried, unless that has already failed.
  if ((width >= GetSystemMetrics(SM_CXFULLSCREEN) || height >= GetSystemMetrics(SM_CYFULLSCREEN)) &&
      windowed) {
    if (fullScreenFailed) {
      ShowErrorBox(LookupString("PLEASE_SET_COLOR_DEPTH", "Please set your desktop color depth to 16 bit."));
      ShutdownApp();
      return;
    }
    forcedFullScreen = true;
    SetWindowed(false);
    return;
  }
  display->mIs3D = wanted3D;
  int result = ReinitDisplay();
  // An inactive application leaves the mode alone here and returns; only an active one goes to
  // full screen.
  if (result == DDInterface::RESULT_INVALID_COLORDEPTH && isWindowedNow) {
    if (!active) {
      return;
    }
    SetWindowed(false);
    forcedFullScreen = true;
  } else if (result == DDInterface::RESULT_UNKNOWN) {
    SetHardware3D(false, true);
  } else if (result != DDInterface::RESULT_OK) {
    return;
  } else {
    // Images are rebuilt first, then the widget manager gets the new screen image in place of the
    // pointer cleared above, and everything is marked for redrawing.
    ReinitializeImages();
    widgetManager->mImage = display->GetScreenImage();
    widgetManager->InvalidateAll();
    lastModeChangeTime = timeGetTime();
  }
  // Also reached after the fallbacks to full screen or software, not only after a successful
  // rebuild.
  ++presentCount;
}

// What the display reads of the application.
DisplaySettings KivoAppBase::GetDisplaySettings() const {
  DisplaySettings settings;
  settings.width = width;
  settings.height = height;
  settings.fullScreenDepth = fullScreenDepth;
  settings.widenToAspect = widenToAspect;
  settings.hackAspect = hackAspect;
  settings.useHackAspect = useHackAspect;
  settings.pageFlipAllowed = pageFlipAllowed;
  settings.autoEnable3D = autoEnable3D;
  settings.forceHardwareTest = forceHardwareTest;
  settings.minVideoMemoryMB = minVideoMemoryMB;
  settings.recommendedVideoMemoryMB = recommendedVideoMemoryMB;
  return settings;
}

void KivoAppBase::SetPresentationRect(const Rect& rect) {
  presentationRect = rect;
}
void KivoAppBase::SetRefreshGuessed(bool guessed) {
  refreshGuessed = guessed;
}
bool KivoAppBase::IsPopupShowing() const {
  return popupActive;
}
ImageRegistry* KivoAppBase::GetImageRegistry() {
  // The application is itself the registry, so the caller must not delete the result.
  return this;
}
std::unique_ptr<DisplayTester> KivoAppBase::CreateHardwareTester() {
  // Each call makes a new tester, which the caller owns.
  return std::make_unique<HardwareTester>(this);
}
void KivoAppBase::WriteRuntimeError(const std::string& text) {
  WriteRegistryString("Test3D\\RuntimeError", text);
}

} // namespace Kivo
