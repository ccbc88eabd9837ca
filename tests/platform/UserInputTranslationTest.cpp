// Host events in, the exact window messages out.
#include "UserTestSupport.h"

using namespace UserTest;
using Kivo::HostEventType;
using Kivo::HostMouseButton;

namespace {

// One host event to inject. The defaults let a key step be written with just its type and key.
struct Step {
  HostEventType type;
  int key = 0; // virtual key, or wheel amount for MouseWheel
  int x = 0;
  int y = 0;
  HostMouseButton button = HostMouseButton::Left;
};

// One message the window should get. The window handle is left out, because the table is built
// before the window exists. lParam is unsigned so that a set top bit, as in every key release, is
// not sign-extended where LPARAM is wider than 32 bits.
struct Expected {
  UINT message;
  WPARAM wParam;
  DWORD lParam;
};

struct Case {
  const char* name;
  std::vector<Step> steps;
  std::vector<Expected> expected;
};

// Packs x into the low word and y into the high word, as mouse messages do. Narrowing to WORD
// keeps negative values in two's complement: Pos(-3, -4) is 0xFFFCFFFD. It also packs the hit-test
// code and mouse message of WM_SETCURSOR.
constexpr DWORD Pos(int x, int y) {
  return static_cast<DWORD>(MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y)));
}

// The comparison looks at these messages only, so others that a window receives do not disturb the
// expected lists.
const std::vector<UINT> kInputMessages = {WM_KEYDOWN,   WM_KEYUP,       WM_SYSKEYDOWN, WM_SYSKEYUP,
                                          WM_CHAR,      WM_SYSCHAR,     WM_MOUSEMOVE,  WM_LBUTTONDOWN,
                                          WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP,  WM_MBUTTONDOWN,
                                          WM_MBUTTONUP, WM_MOUSEWHEEL,  WM_SETCURSOR};

const HostEventType Down = HostEventType::KeyDown;
const HostEventType Up = HostEventType::KeyUp;

