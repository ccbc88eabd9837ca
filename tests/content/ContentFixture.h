// Fixtures of the content tests: the built game folder as the working folder (the game reads its
// data relative to it), an application for pictures and fonts, and a sound manager on a window
// that is never shown, whose cache goes to the test's own folder.
#pragma once

#include "audio/DSoundManager.h"
#include "framework/KivoAppBase.h"
#include "framework/SystemInfo.h"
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

class BuiltGame : public ::testing::Test {
protected:
  void SetUp() override {
    mPrevious = std::filesystem::current_path();
    std::filesystem::current_path(GameDir());
    Kivo::SetSharedDataFolder((TestHome() / "shared").string() + "/");
    mApp = std::make_unique<Kivo::KivoAppBase>();
  }
  void TearDown() override {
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
};

} // namespace contenttest
