// Window classes and windows: creation, destruction, geometry, styles and user data.
#include "platform/win32/user/Controls.h"
#include "platform/win32/user/TextEncoding.h"
#include "platform/win32/user/UserErrors.h"
#include "platform/win32/user/UserState.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace Kivo::User {

namespace {

// GetSystemMetrics returns the same 19, 4 and 3 from constants of its own, so a change here has to
// be made there too.
constexpr int kCaptionHeight = 19;
constexpr int kSizingFrame = 4;
constexpr int kFixedFrame = 3;
constexpr int kClientEdge = 2;

// Gives the key under which a class is stored, so "Edit" and "EDIT" name the same class. The
// unsigned cast is needed because toupper is undefined for negative char values.
std::string UpperName(const char* name) {
  std::string out(name);
  for (char& c : out) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}

// Class names may be atoms (MAKEINTATOM) as well as strings.
const WindowClass* FindClassLocked(State& state, LPCSTR name) {
  if (name == nullptr) {
    return nullptr;
  }
  // A name that is really an atom must not be read as a string, so it is compared with the stored
  // atoms instead.
  if (IS_INTRESOURCE(name)) {
    ATOM atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
    for (const auto& [key, cls] : state.classes) {
      if (cls.atom == atom) {
        return &cls;
      }
    }
    return nullptr;
  }
  auto it = state.classes.find(UpperName(name));
  // The pointer leads into the map, so it holds only while the caller keeps the lock and the class
  // stays registered.
  return it == state.classes.end() ? nullptr : &it->second;
}

// Both register calls end here. The class keeps its name as written, while the map key is upper
// case, so names that differ only in case collide.
ATOM AddClass(WindowClass cls) {
  if (cls.proc == nullptr || cls.name.empty()) {
    SetLastError(kErrorInvalidParameter);
    return 0;
  }
  State& state = GetState();
  std::lock_guard guard(state.lock);
  std::string key = UpperName(cls.name.c_str());
  if (state.classes.count(key) != 0) {
    SetLastError(kErrorClassAlreadyExists);
    return 0;
  }
  // Atoms count up from nextAtom, so a class registered again after removal gets a new one.
  cls.atom = state.nextAtom++;
  ATOM atom = cls.atom;
  state.classes.emplace(key, std::move(cls));
  return atom;
}

// Passes on the client rectangle, not the outer one, because the host window stands for the client
// area alone. Windows without a host window are left out.
void SetClientGeometry(Window& window) {
  if (window.host != 0) {
    RECT client = ClientRectOnScreen(window);
    GetHost().SetWindowClient(
        window.host, {client.left, client.top, client.right - client.left, client.bottom - client.top});
  }
}

} // namespace

State& GetState() {
  static State* state = new State; // never destroyed: other threads and exit handlers may still ask
  return *state;
}

DWORD Now() {
  return GetTickCount();
}

// The shared pointer keeps the record alive after the window is erased from the map. A caller that
// has sent messages since must therefore ask IsWindow again rather than rely on the pointer.
std::shared_ptr<Window> FindWindow(HWND hwnd) {
  State& state = GetState();
  std::lock_guard guard(state.lock);
  auto it = state.windows.find(hwnd);
  if (it == state.windows.end()) {
    return nullptr;
  }
  return it->second;
}

// The widest frame wins, and a client edge is added to it. A plain WS_CAPTION window gets 3 on
// each side and 3 + 19 = 22 on top; with WS_THICKFRAME it is 4 and 23.
RECT FrameInsets(DWORD style, DWORD exStyle) {
  int frame = 0;
  if ((style & WS_THICKFRAME) != 0) {
    frame = kSizingFrame;
  } else if ((style & WS_DLGFRAME) != 0 || (exStyle & WS_EX_DLGMODALFRAME) != 0) {
    frame = kFixedFrame;
  } else if ((style & WS_BORDER) != 0) {
    frame = 1;
  }
  if ((exStyle & WS_EX_CLIENTEDGE) != 0) {
    frame += kClientEdge;
  }
  RECT insets{frame, frame, frame, frame};
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME. Testing for just one of them would give a
  // merely bordered window a title bar.
  if ((style & WS_CAPTION) == WS_CAPTION) {
    insets.top += kCaptionHeight;
  }
  return insets;
}

