// Activation, keyboard focus and mouse capture, with the messages Win32 sends for each change.
#include "platform/win32/user/UserErrors.h"
#include "platform/win32/user/UserState.h"

#include <algorithm>

namespace Kivo::User {

namespace {

// Keeps the active window, the focus and the mouse capture in the shared State, and tells windows
// about each change. The functions follow one pattern: read and update State under its lock,
// release the lock, then send the messages, so window procedures already see the new state and can
// call back in. Activation works on top-level windows, which TopLevelOf finds by climbing at most
// 64 parents, giving null for an unknown handle or a longer chain. SetFocus activates the
// top-level window first when needed.
HWND TopLevelOf(HWND hwnd) {
  for (int depth = 0; depth < 64; ++depth) {
    std::shared_ptr<Window> window = FindWindow(hwnd);
    if (window == nullptr) {
      return nullptr;
    }
    if ((window->style & WS_CHILD) == 0 || window->parent == nullptr) {
      return hwnd;
    }
    hwnd = window->parent;
  }
  return nullptr;
}

} // namespace

void Activate(HWND hwnd) {
  State& state = GetState();
  HWND old = nullptr;
  bool wasAppActive = false;
  Kivo::HostWindowId host = 0;
  bool minimized = false;
  {
    std::lock_guard guard(state.lock);
    auto it = state.windows.find(hwnd);
    if (it == state.windows.end() || it->second->destroying) {
      return;
    }
    host = it->second->host;
    minimized = it->second->minimized;
    // The window moves to the end of zOrder, the topmost place, even when it is already active and
    // the function returns just below.
    state.zOrder.erase(std::remove(state.zOrder.begin(), state.zOrder.end(), hwnd), state.zOrder.end());
    state.zOrder.push_back(hwnd);
    if (state.active == hwnd && state.appActive) {
      return;
    }
    old = state.active;
    wasAppActive = state.appActive;
    state.active = hwnd;
    state.appActive = true;
  }
  if (host != 0) {
    Kivo::GetHost().RaiseWindow(host);
  }
  // The lock is released by now, so the old window may have been destroyed in the meantime.
  if (old != nullptr && old != hwnd && IsWindow(old)) {
    Send(old, WM_NCACTIVATE, FALSE, 0);
    Send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(hwnd));
  }
  // WM_ACTIVATEAPP goes out only when the whole application was inactive, after the old window's
  // messages and before the new one's. Switching between two of its own windows skips it.
  if (!wasAppActive) {
    for (HWND top : TopLevelWindows()) {
      Send(top, WM_ACTIVATEAPP, TRUE, 0);
    }
  }
  Send(hwnd, WM_NCACTIVATE, TRUE, 0);
  Send(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, minimized ? 1 : 0),
       reinterpret_cast<LPARAM>(old != hwnd ? old : nullptr));
}

void DeactivateApplication() {
  State& state = GetState();
  HWND old = nullptr;
  HWND oldFocus = nullptr;
  {
    std::lock_guard guard(state.lock);
    // A second call finds appActive false and sends nothing, so the windows hear of each loss of
    // activation once.
    if (!state.appActive) {
      return;
    }
    old = state.active;
    oldFocus = state.focus;
    state.appActive = false;
    state.active = nullptr;
    state.focus = nullptr;
  }
  if (old != nullptr && IsWindow(old)) {
    Send(old, WM_NCACTIVATE, FALSE, 0);
    Send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
  }
  for (HWND top : TopLevelWindows()) {
    Send(top, WM_ACTIVATEAPP, FALSE, 0);
  }
  if (oldFocus != nullptr && IsWindow(oldFocus)) {
    Send(oldFocus, WM_KILLFOCUS, 0, 0);
  }
  // Runs last, after the windows have been told.
  ResetInputState();
}

} // namespace Kivo::User

using namespace Kivo::User;

HWND SetFocus(HWND hwnd) {
  State& state = GetState();
  if (hwnd != nullptr && !IsWindow(hwnd)) {
    SetLastError(kErrorInvalidWindowHandle);
    return nullptr;
  }
  if (hwnd != nullptr) {
    HWND top = TopLevelOf(hwnd);
    bool needsActivation = false;
    {
      std::lock_guard guard(state.lock);
      needsActivation = top != nullptr && (state.active != top || !state.appActive);
    }
    if (needsActivation) {
      Activate(top); // its WM_ACTIVATE gives the focus to the top-level window
    }
  }
  HWND old = nullptr;
  {
    // The focus is read only now because the activation above may have moved it. If hwnd is the
    // top-level window itself, it already has the focus and no second WM_SETFOCUS goes out. If
    // hwnd is a child, the top-level window is the old holder and gets WM_KILLFOCUS first.
    std::lock_guard guard(state.lock);
    old = state.focus;
    if (old == hwnd) {
      return old;
    }
    state.focus = hwnd;
  }
  if (old != nullptr && IsWindow(old)) {
    Send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  }
  if (hwnd != nullptr) {
    Send(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  }
  return old;
}

HWND GetFocus() {
  State& state = GetState();
  std::lock_guard guard(state.lock);
  return state.focus;
}

BOOL SetForegroundWindow(HWND hwnd) {
  HWND top = TopLevelOf(hwnd);
  if (top == nullptr) {
    return FALSE;
  }
  Activate(top);
  return TRUE;
}

HWND GetForegroundWindow() {
  return GetActiveWindow();
}

HWND SetActiveWindow(HWND hwnd) {
  // Read before Activate replaces it. A null result can mean either a bad handle or that no window
  // was active.
  HWND old = GetActiveWindow();
  HWND top = TopLevelOf(hwnd);
  if (top == nullptr) {
    return nullptr;
  }
  Activate(top);
  return old;
}

HWND GetActiveWindow() {
  State& state = GetState();
  std::lock_guard guard(state.lock);
  return state.appActive ? state.active : nullptr;
}

HWND SetCapture(HWND hwnd) {
  State& state = GetState();
  if (!IsWindow(hwnd)) {
    return nullptr;
  }
  HWND old = nullptr;
  {
    std::lock_guard guard(state.lock);
    old = state.capture;
    state.capture = hwnd;
  }
  Kivo::GetHost().CaptureMouse(true);
  // Only a window that really loses the capture is told, with the new holder in lParam. Capturing
  // again for the same window sends nothing.
  if (old != nullptr && old != hwnd && IsWindow(old)) {
    Send(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  }
  return old;
}

BOOL ReleaseCapture() {
  State& state = GetState();
  HWND old = nullptr;
  {
    std::lock_guard guard(state.lock);
    old = state.capture;
    state.capture = nullptr;
  }
  // Without a holder neither the host nor a window is called, yet the result is still TRUE.
  if (old != nullptr) {
    Kivo::GetHost().CaptureMouse(false);
    if (IsWindow(old)) {
      Send(old, WM_CAPTURECHANGED, 0, 0);
    }
  }
  return TRUE;
}

HWND GetCapture() {
  State& state = GetState();
  std::lock_guard guard(state.lock);
  return state.capture;
}
