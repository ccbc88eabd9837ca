// Doubles of the application and the hardware tester, windows on the headless host, and a
// display whose pixel tables are those of a chosen surface format.
#pragma once

#include "platform/ddraw/DDraw.h"
#include "platform/host/headless/HeadlessHost.h"
#include "platform/win32/user/WindowHost.h"
#include "platform/win32/Windows.h"
#include "render/DDImage.h"
#include "render/DDInterface.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Kivo::test {

// Reports a verdict fixed in its fields beforehand. Run ignores the device and window it is given
// and does nothing but count the call.
struct FakeTester : DisplayTester {
  std::string failure;
  std::string warning;
  bool newVerdict = false;
  // Borrowed counter, null when nobody counts. The display side owns the tester through a
  // unique_ptr, so the count is kept outside it and can still be read once the tester is gone.
  int* runs = nullptr;
  void SetVideoMemoryLimits(int, int) override {}
  void Run(IDirectDraw7*, HWND) override {
    if (runs != nullptr) {
      ++*runs;
    }
  }
  bool NewVerdict() const override { return newVerdict; }
  std::string FailureReason() const override { return failure; }
  std::string Warning() const override { return warning; }
};

// A test sets the settings, the popup flag and the tester fields before the display asks for them,
// and reads back what the setters, the result hook and testerRuns recorded.
struct FakeApp : DisplayApp {
  DisplaySettings settings;
  Rect presentRect;
  bool refreshGuessed = false;
  bool popup = false;
  int testerRuns = 0;
  int hookCalls = 0;
  bool makeTester = false;
  std::string testerFailure;
  std::string testerWarning;
  bool testerNewVerdict = false;

  DisplaySettings GetDisplaySettings() const override { return settings; }
  void SetPresentationRect(const Rect& rect) override { presentRect = rect; }
  void SetRefreshGuessed(bool guessed) override { refreshGuessed = guessed; }
  bool IsPopupShowing() const override { return popup; }
  void OnHardwareTestResult() override { ++hookCalls; }
  std::unique_ptr<DisplayTester> CreateHardwareTester() override {
    // Null stands for an application with no tester, which is the default here; testerRuns then
    // stays 0.
    if (!makeTester) {
      return nullptr;
    }
    auto tester = std::make_unique<FakeTester>();
    tester->failure = testerFailure;
    tester->warning = testerWarning;
    tester->newVerdict = testerNewVerdict;
    // Points into this FakeApp, so the app has to outlive the testers it hands out.
    tester->runs = &testerRuns;
    return tester;
  }
  ImageRegistry* GetImageRegistry() override { return nullptr; }
  void WriteRuntimeError(const std::string&) override {}
};

// Active() can be null until the host has been created, so GetHost() is called for that side
// effect alone and the lookup is repeated.
inline HeadlessHost& Headless() {
  HeadlessHost* host = HeadlessHost::Active();
  if (host == nullptr) {
    static_cast<void>(GetHost());
    host = HeadlessHost::Active();
  }
  EXPECT_NE(host, nullptr) << "tests run on the headless host";
  return *host;
}

inline void SetDesktop(int width, int height, int bits, int refresh = 60) {
  Headless().SetDesktopMode(HostDisplayMode{width, height, bits, refresh});
}

inline LRESULT CALLBACK PlainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// A shown top-level window whose client area is width x height at (x, y) on the screen.
inline HWND MakeWindow(int x, int y, int width, int height) {
  // The static initialiser registers the class once per process, however many windows are made;
  // registering the same class name a second time would fail.
  static const bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = &PlainWindowProc;
    wc.lpszClassName = "DisplayTestWindow";
    return RegisterClassA(&wc) != 0;
  }();
  EXPECT_TRUE(registered);
  RECT r{x, y, x + width, y + height};
  // CreateWindowExA takes the outer size, so the wanted client rectangle is first grown by
  // whatever frame the style has. The style here must match the one passed to the creation call.
  AdjustWindowRectEx(&r, WS_POPUP, FALSE, 0);
  HWND hwnd = CreateWindowExA(0, "DisplayTestWindow", "test", WS_POPUP, r.left, r.top, r.right - r.left,
                              r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
  EXPECT_NE(hwnd, nullptr);
  ShowWindow(hwnd, SW_SHOW);
  return hwnd;
}

// The last picture the window showed, as 0x00RRGGBB rows.
struct Shown {
  std::vector<std::uint32_t> pixels;
  int width = 0;
  int height = 0;
  // Rows are stored top to bottom without padding: in an 800-wide frame At(30, 30) reads element
  // 30 * 800 + 30 = 24030. The mask drops the top byte, so expected values are written without
  // alpha. Coordinates must lie inside the frame.
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x] & 0xFFFFFF; }
};

inline Shown ShownIn(HWND hwnd) {
  Shown s;
  ReadWindowFrame(hwnd, s.pixels, s.width, s.height);
  return s;
}

} // namespace Kivo::test
