// Fixtures of the content tests: the built game folder as the working folder (the game reads its
// data relative to it), an application for pictures and fonts, and a sound manager on a window
// that is never shown, whose cache goes to the test's own folder.
#pragma once

#include "audio/DSoundManager.h"
#include "framework/KivoAppBase.h"
#include "framework/SystemInfo.h"
#include "platform/host/headless/HeadlessHost.h"
#include "platform/win32/User.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace contenttest {

inline std::filesystem::path GameDir() {
  return KIVO_GAME_DIR;
}

inline std::filesystem::path TestHome() {
  const char* home = std::getenv("HOME");
  return home != nullptr ? home : "/tmp";
}

inline HWND HiddenWindow() {
  static HWND window = [] {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &DefWindowProcA;
    windowClass.lpszClassName = "ContentTestWindow";
    RegisterClassA(&windowClass);
    return CreateWindowExA(0, "ContentTestWindow", "content", 0, 0, 0, 64, 64, nullptr, nullptr, nullptr,
                           nullptr);
  }();
  return window;
}

// The boxes the headless host has shown so far: the loaders report a missing picture or a broken
// font descriptor in a box and go on, so a test of the data counts them.
inline std::vector<std::string> ShownBoxes() {
  Kivo::GetHost();
  std::vector<std::string> texts;
  if (Kivo::HeadlessHost* host = Kivo::HeadlessHost::Active()) {
    for (const auto& box : host->ShownMessageBoxes()) {
      texts.push_back(box.caption + ": " + box.text);
    }
  }
  return texts;
}

class BuiltGame : public ::testing::Test {
protected:
  void SetUp() override {
    mPrevious = std::filesystem::current_path();
    std::filesystem::current_path(GameDir());
    Kivo::SetSharedDataFolder((TestHome() / "shared").string() + "/");
    mApp = std::make_unique<Kivo::KivoAppBase>();
    mBoxesBefore = ShownBoxes().size();
  }
  void TearDown() override {
    const std::vector<std::string> boxes = ShownBoxes();
    for (std::size_t i = mBoxesBefore; i < boxes.size(); ++i) {
      ADD_FAILURE() << "a box was shown: " << boxes[i];
    }
    mApp.reset();
    std::filesystem::current_path(mPrevious);
  }

  // The application then owns the manager and deletes it.
  Kivo::SoundManager* AddSoundManager() {
    mApp->soundManager = new Kivo::DSoundManager(HiddenWindow(), false);
    return mApp->soundManager;
  }

  std::unique_ptr<Kivo::KivoAppBase> mApp;

private:
  std::filesystem::path mPrevious;
  std::size_t mBoxesBefore = 0;
};

} // namespace contenttest