// In a key's lParam the low word is the repeat count, bits 16 to 23 the scan code, bit 24 marks an
// extended key, bit 29 Alt held, bit 30 that the key was already down and bit 31 a release. So
// 0xC01E0001 is the release of A (scan code 1E), 0x014B0001 the extended left arrow, and
// 0x202D0001 X pressed with Alt.
std::vector<Case> Cases() {
  // A plain letter expects no WM_CHAR, since its text arrives as a separate host event; control
  // keys, Ctrl+letter and Alt+letter get their character from the key press alone. Ctrl+C gives 3,
  // as C is the third letter. The wheel reports screen coordinates: client (5, 6) in a window
  // whose client area starts at (100, 50) is (105, 56).
  return {
      {"letter press and release",
       {{Down, 'A'}, {Up, 'A'}},
       {{WM_KEYDOWN, 'A', 0x001E0001}, {WM_KEYUP, 'A', 0xC01E0001}}},
      {"auto-repeat sets the previous-state bit",
       {{Down, 'A'}, {Down, 'A'}, {Up, 'A'}},
       {{WM_KEYDOWN, 'A', 0x001E0001}, {WM_KEYDOWN, 'A', 0x401E0001}, {WM_KEYUP, 'A', 0xC01E0001}}},
      {"extended keys",
       {{Down, VK_LEFT}, {Down, VK_RCONTROL}, {Down, VK_DELETE}},
       {{WM_KEYDOWN, VK_LEFT, 0x014B0001},
        {WM_KEYDOWN, VK_CONTROL, 0x011D0001},
        {WM_KEYDOWN, VK_DELETE, 0x01530001}}},
      {"left and right shift are VK_SHIFT with their own scan codes",
       {{Down, VK_LSHIFT}, {Down, VK_RSHIFT}, {Up, VK_RSHIFT}, {Up, VK_LSHIFT}},
       {{WM_KEYDOWN, VK_SHIFT, 0x002A0001},
        {WM_KEYDOWN, VK_SHIFT, 0x00360001},
        {WM_KEYUP, VK_SHIFT, 0xC0360001},
        {WM_KEYUP, VK_SHIFT, 0xC02A0001}}},
      {"keys held with Alt are system keys",
       {{Down, VK_LMENU}, {Down, 'X'}, {Up, 'X'}, {Up, VK_LMENU}},
       {{WM_SYSKEYDOWN, VK_MENU, 0x20380001},
        {WM_SYSKEYDOWN, 'X', 0x202D0001},
        {WM_SYSCHAR, 'x', 0x202D0001},
        {WM_SYSKEYUP, 'X', 0xE02D0001},
        {WM_SYSKEYUP, VK_MENU, 0xE0380001}}},
      {"F10 alone is a system key without the Alt bit",
       {{Down, VK_F10}, {Up, VK_F10}},
       {{WM_SYSKEYDOWN, VK_F10, 0x00440001}, {WM_SYSKEYUP, VK_F10, 0xC0440001}}},
      {"Ctrl+Alt keys are ordinary keys",
       {{Down, VK_LCONTROL}, {Down, VK_LMENU}, {Down, 'D'}, {Up, 'D'}},
       {{WM_KEYDOWN, VK_CONTROL, 0x001D0001},
        {WM_KEYDOWN, VK_MENU, 0x00380001},
        {WM_KEYDOWN, 'D', 0x00200001},
        {WM_KEYUP, 'D', 0xC0200001}}},
      {"Alt+Enter",
       {{Down, VK_LMENU}, {Down, VK_RETURN}},
       {{WM_SYSKEYDOWN, VK_MENU, 0x20380001},
        {WM_SYSKEYDOWN, VK_RETURN, 0x201C0001},
        {WM_SYSCHAR, 13, 0x201C0001}}},
      {"control keys give characters",
       {{Down, VK_BACK}, {Down, VK_TAB}, {Down, VK_RETURN}, {Down, VK_ESCAPE}},
       {{WM_KEYDOWN, VK_BACK, 0x000E0001},
        {WM_CHAR, 8, 0x000E0001},
        {WM_KEYDOWN, VK_TAB, 0x000F0001},
        {WM_CHAR, 9, 0x000F0001},
        {WM_KEYDOWN, VK_RETURN, 0x001C0001},
        {WM_CHAR, 13, 0x001C0001},
        {WM_KEYDOWN, VK_ESCAPE, 0x00010001},
        {WM_CHAR, 27, 0x00010001}}},
      {"Ctrl+letter gives the control character",
       {{Down, VK_LCONTROL}, {Down, 'C'}},
       {{WM_KEYDOWN, VK_CONTROL, 0x001D0001}, {WM_KEYDOWN, 'C', 0x002E0001}, {WM_CHAR, 3, 0x002E0001}}},
      {"a move, then a click where the mouse is",
       {{HostEventType::MouseMove, 0, 10, 20},
        {HostEventType::MouseButtonDown, 0, 10, 20},
        {HostEventType::MouseButtonUp, 0, 10, 20}},
       {{WM_SETCURSOR, 0, Pos(HTCLIENT, WM_MOUSEMOVE)},
        {WM_MOUSEMOVE, 0, Pos(10, 20)},
        {WM_SETCURSOR, 0, Pos(HTCLIENT, WM_LBUTTONDOWN)},
        {WM_LBUTTONDOWN, MK_LBUTTON, Pos(10, 20)},
        {WM_LBUTTONUP, 0, Pos(10, 20)}}},
      {"a click elsewhere moves there first; held buttons and keys are in the flags",
       {{Down, VK_LSHIFT},
        {HostEventType::MouseButtonDown, 0, 30, 40, HostMouseButton::Right},
        {HostEventType::MouseButtonDown, 0, 30, 40, HostMouseButton::Middle},
        {HostEventType::MouseButtonUp, 0, 30, 40, HostMouseButton::Right}},
       {{WM_KEYDOWN, VK_SHIFT, 0x002A0001},
        {WM_SETCURSOR, 0, Pos(HTCLIENT, WM_MOUSEMOVE)},
        {WM_MOUSEMOVE, MK_SHIFT, Pos(30, 40)},
        {WM_SETCURSOR, 0, Pos(HTCLIENT, WM_RBUTTONDOWN)},
        {WM_RBUTTONDOWN, MK_RBUTTON | MK_SHIFT, Pos(30, 40)},
        {WM_SETCURSOR, 0, Pos(HTCLIENT, WM_MBUTTONDOWN)},
        {WM_MBUTTONDOWN, MK_RBUTTON | MK_MBUTTON | MK_SHIFT, Pos(30, 40)},
        {WM_RBUTTONUP, MK_MBUTTON | MK_SHIFT, Pos(30, 40)}}},
      {"the wheel in multiples of 120 with the screen position",
       {{HostEventType::MouseWheel, 120, 5, 6}, {HostEventType::MouseWheel, -240, 5, 6}},
       {{WM_MOUSEWHEEL, MAKEWPARAM(0, 120), Pos(105, 56)},
        {WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-240)), Pos(105, 56)}}},
      {"negative client coordinates keep their sign",
       {{HostEventType::MouseMove, 0, -3, -4}},
       {{WM_SETCURSOR, 0, Pos(HTCLIENT, WM_MOUSEMOVE)}, {WM_MOUSEMOVE, 0, Pos(-3, -4)}}},
  };
}