RECT ClientRectOnScreen(const Window& window) {
  RECT insets = FrameInsets(window.style, window.exStyle);
  RECT client{window.rect.left + insets.left, window.rect.top + insets.top, window.rect.right - insets.right,
              window.rect.bottom - insets.bottom};
  // A window smaller than its frame gets an empty client area, not a negative one: a width of 4
  // with frames of 3 gives left 3 and right 1, and right is raised to 3.
  if (client.right < client.left) {
    client.right = client.left;
  }
  if (client.bottom < client.top) {
    client.bottom = client.top;
  }
  return client;
}

// The list follows the handle order of the map, not the stacking order. As a copy, it can be
// walked while messages create or destroy windows.
std::vector<HWND> TopLevelWindows() {
  State& state = GetState();
  std::lock_guard guard(state.lock);
  std::vector<HWND> out;
  for (const auto& [hwnd, window] : state.windows) {
    if ((window->style & WS_CHILD) == 0 && !window->destroying) {
      out.push_back(hwnd);
    }
  }
  return out;
}

HWND WindowOfHost(HostWindowId host) {
  // Every window without a host window has 0 here, so a search for 0 would return an unrelated
  // one.
  if (host == 0) {
    return nullptr;
  }
  State& state = GetState();
  std::lock_guard guard(state.lock);
  for (const auto& [hwnd, window] : state.windows) {
    if (window->host == host) {
      return hwnd;
    }
  }
  return nullptr;
}

// The lock is held from the test of `host` to its assignment, so two threads cannot both make a
// host window for the same record.
HostWindowId EnsureHostWindow(HWND hwnd) {
  State& state = GetState();
  std::lock_guard guard(state.lock);
  auto it = state.windows.find(hwnd);
  if (it == state.windows.end()) {
    return 0;
  }
  Window& window = *it->second;
  if (window.host != 0) {
    return window.host;
  }
  RECT client = ClientRectOnScreen(window);
  // Nothing is recorded on this refusal, so a later call can succeed once the window has a size.
  if ((window.style & WS_CHILD) != 0 || window.destroying || client.right <= client.left ||
      client.bottom <= client.top) {
    return 0;
  }
  HostWindowDesc desc;
  desc.title = window.title;
  desc.client = {client.left, client.top, client.right - client.left, client.bottom - client.top};
  // Made hidden; ShowWindow reveals it after the program has had its WM_SHOWWINDOW.
  desc.visible = false;
  desc.decorated = (window.style & WS_CAPTION) == WS_CAPTION;
  desc.topmost = (window.exStyle & WS_EX_TOPMOST) != 0;
  window.host = GetHost().CreateWindow(desc);
  // Catches up on a full-screen request made before there was a host window.
  if (window.host != 0 && window.fullScreen) {
    GetHost().SetWindowFullScreen(window.host, true);
  }
  return window.host;
}

} // namespace Kivo::User

using namespace Kivo::User;

ATOM RegisterClassA(const WNDCLASSA* wc) {
  // An atom is refused here: it can refer to a class that exists but cannot name a new one.
  if (wc == nullptr || wc->lpszClassName == nullptr || IS_INTRESOURCE(wc->lpszClassName)) {
    SetLastError(kErrorInvalidParameter);
    return 0;
  }
  WindowClass cls;
  cls.name = wc->lpszClassName;
  cls.style = wc->style;
  cls.proc = wc->lpfnWndProc;
  cls.instance = wc->hInstance;
  cls.icon = wc->hIcon;
  cls.cursor = wc->hCursor;
  cls.background = wc->hbrBackground;
  return AddClass(std::move(cls));
}

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
  // A cbSize other than this structure's size is refused before the other fields are read.
  if (wc == nullptr || wc->cbSize != sizeof(WNDCLASSEXA) || wc->lpszClassName == nullptr ||
      IS_INTRESOURCE(wc->lpszClassName)) {
    SetLastError(kErrorInvalidParameter);
    return 0;
  }
  WindowClass cls;
  cls.name = wc->lpszClassName;
  cls.style = wc->style;
  cls.proc = wc->lpfnWndProc;
  cls.instance = wc->hInstance;
  cls.icon = wc->hIcon;
  cls.cursor = wc->hCursor;
  cls.background = wc->hbrBackground;
  return AddClass(std::move(cls));
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
  State& state = GetState();
  std::lock_guard guard(state.lock);
  const WindowClass* cls = FindClassLocked(state, className);
  if (cls == nullptr) {
    SetLastError(kErrorCannotFindWindowClass);
    return FALSE;
  }
  for (const auto& [hwnd, window] : state.windows) {
    // Windows hold copies of their class, so use is recognised by the atom and not by a pointer.
    if (window->windowClass.atom == cls->atom) {
      return FALSE; // still in use, as on Win32
    }
  }
  // The key comes from the stored name because className may be an atom. UpperName returns a
  // separate string, so the erase does not depend on the class it removes.
  state.classes.erase(UpperName(cls->name.c_str()));
  return TRUE;
}

