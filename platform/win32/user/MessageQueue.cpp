// The message queue: posted and input messages, WM_QUIT, WM_PAINT and WM_TIMER in Win32's
// order, sent messages, translation of keys into characters, and default processing.
#include "platform/win32/user/Controls.h"
#include "platform/win32/user/SingleInstance.h"
#include "platform/win32/user/TextEncoding.h"
#include "platform/win32/user/UserErrors.h"
#include "platform/win32/user/UserState.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace Kivo::User {

namespace {

// Send calls a window's procedure at once, while Post stores a message in state.posted and wakes
// the host. PeekMessageA pumps host events, turns a close signal into WM_CLOSE and takes one look
// at the queue; GetMessageA repeats that, waiting in the host between looks. WM_QUIT, WM_PAINT and
// WM_TIMER are made on demand from the quit flag, the update rectangles and the timer list, once
// no posted message matches. The shared state is guarded by state.lock, which this code releases
// before it calls a window procedure. TranslateMessage has to run before the next retrieval, so
// that its character directly follows the key.
constexpr UINT kMinimumTimerPeriod = 10;

// Walks up the parent chain, and a window counts as its own descendant. The limit of 64 levels
// ends the walk even if the chain forms a loop.
bool IsDescendant(HWND ancestor, HWND hwnd) {
  for (int depth = 0; depth < 64 && hwnd != nullptr; ++depth) {
    if (hwnd == ancestor) {
      return true;
    }
    std::shared_ptr<Window> window = FindWindow(hwnd);
    if (window == nullptr) {
      return false;
    }
    hwnd = window->parent;
  }
  return false;
}

bool MatchesWindow(HWND messageWindow, HWND filter) {
  if (filter == nullptr) {
    return true;
  }
  // A filter of -1 asks for messages that belong to no window. Other non-null filters accept the
  // window and its descendants.
  if (filter == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) {
    return messageWindow == nullptr;
  }
  return IsDescendant(filter, messageWindow);
}

bool MatchesRange(UINT message, UINT low, UINT high) {
  // Zero for both ends means no range at all. Otherwise both ends are included: 0x100 to 0x108
  // accepts 0x108.
  if (low == 0 && high == 0) {
    return true;
  }
  return message >= low && message <= high;
}

std::string UpperName(const char* name) {
  std::string out(name);
  for (char& c : out) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}

bool IsEmptyRect(const RECT& r) {
  return r.right <= r.left || r.bottom <= r.top;
}

// One look at the queue; the lock is taken inside.
bool LookForMessage(MSG& out, HWND filter, UINT low, UINT high, bool remove) {
  State& state = GetState();
  std::lock_guard guard(state.lock);
  // Goes from oldest to newest. A message that fails the filter is stepped over and keeps its
  // place for a later look.
  for (auto it = state.posted.begin(); it != state.posted.end(); ++it) {
    if (MatchesWindow(it->hwnd, filter) && MatchesRange(it->message, low, high)) {
      out = *it;
      if (remove) {
        state.posted.erase(it);
      }
      return true;
    }
  }
  // Reached only when no posted message matches, so messages posted after PostQuitMessage still
  // come before the quit. The window filter is not consulted, because a quit belongs to no window.
  if (state.quitPosted && MatchesRange(WM_QUIT, low, high)) {
    out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(state.quitCode), 0, Now(), state.cursor};
    if (remove) {
      state.quitPosted = false;
    }
    return true;
  }
  // Looking does not use up a paint message, even with remove set. It comes back until BeginPaint
  // or ValidateRect empties the update rectangle.
  if (MatchesRange(WM_PAINT, low, high)) {
    for (const auto& [hwnd, window] : state.windows) {
      if (window->visible && !window->minimized && !window->destroying && !IsEmptyRect(window->update) &&
          MatchesWindow(hwnd, filter)) {
        out = MSG{hwnd, WM_PAINT, 0, 0, Now(), state.cursor};
        return true;
      }
    }
  }
  if (MatchesRange(WM_TIMER, low, high)) {
    DWORD now = Now();
    for (Timer& timer : state.timers) {
      // The signed difference stays right when the tick count wraps: due 0xFFFFFFF0 and now 0x10
      // give 32, which is due. It relies on SetTimer keeping periods within 0x7FFFFFFF.
      if (static_cast<LONG>(now - timer.due) >= 0 && MatchesWindow(timer.hwnd, filter)) {
        out = MSG{timer.hwnd, WM_TIMER, timer.id, reinterpret_cast<LPARAM>(timer.proc), now, state.cursor};
        if (remove) {
          // A late timer fires once, keeping its phase, as Win32 coalesces missed periods.
          DWORD late = now - timer.due;
          // With due 1000, period 100 and now 1250, late is 250, so due moves by 3 periods to
          // 1300. The division needs a period above zero, which SetTimer ensures.
          timer.due += (late / timer.elapse + 1) * timer.elapse;
        }
        return true;
      }
    }
  }
  return false;
}

