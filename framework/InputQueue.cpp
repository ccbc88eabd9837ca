// Turning the window messages the window procedure queued into effects, one message per pass.
#include "framework/KivoAppBase.h"

#include "framework/WidgetManager.h"

#include <cstring>

namespace Kivo {

// Takes queued window messages one at a time and turns them into widget input, focus changes,
// screen mode switches and shutdown. ProcessQueuedMessage pops a message, records it while a demo
// is recorded, and acts on it only when no demo is playing, except that a close request is always
// honoured. Timer and mouse messages have handlers of their own, which share mouseInWindow so that
// entering and leaving are noticed once. Input times are copied from lastTimerTick, so they are
// only as fine as the timer messages.
void KivoAppBase::ResetKeyStates() {
  if (widgetManager != nullptr) {
    std::memset(widgetManager->mKeyStates, 0, sizeof(widgetManager->mKeyStates));
  }
  ctrlDown = false;
  altDown = false;
}

// Acts only when the combined state changes, so the automatic mute and unmute calls here stay
// paired. Minimizing an active window makes focused false while hasFocus is still true, which runs
// the losing branch once; repeated calls then return early.
void KivoAppBase::UpdateActiveState() {
  bool focused = active && !minimized;
  if (focused == hasFocus) {
    return;
  }
  hasFocus = focused;
  if (focused) {
    Unmute(true);
    widgetManager->OnAppFocusGained();
    OnAppActivated();
  } else {
    Mute(true);
    widgetManager->OnAppFocusLost();
    OnAppDeactivated();
    // Capture and held buttons are given up together, since the button releases may now go to
    // another program.
    ReleaseCapture();
    widgetManager->ReleaseHeldButtons();
  }
}

// Returns whether more messages are waiting, not whether this one had an effect.
bool KivoAppBase::ProcessQueuedMessage() {
  if (messageQueue.empty()) {
    return false;
  }
  MSG msg = messageQueue.front();
  // The message leaves the queue before it is handled, so a handler that pumps the queue again
  // cannot meet it twice.
  messageQueue.pop_front();
  const bool toMainWindow = msg.hwnd == hwnd;

  if (recordingDemo && !quitting) {
    RecordQueuedMessage(msg);
  }
  if (!playingDemo) {
    switch (msg.message) {
    case WM_MOVE:
      if (toMainWindow && windowed) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof(placement);
        // A minimized or maximized window fails this test, so the remembered position stays that
        // of the normal window.
        if (GetWindowPlacement(hwnd, &placement) &&
            (placement.showCmd == SW_SHOW || placement.showCmd == SW_SHOWNORMAL)) {
          preferredX = placement.rcNormalPosition.left;
          preferredY = placement.rcNormalPosition.top;
        }
      }
      break;
    case WM_SIZE: {
      bool nowMinimized = msg.wParam == SIZE_MINIMIZED;
      if (toMainWindow && !quitting && nowMinimized != minimized) {
        minimized = nowMinimized;
        if (minimized) {
          Mute(true);
        } else {
          Unmute(true);
          widgetManager->InvalidateAll();
        }
      }
      // Must follow the update of minimized above, which it reads.
      UpdateActiveState();
      if (msg.wParam == SIZE_MAXIMIZED) {
        SetWindowed(false);
      }
      break;
    }
    case WM_SYSCOLORCHANGE:
    case WM_DISPLAYCHANGE:
      widgetManager->NotifySystemColorsChanged();
      widgetManager->InvalidateAll();
      break;
    case WM_ACTIVATEAPP:
      if (toMainWindow && !crashMode && !quitting) {
        UpdateActiveState();
        if (active && !isWindowedNow) {
          widgetManager->InvalidateAll();
        }
        // Losing activation while an address is pending is taken as the sign that the browser has
        // come to the front.
        if (urlPending && !active) {
          OnUrlOpenConfirmed(pendingUrl);
        }
      }
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      lastInputTime = lastTimerTick;
      int key = static_cast<int>(msg.wParam);
      if (msg.message == WM_SYSKEYDOWN && key == VK_RETURN && !forcedFullScreen && !fullScreenFailed) {
        SetWindowed(!windowed);
        // The mode switch can replace the window, so the releases of Alt and Enter may not arrive;
        // without the reset those keys would stay down.
        ResetKeyStates();
        break;
      }
      if (key == 'D' && widgetManager->mKeyStates[VK_CONTROL] && widgetManager->mKeyStates[VK_MENU]) {
        PlaySoundA("c:\\windows\\media\\Windows XP Menu Command.wav", nullptr, SND_ASYNC);
        developerKeysEnabled = !developerKeysEnabled;
      }
      // A key the developer handler accepts is not passed on to the widgets.
      if (developerKeysEnabled && HandleDeveloperKey(key)) {
        break;
      }
      widgetManager->KeyDown(key);
      break;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
      lastInputTime = lastTimerTick;
      widgetManager->KeyUp(static_cast<int>(msg.wParam));
      break;
    case WM_CHAR:
      lastInputTime = lastTimerTick;
      widgetManager->KeyChar(static_cast<char>(msg.wParam));
      break;
    case WM_TIMER:
      if (!crashMode && loopRunning) {
        ProcessTimerMessage();
      }
      break;
    case WM_MOUSEWHEEL:
      // One wheel notch is 120 units, so 240 becomes 2 and -120 becomes -1.
      widgetManager->MouseWheel(static_cast<signed char>(GET_WHEEL_DELTA_WPARAM(msg.wParam) / 120));
      break;
    default:
      if (msg.message >= WM_MOUSEMOVE && msg.message <= WM_MBUTTONDBLCLK && !crashMode) {
        ProcessMouseMessage(msg);
      }
      break;
    }
  }

