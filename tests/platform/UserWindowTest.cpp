// Windows: classes, creation and destruction messages, geometry, placement, user data,
// activation and focus, minimizing, moving and painting.
#include "UserTestSupport.h"

using namespace UserTest;
using Kivo::HostEventType;

namespace {

class Windows : public WindowTest {
protected:
  std::vector<UINT> Messages() {
    std::vector<UINT> out;
    for (const Record& r : Records()) {
      // These two depend on where the mouse happens to be, so they are left out of the sequences
      // compared.
      if (r.message != WM_SETCURSOR && r.message != WM_NCHITTEST) {
        out.push_back(r.message);
      }
    }
    return out;
  }
};

TEST_F(Windows, CreationSendsItsMessagesInOrder) {
  // Created without WS_VISIBLE, which separates the creation messages from those of showing and
  // activation.
  HWND hwnd = CreateWindowExA(0, "TestPlain", "Hidden", WS_POPUP, 10, 10, 200, 100, nullptr, nullptr, nullptr,
                              nullptr);
  mWindows.push_back(hwnd);
  std::vector<UINT> hidden = {WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE};
  EXPECT_EQ(Messages(), hidden);
  // A popup without a border has a client area as large as the window, so the sizes match those
  // asked for.
  EXPECT_EQ(Records()[2].lParam, MAKELPARAM(200, 100));
  EXPECT_EQ(Records()[3].lParam, MAKELPARAM(10, 10));
  EXPECT_EQ(GetActiveWindow(), nullptr) << "a hidden window is not activated";
  Records().clear();
  ShowWindow(hwnd, SW_SHOW);
  // The application is activated before the window, and the focus comes last.
  std::vector<UINT> shown = {WM_SHOWWINDOW, WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS};
  EXPECT_EQ(Messages(), shown);
  EXPECT_EQ(GetActiveWindow(), hwnd);
  EXPECT_EQ(GetForegroundWindow(), hwnd);
  EXPECT_EQ(GetFocus(), hwnd);
}

TEST_F(Windows, CreationFailsForUnknownClassesAndRefusingProcedures) {
  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  Override() = [](HWND, UINT message, WPARAM, LPARAM, LRESULT& result) {
    // -1 from WM_CREATE refuses the window. The value is set for every message but used only where
    // the override returns true.
    result = -1;
    return message == WM_CREATE;
  };
  HWND refused =
      CreateWindowExA(0, "TestPlain", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(refused, nullptr);
  ASSERT_FALSE(Records().empty());
  // The first record holds the handle that was in use during the creation; it has to be dead once
  // the creation has failed.
  EXPECT_FALSE(IsWindow(Records().front().hwnd));
  // The procedure still gets the destruction messages, so it can release what it set up earlier.
  EXPECT_EQ(Records().back().message, WM_NCDESTROY);
}

TEST_F(Windows, ClassNamesAreCaseInsensitiveAndUnique) {
  WNDCLASSA again{};
  again.lpfnWndProc = RecordingProc;
  again.lpszClassName = "testplain";
  // Differs from "TestPlain" in case only, so it counts as taken.
  EXPECT_EQ(RegisterClassA(&again), ATOM{0});
  HWND hwnd = CreateWindowExA(0, "TESTPLAIN", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  mWindows.push_back(hwnd);
  EXPECT_NE(hwnd, nullptr);
  WNDCLASSEXA ex{};
  ex.cbSize = sizeof ex;
  ex.lpfnWndProc = RecordingProc;
  ex.lpszClassName = "TestEx";
  // Atoms of named classes start at 0xC000; 0 means failure.
  EXPECT_GE(RegisterClassExA(&ex), ATOM{0xC000});
  // A wrong structure size is refused even though the name is free.
  ex.cbSize = 0;
  ex.lpszClassName = "TestExBad";
  EXPECT_EQ(RegisterClassExA(&ex), ATOM{0});
}

TEST_F(Windows, OuterRectangleFromTheClientSize) {
  const DWORD windowed = WS_POPUP | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  RECT rect{0, 0, 640, 480};
  ASSERT_TRUE(AdjustWindowRect(&rect, windowed, FALSE));
  // This style has a 3-pixel border on each side and a 19-pixel caption: the top is 0 - 3 - 19 =
  // -22 and the right edge is 640 + 3 = 643.
  EXPECT_EQ(rect.left, -3);
  EXPECT_EQ(rect.top, -22);
  EXPECT_EQ(rect.right, 643);
  EXPECT_EQ(rect.bottom, 483);
  RECT popup{0, 0, 640, 480};
  AdjustWindowRectEx(&popup, WS_POPUP, FALSE, WS_EX_TOPMOST);
  EXPECT_EQ(popup.right - popup.left, 640);
  RECT sizing{0, 0, 100, 100};
  AdjustWindowRect(&sizing, WS_OVERLAPPEDWINDOW, FALSE);
  // The sizing frame is 4 pixels wide: 100 + 4 + 4 = 108 across, and 108 + 19 = 127 down with the
  // caption.
  EXPECT_EQ(sizing.right - sizing.left, 108);
  EXPECT_EQ(sizing.bottom - sizing.top, 127);

  // Made with the computed outer size, 646 by 505, which has to give back a client area of exactly
  // 640 by 480.
  HWND hwnd = CreateWindowExA(0, "TestPlain", "Main", windowed, 64, 64, rect.right - rect.left,
                              rect.bottom - rect.top, nullptr, nullptr, nullptr, nullptr);
  mWindows.push_back(hwnd);
  RECT client;
  ASSERT_TRUE(GetClientRect(hwnd, &client));
  EXPECT_EQ(client.right, 640);
  EXPECT_EQ(client.bottom, 480);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  // The window's corner plus the frame: 64 + 3 = 67, and 64 + 22 = 86 down.
  EXPECT_EQ(origin.x, 67);
  EXPECT_EQ(origin.y, 86);
  POINT back = origin;
  ScreenToClient(hwnd, &back);
  EXPECT_EQ(back.x, 0);
  EXPECT_EQ(back.y, 0);
  WINDOWINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetWindowInfo(hwnd, &info));
  // Creation may add WS_CLIPSIBLINGS to a top-level window, so that bit is left out of the
  // comparison.
  EXPECT_EQ(info.dwStyle & ~WS_CLIPSIBLINGS, windowed);
  EXPECT_EQ(info.rcClient.left, 67);
  EXPECT_EQ(info.rcWindow.left, 64);
}

TEST_F(Windows, MovingSendsTheClientOriginAndKeepsTheNormalPosition) {
  HWND hwnd = MakeWindow();
  ASSERT_TRUE(MoveWindow(hwnd, 200, 150, 640, 480, FALSE));
  std::vector<Record> moves = Only({WM_MOVE, WM_SIZE});
  ASSERT_EQ(moves.size(), 1u) << "the size did not change";
  // WM_MOVE carries the client origin, which for this borderless popup is also the window's
  // corner.
  EXPECT_EQ(moves[0].lParam, MAKELPARAM(200, 150));
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  ASSERT_TRUE(GetWindowPlacement(hwnd, &placement));
  EXPECT_EQ(placement.showCmd, UINT(SW_SHOWNORMAL));
  EXPECT_EQ(placement.rcNormalPosition.left, 200);
  EXPECT_EQ(placement.rcNormalPosition.top, 150);
  const Kivo::HeadlessHost::Window* host = mHost->FindWindow(Kivo::HostWindowOf(hwnd));
  ASSERT_NE(host, nullptr);
  // The host's own window has to follow, not just the position kept on this side.
  EXPECT_EQ(host->desc.client.x, 200);
  EXPECT_EQ(host->desc.client.y, 150);

  Records().clear();
  // SWP_NOMOVE makes the zeros for the position count for nothing, so WM_SIZE comes alone.
  SetWindowPos(hwnd, nullptr, 0, 0, 320, 240, SWP_NOMOVE | SWP_NOZORDER);
  moves = Only({WM_MOVE, WM_SIZE});
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].message, WM_SIZE);
  EXPECT_EQ(moves[0].lParam, MAKELPARAM(320, 240));
}