class InputTranslation : public WindowTest {};

TEST_F(InputTranslation, HostEventsBecomeWin32Messages) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    HWND hwnd = MakeWindow();
    for (const Step& s : c.steps) {
      Kivo::HostEvent e = Event(hwnd, s.type);
      // The key field does double duty, so it goes to the wheel amount or to the virtual key
      // depending on the event.
      if (s.type == HostEventType::MouseWheel) {
        e.wheel = s.key;
      } else {
        e.virtualKey = s.key;
      }
      e.x = s.x;
      e.y = s.y;
      e.button = s.button;
      mHost->InjectEvent(e);
      Pump(); // one event at a time, so mouse moves are not merged
    }
    std::vector<Record> expected;
    for (const Expected& x : c.expected) {
      // The table holds 0 for the wParam of WM_SETCURSOR, which is really the window's handle and
      // known only now.
      WPARAM w = x.message == WM_SETCURSOR ? reinterpret_cast<WPARAM>(hwnd) : x.wParam;
      expected.push_back({hwnd, x.message, w, static_cast<LPARAM>(x.lParam)});
    }
    // Compares the whole list, so an extra, missing or reordered message fails the case too.
    EXPECT_EQ(Only(kInputMessages), expected);
    DestroyWindow(hwnd);
    // Some cases end with keys or buttons still held; carried over, they would set the
    // previous-state bit or add flags in the next case.
    Kivo::User::ResetInputState();
  }
}

TEST_F(InputTranslation, TypedTextArrivesAsCodePageCharacters) {
  HWND hwnd = MakeWindow();
  // The key press comes first and the text after it, the order in which a host reports typing.
  Key(hwnd, 'E', true);
  Text(hwnd, "e\xC3\xA9\xE2\x82\xAC\xE4\xB8\xAD"); // e, é, €, and a character Windows-1252 lacks
  Pump();
  std::vector<Record> chars = Only({WM_CHAR});
  // Nine bytes of UTF-8 become four characters, one message each.
  ASSERT_EQ(chars.size(), 4u);
  EXPECT_EQ(chars[0].wParam, WPARAM{'e'});
  EXPECT_EQ(chars[1].wParam, WPARAM{0xE9});
  EXPECT_EQ(chars[2].wParam, WPARAM{0x80});
  EXPECT_EQ(chars[3].wParam, WPARAM{'?'});
  // The character carries the lParam of the key press before it: 12 is the scan code of E.
  EXPECT_EQ(static_cast<DWORD>(chars[0].lParam), 0x00120001u);
}

