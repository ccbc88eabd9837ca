/*
 * Takes the application from configuration to exit around a table of screens with one slot for
 * each type. InitApp reads the configuration before the engine starts, then applies the profile's
 * options and puts up the fader and the splash screen. LoadContent loads pictures, sounds and
 * music while moving the loading bar; it signals failure through shutdownRequested, which
 * OnContentLoaded turns into a shutdown. Screens ask for a change with FadeToScreen, which only
 * sets up the fader, while SwitchScreen does the deleting and creating.
 */
#include "game/GameApp.h"

#include "audio/MusicInterface.h"
#include "framework/WidgetManager.h"
#include "game/CBaseMenu.h"
#include "game/CFade.h"
#include "game/CGame.h"
#include "game/CLoadingMenuGame.h"
#include "game/CMainMenu.h"
#include "game/CMapMenu.h"
#include "game/CMenuDialogs.h"
#include "game/CMenuWin.h"
#include "game/CSplashMenu.h"
#include "platform/win32/user/TextEncoding.h"
#include "render/DDInterface.h"
#include "resources/ResourceManager.h"
#include "scene/DataArchive.h"
#include "scene/GameDataTables.h"
#include "scene/GameRandom.h"
#include "scene/IniReader.h"
#include "scene/ParticleEffect.h"
#include "scene/ParticleManager.h"
#include "scene/PlayerProfiles.h"
#include "scene/ResourceRecord.h"
#include "scene/sObjEff.h"
#include "scene/sObjMain.h"
#include "scene/sObjProgress.h"
#include "scene/TextTable.h"

#include <cstdio>
#include <map>

