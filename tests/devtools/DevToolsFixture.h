// The program's application with its test screen on the headless host, driven through the input
// queue as the user's keys would be, and what the host showed (frames, message boxes).
#pragma once

#include "program/testscreen/TestApp.h"

#include "framework/WidgetManager.h"
#include "platform/host/headless/HeadlessHost.h"
#include "platform/win32/user/WindowHost.h"
#include "platform/win32/Windows.h"
#include "render/Rect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace Kivo::test {

inline HeadlessHost& Headless() {
  GetHost();
  HeadlessHost* host = HeadlessHost::Active();
  if (host == nullptr) {
    std::abort();
  }
  return *host;
}

class DevApp : public TestApp {
public:
  DevApp() { commandLineRead = true; } // the test program's own arguments are not options

  // Releases the modifiers of the last press, holds the new ones down and presses the key.
  void Press(int key, const std::vector<int>& modifiers = {}) {
    for (int held : mHeld) {
      Queue(WM_KEYUP, held);
    }
    mHeld = modifiers;
    for (int modifier : modifiers) {
      Queue(WM_KEYDOWN, modifier);
    }
    Queue(WM_KEYDOWN, key);
  }

  void DrawNow() {
    UpdateOnce();
    DrawFrame();
  }

  std::vector<std::uint32_t> ShownFrame(int& width, int& height) {
    std::vector<std::uint32_t> pixels;
    width = height = 0;
    ReadWindowFrame(hwnd, pixels, width, height);
    return pixels;
  }

  // Pixels of the colour, or with every channel at least `atLeast`'s.
  int CountInShownFrame(const Rect& r, std::uint32_t rgb, std::uint32_t atLeast = 0xFFFFFFFF) {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels = ShownFrame(width, height);
    int n = 0;
    for (int y = r.mY; y < r.mY + r.mHeight && y < height; ++y) {
      for (int x = r.mX; x < r.mX + r.mWidth && x < width; ++x) {
        const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x] & 0xFFFFFF;
        bool bright = atLeast != 0xFFFFFFFF;
        for (int shift = 0; shift <= 16 && bright; shift += 8) {
          bright = ((p >> shift) & 0xFF) >= ((atLeast >> shift) & 0xFF);
        }
        n += atLeast != 0xFFFFFFFF ? bright : p == rgb;
      }
    }
    return n;
  }

  static std::filesystem::path PicturesFolder() {
    return std::filesystem::path(std::getenv("HOME")) / "Pictures" / "Kivo";
  }
  static std::filesystem::path ScreenshotFolder() { return PicturesFolder() / "_screenshots"; }
  static std::filesystem::path DumpFolder() { return PicturesFolder() / "_dump"; }

private:
  void Queue(UINT message, int key) {
    messageQueue.push_back(MSG{hwnd, message, static_cast<WPARAM>(key), 0, 0, {0, 0}});
    while (ProcessQueuedMessage()) {
    }
  }

  std::vector<int> mHeld;
};

// The message boxes shown since it was made.
class BoxWatch {
public:
  explicit BoxWatch(DevApp& app)
      : threeDBefore(app.IsHardware3DOn()), mStart(Headless().ShownMessageBoxes().size()) {}

  std::size_t Count() const { return Headless().ShownMessageBoxes().size() - mStart; }
  std::string NewCaption() const { return Count() > 0 ? Headless().ShownMessageBoxes().back().caption : ""; }
  std::string NewText() const { return Count() > 0 ? Headless().ShownMessageBoxes().back().text : ""; }

  const bool threeDBefore;

private:
  std::size_t mStart;
};

class DevToolsTest : public ::testing::Test {
protected:
  void SetUp() override {
    Headless().SetDesktopMode({1024, 768, 32, 60});
    app.InitApp();
    ASSERT_TRUE(app.initialized);
    app.messageQueue.clear();
  }
  void TearDown() override { app.ShutdownApp(); }

  DevApp app;
};

} // namespace Kivo::test
