// Alt+F4 and the close button end in WM_CLOSE through default processing; other system keys
// do nothing by default.
#include "UserTestSupport.h"

using namespace UserTest;

namespace {

class SystemKeys : public WindowTest {};

TEST_F(SystemKeys, AltF4BecomesCloseThroughTheSystemCommand) {
  HWND hwnd = MakeWindow();
  bool closeSeen = false;
  // Answers WM_CLOSE alone; returning false for the rest lets DefWindowProcA turn the key into the
  // system command and that into WM_CLOSE.
  Override() = [&](HWND, UINT message, WPARAM, LPARAM, LRESULT& result) {
    if (message == WM_CLOSE) {
      closeSeen = true;
      result = 0; // the program decides; the window stays
      return true;
    }
    return false;
  };
  Key(hwnd, VK_LMENU, true);
  Key(hwnd, VK_F4, true);
  Pump();
  // In lParam the low word is the repeat count 1, bits 16 to 23 hold the scan code (38 for Alt, 3E
  // for F4) and 0x20000000 says that Alt is down. The left Alt key arrives as plain VK_MENU.
  std::vector<Record> expected = {{hwnd, WM_SYSKEYDOWN, VK_MENU, 0x20380001},
                                  {hwnd, WM_SYSKEYDOWN, VK_F4, 0x203E0001},
                                  {hwnd, WM_SYSCOMMAND, SC_CLOSE, 0},
                                  {hwnd, WM_CLOSE, 0, 0}};
  EXPECT_EQ(Only({WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE}), expected);
  EXPECT_TRUE(closeSeen);
  EXPECT_TRUE(IsWindow(hwnd));
}

TEST_F(SystemKeys, DefaultCloseDestroysTheWindow) {
  HWND hwnd = MakeWindow();
  Key(hwnd, VK_LMENU, true);
  Key(hwnd, VK_F4, true);
  // No override here, so WM_CLOSE reaches default processing, which destroys the window.
  Pump();
  EXPECT_FALSE(IsWindow(hwnd));
  std::vector<Record> ends = Only({WM_DESTROY, WM_NCDESTROY});
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[0].message, WM_DESTROY);
}

TEST_F(SystemKeys, OtherKeysDoNotClose) {
  HWND hwnd = MakeWindow();
  Key(hwnd, VK_F4, true); // without Alt
  // F4 is released before Alt goes down, otherwise the two would overlap.
  Key(hwnd, VK_F4, false);
  Key(hwnd, VK_LMENU, true);
  Key(hwnd, 'X', true);
  // F10 counts as a system key even without Alt, yet must not lead to a command.
  Key(hwnd, VK_F10, true);
  Pump();
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_TRUE(Only({WM_CLOSE, WM_SYSCOMMAND}).empty());
}

TEST_F(SystemKeys, TheHostsCloseButtonAsksTheWindowToClose) {
  HWND hwnd = MakeWindow();
  Override() = [&](HWND, UINT message, WPARAM, LPARAM, LRESULT& result) {
    result = 0;
    return message == WM_CLOSE;
  };
  mHost->InjectEvent(Event(hwnd, Kivo::HostEventType::Close));
  Pump();
  // The button takes the same route as Alt+F4 from the system command on.
  std::vector<Record> expected = {{hwnd, WM_SYSCOMMAND, SC_CLOSE, 0}, {hwnd, WM_CLOSE, 0, 0}};
  EXPECT_EQ(Only({WM_SYSCOMMAND, WM_CLOSE}), expected);
}

} // namespace