namespace Kivo {

namespace {

constexpr const char* kSettingsFile = "settings.ini";
constexpr const char* kMapFile = "data\\images\\map\\map.ini";
constexpr const char* kArchiveFile = "data\\data.dtm";

// The map is built on first use, so a RegisterScreen call made during static initialisation still
// finds it constructed.
std::map<int, GameApp::ScreenMaker>& ScreenMakers() {
  static std::map<int, GameApp::ScreenMaker> makers;
  return makers;
}

GameApp::LevelMaker& LevelScreenMaker() {
  static GameApp::LevelMaker maker;
  return maker;
}

// Set by the constructor, reported once the window exists.
std::string gStartError;

// Both the bar and the loading screen may be absent, so each is checked before use. The screen is
// invalidated so that the new value gets drawn.
void SetBar(float value) {
  if (gLoadingBar != nullptr) {
    gLoadingBar->SetTarget(value);
  }
  if (gGameApp != nullptr) {
    if (CBaseMenu* screen = gGameApp->ScreenAt(kScreenLoading); screen != nullptr) {
      screen->Invalidate();
    }
  }
}

} // namespace

// A later maker for the same type replaces the earlier one. SwitchScreen asks this table only for
// types its own switch does not handle, so the built-in screens cannot be overridden here.
void GameApp::RegisterScreen(int type, ScreenMaker maker) {
  ScreenMakers()[type] = std::move(maker);
}

void GameApp::RegisterLevelScreen(LevelMaker maker) {
  LevelScreenMaker() = std::move(maker);
}

GameApp::GameApp() {
  projectionMatrix.SetZero();
  worldMatrix.SetZero();
  viewMatrix.SetZero();
  // The global holds pointers to this object's matrices, which is why the destructor resets it
  // while it still points here.
  gSceneTransforms = SceneTransforms{&worldMatrix, &projectionMatrix, &viewMatrix};
}

// Failures are only noted in gStartError, and InitApp shows them. The first one is kept: the text
// table is not even tried after an archive or scene error. The size, name and matrices are filled
// in either way.
void GameApp::LoadConfiguration() {
  gStartError.clear();
  if (!OpenDataArchive()) {
    gStartError = std::string("The game data file \"") + kArchiveFile + "\" is missing or damaged.";
  } else if (!LoadScene("Main", mainScene) || mainScene.empty() ||
             (gMainObject = dynamic_cast<sObjMain*>(mainScene[0])) == nullptr) {
    gStartError =
        std::string("The game data file \"") + kArchiveFile + "\" has no configuration object \"Main\".";
  }
  gCodePage = 1251;
  ReadIniInt(kSettingsFile, "main", "code_page", gCodePage);
  textCodePage = static_cast<unsigned>(gCodePage);
  // What the player types arrives in the texts' code page.
  User::SetTypedTextCodePage(static_cast<unsigned>(gCodePage));
  if (gStartError.empty() && !LoadTexts(static_cast<UINT>(gCodePage))) {
    gStartError = std::string("The text table \"") + kTextsPath + "\" is missing or damaged.";
  }
  if (gMainObject != nullptr) {
    width = gMainObject->windowWidth;
    height = gMainObject->windowHeight;
    productName = gMainObject->gameName;
    productVersion = gMainObject->version;
  } else {
    width = 800;
    height = 600;
    productName = "Kivo";
  }
  title = productName + " - " + productVersion;
  registryKey = productName;
  viewMatrix.SetIdentity();
  worldMatrix.SetIdentity();
  projectionMatrix.SetIdentity();
  projectionMatrix.SetOrtho(static_cast<float>(width), static_cast<float>(height), 0.0f, 1.0f);
}

GameApp::~GameApp() {
  if (gSceneTransforms.world == &worldMatrix) {
    gSceneTransforms = SceneTransforms{};
  }
  // The loading thread has to end before the scene, archive, screens and resources below are
  // released.
  AwaitLoadingThread();
  DeleteScene(mainScene);
  CloseDataArchive();
  DeleteAllScreens();
  if (fader != nullptr) {
    if (widgetManager != nullptr) {
      widgetManager->RemoveWidget(fader.get());
    }
    fader.reset();
  }
  ClearEffectCache();
  // Equality means the option disagrees with the real display mode: windowed true with
  // gOptFullScreen true becomes false, and 0 goes into the profile. This has to happen before
  // CloseProfiles.
  if (gCurrentProfile != nullptr && windowed == gOptFullScreen) {
    gOptFullScreen = !windowed;
    gCurrentProfile->fullScreen = gOptFullScreen ? 1 : 0;
  }
  CloseProfiles();
  ClearGameData();
  ReleaseIniCache();
  if (resourceManager != nullptr) {
    resourceManager->UnloadGroup("");
  }
  if (gArrowCursor != nullptr) {
    DestroyCursor(gArrowCursor);
    gArrowCursor = nullptr;
  }
  gMainObject = nullptr;
  gLoadingBar = nullptr;
  // Cleared last because screens are deleted above and their destructors may still use it, as
  // CMenuWin does to stop the sounds.
  if (gGameApp == this) {
    gGameApp = nullptr;
  }
}

void GameApp::InitApp() {
  // The configuration sets the window and the registry key, so it is read before the engine
  // starts, from the folder the game runs in (its own, or -changedir).
  // Only the folder is taken from the command line this early. The engine's start-up applies the
  // whole line where the per-user folder of the demo files is known and after the settings are
  // read, so that a recording begins with its display event.
  if (!commandLineRead) {
    changeDirectory = CommandLineChangeDirectory();
  }
  _chdir(changeDirectory.c_str());
  LoadConfiguration();
  gGameApp = this;
  if (!gStartError.empty()) {
    // Before the engine starts its window, sound and threads, so that nothing runs on at the exit.
    shutdownRequested = true;
    ShowErrorBox(gStartError);
    HardExit(1);
  }
  KivoAppBase::InitApp();
  LoadGameData("data.dat");
  // A replay starts from the player's profiles but saves into a file of its own: the replayed
  // run's progress and its display choice are not the player's.
  if (LoadProfiles(kProfileFileName, playingDemo ? kReplayProfileFileName : "") &&
      gCurrentProfile != nullptr) {
    gOptFullScreen = gCurrentProfile->fullScreen != 0;
    gOptCustomCursors = gCurrentProfile->customCursors != 0;
    SetMusicVolume(gCurrentProfile->musicVolume);
    SetSfxVolume(gCurrentProfile->soundVolume);
  } else {
    gOptFullScreen = true;
    gOptCustomCursors = true;
    gOptHardware3D = true;
    SetMusicVolume(0.5);
    SetSfxVolume(0.7);
  }
  SwitchScreenMode(!gOptFullScreen, gOptHardware3D, false);
  LoadHighScores("highscore.dat");
  // The engine's seed is the tick count at start-up, and a replay's is the recorded one.
  SeedRand(randomSeed * 12345u);

  fader = std::make_unique<CFade>();
  fader->Resize(0, 0, width, height);
  widgetManager->AddWidget(fader.get());

  // The error box names the file; the run then ends in order, as a close would, rather than
  // through an exit while the sound is still playing.
  if (!resourceManager->LoadManifest("data/data.xml") || !resourceManager->LoadGroup("Loading") ||
      !BindLoadingResources(resourceManager)) {
    shutdownRequested = true;
    startFailed = true;
    ReportResourceError(false);
    ShutdownApp();
    return;
  }
  // The fader is set before the splash screen is made. That constructor calls FadeToScreen when it
  // finds no picture, and setting these fields afterwards would overwrite its request. A
  // deleteIndex of -1 makes SwitchScreen delete nothing.
  fader->state = FadingIn;
  fader->deleteIndex = -1;
  fader->targetScreen = kScreenSplash;
  if (screens[kScreenSplash] == nullptr) {
    screens[kScreenSplash] = new CSplashMenu("mnSplash");
    screens[kScreenSplash]->Resize(0, 0, width, height);
    widgetManager->AddWidget(screens[kScreenSplash]);
  }
  widgetManager->BringToFront(fader.get());

  gBannerView.SetIdentity();
  gBannerWorld = gBannerView;
  gBannerProjection = gBannerView;
  gBannerProjection.SetPerspective(static_cast<float>(width), static_cast<float>(height), 1.0f, 10.0f);
  gBannerView.SetLookAt(sVector3{0.0f, 0.0f, -1.0f}, sVector3{0.0f, 0.0f, 0.0f}, sVector3{0.0f, 1.0f, 0.0f});
}

void GameApp::LoadContent() {
  SetBar(0.2f);
  gMapStages = ReadMapStages(kMapFile);
  PreloadResources(0.2f, 0.4f, [](float value) { SetBar(value); });
  // A picture the screens need is missing or damaged: its box has named it, and the run ends.
  for (const ResourceRecord& record : gResourceRecords) {
    if (record.preload && record.loadFailed) {
      startFailed = true;
      shutdownRequested = true;
      return;
    }
  }
  SetBar(0.5f);
  SetBar(0.55f);
  resourceManager->BeginGroupLoad("Game");
  const int sounds = resourceManager->CountGroupSounds("Game");
  while (resourceManager->LoadNextEntry()) {
    const int done = ++completedLoadingTasks;
    // Checked after each entry, so that a close during loading does not have to wait for the whole
    // group.
    if (shutdownRequested || quitting) {
      return;
    }
    // The sounds take the bar from 0.5 to 0.8: with 4 tasks done and 10 sounds it stands at 0.62.
    // The divisor falls back to 1 when the group has no sounds.
    SetBar(0.5f + 0.3f * static_cast<float>(done) / static_cast<float>(sounds > 0 ? sounds : 1));
  }
  if (resourceManager->HasFailed() || !BindGameResources(resourceManager)) {
    ReportResourceError(false);
    startFailed = true;
    shutdownRequested = true;
    return;
  }
  LoadDialogTexts(static_cast<UINT>(gCodePage));
  for (int i = 1; i <= 8; ++i) {
    GetResImage("card" + std::to_string(i));
  }
  gParticleManager.Init(kGlobalParticles, kGlobalEmitters);
  gMusicLevels = ReadMusicLevels(kSettingsFile);
  if (musicInterface != nullptr) {
    for (int track = 0; track < kMusicTracks; ++track) {
      // A missing track is only logged; unlike a failed picture or sound group it does not end the
      // run.
      if (!musicInterface->LoadSong(track, MusicTrackFile(track))) {
        std::string line = std::string("Music track not loaded: ") + MusicTrackFile(track) + "\n";
        OutputDebugStringA(line.c_str());
      }
    }
  }
  SetBar(1.0f);
  if (musicInterface != nullptr) {
    musicInterface->FadeSongIn(0, 0, 0.02, false);
  }
}

void GameApp::OnContentLoaded() {
  if (shutdownRequested) {
    // The loading step failed and said why; the main loop ends here.
    ShutdownApp();
    return;
  }
  if (Image* cursor = GetResImage("cust_cursor"); cursor != nullptr) {
    for (int i = 0; i < 4; ++i) {
      cursorImages[i] = cursor;
    }
    if (display != nullptr) {
      display->SetSoftwareCursorImage(cursor);
    }
  }
  EnableCustomCursors(gOptCustomCursors);
  // Reached only when loading succeeded, after the cursor is in place.
  gLoadingState = 1;
}

void GameApp::OnAppActivated() {
  if (CBaseMenu* level = screens[kScreenLevel]; level != nullptr) {
    level->SetPaused(false);
  }
}

void GameApp::OnAppDeactivated() {
  if (CBaseMenu* level = screens[kScreenLevel]; level != nullptr) {
    level->SetPaused(true);
  }
}

// Null for a type outside the table as well as for an empty slot, so callers need a single check.
CBaseMenu* GameApp::ScreenAt(int type) const {
  return type >= 0 && type < kScreenSlots ? screens[static_cast<std::size_t>(type)] : nullptr;
}

// Nothing is created or deleted here, so a screen can call this from its own handlers or even its
// constructor, as CSplashMenu does. The fader must already exist.
void GameApp::FadeToScreen(int type, int indexToDelete, int param) {
  fader->targetScreen = type;
  fader->deleteIndex = indexToDelete;
  fader->param = param;
  widgetManager->BringToFront(fader.get());
  fader->state = FadingOut;
}

// The old screen goes first, so passing the same number for type and indexToDelete builds that
// screen afresh. A target screen that is still alive is reused as it is. The fader ends up in
// front, since newly added widgets would otherwise cover it.
void GameApp::SwitchScreen(int type, int indexToDelete, int param) {
  (void)param;
  if (indexToDelete >= 0 && indexToDelete < kScreenSlots && screens[indexToDelete] != nullptr) {
    // Taken out of the widget manager before the delete, which would otherwise leave it with a
    // dangling pointer.
    widgetManager->RemoveWidget(screens[indexToDelete]);
    delete screens[indexToDelete];
    screens[indexToDelete] = nullptr;
  }
  if (type == kScreenQuit) {
    ShutdownApp();
    return;
  }
  if (type < 0 || type >= kScreenSlots) {
    return;
  }
  if (screens[type] == nullptr) {
    CBaseMenu* created = nullptr;
    int slot = type;
    switch (type) {
    case kScreenLoading:
      created = new CLoadingMenuGame("mnLoading");
      break;
    case kScreenMainMenu:
      created = new CMainMenu("mnMainMenu");
      break;
    case kScreenSplash:
      created = new CSplashMenu("mnSplash");
      break;
    case kScreenWin:
      created = new CMenuWin("mnWin");
      break;
    case kScreenMap:
      created = new CMapMenu("mnMapMenu");
      break;
    case kScreenStory:
      created = new CMenuDialogs("mnDialogs");
      break;
    case kScreenLevel:
      // CreateLevelScreen fills the slot itself; the pointer is read back so that the shared code
      // below sizes the level and adds it as a widget.
      if (CreateLevelScreen()) {
        created = screens[kScreenLevel];
      }
      break;
    default:
      if (auto maker = ScreenMakers().find(type); maker != ScreenMakers().end()) {
        created = maker->second(*this);
      }
      break;
    }
    if (created == nullptr && type != kScreenLoading) {
      // A screen this build cannot show (a missing level, a screen not made yet): the main menu.
      slot = kScreenMainMenu;
      // An existing main menu is kept; created then stays null and nothing is added twice.
      if (screens[slot] == nullptr) {
        created = new CMainMenu("mnMainMenu");
      }
    }
    if (created != nullptr) {
      char line[64];
      std::snprintf(line, sizeof line, "Screen %d shown\n", slot);
      OutputDebugStringA(line);
      screens[slot] = created;
      created->Resize(0, 0, width, height);
      widgetManager->AddWidget(created);
    }
    // Started only along with a new loading screen, and after it is in its slot, where SetBar
    // looks it up.
    if (type == kScreenLoading) {
      LaunchLoadingThread();
    }
  }
  widgetManager->BringToFront(fader.get());
}

// Returns false, leaving the slot untouched, when there is no profile, the position is off the
// map, the scene does not exist or the maker gives null. SwitchScreen then falls back to the main
// menu.
bool GameApp::CreateLevelScreen() {
  if (gCurrentProfile == nullptr) {
    return false;
  }
  const PlayerProfile& profile = *gCurrentProfile;
  // The stage is checked before it is used as an index to reach its locations. With an empty map
  // the whole test is skipped and only HasScene decides.
  if (!gMapStages.empty() &&
      (profile.stage < 0 || static_cast<std::size_t>(profile.stage) >= gMapStages.size() ||
       profile.location < 0 ||
       static_cast<std::size_t>(profile.location) >=
           gMapStages[static_cast<std::size_t>(profile.stage)].locations.size() ||
       profile.levelsDone < 0)) {
    OutputDebugStringA("The profile's stage, location or level lies outside the map; no level is started\n");
    return false;
  }
  char name[64];
  // The profile counts from 0 and scene names from 1: stage 0, location 1 and 2 levels done give
  // Level_1_2_3.
  std::snprintf(name, sizeof name, "Level_%d_%d_%d", gCurrentProfile->stage + 1,
                gCurrentProfile->location + 1, gCurrentProfile->levelsDone + 1);
  if (!HasScene(name)) {
    return false;
  }
  CBaseMenu* level = nullptr;
  if (LevelScreenMaker()) {
    level = LevelScreenMaker()(*this, name);
  } else {
    auto* game = new CGame(name);
    game->StartLevel(true);
    level = game;
  }
  if (level == nullptr) {
    return false;
  }
  screens[kScreenLevel] = level;
  if (musicInterface != nullptr) {
    // Faded out only once the level exists, so a failed attempt leaves the music playing.
    musicInterface->FadeSongOut(0, true, 0.1);
  }
  return true;
}

void GameApp::DeleteAllScreens() {
  // Taken by reference so that the slot itself is nulled and ScreenAt cannot return a deleted
  // screen.
  for (CBaseMenu*& screen : screens) {
    if (screen != nullptr) {
      if (widgetManager != nullptr) {
        widgetManager->RemoveWidget(screen);
      }
      delete screen;
      screen = nullptr;
    }
  }
}

void GameApp::PlayMusicTrack(int track) {
  // Asking for the track already playing changes nothing, so it does not restart.
  if (musicInterface == nullptr || musicInterface->IsSongPlaying(track)) {
    return;
  }
  // The other tracks are faded out first; the other way round, the new one would be faded out with
  // them.
  musicInterface->FadeAllOut(true, 0.1);
  musicInterface->FadeSongIn(track, 0, 0.005, false);
}

} // namespace Kivo
