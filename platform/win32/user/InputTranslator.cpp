// Host events become window messages with Win32's numbers and wParam/lParam layouts: key
// messages with repeat count, scan code, context and transition bits (SYS variants while Alt
// is held without Ctrl, and for F10), characters, mouse messages with MK_ flags and double
// clicks for CS_DBLCLKS windows, the wheel, activation, minimizing, moves, exposes and closes.
#include "platform/win32/user/TextEncoding.h"
#include "platform/win32/user/UserErrors.h"
#include "platform/win32/user/UserState.h"
#include "platform/win32/user/VirtualKeys.h"

#include <array>
#include <cstdlib>

namespace Kivo::User {

namespace {

// Turns host events into window messages. HandleHostEvent finds the window and passes the event to
// a handler, which posts input messages to the queue but sends size and move notices at once.
// InputState remembers what a single event does not tell: held keys and buttons, the last mouse
// position and the last click. Key and button handlers update it before they build a message, as
// flags and lParam bits are derived from it. The shared State is used under its lock, which is
// released before Post or Send.
struct InputState {
  std::array<bool, 256> keys{}; // side-specific keys (VK_LSHIFT, VK_RSHIFT, ...) for the sided ones
  bool leftShift = false, rightShift = false;
  bool leftControl = false, rightControl = false;
  bool leftAlt = false, rightAlt = false;
  std::array<bool, 3> buttons{}; // left, right, middle
  int lastClickButton = 0;       // 1 + index of the button of the last single click, 0 after a double click
  HWND lastClickWindow = nullptr;
  DWORD lastClickTime = 0;
  POINT lastClickPoint{};
  bool haveMouse = false;
  POINT lastMouse{}; // screen coordinates
  // WM_CHAR borrows the scan code and count of the last key down from here; 1 stands for a repeat
  // count of one before the first key.
  LPARAM lastKeyLParam = 1;
};

InputState& Input() {
  static InputState input;
  return input;
}

int SidedKey(int vk, bool right) {
  switch (vk) {
  case VK_SHIFT:
    return right ? VK_RSHIFT : VK_LSHIFT;
  case VK_CONTROL:
    return right ? VK_RCONTROL : VK_LCONTROL;
  case VK_MENU:
    return right ? VK_RMENU : VK_LMENU;
  default:
    return vk;
  }
}

bool ShiftHeld() {
  return Input().leftShift || Input().rightShift;
}
bool ControlHeld() {
  return Input().leftControl || Input().rightControl;
}
bool AltHeld() {
  return Input().leftAlt || Input().rightAlt;
}

// Negative coordinates, as when a captured mouse is left of the window, survive as signed 16-bit
// halves: (-5, 10) packs to 0x000AFFFB.
LPARAM PointParam(LONG x, LONG y) {
  return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(x)), static_cast<WORD>(static_cast<SHORT>(y)));
}

// A press sets its button flag before this is called and a release clears it, so a down message
// carries its own MK_ flag and an up message does not.
WPARAM MouseKeyFlags() {
  WPARAM flags = 0;
  if (Input().buttons[0]) {
    flags |= MK_LBUTTON;
  }
  if (Input().buttons[1]) {
    flags |= MK_RBUTTON;
  }
  if (Input().buttons[2]) {
    flags |= MK_MBUTTON;
  }
  if (ShiftHeld()) {
    flags |= MK_SHIFT;
  }
  if (ControlHeld()) {
    flags |= MK_CONTROL;
  }
  return flags;
}

// Keys go to the focus window, else the active one, else the window the host named.
HWND KeyTarget(HWND hostWindow) {
  State& state = GetState();
  std::lock_guard guard(state.lock);
  if (state.focus != nullptr) {
    return state.focus;
  }
  if (state.appActive && state.active != nullptr) {
    return state.active;
  }
  return hostWindow;
}

HWND CaptureWindow() {
  State& state = GetState();
  std::lock_guard guard(state.lock);
  return state.capture;
}

// Host mouse positions are relative to the client area; adding this origin gives screen
// coordinates.
POINT ClientOrigin(HWND hwnd) {
  std::shared_ptr<Window> window = FindWindow(hwnd);
  if (window == nullptr) {
    return {0, 0};
  }
  RECT client = ClientRectOnScreen(*window);
  return {client.left, client.top};
}