// How long GetMessageA may wait before a timer falls due.
int WaitBudget() {
  State& state = GetState();
  std::lock_guard guard(state.lock);
  // The cap makes GetMessageA look again regularly even without timers, which is how a pending
  // close signal gets noticed.
  int budget = 50;
  DWORD now = Now();
  for (const Timer& timer : state.timers) {
    LONG left = static_cast<LONG>(timer.due - now);
    // A timer due in 20 lowers the budget to 20. One that is overdue but filtered out gives 1, so
    // the loop still waits briefly instead of spinning.
    budget = std::min(budget, static_cast<int>(std::max<LONG>(left, 1)));
  }
  return budget;
}

void SendToAllTopLevel(UINT message, WPARAM wParam, LPARAM lParam, bool post) {
  for (HWND top : TopLevelWindows()) {
    if (post) {
      Post(top, message, wParam, lParam);
    } else {
      Send(top, message, wParam, lParam);
    }
  }
  // Ids from 0xC000 up are registered messages, numbered separately in each process. Other
  // instances therefore get the name and look up their own id; wParam and lParam do not travel
  // with it.
  if (message >= 0xC000) {
    std::string name = RegisteredMessageName(message);
    if (!name.empty()) {
      BroadcastToOtherInstances(name);
    }
  }
}

// A close signal becomes a close of the visible top-level windows; it waits while there is none.
void PostCloseOnSignal() {
  if (!KivoCloseSignalPending()) {
    return;
  }
  std::vector<HWND> all = TopLevelWindows();
  std::vector<HWND> visible;
  for (HWND top : all) {
    std::shared_ptr<Window> window = FindWindow(top);
    if (window != nullptr && window->visible) {
      visible.push_back(top);
    }
  }
  // With no visible window, the hidden top-level ones get the close instead. The signal stays
  // pending only while there is no top-level window at all.
  const std::vector<HWND>& targets = visible.empty() ? all : visible;
  if (targets.empty()) {
    return;
  }
  KivoClearCloseSignal();
  for (HWND top : targets) {
    Post(top, WM_CLOSE, 0, 0);
  }
}

} // namespace

// The shared pointer is held during the call, so the Window object outlives a procedure that
// destroys its own window. An unknown handle or a missing procedure gives 0.
LRESULT Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Window> window = FindWindow(hwnd);
  if (window == nullptr || window->proc == nullptr) {
    return 0;
  }
  return window->proc(hwnd, message, wParam, lParam);
}

void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  State& state = GetState();
  {
    std::lock_guard guard(state.lock);
    state.posted.push_back(MSG{hwnd, message, wParam, lParam, Now(), state.cursor});
  }
  // Ends a wait in GetMessageA so that the new message is seen at once. It comes after the lock is
  // released.
  Kivo::GetHost().Wake();
}

// Ignores case and returns 0 for an unknown name. Unlike RegisterWindowMessageA it adds nothing,
// so a request from another instance cannot use up an id.
unsigned LookupRegisteredMessage(const std::string& name) {
  State& state = GetState();
  std::lock_guard guard(state.lock);
  auto it = state.registeredMessages.find(UpperName(name.c_str()));
  return it == state.registeredMessages.end() ? 0 : it->second;
}

