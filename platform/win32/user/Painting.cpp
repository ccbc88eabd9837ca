// The update region of each window (kept as its bounding rectangle) and the paint calls.
#include "platform/win32/Gdi.h"
#include "platform/win32/user/UserErrors.h"
#include "platform/win32/user/UserState.h"

#include <algorithm>

using namespace Kivo::User;

namespace {

// InvalidateRect grows a window's update rectangle, the message queue reports WM_PAINT for a
// visible window while it is not empty, and BeginPaint hands it to the painter and clears it.
// UpdateWindow skips the queue and sends WM_PAINT directly. The rectangle is in client
// coordinates, clipped to the client area when added, and is changed under state.lock together
// with the erase flag.
bool IsEmpty(const RECT& r) {
  return r.right <= r.left || r.bottom <= r.top;
}

RECT ClientSize(const Window& window) {
  RECT client = ClientRectOnScreen(window);
  return {0, 0, client.right - client.left, client.bottom - client.top};
}

// The caller holds state.lock. Adding (50,50,60,60) to (0,0,10,10) gives (0,0,60,60), so the area
// between them is repainted as well.
void AddToUpdate(Window& window, const RECT* rect, BOOL erase) {
  RECT whole = ClientSize(window);
  RECT add = rect != nullptr ? *rect : whole;
  add.left = std::max(add.left, whole.left);
  add.top = std::max(add.top, whole.top);
  add.right = std::min(add.right, whole.right);
  add.bottom = std::min(add.bottom, whole.bottom);
  // A rectangle wholly outside the client area changes nothing, not even the erase flag.
  if (IsEmpty(add)) {
    return;
  }
  if (IsEmpty(window.update)) {
    window.update = add;
  } else {
    window.update.left = std::min(window.update.left, add.left);
    window.update.top = std::min(window.update.top, add.top);
    window.update.right = std::max(window.update.right, add.right);
    window.update.bottom = std::max(window.update.bottom, add.bottom);
  }
  // An erase request sticks: a later call without erase does not take it back.
  if (erase) {
    window.eraseNeeded = true;
  }
}

} // namespace

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  State& state = GetState();
  {
    std::lock_guard guard(state.lock);
    // A null window invalidates all windows without WS_CHILD in full, and the given rectangle is
    // ignored.
    if (hwnd == nullptr) {
      for (auto& [handle, window] : state.windows) {
        if ((window->style & WS_CHILD) == 0) {
          AddToUpdate(*window, nullptr, erase);
        }
      }
    } else {
      auto it = state.windows.find(hwnd);
      if (it == state.windows.end()) {
        SetLastError(kErrorInvalidWindowHandle);
        return FALSE;
      }
      AddToUpdate(*it->second, rect, erase);
    }
  }
  // Wakes a waiting GetMessageA so that it finds the new WM_PAINT.
  Kivo::GetHost().Wake();
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  std::shared_ptr<Window> window = FindWindow(hwnd);
  if (window == nullptr) {
    return FALSE;
  }
  State& state = GetState();
  std::lock_guard guard(state.lock);
  // A bounding rectangle can only be emptied as a whole; a partial validation keeps it.
  if (rect == nullptr || (rect->left <= window->update.left && rect->top <= window->update.top &&
                          rect->right >= window->update.right && rect->bottom >= window->update.bottom)) {
    window->update = {};
    window->eraseNeeded = false;
  }
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL) {
  std::shared_ptr<Window> window = FindWindow(hwnd);
  if (window == nullptr) {
    return FALSE;
  }
  if (rect != nullptr) {
    *rect = window->update;
  }
  return IsEmpty(window->update) ? FALSE : TRUE;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint) {
  std::shared_ptr<Window> window = FindWindow(hwnd);
  if (window == nullptr || paint == nullptr) {
    SetLastError(kErrorInvalidWindowHandle);
    return nullptr;
  }
  bool erase = false;
  RECT update{};
  {
    State& state = GetState();
    std::lock_guard guard(state.lock);
    update = window->update;
    erase = window->eraseNeeded;
    // Cleared before WM_ERASEBKGND is sent and before the caller draws, so an area invalidated
    // during painting is kept and leads to another WM_PAINT.
    window->update = {};
    window->eraseNeeded = false;
  }
  *paint = PAINTSTRUCT{};
  paint->hdc = GetDC(hwnd);
  paint->rcPaint = update;
  paint->fErase = TRUE;
  if (erase && paint->hdc != nullptr) {
    // A nonzero answer means the window erased its background, so fErase tells the painter that
    // nothing is left to erase.
    paint->fErase = Send(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0) != 0 ? FALSE : TRUE;
  }
  return paint->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
  if (paint != nullptr && paint->hdc != nullptr) {
    ReleaseDC(hwnd, paint->hdc);
  }
  return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
  std::shared_ptr<Window> window = FindWindow(hwnd);
  if (window == nullptr) {
    return FALSE;
  }
  // Nothing is sent for a hidden window; its update rectangle stays until it is shown.
  if (window->visible && !IsEmpty(window->update)) {
    Send(hwnd, WM_PAINT, 0, 0);
  }
  return TRUE;
}