TEST_F(Windows, UserDataHoldsAPointerAndStylesReadBack) {
  HWND hwnd = MakeWindow();
  int object = 0;
  // Returns the previous value, 0 in a new window. LONG_PTR is as wide as a pointer, so the
  // address comes back whole.
  EXPECT_EQ(SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&object)), 0);
  EXPECT_EQ(reinterpret_cast<int*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)), &object);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)), WS_POPUP | WS_VISIBLE);
  SetWindowLongA(hwnd, GWL_EXSTYLE, WS_EX_TOPMOST);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(hwnd, GWL_EXSTYLE)), WS_EX_TOPMOST);
  SetWindowTextA(hwnd, "Caf\xE9"); // Windows-1252
  // The host gets the title in UTF-8, where the last letter takes two bytes; reading it back gives
  // the single byte again and a length of 4 without the terminator.
  EXPECT_EQ(mHost->FindWindow(Kivo::HostWindowOf(hwnd))->desc.title, "Caf\xC3\xA9");
  char title[16];
  EXPECT_EQ(GetWindowTextA(hwnd, title, sizeof title), 4);
  EXPECT_STREQ(title, "Caf\xE9");
}

TEST_F(Windows, DestroyingDropsItsMessagesAndDeactivates) {
  HWND hwnd = MakeWindow();
  // Still queued when the window is destroyed, and must not come out afterwards.
  PostMessageA(hwnd, WM_USER, 1, 2);
  ASSERT_TRUE(DestroyWindow(hwnd));
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_FALSE(DestroyWindow(hwnd));
  // The window loses activation and focus while it still exists; WM_NCDESTROY is the last message
  // it gets.
  std::vector<UINT> expected = {WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP,
                                WM_KILLFOCUS,  WM_DESTROY,  WM_NCDESTROY};
  EXPECT_EQ(Messages(), expected);
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_USER, WM_USER, PM_REMOVE));
  // Posting to a dead handle fails instead of queueing the message.
  EXPECT_FALSE(PostMessageA(hwnd, WM_USER, 0, 0));
  EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST_F(Windows, HostFocusChangesActivateAndDeactivate) {
  HWND hwnd = MakeWindow();
  mHost->InjectEvent(Event(hwnd, HostEventType::FocusLost));
  Pump();
  // On the way out the window is deactivated before the application; on the way in, below, the
  // application comes first. The whole record list is compared, so no other message may slip in.
  std::vector<Record> lost = {{hwnd, WM_NCACTIVATE, FALSE, 0},
                              {hwnd, WM_ACTIVATE, WA_INACTIVE, 0},
                              {hwnd, WM_ACTIVATEAPP, FALSE, 0},
                              {hwnd, WM_KILLFOCUS, 0, 0}};
  EXPECT_EQ(Records(), lost);
  EXPECT_EQ(GetActiveWindow(), nullptr);
  Records().clear();
  mHost->InjectEvent(Event(hwnd, HostEventType::FocusGained));
  Pump();
  std::vector<Record> gained = {{hwnd, WM_ACTIVATEAPP, TRUE, 0},
                                {hwnd, WM_NCACTIVATE, TRUE, 0},
                                {hwnd, WM_ACTIVATE, WA_ACTIVE, 0},
                                {hwnd, WM_SETFOCUS, 0, 0}};
  EXPECT_EQ(Records(), gained);
  Records().clear();
  // A repeated focus event must not activate the window a second time.
  mHost->InjectEvent(Event(hwnd, HostEventType::FocusGained));
  Pump();
  EXPECT_TRUE(Records().empty()) << "already active";
}