// The map is keyed by name, so this searches it entry by entry. The result is the upper-case key,
// not the spelling first registered.
std::string RegisteredMessageName(unsigned message) {
  State& state = GetState();
  std::lock_guard guard(state.lock);
  for (const auto& [name, id] : state.registeredMessages) {
    if (id == message) {
      return name;
    }
  }
  return {};
}

} // namespace Kivo::User

using namespace Kivo::User;

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT low, UINT high, UINT flags) {
  if (msg == nullptr) {
    return FALSE;
  }
  // Host events come first, so that input already waiting there can be found by the look below.
  PumpHostEvents();
  PostCloseOnSignal();
  bool remove = (flags & PM_REMOVE) != 0;
  if (!LookForMessage(*msg, hwnd, low, high, remove)) {
    return FALSE;
  }
  HWND capture = nullptr;
  {
    State& state = GetState();
    std::lock_guard guard(state.lock);
    state.lastMessageTime = msg->time;
    state.lastMessagePoint = msg->pt;
    capture = state.capture;
  }
  // As the system does when it hands out mouse input: the window may set the cursor first.
  bool settingMessage = msg->message == WM_MOUSEMOVE || msg->message == WM_LBUTTONDOWN ||
                        msg->message == WM_RBUTTONDOWN || msg->message == WM_MBUTTONDOWN ||
                        msg->message == WM_LBUTTONDBLCLK || msg->message == WM_RBUTTONDBLCLK ||
                        msg->message == WM_MBUTTONDBLCLK;
  // Limited to removal, so peeking at the same message repeatedly does not repeat WM_SETCURSOR.
  // While a window has the capture, the cursor is left to it.
  if (remove && settingMessage && capture == nullptr && msg->hwnd != nullptr) {
    Send(msg->hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(msg->hwnd), MAKELPARAM(HTCLIENT, msg->message));
  }
  return TRUE;
}

BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT low, UINT high) {
  if (msg == nullptr) {
    // -1 is the error value, distinct from the 0 that means WM_QUIT.
    return -1;
  }
  while (!PeekMessageA(msg, hwnd, low, high, PM_REMOVE)) {
    // True leads to another look without waiting first.
    if (AnswerWaitingWindowFromScript()) {
      continue;
    }
    Kivo::HostEvent event;
    if (Kivo::GetHost().WaitEvent(event, WaitBudget())) {
      // The event is only handled here; any message it causes is picked up by the next
      // PeekMessageA, so the caller's filters still apply.
      HandleHostEvent(event);
    }
  }
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
  if (msg == nullptr) {
    return FALSE;
  }
  bool down = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
  bool up = msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP;
  if (!down) {
    // A key release yields no character but still counts as translated.
    return up ? TRUE : FALSE;
  }
  bool system = msg->message == WM_SYSKEYDOWN;
  int vk = static_cast<int>(msg->wParam);
  int character = 0;
  // Text arrives from the host as characters of its own; these keys give none there.
  switch (vk) {
  case VK_BACK:
    character = 8;
    break;
  case VK_TAB:
    character = 9;
    break;
  case VK_RETURN:
    character = 13;
    break;
  case VK_ESCAPE:
    character = 27;
    break;
  default:
    break;
  }
  if (character == 0 && vk >= 'A' && vk <= 'Z') {
    if (system) {
      character = vk - 'A' + 'a'; // Alt+letter: the menu mnemonic
    } else if (IsKeyHeld(VK_CONTROL) && !IsKeyHeld(VK_MENU)) {
      // Ctrl+C gives 67 - 65 + 1 = 3. With Alt held too, as AltGr is reported on Win32, no control
      // character is made.
      character = vk - 'A' + 1; // Ctrl+letter: the control character
    }
  } else if (character == 0 && system && vk >= '0' && vk <= '9') {
    character = vk;
  }
  if (character != 0) {
    State& state = GetState();
    std::lock_guard guard(state.lock);
    // The character is the next message, ahead of whatever input followed the key.
    state.posted.push_front(MSG{msg->hwnd, static_cast<UINT>(system ? WM_SYSCHAR : WM_CHAR),
                                static_cast<WPARAM>(character), msg->lParam, msg->time, msg->pt});
  }
  return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (msg == nullptr) {
    return 0;
  }
  // LookForMessage puts the timer's procedure in lParam. This test precedes the null window check
  // because timers without a window have to reach their procedure too.
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    proc(msg->hwnd, WM_TIMER, msg->wParam, Now());
    return 0;
  }
  if (msg->hwnd == nullptr) {
    return 0;
  }
  if (!IsWindow(msg->hwnd)) {
    SetLastError(kErrorInvalidWindowHandle);
    return 0;
  }
  return Send(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    SendToAllTopLevel(message, wParam, lParam, true);
    return TRUE;
  }
  // A null window is valid here and queues a message for the thread itself.
  if (hwnd != nullptr && !IsWindow(hwnd)) {
    SetLastError(kErrorInvalidWindowHandle);
    return FALSE;
  }
  Post(hwnd, message, wParam, lParam);
  return TRUE;
}

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    SendToAllTopLevel(message, wParam, lParam, false);
    return 0;
  }
  if (!IsWindow(hwnd)) {
    SetLastError(kErrorInvalidWindowHandle);
    return 0;
  }
  return Send(hwnd, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
  State& state = GetState();
  {
    std::lock_guard guard(state.lock);
    // The quit is a flag, not a queue entry, so repeated calls before it is retrieved give one
    // WM_QUIT with the latest code.
    state.quitPosted = true;
    state.quitCode = exitCode;
  }
  Kivo::GetHost().Wake();
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return proc != nullptr ? proc(hwnd, message, wParam, lParam) : 0;
}