void HandleKey(HWND hostWindow, const HostEvent& event, bool down) {
  bool right = false;
  int vk = SideNeutralKey(event.virtualKey, right);
  if (vk <= 0 || vk > 255) {
    return;
  }
  InputState& input = Input();
  // Read before the switch updates the flags: when Alt itself goes up without Ctrl, altBefore is
  // still true and the release becomes WM_SYSKEYUP.
  bool altBefore = AltHeld();
  bool controlBefore = ControlHeld();
  switch (vk) {
  case VK_SHIFT:
    (right ? input.rightShift : input.leftShift) = down;
    break;
  case VK_CONTROL:
    (right ? input.rightControl : input.leftControl) = down;
    break;
  case VK_MENU:
    (right ? input.rightAlt : input.leftAlt) = down;
    break;
  default:
    break;
  }
  // A key down sees the modifiers it makes; a key up those that were held while it went up.
  bool alt = down ? AltHeld() : altBefore;
  bool control = down ? ControlHeld() : controlBefore;

  KeyScan scan = ScanCodeOf(vk);
  // Right Shift has a scan code of its own; right Ctrl and Alt share the left key's code and
  // differ by the extended bit.
  if (vk == VK_SHIFT && right) {
    scan.scanCode = 0x36;
  } else if ((vk == VK_CONTROL || vk == VK_MENU) && right) {
    scan.extended = true;
  }
  int scanCode = event.scanCode != 0 ? event.scanCode : scan.scanCode;
  bool extended = event.extended || scan.extended;

  bool system = (alt && !control) || vk == VK_F10;
  std::size_t physical = static_cast<std::size_t>(SidedKey(vk, right));
  bool wasDown = input.keys[physical];
  input.keys[physical] = down;

  // With scan code 0x1E and no Alt, a first press gives 0x001E0001, a repeat 0x401E0001 and the
  // release 0xC01E0001.
  DWORD bits = 1u | (static_cast<DWORD>(scanCode & 0xFF) << 16);
  if (extended) {
    bits |= 1u << 24;
  }
  if (system && alt) {
    bits |= 1u << 29;
  }
  if (!down || wasDown) {
    bits |= 1u << 30;
  }
  if (!down) {
    bits |= 1u << 31;
  }
  LPARAM lParam = static_cast<LPARAM>(bits);
  UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  if (down) {
    input.lastKeyLParam = lParam;
  }
  NoteInput();
  Post(KeyTarget(hostWindow), message, static_cast<WPARAM>(vk), lParam);
}

void HandleText(HWND hostWindow, const HostEvent& event) {
  // Alt+key gives WM_SYSCHAR through TranslateMessage; the host's text for it would double it.
  if (AltHeld() && !ControlHeld()) {
    return;
  }
  HWND target = KeyTarget(hostWindow);
  // Clears the previous-state and transition bits, so a character typed by a repeating key looks
  // like a first press: 0x401E0001 becomes 0x001E0001.
  LPARAM lParam = Input().lastKeyLParam & ~static_cast<LPARAM>(0xC0000000u);
  for (char32_t c : DecodeUtf8(event.text)) {
    int byte = TypedTextByte(c);
    Post(target, WM_CHAR, static_cast<WPARAM>(byte < 0 ? '?' : byte), lParam);
  }
  NoteInput();
}

void MoveMouse(HWND hostWindow, POINT screen) {
  InputState& input = Input();
  input.haveMouse = true;
  input.lastMouse = screen;
  State& state = GetState();
  {
    std::lock_guard guard(state.lock);
    state.cursor = screen;
  }
  NoteInput();
  HWND capture = CaptureWindow();
  HWND target = capture != nullptr ? capture : hostWindow;
  if (target == nullptr) {
    return;
  }
  POINT origin = ClientOrigin(target);
  MSG move{target, WM_MOUSEMOVE, MouseKeyFlags(), PointParam(screen.x - origin.x, screen.y - origin.y),
           Now(),  screen};
  {
    std::lock_guard guard(state.lock);
    // Moves are coalesced: a waiting move of the same window takes the newer position.
    if (!state.posted.empty() && state.posted.back().message == WM_MOUSEMOVE &&
        state.posted.back().hwnd == target) {
      // Only the last queued message is looked at, so a move never overtakes a button or key
      // message queued after an earlier move.
      state.posted.back() = move;
    } else {
      state.posted.push_back(move);
    }
  }
}

