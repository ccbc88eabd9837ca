// Double clicks: the second press within 500 ms and within the 4x4 double-click rectangle, on a
// CS_DBLCLKS window, is a WM_xBUTTONDBLCLK in place of the press; a third press starts anew.
#include "UserTestSupport.h"

using namespace UserTest;
using Kivo::HostEventType;
using Kivo::HostMouseButton;

namespace {

class DoubleClick : public WindowTest {
protected:
  // Lists the button presses and double clicks in order of arrival and drops the releases, so a
  // test can compare the whole sequence at once.
  std::vector<UINT> Presses() {
    std::vector<UINT> out;
    for (const Record& r : Only({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONDBLCLK,
                                 WM_MBUTTONDOWN, WM_MBUTTONDBLCLK})) {
      out.push_back(r.message);
    }
    return out;
  }
};

TEST_F(DoubleClick, SecondPressWithinTimeAndDistance) {
  struct Case {
    const char* name;
    DWORD gap;
    int dx;
    int dy;
    bool isDouble;
  };
  // The limits are tested from both sides: 500 ms still pairs and 501 does not; an offset of 2
  // pixels still pairs and one of 3 does not, on either axis.
  const Case cases[] = {
      {"at once, same place", 0, 0, 0, true},  {"500 ms later", 500, 0, 0, true},
      {"501 ms later", 501, 0, 0, false},      {"2 px away", 100, 2, -2, true},
      {"3 px to the right", 100, 3, 0, false}, {"3 px down", 100, 0, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND hwnd = MakeWindow();
    // Every case clicks first at the same point and the clock does not move between cases, so
    // without the reset that click could pair with the last one of the case before.
    Kivo::User::ResetInputState();
    Click(hwnd, 50, 50);
    Pump();
    // The test clock is moved by hand, so the gap is exact and nothing sleeps.
    KivoClock::Advance(c.gap);
    Click(hwnd, 50 + c.dx, 50 + c.dy);
    Pump();
    std::vector<UINT> expected = {WM_LBUTTONDOWN, c.isDouble ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN};
    EXPECT_EQ(Presses(), expected);
    EXPECT_EQ(Only({WM_LBUTTONUP}).size(), 2u) << "a double click still has its release";
    DestroyWindow(hwnd);
    Records().clear();
  }
}

TEST_F(DoubleClick, ThirdPressIsASingleClickAgain) {
  HWND hwnd = MakeWindow();
  // Four clicks at one place and time. If the third paired with the second, the list would show
  // three double clicks in a row instead of alternating.
  for (int i = 0; i < 4; ++i) {
    Click(hwnd, 20, 20);
  }
  Pump();
  std::vector<UINT> expected = {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK};
  EXPECT_EQ(Presses(), expected);
}

TEST_F(DoubleClick, EachButtonPairsOnlyWithItself) {
  HWND hwnd = MakeWindow();
  // The left press is followed at once by a right press at the same point, and that one must still
  // be an ordinary press.
  Click(hwnd, 20, 20, HostMouseButton::Left);
  Click(hwnd, 20, 20, HostMouseButton::Right);
  Click(hwnd, 20, 20, HostMouseButton::Right);
  Click(hwnd, 20, 20, HostMouseButton::Middle);
  Click(hwnd, 20, 20, HostMouseButton::Middle);
  Pump();
  std::vector<UINT> expected = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_RBUTTONDBLCLK, WM_MBUTTONDOWN,
                                WM_MBUTTONDBLCLK};
  EXPECT_EQ(Presses(), expected);
}

TEST_F(DoubleClick, WindowsWithoutTheClassStyleGetTwoPresses) {
  // TestPlain is registered without CS_DBLCLKS, so the second press stays WM_LBUTTONDOWN even
  // though time and place would fit.
  HWND hwnd = MakeWindow("TestPlain");
  Click(hwnd, 20, 20);
  Click(hwnd, 20, 20);
  Pump();
  std::vector<UINT> expected = {WM_LBUTTONDOWN, WM_LBUTTONDOWN};
  EXPECT_EQ(Presses(), expected);
}

} // namespace