// Builds and stores the record under the lock, then sends WM_NCCREATE, WM_CREATE, WM_SIZE and
// WM_MOVE without it, and shows the window last if asked. Handlers can destroy the window at each
// of these steps, so the handle is tested again before it is returned.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  // Has to run before the class lookup, which would miss whatever classes it registers.
  EnsureSystemControlClasses();
  State& state = GetState();
  auto window = std::make_shared<Window>();
  {
    std::lock_guard guard(state.lock);
    const WindowClass* cls = FindClassLocked(state, className);
    if (cls == nullptr) {
      SetLastError(kErrorCannotFindWindowClass);
      return nullptr;
    }
    if ((style & WS_CHILD) != 0 && (parent == nullptr || state.windows.count(parent) == 0)) {
      SetLastError(kErrorInvalidWindowHandle);
      return nullptr;
    }
    // Overlapped windows always have a caption.
    if ((style & (WS_POPUP | WS_CHILD)) == 0) {
      // WS_OVERLAPPED is zero and cannot be tested itself; such a window is known by having
      // neither WS_POPUP nor WS_CHILD. The change comes before the style is copied to the record
      // and to CREATESTRUCTA.
      style |= WS_CAPTION | WS_CLIPSIBLINGS;
    }
    // The default in x decides for both coordinates and discards y; the default in width likewise
    // discards height.
    if (x == CW_USEDEFAULT) {
      x = 32;
      y = 32;
    }
    if (width == CW_USEDEFAULT) {
      width = 640;
      height = 480;
    }
    width = std::max(width, 0);
    height = std::max(height, 0);
    window->handle = reinterpret_cast<HWND>(state.nextHandle);
    // Handles go up in steps of 4 and are not given out again, so a stale handle does not find a
    // newer window.
    state.nextHandle += 4;
    // The window has its own copy of the class and its own procedure, so replacing the procedure
    // through SetWindowLongPtrA leaves the class and its other windows alone.
    window->windowClass = *cls;
    window->proc = cls->proc;
    // The visible bit stays off until ShowWindow sets it with the flag; otherwise the style would
    // claim a window that is not shown yet.
    window->style = style & ~WS_VISIBLE;
    window->exStyle = exStyle;
    window->parent = parent;
    window->menu = menu;
    window->instance = instance;
    window->title = windowName != nullptr ? NarrowToUtf8(windowName) : std::string();
    if ((style & WS_CHILD) != 0) {
      // Child positions are relative to the parent's client area.
      RECT parentClient = ClientRectOnScreen(*state.windows[parent]);
      // Rectangles are stored in screen coordinates for children too: a child at (10, 10) in a
      // client area that starts at (103, 122) is kept at (113, 132).
      x += parentClient.left;
      y += parentClient.top;
    }
    window->rect = {x, y, x + width, y + height};
    window->normalRect = window->rect;
    window->enabled = (style & WS_DISABLED) == 0;
    // Stored before the first message goes out, because the procedure may pass the new handle to
    // calls that look it up.
    state.windows[window->handle] = window;
    // The stacking list holds top-level windows, so children are left out.
    if ((style & WS_CHILD) == 0) {
      state.zOrder.push_back(window->handle);
    }
  }
  HWND hwnd = window->handle;
  // The structure has height before width and y before x, so these arguments must not be put in
  // the usual order.
  CREATESTRUCTA create{param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
                       windowName, className, exStyle};
  LPARAM createParam = reinterpret_cast<LPARAM>(&create);
  // WM_NCCREATE refuses with 0 and WM_CREATE with -1. After a refusal of the first, the second is
  // not sent; either way DestroyWindow removes the record.
  if (Send(hwnd, WM_NCCREATE, 0, createParam) == 0 || Send(hwnd, WM_CREATE, 0, createParam) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (!IsWindow(hwnd)) {
    return nullptr;
  }
  RECT client = ClientRectOnScreen(*window);
  Send(hwnd, WM_SIZE, SIZE_RESTORED,
       MAKELPARAM(static_cast<WORD>(client.right - client.left),
                  static_cast<WORD>(client.bottom - client.top)));
  // The WORD casts keep the low 16 bits, so a negative position survives as two's complement: -8
  // travels as 0xFFF8.
  Send(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(client.left), static_cast<WORD>(client.top)));
  if ((style & WS_VISIBLE) != 0 && IsWindow(hwnd)) {
    ShowWindow(hwnd, SW_SHOW);
  }
  return IsWindow(hwnd) ? hwnd : nullptr;
}