  // Stands outside the playback test so that the user can still close the program during a replay.
  if (msg.message == WM_CLOSE && (toMainWindow || msg.hwnd == invisibleWindow)) {
    demoClosing = true;
    ShutdownApp();
  }
  return !messageQueue.empty();
}

void KivoAppBase::ProcessTimerMessage() {
  DWORD now = GetTickCount();
  // A gap of more than half a second between ticks starts a new run. The address checks below wait
  // for a run of over five seconds, so time spent in a stall does not count as the browser failing
  // to open.
  if (now - lastTimerTick > 500) {
    timerRunStart = now;
  }
  lastTimerTick = now;

  if (urlPending && now - timerRunStart > 5000) {
    DWORD sinceOpen = now - urlTime;
    // After 9 seconds an inactive program confirms the opening, while an active one keeps waiting
    // and gives up only past 12 seconds.
    if (sinceOpen > 8000 && !active) {
      OnUrlOpenConfirmed(pendingUrl);
    } else if (sinceOpen > 12000 && active) {
      OnUrlOpenTimedOut(pendingUrl);
    }
  }

  POINT cursor{};
  GetCursorPos(&cursor);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  SIZE area = DisplayWindowSize();
  // The cursor is polled because a plain window gets no move message once the cursor has left it.
  // WindowFromPoint also rules out places covered by another window.
  bool inside = WindowFromPoint(cursor) == hwnd && cursor.x >= origin.x && cursor.y >= origin.y &&
                cursor.x < origin.x + area.cx && cursor.y < origin.y + area.cy;
  if (inside != mouseInWindow) {
    if (recordingDemo && !quitting) {
      WriteDemoCommand(false, inside ? DEMO_MOUSE_ENTER : DEMO_MOUSE_LEAVE);
    }
    if (!inside) {
      widgetManager->MouseExit();
    }
    mouseInWindow = inside;
    RefreshCursor();
  }
}

void KivoAppBase::ProcessMouseMessage(const MSG& msg) {
  int x = GET_X_LPARAM(msg.lParam);
  int y = GET_Y_LPARAM(msg.lParam);
  widgetManager->MapWindowToApp(x, y);
  lastInputTime = lastTimerTick;
  // The position goes to the widgets before any button event, so a press or release acts at the
  // place just reported.
  widgetManager->MouseDrag(x, y);
  if (!mouseInWindow) {
    if (recordingDemo && !quitting) {
      WriteDemoCommand(false, DEMO_MOUSE_ENTER);
    }
    mouseInWindow = true;
    RefreshCursor();
  }
  // Read before MouseUp, so the button being released is still expected in the mask. Bit 1 is
  // left, 2 right and 4 middle: releasing left with 3 held leaves 2 and keeps the capture, while
  // with 1 held nothing is left and it ends.
  int held = widgetManager->mHeldButtons;
  switch (msg.message) {
  case WM_LBUTTONDOWN:
    SetCapture(hwnd);
    widgetManager->MouseDown(x, y, 1);
    break;
  case WM_LBUTTONDBLCLK:
    SetCapture(hwnd);
    widgetManager->MouseDown(x, y, 2);
    break;
  case WM_RBUTTONDOWN:
    SetCapture(hwnd);
    widgetManager->MouseDown(x, y, -1);
    break;
  case WM_RBUTTONDBLCLK:
    SetCapture(hwnd);
    widgetManager->MouseDown(x, y, -2);
    break;
  case WM_MBUTTONDOWN:
    SetCapture(hwnd);
    widgetManager->MouseDown(x, y, 3);
    break;
  case WM_LBUTTONUP:
    if ((held & ~1) == 0) {
      ReleaseCapture();
    }
    widgetManager->MouseUp(x, y, 1);
    break;
  case WM_RBUTTONUP:
    if ((held & ~2) == 0) {
      ReleaseCapture();
    }
    widgetManager->MouseUp(x, y, -1);
    break;
  case WM_MBUTTONUP:
    if ((held & ~4) == 0) {
      ReleaseCapture();
    }
    widgetManager->MouseUp(x, y, 3);
    break;
  default:
    break;
  }
}

} // namespace Kivo
