// The state behind the user calls: classes, windows, the message queue, timers, focus and
// capture. One recursive lock guards it; it is never held while a window procedure or a
// blocking host call runs, so other threads (the cursor thread, a broadcast listener) are
// never stalled by a modal box or a long message.
#pragma once

#include "platform/host/Host.h"
#include "platform/win32/User.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Kivo::User {

struct WindowClass {
  std::string name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
};

struct Window {
  HWND handle = nullptr;
  WindowClass windowClass;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT rect{};       // the whole window, screen coordinates
  RECT normalRect{}; // the rectangle it has when neither minimized nor maximized
  std::string title;
  HWND parent = nullptr;
  HMENU menu = nullptr;
  HINSTANCE instance = nullptr;
  LONG_PTR userData = 0;
  bool visible = false;
  bool minimized = false;
  bool maximized = false;
  bool enabled = true;
  bool destroying = false;
  RECT update{}; // the part of the client area that needs painting; empty when none
  bool eraseNeeded = false;
  HostWindowId host = 0;
  bool fullScreen = false;
};

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT elapse = 0;
  TIMERPROC proc = nullptr;
  DWORD due = 0;
};

struct State {
  std::recursive_mutex lock;
  std::map<std::string, WindowClass> classes; // keyed by the upper-case name
  ATOM nextAtom = 0xC000;
  std::map<HWND, std::shared_ptr<Window>> windows;
  std::vector<HWND> zOrder; // top-level windows, topmost last
  std::uintptr_t nextHandle = 0x10000;
  std::deque<MSG> posted;
  std::vector<Timer> timers;
  UINT_PTR nextThreadTimer = 0x7FF0;
  bool quitPosted = false;
  int quitCode = 0;
  std::map<std::string, UINT> registeredMessages; // keyed by the upper-case name
  UINT nextRegisteredMessage = 0xC000;
  HWND active = nullptr;
  HWND focus = nullptr;
  HWND capture = nullptr;
  bool appActive = false;
  DWORD lastInputTime = 0;
  DWORD lastMessageTime = 0;
  POINT lastMessagePoint{};
  POINT cursor{}; // the cursor position of the last input, in screen coordinates
};

State& GetState();

// The window record, or null; callers hold it across unlocked calls.
std::shared_ptr<Window> FindWindow(HWND hwnd);
// The window's client rectangle in screen coordinates.
RECT ClientRectOnScreen(const Window& window);
// The frame around a client area for a style, as AdjustWindowRectEx adds it.
RECT FrameInsets(DWORD style, DWORD exStyle);
std::vector<HWND> TopLevelWindows();
HWND WindowOfHost(HostWindowId host);
// Makes the host window of a top-level window when it has none yet; 0 when it cannot have one.
HostWindowId EnsureHostWindow(HWND hwnd);

// Calls the window procedure directly (a sent message), without the lock.
LRESULT Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Queues a message with the current time and cursor position.
void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Activation as the system does it: the messages to the old and new active window and, when
// the application's active state changes, WM_ACTIVATEAPP to every top-level window.
void Activate(HWND hwnd);
void DeactivateApplication();

// Translates the host's pending events into messages; the queue calls it before each look.
void PumpHostEvents();
void HandleHostEvent(const HostEvent& event);
// Whether a key (side-neutral virtual key) is held, as the translated messages tell it.
bool IsKeyHeld(int virtualKey);
// Forgets the key and button state (after focus loss), so no key looks held.
void ResetInputState();

// Marks input from the user now (GetLastInputInfo).
void NoteInput();

// Tick source of the user layer.
DWORD Now();

} // namespace Kivo::User