TEST_F(Windows, WmActivateAppReachesEveryTopLevelWindowIncludingHiddenOnes) {
  HWND hidden =
      CreateWindowExA(0, "TestPlain", "Invisible", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  mWindows.push_back(hidden);
  HWND main = MakeWindow();
  mHost->InjectEvent(Event(main, HostEventType::FocusLost));
  Pump();
  int toHidden = 0;
  for (const Record& r : Only({WM_ACTIVATEAPP})) {
    toHidden += r.hwnd == hidden ? 1 : 0;
  }
  EXPECT_EQ(toHidden, 1);
  EXPECT_EQ(Kivo::HostWindowOf(hidden), 0u) << "a window of no size has no host window";
}

TEST_F(Windows, MinimizeAndRestoreFromTheHost) {
  HWND hwnd = MakeWindow();
  mHost->InjectEvent(Event(hwnd, HostEventType::Minimized));
  Pump();
  // A minimized window reports a size of 0 by 0.
  std::vector<Record> minimized = {{hwnd, WM_SIZE, SIZE_MINIMIZED, 0}};
  EXPECT_EQ(Only({WM_SIZE}), minimized);
  EXPECT_TRUE(IsIconic(hwnd));
  WINDOWPLACEMENT placement{};
  GetWindowPlacement(hwnd, &placement);
  EXPECT_EQ(placement.showCmd, UINT(SW_SHOWMINIMIZED));

  // A window that refuses WM_QUERYOPEN stays minimized.
  Records().clear();
  Override() = [](HWND, UINT message, WPARAM, LPARAM, LRESULT& result) {
    // A result of 0 for WM_QUERYOPEN refuses to open the window.
    result = 0;
    return message == WM_QUERYOPEN;
  };
  mHost->InjectEvent(Event(hwnd, HostEventType::Restored));
  Pump();
  EXPECT_TRUE(IsIconic(hwnd));
  EXPECT_TRUE(Only({WM_SIZE}).empty());
  // The host's window has to be minimized as well, or the two sides would disagree.
  EXPECT_TRUE(mHost->FindWindow(Kivo::HostWindowOf(hwnd))->minimized);

  Override() = nullptr;
  Records().clear();
  mHost->InjectEvent(Event(hwnd, HostEventType::Restored));
  Pump();
  // The size from before the minimizing comes back.
  std::vector<Record> restored = {{hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 480)}};
  EXPECT_EQ(Only({WM_SIZE}), restored);
  EXPECT_FALSE(IsIconic(hwnd));
}