void HandleButton(HWND hostWindow, const HostEvent& event, bool down) {
  if (hostWindow == nullptr) {
    return;
  }
  POINT origin = ClientOrigin(hostWindow);
  POINT screen{origin.x + event.x, origin.y + event.y};
  InputState& input = Input();
  // If the press or release comes at a new place, a move is made up first, so the target hears of
  // the position before the button.
  if (!input.haveMouse || input.lastMouse.x != screen.x || input.lastMouse.y != screen.y) {
    MoveMouse(hostWindow, screen);
  }
  int index = event.button == HostMouseButton::Left ? 0 : event.button == HostMouseButton::Right ? 1 : 2;
  static const UINT kDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
  static const UINT kUp[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
  static const UINT kDouble[3] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
  input.buttons[static_cast<std::size_t>(index)] = down;
  NoteInput();

  HWND capture = CaptureWindow();
  HWND target = capture != nullptr ? capture : hostWindow;
  POINT targetOrigin = ClientOrigin(target);
  LPARAM point = PointParam(screen.x - targetOrigin.x, screen.y - targetOrigin.y);
  if (!down) {
    Post(target, kUp[index], MouseKeyFlags(), point);
    return;
  }
  // A press into an inactive window activates it before the press is posted; with the mouse
  // captured, activation stays as it is.
  if (capture == nullptr && GetActiveWindow() != hostWindow) {
    Activate(hostWindow);
  }
  DWORD now = Now();
  // Unsigned subtraction keeps the time test right when the tick count wraps: a press at 5 after
  // one at 0xFFFFFFF0 is 21 ms later.
  bool isDouble = input.lastClickButton == index + 1 && input.lastClickWindow == target &&
                  now - input.lastClickTime <= GetDoubleClickTime() &&
                  std::abs(screen.x - input.lastClickPoint.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                  std::abs(screen.y - input.lastClickPoint.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
  UINT message = kDown[index];
  if (isDouble) {
    input.lastClickButton = 0; // a third click starts a new pair
    std::shared_ptr<Window> window = FindWindow(target);
    // Without CS_DBLCLKS the second press stays a plain button down, though it still ends the
    // pair.
    if (window != nullptr && (window->windowClass.style & CS_DBLCLKS) != 0) {
      message = kDouble[index];
    }
  } else {
    input.lastClickButton = index + 1;
    input.lastClickWindow = target;
    input.lastClickTime = now;
    input.lastClickPoint = screen;
  }
  Post(target, message, MouseKeyFlags(), point);
}

void HandleWheel(HWND hostWindow, const HostEvent& event) {
  if (hostWindow == nullptr || event.wheel == 0) {
    return;
  }
  POINT origin = ClientOrigin(hostWindow);
  POINT screen{origin.x + event.x, origin.y + event.y};
  NoteInput();
  // A wheel value of -120 becomes 0xFF88 in the high word. Unlike button and move messages, this
  // one holds screen coordinates in lParam.
  WPARAM wParam =
      MAKEWPARAM(static_cast<WORD>(MouseKeyFlags()), static_cast<WORD>(static_cast<SHORT>(event.wheel)));
  Post(KeyTarget(hostWindow), WM_MOUSEWHEEL, wParam, PointParam(screen.x, screen.y));
}

void HandleMinimized(HWND hwnd, bool minimized) {
  std::shared_ptr<Window> window = FindWindow(hwnd);
  if (window == nullptr || window->minimized == minimized) {
    return;
  }
  // Asked before any state changes: an answer of 0 leaves the window recorded as minimized, and
  // the host is told to minimize it again.
  if (!minimized && Send(hwnd, WM_QUERYOPEN, 0, 0) == 0) {
    if (window->host != 0) {
      GetHost().MinimizeWindow(window->host); // the window asked to stay minimized
    }
    return;
  }
  {
    State& state = GetState();
    std::lock_guard guard(state.lock);
    window->minimized = minimized;
    if (minimized) {
      window->style |= WS_MINIMIZE;
    } else {
      window->style &= ~WS_MINIMIZE;
    }
  }
  if (minimized) {
    Send(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
    return;
  }
  RECT client = ClientRectOnScreen(*window);
  Send(hwnd, WM_SIZE, SIZE_RESTORED,
       MAKELPARAM(static_cast<WORD>(client.right - client.left),
                  static_cast<WORD>(client.bottom - client.top)));
  InvalidateRect(hwnd, nullptr, TRUE);
}

void HandleMoved(HWND hwnd, int x, int y) {
  std::shared_ptr<Window> window = FindWindow(hwnd);
  if (window == nullptr || window->fullScreen) {
    return;
  }
  {
    State& state = GetState();
    std::lock_guard guard(state.lock);
    RECT client = ClientRectOnScreen(*window);
    // x and y give the client area's new corner, while rect is the whole window, so rect is
    // shifted by the difference: client left 108 moving to 208 shifts it by 100.
    int dx = x - client.left;
    int dy = y - client.top;
    // A position already recorded sends no WM_MOVE.
    if (dx == 0 && dy == 0) {
      return;
    }
    window->rect = {window->rect.left + dx, window->rect.top + dy, window->rect.right + dx,
                    window->rect.bottom + dy};
    // normalRect keeps the place to restore to, so it must not follow a minimized or maximized
    // window.
    if (!window->minimized && !window->maximized) {
      window->normalRect = window->rect;
    }
  }
  Send(hwnd, WM_MOVE, 0, PointParam(x, y));
}

} // namespace

// HandleKey stores modifiers under their sided codes, so the neutral codes are answered from the
// side flags; their own slots stay false.
bool IsKeyHeld(int virtualKey) {
  switch (virtualKey) {
  case VK_SHIFT:
    return ShiftHeld();
  case VK_CONTROL:
    return ControlHeld();
  case VK_MENU:
    return AltHeld();
  default:
    return virtualKey > 0 && virtualKey < 256 && Input().keys[static_cast<std::size_t>(virtualKey)];
  }
}

// Posts no key-up messages. The mouse position and the last key's lParam are kept, and clearing
// lastClickButton makes the next press a single click.
void ResetInputState() {
  InputState& input = Input();
  input.keys.fill(false);
  input.leftShift = input.rightShift = false;
  input.leftControl = input.rightControl = false;
  input.leftAlt = input.rightAlt = false;
  input.buttons.fill(false);
  input.lastClickButton = 0;
}

void NoteInput() {
  State& state = GetState();
  std::lock_guard guard(state.lock);
  state.lastInputTime = Now();
}

void HandleHostEvent(const HostEvent& event) {
  // When this is null, key and text events still go on, as KeyTarget may find a focus or active
  // window.
  HWND hwnd = WindowOfHost(event.window);
  switch (event.type) {
  case HostEventType::KeyDown:
    HandleKey(hwnd, event, true);
    break;
  case HostEventType::KeyUp:
    HandleKey(hwnd, event, false);
    break;
  case HostEventType::Text:
    HandleText(hwnd, event);
    break;
  case HostEventType::MouseMove:
    if (hwnd != nullptr) {
      POINT origin = ClientOrigin(hwnd);
      MoveMouse(hwnd, {origin.x + event.x, origin.y + event.y});
    }
    break;
  case HostEventType::MouseButtonDown:
    HandleButton(hwnd, event, true);
    break;
  case HostEventType::MouseButtonUp:
    HandleButton(hwnd, event, false);
    break;
  case HostEventType::MouseWheel:
    HandleWheel(hwnd, event);
    break;
  case HostEventType::FocusGained:
    if (hwnd != nullptr && IsWindowVisible(hwnd)) {
      Activate(hwnd);
    }
    break;
  case HostEventType::FocusLost:
    // A loss reported after another window has become active is ignored, so moving between two
    // windows does not deactivate the application.
    if (hwnd != nullptr && GetActiveWindow() == hwnd) {
      DeactivateApplication();
    }
    break;
  case HostEventType::Minimized:
    HandleMinimized(hwnd, true);
    break;
  case HostEventType::Restored:
    HandleMinimized(hwnd, false);
    break;
  case HostEventType::Moved:
    HandleMoved(hwnd, event.x, event.y);
    break;
  case HostEventType::Exposed:
    if (hwnd != nullptr) {
      InvalidateRect(hwnd, nullptr, FALSE);
    }
    break;
  case HostEventType::Close:
    if (hwnd != nullptr) {
      // Posted as the system command that a title bar's close box gives, so the window procedure
      // can step in.
      Post(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    break;
  case HostEventType::Quit:
    // Asks each visible top-level window to close; nothing here ends the message loop.
    for (HWND top : TopLevelWindows()) {
      if (IsWindowVisible(top)) {
        Post(top, WM_CLOSE, 0, 0);
      }
    }
    break;
  case HostEventType::None:
    break;
  }
}

void PumpHostEvents() {
  HostEvent event;
  // Handlers that send messages run window procedures inside this loop.
  while (GetHost().PollEvent(event)) {
    HandleHostEvent(event);
  }
}

} // namespace Kivo::User
