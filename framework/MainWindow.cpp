// The main and hidden windows, their window procedure, and how activation becomes widget focus.
#include "framework/KivoAppBase.h"

#include "framework/WidgetManager.h"
#include "render/DDImage.h"
#include "render/DDInterface.h"

#include <cstdio>

namespace Kivo {

namespace {

// Tick of the last monitor power command, 0 before the first; the screen saver filter ignores
// moves and activations for a second after it.
DWORD gLastMonitorPowerTick = 0;

// Null until BuildMainWindow stores the pointer after creating the window, and again once it
// clears it before destroying the window, so messages of both moments do not reach
// HandleWindowMessage.
KivoAppBase* AppOf(HWND window) {
  return reinterpret_cast<KivoAppBase*>(GetWindowLongPtrA(window, GWL_USERDATA));
}

bool IsQueuedMessage(UINT message) {
  switch (message) {
  case WM_MOVE:
  case WM_SIZE:
  case WM_CLOSE:
  case WM_SYSCOLORCHANGE:
  case WM_DISPLAYCHANGE:
  case WM_ACTIVATEAPP:
  case WM_KEYDOWN:
  case WM_KEYUP:
  case WM_CHAR:
  case WM_SYSKEYDOWN:
  case WM_SYSKEYUP:
  case WM_TIMER:
  case WM_MOUSEWHEEL:
    return true;
  default:
    // This range covers mouse moves and the left, right and middle buttons; the wheel's number
    // lies just past it and is listed above.
    return message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK;
  }
}

} // namespace

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The filter also sees the creation, before the window holds the application.
  if (gKivoApp != nullptr && gKivoApp->screenSaverMode) {
    LRESULT result = 0;
    if (gKivoApp->ScreenSaverMessageFilter(window, message, wParam, lParam, &result)) {
      return result;
    }
  }
  KivoAppBase* app = AppOf(window);
  if (app == nullptr) {
    return DefWindowProcA(window, message, wParam, lParam);
  }
  return app->HandleWindowMessage(window, message, wParam, lParam);
}