TEST_F(Windows, ShowWindowMinimizesAndRestores) {
  HWND hwnd = MakeWindow();
  ShowWindow(hwnd, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(hwnd));
  // Minimizing also takes the activation away, and restoring gives it back.
  EXPECT_EQ(GetActiveWindow(), nullptr);
  ShowWindow(hwnd, SW_RESTORE);
  EXPECT_FALSE(IsIconic(hwnd));
  EXPECT_EQ(GetActiveWindow(), hwnd);
  std::vector<Record> sizes = Only({WM_SIZE});
  ASSERT_EQ(sizes.size(), 2u);
  EXPECT_EQ(sizes[0].wParam, SIZE_MINIMIZED);
  EXPECT_EQ(sizes[1].wParam, SIZE_RESTORED);
  ShowWindow(hwnd, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(hwnd));
  // Hiding has to reach the host's window too.
  EXPECT_FALSE(mHost->FindWindow(Kivo::HostWindowOf(hwnd))->visible);
}

TEST_F(Windows, MovedHostWindowSendsWmMove) {
  HWND hwnd = MakeWindow();
  Kivo::HostEvent moved = Event(hwnd, HostEventType::Moved);
  moved.x = 300;
  moved.y = 200;
  mHost->InjectEvent(moved);
  Pump();
  std::vector<Record> expected = {{hwnd, WM_MOVE, 0, MAKELPARAM(300, 200)}};
  EXPECT_EQ(Only({WM_MOVE}), expected);
  RECT rect;
  GetWindowRect(hwnd, &rect);
  EXPECT_EQ(rect.left, 300);
  // The move keeps the width: 300 + 640 = 940.
  EXPECT_EQ(rect.right, 940);
}

TEST_F(Windows, ExposePaintsOnceAndPaintingValidates) {
  HWND hwnd = MakeWindow();
  PAINTSTRUCT seen{};
  Override() = [&](HWND h, UINT message, WPARAM, LPARAM, LRESULT& result) {
    if (message != WM_PAINT) {
      return false;
    }
    // BeginPaint marks the window as painted. Without it the window would stay invalid, WM_PAINT
    // would keep coming and Pump would never end.
    BeginPaint(h, &seen);
    EndPaint(h, &seen);
    result = 0;
    return true;
  };
  mHost->InjectEvent(Event(hwnd, HostEventType::Exposed));
  Pump();
  EXPECT_EQ(Only({WM_PAINT}).size(), 1u);
  // An expose event invalidates the whole client area.
  EXPECT_EQ(seen.rcPaint.right, 640);
  EXPECT_EQ(seen.rcPaint.bottom, 480);
  EXPECT_NE(seen.hdc, nullptr);
  Records().clear();
  // Nothing is invalid any more, so no further paint message may appear.
  Pump();
  EXPECT_TRUE(Only({WM_PAINT}).empty());

  RECT part{10, 10, 20, 20};
  InvalidateRect(hwnd, &part, FALSE);
  // Sends WM_PAINT directly to the procedure, without a trip through the queue. The paint
  // rectangle is the invalid part, not the whole client area.
  UpdateWindow(hwnd);
  EXPECT_EQ(seen.rcPaint.left, 10);
  EXPECT_EQ(seen.rcPaint.bottom, 20);
  EXPECT_EQ(Only({WM_PAINT}).size(), 1u) << "UpdateWindow sends it at once";
  Pump();
  // The count stays at one: the direct paint has validated the area, so the queue has nothing more
  // to give.
  EXPECT_EQ(Only({WM_PAINT}).size(), 1u);
}

TEST_F(Windows, QueueFiltersAndQuit) {
  HWND hwnd = MakeWindow();
  PostMessageA(hwnd, WM_USER + 5, 1, 0);
  PostMessageA(nullptr, WM_USER + 6, 2, 0);
  // Asked for last, and delivered once the posted messages have been taken.
  PostQuitMessage(3);
  MSG msg;
  // The filter passes over the message posted before it, and PM_NOREMOVE leaves this one in the
  // queue for the next call.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_USER + 6, WM_USER + 6, PM_NOREMOVE));
  EXPECT_EQ(msg.hwnd, nullptr);
  ASSERT_TRUE(PeekMessageA(&msg, reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)), 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER + 6) << "-1 takes only messages without a window";
  ASSERT_TRUE(GetMessageA(&msg, hwnd, 0, 0));
  EXPECT_EQ(msg.message, WM_USER + 5);
  // GetMessageA returns 0 for WM_QUIT, which is what ends a usual message loop; the exit code is
  // in wParam.
  EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, WPARAM{3});
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "taken once";
}