HWND CreateWindowA(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                   HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  return CreateWindowExA(0, className, windowName, style, x, y, width, height, parent, menu, instance, param);
}

// Works in three steps: it notes what has to be undone under the lock, sends the messages without
// it, and then removes every trace of the handle under the lock again. Children go between the
// WM_DESTROY and the WM_NCDESTROY of their parent.
BOOL DestroyWindow(HWND hwnd) {
  State& state = GetState();
  std::shared_ptr<Window> window = FindWindow(hwnd);
  // Also ends the recursion when a WM_DESTROY handler calls DestroyWindow on the same window.
  if (window == nullptr || window->destroying) {
    SetLastError(kErrorInvalidWindowHandle);
    return FALSE;
  }
  std::vector<HWND> children;
  bool wasActive = false;
  HWND oldFocus = nullptr;
  HWND oldCapture = nullptr;
  {
    std::lock_guard guard(state.lock);
    // The handles are copied because destroying a child erases it from this map. The match is on
    // the parent alone, so top-level windows created with this parent are destroyed with it.
    for (const auto& [child, record] : state.windows) {
      if (record->parent == hwnd) {
        children.push_back(child);
      }
    }
    wasActive = state.active == hwnd;
    if (state.focus == hwnd) {
      oldFocus = hwnd;
      // Cleared before WM_KILLFOCUS is sent, so the handler no longer finds this window holding
      // the focus.
      state.focus = nullptr;
    }
    if (state.capture == hwnd) {
      oldCapture = hwnd;
      state.capture = nullptr;
    }
  }
  if (oldCapture != nullptr) {
    Kivo::GetHost().CaptureMouse(false);
  }
  if (window->visible && window->host != 0) {
    Kivo::GetHost().ShowWindow(window->host, false);
  }
  if (wasActive) {
    DeactivateApplication();
  }
  if (oldFocus != nullptr) {
    Send(hwnd, WM_KILLFOCUS, 0, 0);
  }
  if (window->destroying) {
    return TRUE; // destroyed from one of the messages above
  }
  // From here on IsWindow says FALSE and EnsureHostWindow makes no host window, while FindWindow
  // still finds the record for the last messages.
  window->destroying = true;
  Send(hwnd, WM_DESTROY, 0, 0);
  for (HWND child : children) {
    // A child that a WM_DESTROY handler has already destroyed is not found again, and the call
    // just returns FALSE.
    DestroyWindow(child);
  }
  Send(hwnd, WM_NCDESTROY, 0, 0);
  Kivo::HostWindowId host = 0;
  {
    std::lock_guard guard(state.lock);
    host = window->host;
    state.windows.erase(hwnd);
    state.zOrder.erase(std::remove(state.zOrder.begin(), state.zOrder.end(), hwnd), state.zOrder.end());
    // Queued messages and timers go with the window, so nothing is delivered later to a handle
    // that no longer exists.
    state.posted.erase(std::remove_if(state.posted.begin(), state.posted.end(),
                                      [&](const MSG& m) { return m.hwnd == hwnd; }),
                       state.posted.end());
    state.timers.erase(std::remove_if(state.timers.begin(), state.timers.end(),
                                      [&](const Timer& t) { return t.hwnd == hwnd; }),
                       state.timers.end());
    // Covers a window that is active again through one of the messages sent above.
    if (state.active == hwnd) {
      state.active = nullptr;
    }
  }
  // The host window goes last, after WM_NCDESTROY, so handlers could still rely on it until then.
  if (host != 0) {
    Kivo::GetHost().DestroyWindow(host);
  }
  return TRUE;
}