// Works in two rounds. The first switch answers some messages on the spot; what is left and passes
// IsQueuedMessage is recorded in messageQueue, which PumpStep works through between updates, and
// the last switch gives Windows its answer.
LRESULT KivoAppBase::HandleWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_DESTROY: {
    char line[64];
    std::snprintf(line, sizeof(line), "DESTROYED HWND: %d\r\n",
                  static_cast<int>(reinterpret_cast<INT_PTR>(window)));
    OutputDebugStringA(line);
    return DefaultWindowProcessing(window, message, wParam, lParam);
  }
  case WM_ENABLE:
    windowDisabled = wParam == 0;
    return DefaultWindowProcessing(window, message, wParam, lParam);
  case WM_PAINT:
    if (initialized && !crashMode) {
      PAINTSTRUCT paint;
      // BeginPaint marks the area as painted even when nothing is presented yet; otherwise Windows
      // would go on sending WM_PAINT.
      BeginPaint(window, &paint);
      if (loopRunning) {
        PresentScreen(nullptr);
      }
      EndPaint(window, &paint);
      return 0;
    }
    return DefaultWindowProcessing(window, message, wParam, lParam);
  case WM_QUERYOPEN:
    if (!MayRestoreWindow()) {
      return 0;
    }
    return DefaultWindowProcessing(window, message, wParam, lParam);
  case WM_ERASEBKGND:
    // Claims the background is erased, so Windows does not fill it between frames.
    return 1;
  case WM_ENDSESSION:
    ShutdownApp();
    return DefaultWindowProcessing(window, message, wParam, lParam);
  case WM_SETCURSOR:
    if (!crashMode) {
      RefreshCursor();
    }
    return 1;
  case WM_NCLBUTTONDOWN: {
    // Default handling of a title bar press can stay in Windows' own loop until the button is
    // released. The time held is dropped, or the updates would rush to catch up.
    LRESULT result = DefaultWindowProcessing(window, message, wParam, lParam);
    ResetFrameTiming();
    return result;
  }
  case WM_SYSCHAR:
    if (FilterSystemChar(static_cast<int>(wParam))) {
      return 0;
    }
    return DefaultWindowProcessing(window, message, wParam, lParam);
  case WM_SYSCOMMAND:
    // Windows uses the low four bits itself, so they are masked off. Returning 0 refuses the
    // command: monitor power until loading is noticed, the screen saver until then and in full
    // screen too.
    if ((wParam & 0xFFF0) == SC_MONITORPOWER) {
      gLastMonitorPowerTick = GetTickCount();
      if (!loadingNoticed) {
        return 0;
      }
    } else if ((wParam & 0xFFF0) == SC_SCREENSAVE && !(loadingNoticed && isWindowedNow)) {
      return 0;
    }
    return DefaultWindowProcessing(window, message, wParam, lParam);
  case WM_ACTIVATEAPP:
    if (!playingDemo && window == hwnd) {
      active = wParam != 0;
    }
    break;
  default:
    break;
  }

  if (!IsQueuedMessage(message)) {
    return DefaultWindowProcessing(window, message, wParam, lParam);
  }
  if (popupActive) {
    return DefaultWindowProcessing(window, message, wParam, lParam);
  }

  const bool keyDown = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
  const bool keyUp = message == WM_KEYUP || message == WM_SYSKEYUP;
  if (keyDown || keyUp) {
    // Tracked before InterceptKeyDown, which is given both states; a key it takes is never queued.
    if (wParam == VK_CONTROL) {
      ctrlDown = keyDown;
    } else if (wParam == VK_MENU) {
      altDown = keyDown;
    }
    if (keyDown && InterceptKeyDown(static_cast<int>(wParam), ctrlDown, altDown)) {
      return 0;
    }
  }
  if (playingDemo) {
    if (message == WM_CHAR) {
      HandleDemoPlaybackKey(static_cast<int>(wParam));
    } else if (message == WM_KEYDOWN) {
      HandleDeveloperKey(static_cast<int>(wParam));
    }
  }

  // Keeps the queue short: a timer right behind a timer, or a colour change while another waits,
  // is not queued. Timer, move, timer keeps both timers. Behind a WM_CLOSE nothing is added.
  UINT last = messageQueue.empty() ? 0 : messageQueue.back().message;
  bool colourMessage = message == WM_SYSCOLORCHANGE || message == WM_DISPLAYCHANGE;
  bool colourQueued = false;
  if (colourMessage) {
    for (const MSG& queued : messageQueue) {
      colourQueued |= queued.message == WM_SYSCOLORCHANGE || queued.message == WM_DISPLAYCHANGE;
    }
  }
  if (message == WM_TIMER && last == WM_TIMER) {
    return DefaultWindowProcessing(window, message, wParam, lParam);
  }
  if (last != WM_CLOSE && !(colourMessage && colourQueued)) {
    MSG record{};
    record.hwnd = window;
    record.message = message;
    record.wParam = wParam;
    record.lParam = lParam;
    messageQueue.push_back(record);
  }

  switch (message) {
  case WM_SIZE:
    sizeMinimized = wParam == SIZE_MINIMIZED;
    return DefaultWindowProcessing(window, message, wParam, lParam);
  case WM_SYSKEYDOWN:
    // Alt+F4 must go on to Windows, which turns it into WM_CLOSE; the other system keys end here.
    if (wParam == VK_F4) {
      return DefaultWindowProcessing(window, message, wParam, lParam);
    }
    return 0;
  case WM_CLOSE:
    // Default handling would destroy the window at once; returning 0 leaves the closing to
    // OnCloseRequest.
    OnCloseRequest();
    return 0;
  default:
    return DefaultWindowProcessing(window, message, wParam, lParam);
  }
}

