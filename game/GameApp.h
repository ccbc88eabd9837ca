// The game's application object: the scene archive and configuration, texts, profiles, the
// screens behind the black fader, the loading step and the music.
#pragma once

#include "framework/KivoAppBase.h"
#include "game/GameGlobals.h"
#include "game/ResourceIds.h"
#include "scene/Scene.h"
#include "scene/sMatrix4.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>

namespace Kivo {

class CBaseMenu;
class CFade;

enum ScreenType : int {
  kScreenLoading = 1,
  kScreenMainMenu = 2,
  kScreenSplash = 3,
  kScreenMap = 4,
  kScreenWin = 5,
  kScreenLevel = 6,
  kScreenQuit = 11,
  kScreenStory = 12,
  kScreenSlots = 14,
};

class GameApp : public KivoAppBase {
public:
  std::unique_ptr<CFade> fader;
  std::array<CBaseMenu*, kScreenSlots> screens{};
  Scene mainScene;
  sMatrix4 projectionMatrix;
  sMatrix4 worldMatrix;
  sMatrix4 viewMatrix;
  // A data file was missing or damaged; the program ends with code 1.
  std::atomic<bool> startFailed{false};

  GameApp();
  ~GameApp() override;

  void OnContentLoaded() override;
  void LoadContent() override;
  void InitApp() override;
  void OnAppActivated() override;
  void OnAppDeactivated() override;
  // The game has made its folder current before the engine starts.
  bool OverrideChangeDirectory(const std::string&) override { return true; }

  void FadeToScreen(int type, int indexToDelete, int param);
  void SwitchScreen(int type, int indexToDelete, int param);
  // The level screen of the current profile's next level, into slot 6; false when it does not exist.
  bool CreateLevelScreen();
  void DeleteAllScreens();
  void PlayMusicTrack(int track);
  // Null for an empty slot or a number outside the slots.
  CBaseMenu* ScreenAt(int type) const;
  // The scene archive, "Main", the code page and the text table; the window's size and names.
  void LoadConfiguration();

  // Screens that later parts of the game add (map, level, story): a maker per screen number.
  using ScreenMaker = std::function<CBaseMenu*(GameApp&)>;
  static void RegisterScreen(int type, ScreenMaker maker);
  using LevelMaker = std::function<CBaseMenu*(GameApp&, const std::string& layoutName)>;
  static void RegisterLevelScreen(LevelMaker maker);
};

} // namespace Kivo