// Closing goes in steps: Alt+F4 sends WM_SYSCOMMAND, that sends WM_CLOSE, and that destroys the
// window. Each step passes through the window's own procedure, which can stop it there.
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_NCCREATE:
    return TRUE;
  case WM_CLOSE:
    DestroyWindow(hwnd);
    return 0;
  case WM_SYSKEYDOWN:
    // Alt+F4 is the system's close key.
    if (wParam == static_cast<WPARAM>(VK_F4) && (lParam & (1 << 29)) != 0) {
      SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    return 0;
  case WM_SYSCOMMAND:
    // Win32 reserves the low four bits of the command for itself, so they are masked off: 0xF061
    // becomes 0xF060, SC_CLOSE.
    switch (wParam & 0xFFF0) {
    case SC_CLOSE:
      SendMessageA(hwnd, WM_CLOSE, 0, 0);
      break;
    case SC_MINIMIZE:
      ShowWindow(hwnd, SW_MINIMIZE);
      break;
    case SC_RESTORE:
      ShowWindow(hwnd, SW_RESTORE);
      break;
    case SC_MAXIMIZE:
      ShowWindow(hwnd, SW_SHOWMAXIMIZED);
      break;
    default:
      break;
    }
    return 0;
  case WM_PAINT: {
    PAINTSTRUCT paint;
    // BeginPaint empties the update rectangle; without it the queue would report WM_PAINT again
    // and again. The controls are drawn last, on top of any erased background.
    BeginPaint(hwnd, &paint);
    EndPaint(hwnd, &paint);
    PaintControls(hwnd);
    return 0;
  }
  case WM_LBUTTONDOWN:
  case WM_LBUTTONUP:
  case WM_LBUTTONDBLCLK:
    ForwardMouseToControl(hwnd, message, lParam);
    return 0;
  case WM_ERASEBKGND:
    // Zero says that nothing was erased, so BeginPaint leaves fErase set for the painter.
    return 0;
  case WM_SETCURSOR: {
    std::shared_ptr<Window> window = FindWindow(hwnd);
    if (window != nullptr && static_cast<LRESULT>(LOWORD(lParam)) == HTCLIENT) {
      // A class without a cursor leaves the current one alone, so a program can manage it by
      // itself. Outside the client area the arrow is set.
      if (window->windowClass.cursor != nullptr) {
        SetCursor(window->windowClass.cursor);
        return TRUE;
      }
      return FALSE;
    }
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    return FALSE;
  }
  case WM_ACTIVATE:
    // A nonzero high word means the window is minimized, and then it does not take the focus.
    if (LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0) {
      SetFocus(hwnd);
    }
    return 0;
  case WM_NCACTIVATE:
    return TRUE;
  case WM_QUERYOPEN:
  case WM_QUERYENDSESSION:
    return TRUE;
  case WM_MOUSEACTIVATE:
    return MA_ACTIVATE;
  case WM_NCHITTEST: {
    std::shared_ptr<Window> window = FindWindow(hwnd);
    if (window == nullptr) {
      return HTNOWHERE;
    }
    POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    RECT client = ClientRectOnScreen(*window);
    // Right and bottom edges are exclusive. Whatever lies inside the window but outside the client
    // area counts as caption, borders included.
    if (p.x >= client.left && p.x < client.right && p.y >= client.top && p.y < client.bottom) {
      return HTCLIENT;
    }
    const RECT& r = window->rect;
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom ? HTCAPTION : HTNOWHERE;
  }
  case WM_SETTEXT:
    return SetWindowTextA(hwnd, reinterpret_cast<LPCSTR>(lParam));
  case WM_GETTEXT:
    return GetWindowTextA(hwnd, reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
  case WM_GETTEXTLENGTH: {
    std::shared_ptr<Window> window = FindWindow(hwnd);
    // The length is counted in code page bytes, which can be fewer than the bytes of the UTF-8
    // title.
    return window != nullptr ? static_cast<LRESULT>(Utf8ToCodePage(window->title).size()) : 0;
  }
  default:
    return 0;
  }
}