// Stricter than FindWindow: a window in the middle of its destruction still has a record but does
// not count here.
BOOL IsWindow(HWND hwnd) {
  std::shared_ptr<Window> window = FindWindow(hwnd);
  return window != nullptr && !window->destroying ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  std::shared_ptr<Window> window = FindWindow(hwnd);
  return window != nullptr && window->visible ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
  std::shared_ptr<Window> window = FindWindow(hwnd);
  return window != nullptr && window->minimized ? TRUE : FALSE;
}

// Returns whether the window was visible before, not whether the call succeeded.
BOOL ShowWindow(HWND hwnd, int cmd) {
  std::shared_ptr<Window> window = FindWindow(hwnd);
  if (window == nullptr) {
    SetLastError(kErrorInvalidWindowHandle);
    return FALSE;
  }
  bool wasVisible = window->visible;
  bool show = cmd != SW_HIDE;
  bool minimize = cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMINNOACTIVE;
  bool restore = cmd == SW_RESTORE || cmd == SW_SHOWNORMAL || cmd == SW_SHOWDEFAULT;
  // SW_MINIMIZE, SW_SHOWMINNOACTIVE and SW_SHOWNA are absent on purpose of the command: they
  // change the display without activating the window.
  bool activate = cmd == SW_SHOW || cmd == SW_SHOWNORMAL || cmd == SW_RESTORE || cmd == SW_SHOWMAXIMIZED ||
                  cmd == SW_SHOWDEFAULT || cmd == SW_SHOWMINIMIZED;
  bool isChild = (window->style & WS_CHILD) != 0;

  // Sent before any state changes, so the handler still sees the old visibility. Showing a window
  // that is already visible sends nothing.
  if (show != wasVisible) {
    Send(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  }
  // Showing may create the host window; hiding uses what is there, so a window that was never
  // shown does not get one just to hide it.
  Kivo::HostWindowId host = show ? EnsureHostWindow(hwnd) : window->host;
  {
    State& state = GetState();
    std::lock_guard guard(state.lock);
    // The flag and the style bit change together: IsWindowVisible reads the one, GetWindowLongPtrA
    // the other.
    window->visible = show;
    if (show) {
      window->style |= WS_VISIBLE;
    } else {
      window->style &= ~WS_VISIBLE;
    }
  }
  if (host != 0) {
    Kivo::GetHost().ShowWindow(host, show);
  }
  if (!show) {
    if (GetState().active == hwnd) {
      DeactivateApplication();
    }
    return wasVisible ? TRUE : FALSE;
  }
  if (!wasVisible) {
    InvalidateRect(hwnd, nullptr, TRUE);
  }
  if (minimize && !window->minimized) {
    window->minimized = true;
    window->style |= WS_MINIMIZE;
    if (host != 0) {
      Kivo::GetHost().MinimizeWindow(host);
    }
    Send(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
    // SW_MINIMIZE gives up activation here. SW_SHOWMINIMIZED goes on to Activate below, and
    // SW_SHOWMINNOACTIVE does neither.
    if (cmd == SW_MINIMIZE && GetState().active == hwnd) {
      DeactivateApplication();
    }
  } else if (restore && window->minimized) {
    window->minimized = false;
    window->style &= ~WS_MINIMIZE;
    if (host != 0) {
      Kivo::GetHost().RestoreWindow(host);
    }
    // Minimizing leaves `rect` alone, so the size reported now follows from the rectangle the
    // window kept meanwhile.
    RECT client = ClientRectOnScreen(*window);
    Send(hwnd, WM_SIZE, SIZE_RESTORED,
         MAKELPARAM(static_cast<WORD>(client.right - client.left),
                    static_cast<WORD>(client.bottom - client.top)));
    InvalidateRect(hwnd, nullptr, TRUE);
  }
  // The messages above may have destroyed the window, so it is looked up again before it is
  // activated.
  if (activate && !isChild && IsWindow(hwnd)) {
    Activate(hwnd);
  }
  return wasVisible ? TRUE : FALSE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  std::shared_ptr<Window> window = FindWindow(hwnd);
  if (window == nullptr) {
    SetLastError(kErrorInvalidWindowHandle);
    return FALSE;
  }
  // Kept for the comparison below, so WM_MOVE and WM_SIZE go out only when the client area really
  // moved or changed size.
  RECT oldClient = ClientRectOnScreen(*window);
  {
    State& state = GetState();
    std::lock_guard guard(state.lock);
    RECT rect = window->rect;
    if ((flags & SWP_NOMOVE) == 0) {
      if ((window->style & WS_CHILD) != 0 && window->parent != nullptr &&
          state.windows.count(window->parent)) {
        RECT parentClient = ClientRectOnScreen(*state.windows[window->parent]);
        x += parentClient.left;
        y += parentClient.top;
      }
      // The far edges shift by the same distance while the old origin is still known, which keeps
      // the size: left 10 and right 110 moved to x = 50 give right 150. Assigning `left` first
      // would make the shift zero.
      rect.right += x - rect.left;
      rect.bottom += y - rect.top;
      rect.left = x;
      rect.top = y;
    }
    if ((flags & SWP_NOSIZE) == 0) {
      rect.right = rect.left + std::max(cx, 0);
      rect.bottom = rect.top + std::max(cy, 0);
    }
    window->rect = rect;
    // The normal rectangle is frozen while the window is minimized or maximized, so
    // GetWindowPlacement can still report it.
    if (!window->minimized && !window->maximized) {
      window->normalRect = rect;
    }
    // The insert position affects the topmost style bit alone; the stacking list is not reordered
    // here.
    if ((flags & SWP_NOZORDER) == 0) {
      if (insertAfter == HWND_TOPMOST) {
        window->exStyle |= WS_EX_TOPMOST;
      } else if (insertAfter == HWND_NOTOPMOST) {
        window->exStyle &= ~WS_EX_TOPMOST;
      }
    }
    SetClientGeometry(*window);
  }
  RECT client = ClientRectOnScreen(*window);
  if (client.left != oldClient.left || client.top != oldClient.top) {
    Send(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(client.left), static_cast<WORD>(client.top)));
  }
  if (client.right - client.left != oldClient.right - oldClient.left ||
      client.bottom - client.top != oldClient.bottom - oldClient.top) {
    Send(hwnd, WM_SIZE, SIZE_RESTORED,
         MAKELPARAM(static_cast<WORD>(client.right - client.left),
                    static_cast<WORD>(client.bottom - client.top)));
  }
  if ((flags & SWP_SHOWWINDOW) != 0) {
    // SW_SHOWNA is the command that shows without activating, as SWP_NOACTIVATE demands.
    ShowWindow(hwnd, (flags & SWP_NOACTIVATE) != 0 ? SW_SHOWNA : SW_SHOW);
  } else if ((flags & SWP_HIDEWINDOW) != 0) {
    ShowWindow(hwnd, SW_HIDE);
  }
  if ((flags & SWP_NOREDRAW) == 0 && (flags & SWP_NOSIZE) == 0) {
    InvalidateRect(hwnd, nullptr, TRUE);
  }
  return TRUE;
}

// The null insert position has no effect because SWP_NOZORDER is set. Without `repaint`,
// SWP_NOREDRAW holds back the invalidation, but the move and size messages still go out.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : static_cast<UINT>(SWP_NOREDRAW)));
}