TEST_F(InputTranslation, TextTypedWithAltIsNotAlsoAnOrdinaryCharacter) {
  HWND hwnd = MakeWindow();
  Key(hwnd, VK_LMENU, true);
  Key(hwnd, 'F', true);
  // The host reports the text as well, although the Alt key press already produced the WM_SYSCHAR;
  // without a check the letter would arrive twice.
  Text(hwnd, "f");
  Pump();
  EXPECT_TRUE(Only({WM_CHAR}).empty());
  ASSERT_EQ(Only({WM_SYSCHAR}).size(), 1u);
  EXPECT_EQ(Only({WM_SYSCHAR})[0].wParam, WPARAM{'f'});
}

TEST_F(InputTranslation, MovesWaitingInTheQueueAreMerged) {
  HWND hwnd = MakeWindow();
  // All five moves are queued before the first Pump, so only the last position, (5, 5), is
  // delivered.
  for (int i = 1; i <= 5; ++i) {
    Mouse(hwnd, HostEventType::MouseMove, i, i);
  }
  Pump();
  std::vector<Record> moves = Only({WM_MOUSEMOVE});
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(static_cast<DWORD>(moves[0].lParam), Pos(5, 5));
}

TEST_F(InputTranslation, CapturedMouseGoesToTheCaptureWindowInItsCoordinates) {
  HWND first = MakeWindow();
  // Created directly because the expected coordinates depend on its screen position of (300, 300).
  HWND second = CreateWindowExA(0, "TestPlain", "Other", WS_POPUP | WS_VISIBLE, 300, 300, 100, 100, nullptr,
                                nullptr, nullptr, nullptr);
  mWindows.push_back(second);
  Pump();
  SetCapture(first);
  // Drops the messages from creating the windows and setting the capture, so only the move is
  // counted.
  Records().clear();
  Mouse(second, HostEventType::MouseMove, 10, 10); // screen (310, 310)
  Pump();
  std::vector<Record> moves = Only({WM_MOUSEMOVE, WM_SETCURSOR});
  ASSERT_EQ(moves.size(), 1u) << "no WM_SETCURSOR while captured";
  EXPECT_EQ(moves[0].hwnd, first);
  // Screen (310, 310) less the first window's client origin of (100, 50) gives (210, 260), outside
  // its own area but still delivered to it.
  EXPECT_EQ(static_cast<DWORD>(moves[0].lParam), Pos(210, 260));
  EXPECT_TRUE(mHost->MouseCaptured());
  ReleaseCapture();
  EXPECT_FALSE(mHost->MouseCaptured());
}

TEST_F(InputTranslation, LastInputTimeFollowsInput) {
  HWND hwnd = MakeWindow();
  // Moves the clock first, so that a time left from earlier input would differ from the current
  // tick count.
  KivoClock::Advance(250);
  Key(hwnd, 'Q', true);
  Pump();
  LASTINPUTINFO info{sizeof(LASTINPUTINFO), 0};
  ASSERT_TRUE(GetLastInputInfo(&info));
  EXPECT_EQ(info.dwTime, GetTickCount());
  KivoClock::Advance(100);
  ASSERT_TRUE(GetLastInputInfo(&info));
  // No input came in these 100 ms, so the stored time stays and the difference equals the advance.
  EXPECT_EQ(GetTickCount() - info.dwTime, 100u);
  // The call checks the size field and refuses a structure whose size was not filled in.
  LASTINPUTINFO wrong{0, 0};
  EXPECT_FALSE(GetLastInputInfo(&wrong));
}

} // namespace
