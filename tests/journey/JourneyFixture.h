// The game at rest on the main menu with one player, on a copy of the demo data whose archive
// also holds a small test level, "Level_1_1_1", played by a stand-in level screen that hosts the
// tutorial overlay the way the level screen does.
#pragma once

#include "game/CBaseMenu.h"
#include "game/CMenuTutor.h"
#include "GameFixture.h"

#include <memory>
#include <string>
#include <vector>

class TestLevel : public Kivo::CBaseMenu {
public:
  std::unique_ptr<Kivo::CMenuTutor> tutor;
  std::vector<std::string> pressesTaken; // "x,y,code" of every press the level took
  int gameSteps = 0;                     // updates in which the level's game step ran
  bool started = true;

  explicit TestLevel(const std::string& layoutName);
  void Update() override;
  void Draw(Kivo::Graphics* g) override;
  void OnMouseDownCode(int x, int y, int clickCode) override;
  bool IsGameStarted() const override { return started; }
};

class Journey : public GameRun {
protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a data file of the copied game (a script, say); the path uses "/".
  void WriteData(const std::string& relative, const std::string& text);
  void RemoveData(const std::string& relative);
  // Adds the test level's layout to the copied archive.
  void AddTestLevel();
  void ToMainMenu();
  TestLevel* Level() const;
};
