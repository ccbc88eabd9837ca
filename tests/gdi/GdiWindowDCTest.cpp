/*
 * Checks that drawing on a window's DC reaches the window's frame when the DC is released, and
 * that a later DC builds on that frame. MakeWindow supplies a 120 by 40 popup, and ReadWindowFrame
 * fetches the pixels and their size after a release.
 */
#include "platform/win32/user/WindowHost.h"
#include "platform/win32/Windows.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

HWND MakeWindow() {
  // The class is registered once per process, because registering the same name again fails.
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "GdiTestWindow";
    RegisterClassA(&wc);
    registered = true;
  }
  return CreateWindowExA(0, "GdiTestWindow", "gdi", WS_POPUP, 0, 0, 120, 40, nullptr, nullptr, nullptr,
                         nullptr);
}

TEST(GdiWindowDC, DrawingReachesTheWindowsScreenWhenReleased) {
  HWND window = MakeWindow();
  ASSERT_NE(window, nullptr);
  std::vector<std::uint32_t> frame;
  int width = 0;
  int height = 0;

  // A DC used only for measuring shows nothing.
  HDC dc = GetDC(window);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 120);
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 40);
  TEXTMETRICA tm{};
  EXPECT_TRUE(GetTextMetricsA(dc, &tm));
  ReleaseDC(window, dc);
  EXPECT_FALSE(Kivo::ReadWindowFrame(window, frame, width, height));

  dc = GetDC(window);
  RECT all{0, 0, 120, 40};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  TextOutA(dc, 4, 4, "Hi", 2);
  ReleaseDC(window, dc);
  ASSERT_TRUE(Kivo::ReadWindowFrame(window, frame, width, height));
  ASSERT_EQ(width, 120);
  ASSERT_EQ(height, 40);
  // Index 119 is the top right pixel, well away from the text, so it shows the filled background.
  EXPECT_EQ(frame[119] & 0xFFFFFF, 0xFFFFFFu);
  int ink = 0;
  for (std::uint32_t p : frame) {
    ink += (p & 0xFFFFFF) != 0xFFFFFF;
  }
  EXPECT_GT(ink, 5);

  // The next DC starts from what the window shows.
  dc = GetDC(window);
  RECT corner{0, 0, 2, 2};
  FillRect(dc, &corner, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(window, dc);
  ASSERT_TRUE(Kivo::ReadWindowFrame(window, frame, width, height));
  EXPECT_EQ(frame[0] & 0xFFFFFF, 0u);
  EXPECT_EQ(frame[119] & 0xFFFFFF, 0xFFFFFFu);
  int stillInked = 0;
  for (std::uint32_t p : frame) {
    stillInked += (p & 0xFFFFFF) != 0xFFFFFF;
  }
  // The 2 by 2 black square adds four pixels clear of the text, which starts at (4, 4). A frame
  // that had lost the earlier drawing would give a different sum.
  EXPECT_EQ(stillInked, ink + 4);
  DestroyWindow(window);
}

} // namespace