UINT RegisterWindowMessageA(LPCSTR name) {
  if (name == nullptr || *name == 0) {
    SetLastError(kErrorInvalidParameter);
    return 0;
  }
  State& state = GetState();
  std::lock_guard guard(state.lock);
  // The upper-case key makes names that differ only in case share one id.
  std::string key = UpperName(name);
  auto it = state.registeredMessages.find(key);
  if (it != state.registeredMessages.end()) {
    return it->second;
  }
  // Registered messages end at 0xFFFF on Win32. Past that, new names get 0, while known names
  // still return their id above.
  if (state.nextRegisteredMessage > 0xFFFF) {
    return 0;
  }
  UINT id = state.nextRegisteredMessage++;
  state.registeredMessages.emplace(key, id);
  return id;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  if (hwnd != nullptr && !IsWindow(hwnd)) {
    SetLastError(kErrorInvalidWindowHandle);
    return 0;
  }
  // A period of 0 becomes 10. The lower bound keeps LookForMessage from dividing by zero, the
  // upper one keeps its signed comparison valid.
  elapse = std::clamp<UINT>(elapse, kMinimumTimerPeriod, 0x7FFFFFFF);
  State& state = GetState();
  std::lock_guard guard(state.lock);
  if (hwnd == nullptr) {
    // Without a window the caller's id is ignored and a fresh one is given; KillTimer needs the
    // returned value.
    id = ++state.nextThreadTimer;
  }
  auto it = std::find_if(state.timers.begin(), state.timers.end(),
                         [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  Timer timer{hwnd, id, elapse, proc, Now() + elapse};
  // Setting a timer with the same window and id replaces its period and procedure and starts the
  // wait anew.
  if (it != state.timers.end()) {
    *it = timer;
  } else {
    state.timers.push_back(timer);
  }
  // A window timer may have id 0, but a return of 0 means failure, so 1 is returned for it. The
  // stored id stays 0.
  return id != 0 ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  State& state = GetState();
  std::lock_guard guard(state.lock);
  auto it = std::find_if(state.timers.begin(), state.timers.end(),
                         [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == state.timers.end()) {
    return FALSE;
  }
  // No WM_TIMER is left behind in the queue, since those messages are made from this list at the
  // moment of the look.
  state.timers.erase(it);
  return TRUE;
}

DWORD GetMessageTime() {
  State& state = GetState();
  std::lock_guard guard(state.lock);
  return state.lastMessageTime;
}