// The reverse of ClientRectOnScreen, from the same insets: {0, 0, 640, 480} with WS_CAPTION
// becomes {-3, -22, 643, 483}. The menu argument is unused, so no room is added for a menu bar.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL, DWORD exStyle) {
  if (rect == nullptr) {
    return FALSE;
  }
  RECT insets = FrameInsets(style, exStyle);
  rect->left -= insets.left;
  rect->top -= insets.top;
  rect->right += insets.right;
  rect->bottom += insets.bottom;
  return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) {
  return AdjustWindowRectEx(rect, style, menu, 0);
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  std::shared_ptr<Window> window = FindWindow(hwnd);
  if (window == nullptr || rect == nullptr) {
    SetLastError(kErrorInvalidWindowHandle);
    return FALSE;
  }
  // Only the size is passed on, since a client area starts at (0, 0) in its own coordinates: an
  // outer 106 by 125 with a plain caption gives 100 by 100.
  RECT client = ClientRectOnScreen(*window);
  *rect = {0, 0, client.right - client.left, client.bottom - client.top};
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  std::shared_ptr<Window> window = FindWindow(hwnd);
  if (window == nullptr || rect == nullptr) {
    SetLastError(kErrorInvalidWindowHandle);
    return FALSE;
  }
  *rect = window->rect;
  return TRUE;
}