TEST_F(Windows, RegisteredMessagesAreSharedByName) {
  UINT a = RegisterWindowMessageA("NotifyTestProduct");
  // Registered messages get ids from 0xC000 to 0xFFFF, clear of WM_USER and the private range
  // above it.
  EXPECT_GE(a, 0xC000u);
  EXPECT_LE(a, 0xFFFFu);
  EXPECT_EQ(RegisterWindowMessageA("notifytestproduct"), a);
  EXPECT_NE(RegisterWindowMessageA("OtherMessage"), a);
  // An empty name is refused with 0.
  EXPECT_EQ(RegisterWindowMessageA(""), 0u);
}

TEST_F(Windows, BroadcastReachesEveryTopLevelWindow) {
  HWND first = MakeWindow();
  HWND second = MakeWindow("TestPlain");
  UINT notify = RegisterWindowMessageA("NotifyBroadcastTest");
  PostMessageA(HWND_BROADCAST, notify, 0, 0);
  Pump();
  std::vector<Record> got = Only({notify});
  ASSERT_EQ(got.size(), 2u);
  // Either order will do; what matters is that each window got the message once.
  EXPECT_TRUE((got[0].hwnd == first && got[1].hwnd == second) ||
              (got[0].hwnd == second && got[1].hwnd == first));
}

TEST_F(Windows, WindowFromPointFindsOnlyVisibleWindows) {
  HWND hwnd = MakeWindow();
  EXPECT_EQ(WindowFromPoint(POINT{150, 100}), hwnd);
  // The window covers x from 100 to 739, since 100 + 640 = 740 is the first column outside.
  EXPECT_EQ(WindowFromPoint(POINT{99, 100}), nullptr);
  EXPECT_EQ(WindowFromPoint(POINT{740, 100}), nullptr) << "right edge is outside";
  ShowWindow(hwnd, SW_MINIMIZE);
  // A minimized window no longer covers its old place.
  EXPECT_EQ(WindowFromPoint(POINT{150, 100}), nullptr);
}

TEST_F(Windows, CursorPositionFollowsTheInjectedMouse) {
  HWND hwnd = MakeWindow();
  Mouse(hwnd, HostEventType::MouseMove, 7, 9);
  Pump();
  POINT p{};
  ASSERT_TRUE(GetCursorPos(&p));
  // Events carry client coordinates and the cursor is on the screen: 100 + 7 = 107 and 50 + 9 =
  // 59.
  EXPECT_EQ(p.x, 107);
  EXPECT_EQ(p.y, 59);
  SetCursorPos(400, 300);
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 400);
}

TEST_F(Windows, FullScreenKeepsTheWindowsOwnSize) {
  HWND hwnd = CreateWindowExA(WS_EX_TOPMOST, "TestPlain", "Full", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480,
                              nullptr, nullptr, nullptr, nullptr);
  mWindows.push_back(hwnd);
  // The host's window fills the screen while the client area the program sees stays at 640 by 480.
  Kivo::SetWindowFullScreen(hwnd, true);
  EXPECT_TRUE(Kivo::IsWindowFullScreen(hwnd));
  EXPECT_TRUE(mHost->FindWindow(Kivo::HostWindowOf(hwnd))->fullScreen);
  RECT client;
  GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right, 640);
  std::vector<std::uint32_t> frame(640 * 480, 0xFF123456u);
  // The last value is the pitch in bytes, 640 pixels of 4 bytes each, or 2560.
  ASSERT_TRUE(Kivo::PresentWindowFrame(hwnd, {frame.data(), 640, 480, 640 * 4}));
  std::vector<std::uint32_t> shown;
  int w = 0;
  int h = 0;
  ASSERT_TRUE(Kivo::ReadWindowFrame(hwnd, shown, w, h));
  EXPECT_EQ(w, 640);
  EXPECT_EQ(shown[0], 0x123456u) << "the unused top byte is cleared";
  // A row needs 2560 bytes, so a pitch of 100 cannot describe this frame and is refused.
  EXPECT_FALSE(Kivo::PresentWindowFrame(hwnd, {frame.data(), 640, 480, 100})) << "pitch too small";
}

} // namespace
