// Screen-mode and acceleration switches, display re-initialisation and cursors.
#include "framework/KivoAppBase.h"

#include "audio/SoundManager.h"
#include "framework/Common.h"
#include "framework/WidgetManager.h"
#include "render/CriticalSectionGuard.h"
#include "render/DDImage.h"
#include "render/DDInterface.h"

namespace Kivo {

// When the window mode stays the same, only the 3D setting is applied. Otherwise the 3D choice is
// just stored at first, so that it is in place before BuildMainWindow runs.
void KivoAppBase::SwitchScreenMode(bool wantWindowed, bool threeD, bool force) {
  // InitApp sets this flag when the window does not fit the screen; a request for windowed mode
  // then becomes full-screen.
  if (forcedFullScreen) {
    wantWindowed = false;
  }
  if (wantWindowed == windowed && !force) {
    SetHardware3D(threeD, true);
    return;
  }
  SetHardware3D(threeD, false);
  windowed = wantWindowed;
  BuildMainWindow();
  if (!urlPending) {
    ShowWindow(hwnd, SW_SHOWNORMAL);
    SetForegroundWindow(hwnd);
  } else {
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  }
  if (soundManager != nullptr) {
    soundManager->SetWindow(hwnd);
  }
  lastModeChangeTime = timeGetTime();
}

void KivoAppBase::SetWindowed(bool wantWindowed) {
  SwitchScreenMode(wantWindowed, IsHardware3DOn(), false);
}

// Force gets past the unchanged-mode shortcut, so the window is rebuilt in its present mode.
void KivoAppBase::ReapplyScreenMode() {
  SwitchScreenMode(windowed, IsHardware3DOn(), true);
}

// Records the wish even when there is no display yet. If re-initialising with 3D on fails, it
// calls itself with 3D off; a failure there ends the program, so the recursion goes no deeper.
void KivoAppBase::SetHardware3D(bool on, bool apply) {
  wanted3D = on;
  if (display == nullptr || display->mIs3D == on) {
    return;
  }
  threeDChangedThisSession = true;
  display->mIs3D = on;
  if (!apply) {
    return;
  }
  int result = ReinitDisplay();
  if (result != DDInterface::RESULT_OK) {
    if (on) {
      ShowErrorBox("aResult != DDInterface::RESULT_OK");
      SetHardware3D(false, apply);
      return;
    }
    ShowErrorBox(LookupString("FAILED_INIT_DIRECTDRAW", "Failed to initialize DirectDraw: ") +
                 DDInterface::ResultCodeName(result) + " " + display->mErrorText);
    HardExit(1);
  }
  // ReinitDisplay has dropped the images' native data and may have replaced the screen image, so
  // both are renewed before the redraw.
  ReinitializeImages();
  widgetManager->mImage = display->GetScreenImage();
  widgetManager->InvalidateAll();
}

// Native image data is dropped before the display is initialised again. The coordinate mapping and
// OnDisplayResetEnd follow only on success.
int KivoAppBase::ReinitDisplay() {
  if (display == nullptr) {
    return DDInterface::RESULT_FAIL;
  }
  OnDisplayResetBegin();
  DropImagesNativeData();
  int result = display->InitDisplay(hwnd, isWindowedNow);
  RecordDisplayMode();
  if (result != DDInterface::RESULT_OK) {
    return result;
  }
  // A stored choice or the hardware test may have decided for the display; a later re-creation
  // asks for what it runs now.
  wanted3D = display->mIs3D;
  DDImage* screen = display->GetScreenImage();
  int imageWidth = screen != nullptr ? screen->mWidth : width;
  int imageHeight = screen != nullptr ? screen->mHeight : height;
  // Centres the screen image: 640 by 480 inside 800 by 600 gets the offset (80, 60).
  presentRect = Rect((width - imageWidth) / 2, (height - imageHeight) / 2, imageWidth, imageHeight);
  widgetManager->SetCoordinateMapping(presentRect, display->mPresentRect);
  OnDisplayResetEnd();
  return DDInterface::RESULT_OK;
}

void KivoAppBase::SetVideoMemoryDrawing(bool on) {
  if (on == videoMemoryDrawing || display == nullptr) {
    return;
  }
  videoMemoryDrawing = on;
  display->UseVideoMemoryDrawSurface(on);
  widgetManager->mImage = display->GetScreenImage();
  widgetManager->InvalidateAll();
}

// Kinds 11 and 12 give a null cursor, which hides the pointer; 0 and numbers outside the list give
// the arrow.
HCURSOR KivoAppBase::WindowsCursorOf(int kind) const {
  switch (kind) {
  case 1:
    return handCursor;
  case 2:
    return dragCursor;
  case 3:
    return LoadCursorA(nullptr, IDC_IBEAM);
  case 4:
    return LoadCursorA(nullptr, IDC_NO);
  case 5:
    return LoadCursorA(nullptr, IDC_SIZEALL);
  case 6:
    return LoadCursorA(nullptr, IDC_SIZENESW);
  case 7:
    return LoadCursorA(nullptr, IDC_SIZENS);
  case 8:
    return LoadCursorA(nullptr, IDC_SIZENWSE);
  case 9:
    return LoadCursorA(nullptr, IDC_SIZEWE);
  case 10:
    return LoadCursorA(nullptr, IDC_WAIT);
  case 11:
  case 12:
    return nullptr;
  default:
    return LoadCursorA(nullptr, IDC_ARROW);
  }
}

void KivoAppBase::RefreshCursor() {
  if (display == nullptr) {
    return;
  }
  auto noSoftwareCursor = [this] {
    if (display->SetSoftwareCursorImage(nullptr)) {
      forcePresent = true;
    }
  };
  if (crashMode || !mouseInWindow) {
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    noSoftwareCursor();
    return;
  }
  Image* image = cursorKind >= 0 && cursorKind < kCursorKinds ? cursorImages[cursorKind] : nullptr;
  // Kind 12 uses its image even with custom cursors off, because it has no Windows cursor to fall
  // back on.
  if (image != nullptr && (playingDemo || customCursorsEnabled || cursorKind == 12)) {
    if (display->SetSoftwareCursorImage(image)) {
      forcePresent = true;
    }
    if (!playingDemo) {
      SetCursor(nullptr);
    } else {
      // During a replay the real pointer is IDC_NO over the client area and an arrow elsewhere.
      // With the origin at x 100 and a width of 800, x from 100 to 899 is inside.
      POINT cursor{};
      GetCursorPos(&cursor);
      POINT origin{0, 0};
      ClientToScreen(hwnd, &origin);
      bool inside = cursor.x >= origin.x && cursor.y >= origin.y && cursor.x < origin.x + width &&
                    cursor.y < origin.y + height;
      SetCursor(LoadCursorA(nullptr, inside ? IDC_NO : IDC_ARROW));
    }
    return;
  }
  SetCursor(WindowsCursorOf(cursorKind));
  noSoftwareCursor();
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