BOOL GetWindowInfo(HWND hwnd, WINDOWINFO* info) {
  std::shared_ptr<Window> window = FindWindow(hwnd);
  if (window == nullptr || info == nullptr) {
    SetLastError(kErrorInvalidWindowHandle);
    return FALSE;
  }
  RECT insets = FrameInsets(window->style, window->exStyle);
  info->rcWindow = window->rect;
  info->rcClient = ClientRectOnScreen(*window);
  info->dwStyle = window->style;
  info->dwExStyle = window->exStyle;
  info->dwWindowStatus = GetState().active == hwnd ? 1 : 0; // WS_ACTIVECAPTION
  info->cxWindowBorders = static_cast<UINT>(insets.left);
  // Taken from the bottom because the top inset may include the caption.
  info->cyWindowBorders = static_cast<UINT>(insets.bottom);
  info->atomWindowType = window->windowClass.atom;
  info->wCreatorVersion = 0x0500;
  return TRUE;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement) {
  std::shared_ptr<Window> window = FindWindow(hwnd);
  if (window == nullptr || placement == nullptr) {
    SetLastError(kErrorInvalidWindowHandle);
    return FALSE;
  }
  placement->length = sizeof(WINDOWPLACEMENT);
  placement->flags = 0;
  // Minimized is tested first, so a window with both flags set reports itself as minimized.
  placement->showCmd = window->minimized   ? SW_SHOWMINIMIZED
                       : window->maximized ? SW_SHOWMAXIMIZED
                                           : SW_SHOWNORMAL;
  placement->ptMinPosition = {-1, -1};
  placement->ptMaxPosition = {-1, -1};
  placement->rcNormalPosition = window->normalRect;
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
  std::shared_ptr<Window> window = FindWindow(hwnd);
  if (window == nullptr || point == nullptr) {
    return FALSE;
  }
  RECT client = ClientRectOnScreen(*window);
  point->x += client.left;
  point->y += client.top;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
  std::shared_ptr<Window> window = FindWindow(hwnd);
  if (window == nullptr || point == nullptr) {
    return FALSE;
  }
  RECT client = ClientRectOnScreen(*window);
  point->x -= client.left;
  point->y -= client.top;
  return TRUE;
}

// The host decides which of its windows is in front. Children have no host window, so a point over
// a child gives the top-level window. Host id 0 leads to a null handle, which has no record, and
// so to a null result.
HWND WindowFromPoint(POINT point) {
  Kivo::HostWindowId host = Kivo::GetHost().WindowAt(point.x, point.y);
  HWND hwnd = WindowOfHost(host);
  std::shared_ptr<Window> window = FindWindow(hwnd);
  if (window == nullptr || !window->visible || window->minimized) {
    return nullptr;
  }
  return hwnd;
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
  std::shared_ptr<Window> window = FindWindow(hwnd);
  if (window == nullptr) {
    SetLastError(kErrorInvalidWindowHandle);
    return 0;
  }
  switch (index) {
  case GWLP_USERDATA:
    return window->userData;
  case GWL_STYLE:
    // The cast to LONG makes styles with the top bit set come back negative, WS_POPUP among them.
    return static_cast<LONG>(window->style);
  case GWL_EXSTYLE:
    return static_cast<LONG>(window->exStyle);
  case GWLP_WNDPROC:
    return reinterpret_cast<LONG_PTR>(window->proc);
  case GWLP_HINSTANCE:
    return reinterpret_cast<LONG_PTR>(window->instance);
  case GWL_ID:
    // The menu argument of CreateWindowExA doubles as the control id of a child, so both live in
    // one field.
    return reinterpret_cast<LONG_PTR>(window->menu);
  default:
    SetLastError(kErrorInvalidParameter);
    return 0;
  }
}

