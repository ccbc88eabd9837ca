// A recording window on the headless host, for the user-layer tests.
#pragma once

#include "platform/host/headless/HeadlessHost.h"
#include "platform/win32/kernel/Clock.h"
#include "platform/win32/user/UserState.h"
#include "platform/win32/user/WindowHost.h"
#include "platform/win32/Windows.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace UserTest {

// One message as the window procedure got it. Parameters are kept as plain numbers, so a pointer
// in lParam may be dead by the time a test reads it.
struct Record {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// Lets EXPECT_EQ compare whole vectors, which checks order and count along with the values.
inline bool operator==(const Record& a, const Record& b) {
  return a.hwnd == b.hwnd && a.message == b.message && a.wParam == b.wParam && a.lParam == b.lParam;
}

// Found by GoogleTest through the namespace of Record. The window is not printed, so two records
// that differ only there look alike in a failure. std::dec puts the stream back to decimal.
inline void PrintTo(const Record& r, std::ostream* os) {
  *os << "{msg 0x" << std::hex << r.message << ", w 0x" << r.wParam << ", l 0x"
      << static_cast<DWORD_PTR>(r.lParam) << std::dec << "}";
}

// Everything the window procedure saw, and an optional answer per message.
inline std::vector<Record>& Records() {
  // A static in an inline function is one object for the whole program, so the window procedure
  // and the tests in every file share this list.
  static std::vector<Record> records;
  return records;
}

// Returned by reference so that a test can assign to it. The function gets each message after it
// is recorded; true ends the processing with the given result, false passes the message on to
// DefWindowProcA.
inline std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)>& Override() {
  static std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)> override;
  return override;
}

inline LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Recorded before it is handled, so messages sent during the handling come after the one that
  // caused them.
  Records().push_back({hwnd, message, wParam, lParam});
  LRESULT result = 0;
  // Calling an empty std::function throws, so it is tested first.
  if (Override() && Override()(hwnd, message, wParam, lParam, result)) {
    return result;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The records of the given messages only, for tables that ignore the rest.
inline std::vector<Record> Only(const std::vector<UINT>& messages) {
  std::vector<Record> out;
  for (const Record& r : Records()) {
    for (UINT m : messages) {
      // Arrival order is kept; an id given twice would list its records twice.
      if (r.message == m) {
        out.push_back(r);
      }
    }
  }
  return out;
}

// Runs until nothing is left, including messages that handlers post on the way.
inline void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// Base of the window tests. SetUp gives every test the same clock, empty records and no override;
// TearDown destroys the windows listed in mWindows.
class WindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    mHost = Kivo::HeadlessHost::Active();
    ASSERT_NE(mHost, nullptr) << "tests run on the headless host";
    // Ticks start at a fixed value and move only when a test advances them.
    KivoClock::UseVirtualTime(1000000);
    RegisterClasses();
    Records().clear();
    Override() = nullptr;
  }

  void TearDown() override {
    // Cleared first: an override may hold references to locals of the finished test body, and
    // destroying the windows below sends messages through it.
    Override() = nullptr;
    ReleaseCapture();
    for (HWND hwnd : mWindows) {
      // A test may have destroyed the window itself.
      if (IsWindow(hwnd)) {
        DestroyWindow(hwnd);
      }
    }
    // Empties the queue, so that leftovers do not reach the next test.
    Pump();
    KivoClock::UseRealTime();
  }

  static void RegisterClasses() {
    // Classes last as long as the process, and registering a name again fails, so this is done
    // once for all tests.
    static bool done = false;
    if (done) {
      return;
    }
    done = true;
    WNDCLASSA plain{};
    plain.lpfnWndProc = RecordingProc;
    plain.lpszClassName = "TestPlain";
    RegisterClassA(&plain);
    WNDCLASSA clicks = plain;
    // Without this style a second quick click arrives as another plain button-down.
    clicks.style = CS_DBLCLKS;
    clicks.lpszClassName = "TestDoubleClicks";
    RegisterClassA(&clicks);
  }

  // A visible, active 640x480 popup at (100, 50), with the records of its creation cleared.
  HWND MakeWindow(const char* className = "TestDoubleClicks", DWORD style = WS_POPUP | WS_VISIBLE) {
    HWND hwnd =
        CreateWindowExA(0, className, "Test", style, 100, 50, 640, 480, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(hwnd, nullptr);
    mWindows.push_back(hwnd);
    // Pumped before clearing, so messages queued by the creation are dropped as well as those sent
    // directly.
    Pump();
    Records().clear();
    return hwnd;
  }

  Kivo::HostEvent Event(HWND hwnd, Kivo::HostEventType type) {
    Kivo::HostEvent e;
    e.type = type;
    // Host events name the host's own window, not the HWND.
    e.window = Kivo::HostWindowOf(hwnd);
    return e;
  }

  void Key(HWND hwnd, int vk, bool down) {
    Kivo::HostEvent e = Event(hwnd, down ? Kivo::HostEventType::KeyDown : Kivo::HostEventType::KeyUp);
    e.virtualKey = vk;
    // Tests pump after this to let the messages reach the window procedure.
    mHost->InjectEvent(e);
  }

  void Text(HWND hwnd, const std::string& text) {
    Kivo::HostEvent e = Event(hwnd, Kivo::HostEventType::Text);
    e.text = text;
    mHost->InjectEvent(e);
  }

  // Coordinates count from the client area: (7, 9) in the default window at (100, 50) is (107, 59)
  // on the screen.
  void Mouse(HWND hwnd, Kivo::HostEventType type, int x, int y,
             Kivo::HostMouseButton button = Kivo::HostMouseButton::Left) {
    Kivo::HostEvent e = Event(hwnd, type);
    e.x = x;
    e.y = y;
    e.button = button;
    mHost->InjectEvent(e);
  }

  void Click(HWND hwnd, int x, int y, Kivo::HostMouseButton button = Kivo::HostMouseButton::Left) {
    Mouse(hwnd, Kivo::HostEventType::MouseButtonDown, x, y, button);
    Mouse(hwnd, Kivo::HostEventType::MouseButtonUp, x, y, button);
  }

  Kivo::HeadlessHost* mHost = nullptr;
  // Tests that create windows directly add them here to have them destroyed too.
  std::vector<HWND> mWindows;
};

} // namespace UserTest
