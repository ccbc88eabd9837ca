// A desktop of chosen size and depth that records what reaches each window.
#pragma once

#include "platform/ddraw/DDScreen.h"

#include <functional>
#include <map>
#include <vector>

namespace Kivo::test {

// Construction registers the object through SetDDScreen and destruction passes null, so keep one
// instance alive at a time, for as long as anything draws through it.
class FakeScreen : public DDScreen {
public:
  struct Shown {
    std::vector<std::uint32_t> pixels;
    int width = 0;
    int height = 0;
    int count = 0;
  };

  FakeScreen() { SetDDScreen(this); }
  ~FakeScreen() override { SetDDScreen(nullptr); }

  HostDisplayMode desktop{1280, 1024, 32, 60};
  // A window without an entry here makes ClientArea return false and leave the caller's rectangle
  // untouched.
  std::map<HWND, RECT> clientAreas;
  std::map<HWND, Shown> shown;
  std::map<HWND, bool> fullScreen;

  HostDisplayMode Desktop() override { return desktop; }
  bool ClientArea(HWND window, RECT& area) override {
    auto it = clientAreas.find(window);
    if (it == clientAreas.end()) {
      return false;
    }
    area = it->second;
    return true;
  }
  void Present(HWND window, const HostFrame& frame) override {
    Shown& s = shown[window];
    s.width = frame.width;
    s.height = frame.height;
    s.pixels.assign(static_cast<std::size_t>(frame.width) * frame.height, 0);
    for (int y = 0; y < frame.height; ++y) {
      // The pitch counts bytes, so the row is found through a byte pointer and padding after the
      // last pixel is skipped.
      const auto* row =
          reinterpret_cast<const std::uint8_t*>(frame.pixels) + static_cast<std::ptrdiff_t>(y) * frame.pitch;
      for (int x = 0; x < frame.width; ++x) {
        // The top byte is dropped, so 0xFF102030 is stored as 0x102030.
        s.pixels[static_cast<std::size_t>(y) * frame.width + x] =
            reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFF;
      }
    }
    ++s.count;
  }
  void SetFullScreen(HWND window, bool on) override { fullScreen[window] = on; }
  void AwaitFrameSlot(HWND window) override {
    // Counted before the hook runs, so onAwait already sees the current wait.
    ++slotWaits[window];
    if (onAwait) {
      onAwait();
    }
  }
  std::map<HWND, int> slotWaits;
  std::function<void()> onAwait;

  // Throws for a window that was never presented; x and y must lie inside its last frame.
  std::uint32_t At(HWND window, int x, int y) const {
    const Shown& s = shown.at(window);
    return s.pixels[static_cast<std::size_t>(y) * s.width + x];
  }
};

// The handle serves as a map key: 1 gives 0x10, 2 gives 0x20, and 0 gives null.
inline HWND FakeWindow(std::uintptr_t n) {
  return reinterpret_cast<HWND>(n * 16);
}

} // namespace Kivo::test
