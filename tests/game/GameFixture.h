// The whole game on the headless host with the virtual clock: started on a copy of the demo
// data, driven through host input and engine updates, its frames read back.
#pragma once

#include "game/CBaseDialog.h"
#include "game/CGame.h"
#include "game/GameApp.h"
#include "platform/win32/Windows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class GameRun : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // A copy of the demo data that a test may change.
  void CopyData();
  // The copy's scene archive replaced by another (a test's own levels).
  void UseArchive(const std::filesystem::path& archive);
  void Start();
  // Ends the run as the program does: the destructor saves the profiles.
  void Finish();

  void Pump();
  void Step(int updates = 1);
  // Steps until the screen fader rests (or the limit runs out).
  void StepUntilIdle(int limit = 400);
  void StepUntilLoaded();
  // Past the splash and the loading screen to the main menu, with `player` added when no player
  // is saved; `newJourney` clears the current player's progress (profiles outlive a test in the
  // process's data folder).
  void ToMainMenu(const char* player, bool newJourney = false);
  // Puts the current player at that place and fades into its level, until the fader rests.
  void FadeIntoLevel(int stage, int location, int levelsDone);
  // The notebook a level opens by itself; null while none is open.
  Kivo::CBaseDialog* Notebook() const;
  // Closes the notebook, when open, and steps once; false when none was open.
  bool CloseNotebook();
  // The level screen; null while there is none.
  Kivo::CGame* Game() const;
  // The level screen's mini-game as that kind; null without one, or for another kind.
  template <class Kind> Kind* LevelKind() const {
    return Game() != nullptr ? dynamic_cast<Kind*>(Game()->miniGame.get()) : nullptr;
  }
  // In the game's pixels, which full screen scales onto the desktop.
  void Click(int gameX, int gameY, int button = 1);
  // Moves the pointer there, with no button down.
  void Hover(int gameX, int gameY);
  POINT ToWindow(int x, int y) const;
  void Type(const std::string& utf8);
  void Key(int virtualKey);

  void Frame();
  std::uint32_t At(int gameX, int gameY) const;
  // Mean of the red, green and blue of a rectangle.
  double Brightness(int x, int y, int width, int height) const;
  int ShownScreen() const; // the slot of the front-most screen that exists, 0 when none

  std::filesystem::path data;
  std::filesystem::path previousFolder;
  std::unique_ptr<Kivo::GameApp> app;
  std::vector<std::uint32_t> frame;
  int frameWidth = 0;
  int frameHeight = 0;
};