// Returns the previous value, so 0 can mean either a failure or a previous value of 0. The
// instance and the id can be read through GetWindowLongPtrA but are refused here.
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  std::shared_ptr<Window> window = FindWindow(hwnd);
  if (window == nullptr) {
    SetLastError(kErrorInvalidWindowHandle);
    return 0;
  }
  State& state = GetState();
  std::lock_guard guard(state.lock);
  LONG_PTR old = 0;
  switch (index) {
  case GWLP_USERDATA:
    old = window->userData;
    window->userData = value;
    break;
  case GWL_STYLE:
    old = static_cast<LONG>(window->style);
    // Visibility changes only through ShowWindow.
    window->style = (static_cast<DWORD>(value) & ~WS_VISIBLE) | (window->style & WS_VISIBLE);
    break;
  case GWL_EXSTYLE:
    old = static_cast<LONG>(window->exStyle);
    // New style bits count at once wherever the frame is computed, but the host window gets the
    // new client rectangle with the next SetWindowPos.
    window->exStyle = static_cast<DWORD>(value);
    break;
  case GWLP_WNDPROC:
    // The old procedure is handed back so that a replacement can pass messages on to it.
    old = reinterpret_cast<LONG_PTR>(window->proc);
    window->proc = reinterpret_cast<WNDPROC>(value);
    break;
  default:
    SetLastError(kErrorInvalidParameter);
    return 0;
  }
  return old;
}

// Keeps what fits a LONG; where pointers are wider, procedures and user pointers need the Ptr
// variant.
LONG GetWindowLongA(HWND hwnd, int index) {
  return static_cast<LONG>(GetWindowLongPtrA(hwnd, index));
}

LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
  return static_cast<LONG>(SetWindowLongPtrA(hwnd, index, value));
}

// Null text gives an empty title, since NarrowToUtf8 returns an empty string for it. The record
// holds UTF-8, and the host is called after the lock is released.
BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
  std::shared_ptr<Window> window = FindWindow(hwnd);
  if (window == nullptr) {
    SetLastError(kErrorInvalidWindowHandle);
    return FALSE;
  }
  std::string title = NarrowToUtf8(text);
  Kivo::HostWindowId host = 0;
  {
    State& state = GetState();
    std::lock_guard guard(state.lock);
    window->title = title;
    host = window->host;
  }
  if (host != 0) {
    Kivo::GetHost().SetWindowTitle(host, title);
  }
  return TRUE;
}

int GetWindowTextA(HWND hwnd, LPSTR text, int maxCount) {
  std::shared_ptr<Window> window = FindWindow(hwnd);
  if (window == nullptr || text == nullptr || maxCount <= 0) {
    return 0;
  }
  // Converted before it is cut, so each character is one byte and none can be split.
  std::string narrow = Utf8ToCodePage(window->title);
  // maxCount includes the terminator: "Editor" with maxCount 5 gives "Edit" and returns 4.
  int n = std::min(static_cast<int>(narrow.size()), maxCount - 1);
  std::memcpy(text, narrow.data(), static_cast<std::size_t>(n));
  text[n] = 0;
  return n;
}

// Returns whether the window was disabled before the call. WM_ENABLE is sent on a real change
// alone, after both the flag and WS_DISABLED are updated, so the handler sees the new state.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  std::shared_ptr<Window> window = FindWindow(hwnd);
  if (window == nullptr) {
    return FALSE;
  }
  bool wasDisabled = !window->enabled;
  if (window->enabled != (enable != FALSE)) {
    window->enabled = enable != FALSE;
    if (enable) {
      window->style &= ~WS_DISABLED;
    } else {
      window->style |= WS_DISABLED;
    }
    Send(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  }
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  std::shared_ptr<Window> window = FindWindow(hwnd);
  return window != nullptr && window->enabled ? TRUE : FALSE;
}