LRESULT KivoAppBase::DefaultWindowProcessing(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // An unset notifyMessage of 0 equals WM_NULL, so it must be ruled out before the comparison.
  if (notifyMessage != 0 && message == notifyMessage && window == hwnd) {
    HandleNotifyMessage(wParam, lParam);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void KivoAppBase::HandleNotifyMessage(WPARAM wParam, LPARAM) {
  if (wParam != 0) {
    return;
  }
  if (IsIconic(hwnd)) {
    ShowWindow(hwnd, SW_RESTORE);
  }
  SetForegroundWindow(hwnd);
}

// True means the message is finished and *result is its answer; false lets it go on to normal
// handling, even when it has just set off the closing.
bool KivoAppBase::ScreenSaverMessageFilter(HWND window, UINT message, WPARAM wParam, LPARAM,
                                           LRESULT* result) {
  if (screenSaver.closing) {
    return false;
  }
  *result = 0;
  bool closeCheck = false;
  bool mayWaitOutMonitorPower = false;
  switch (message) {
  case WM_CREATE:
    if (!screenSaver.started) {
      screenSaver.started = true;
      GetCursorPos(&screenSaver.cursor);
      // The password check exists only on the 9x systems, which this one never is.
    }
    return false;
  case WM_SYSCOMMAND: {
    const WPARAM command = wParam & 0xFFF0;
    return command == SC_CLOSE || command == SC_NEXTWINDOW || command == SC_PREVWINDOW ||
           command == SC_SCREENSAVE;
  }
  case WM_MOUSEMOVE: {
    POINT now{};
    GetCursorPos(&now);
    // Windows also sends WM_MOUSEMOVE when the pointer has not moved, so positions are compared.
    // The first three real moves are swallowed and the fourth closes, so a slight nudge does not.
    if (now.x != screenSaver.cursor.x || now.y != screenSaver.cursor.y) {
      ++screenSaver.moves;
      screenSaver.cursor = now;
    }
    if (screenSaver.moves < 4) {
      return true;
    }
    closeCheck = true;
    mayWaitOutMonitorPower = true;
    break;
  }
  case WM_ACTIVATE:
  case WM_ACTIVATEAPP:
  case WM_NCACTIVATE:
    closeCheck = wParam == 0;
    mayWaitOutMonitorPower = true;
    break;
  case WM_CLOSE:
    closeCheck = true;
    mayWaitOutMonitorPower = true;
    break;
  case WM_KEYDOWN:
  case WM_SYSKEYDOWN:
  case WM_LBUTTONDOWN:
  case WM_RBUTTONDOWN:
  case WM_MBUTTONDOWN:
    closeCheck = true;
    break;
  default:
    break;
  }
  if (!closeCheck || window != hwnd) {
    return false;
  }
  // Switching the monitor off sends moves and activations that are no user's input.
  if (mayWaitOutMonitorPower && gLastMonitorPowerTick != 0 && GetTickCount() - gLastMonitorPowerTick < 1000) {
    return false;
  }
  // Set before posting: from here on the filter lets every message through and does not post a
  // second WM_CLOSE.
  screenSaver.closing = true;
  PostMessageA(window, WM_CLOSE, 0, 0);
  return false;
}

// Builds the main window, replacing an old one, and brings the display and the images up on it.
// Depending on how the display fails, it falls back to the other window mode or to no
// acceleration, or shows the error and exits.
void KivoAppBase::BuildMainWindow() {
  if (hwnd != nullptr) {
    SetWindowLongPtrA(hwnd, GWL_USERDATA, 0);
    cursorThreadWindow = nullptr;
    DestroyWindow(hwnd);
    hwnd = nullptr;
    widgetManager->mImage = nullptr;
  }

  if (playingDemo || windowed) {
    const DWORD style = WS_POPUP | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT outer{0, 0, width, height};
    AdjustWindowRect(&outer, style, FALSE);
    int outerWidth = outer.right - outer.left;
    int outerHeight = outer.bottom - outer.top;
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    int x = 64;
    int y = 64;
    // -1 means no preferred place. Otherwise the window is kept 4 pixels inside the work area: 806
    // wide at x 500, with the right edge at 1024, it moves to 1024 - 4 - 806 = 214.
    if (preferredX != -1) {
      x = std::max<int>(preferredX, work.left + 4);
      y = std::max<int>(preferredY, work.top + 4);
      if (x + outerWidth >= work.right - 4) {
        x = work.right - 4 - outerWidth;
      }
      if (y + outerHeight >= work.bottom - 4) {
        y = work.bottom - 4 - outerHeight;
      }
    }
    hwnd = CreateWindowExA(0, "MainWindow", title.c_str(), style, x, y, outerWidth, outerHeight, nullptr,
                           nullptr, instanceHandle, nullptr);
    if (preferredX == -1) {
      int workWidth = work.right - work.left;
      int workHeight = work.bottom - work.top;
      int centredX = work.left + (workWidth - outerWidth) / 2;
      // A little above the middle: 400 spare rows leave 152 above the window rather than 200.
      int centredY = work.top + static_cast<int>((workHeight - outerHeight) * 0.382);
      SetWindowPos(hwnd, nullptr, centredX, centredY, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
    }
    isWindowedNow = true;
  } else {
    hwnd = CreateWindowExA(WS_EX_TOPMOST, "MainWindow", title.c_str(), WS_POPUP | WS_VISIBLE, 0, 0, width,
                           height, nullptr, nullptr, instanceHandle, nullptr);
    isWindowedNow = false;
  }
  SetWindowLongPtrA(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
  cursorThreadWindow = hwnd;

  if (display == nullptr) {
    display = new DDInterface(this);
    bool stored3D = false;
    // A stored choice replaces the automatic one and, if that was on or the choice is 3D, forces
    // the hardware test.
    if (ReadRegistryBoolean("Is3D", &stored3D)) {
      if (autoEnable3D) {
        autoEnable3D = false;
        forceHardwareTest = true;
      }
      if (stored3D) {
        forceHardwareTest = true;
      }
      display->mIs3D = stored3D;
    }
  }

  int result = ReinitDisplay();
  if (display->mTester != nullptr && display->mTester->NewVerdict()) {
    EraseRegistryValue("Is3D");
  }

  if (result != DDInterface::RESULT_OK) {
    if (result == DDInterface::RESULT_INVALID_COLORDEPTH && isWindowedNow) {
      // Full screen was tried already, so neither mode is left; without this check the two
      // fallbacks could call each other forever.
      if (fullScreenFailed) {
        ShowErrorBox(
            LookupString("PLEASE_SET_COLOR_DEPTH", "Please set your desktop color depth to 16 bit."));
        HardExit(1);
      }
      forcedFullScreen = true;
      SetWindowed(false);
      return;
    }
    if ((result == DDInterface::RESULT_EXCLUSIVE_FAIL || result == DDInterface::RESULT_DISPCHANGE_FAIL) &&
        !isWindowedNow) {
      fullScreenFailed = true;
      SetWindowed(true);
    } else if (result == DDInterface::RESULT_UNKNOWN || display->mIs3D) {
      // Without acceleration the new window still needs its activation state and its timer below.
      SetHardware3D(false, true);
      if (!display->mInitialized) {
        return;
      }
    } else {
      ShowErrorBox(LookupString("FAILED_INIT_DIRECTDRAW", "Failed to initialize DirectDraw: ") +
                   DDInterface::ResultCodeName(result) + " " + display->mErrorText);
      HardExit(1);
    }
  }

  bool wasActive = active;
  // The application was not attached while the window was created, so it missed any activation
  // messages of that time; the state is read afresh.
  active = GetActiveWindow() == hwnd;
  sizeMinimized = false;
  if (minimized) {
    Unmute(true);
    minimized = false;
    UpdateActiveState();
  } else if (active != wasActive) {
    UpdateActiveState();
  }
  ReinitializeImages();
  widgetManager->mImage = display->GetScreenImage();
  widgetManager->InvalidateAll();
  // The timer belongs to the window and went with the old one, so each build sets it again.
  SetTimer(hwnd, 100, static_cast<UINT>(updatePeriod), nullptr);
}

} // namespace Kivo
