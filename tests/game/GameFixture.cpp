/*
 * Drives the complete application from a test, one small time step at a time. SetUp prepares the
 * desktop, the clock and a private data copy, and Start then builds the application on that copy.
 * Input helpers inject host events and pump them through the message queues, while Step moves the
 * clock and runs updates. Frame must be called before At or Brightness, which read the pixels it
 * stored. Most helpers use the application without a null check, so they belong between Start and
 * Finish.
 */
#include "GameFixture.h"

#include "framework/WidgetManager.h"
#include "game/CBaseMenu.h"
#include "game/CFade.h"
#include "game/DialogIds.h"
#include "platform/host/headless/HeadlessHost.h"
#include "platform/host/Host.h"
#include "platform/win32/kernel/Clock.h"
#include "platform/win32/user/WindowHost.h"
#include "platform/win32/Windows.h"
#include "render/DDInterface.h"
#include "scene/PlayerProfiles.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace {

// Returns a reference, so a run on another kind of host ends here instead of going on with a null
// pointer.
Kivo::HeadlessHost& Headless() {
  Kivo::GetHost();
  Kivo::HeadlessHost* host = Kivo::HeadlessHost::Active();
  if (host == nullptr) {
    std::abort();
  }
  return *host;
}

} // namespace

void GameRun::SetUp() {
  // Larger than the game, so that it may run in a window; full screen scales it by 1.28.
  Headless().SetDesktopMode({1024, 768, 32, 60});
  KivoClock::UseVirtualTime(100000);
  previousFolder = std::filesystem::current_path();
  // Every test is a first start: no players saved by an earlier test of this process.
  if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome != nullptr) {
    // With an error code, a data home that does not exist yet gives an empty walk instead of an
    // exception.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dataHome, ignored)) {
      if (entry.path().filename() == kProfileFileName) {
        std::filesystem::remove(entry.path(), ignored);
      }
    }
  }
  CopyData();
}

void GameRun::TearDown() {
  // The application must end first, while the virtual clock and its data folder are still there.
  // The working folder is then left before it is deleted. After a test's own Finish this call does
  // nothing.
  Finish();
  KivoClock::UseRealTime();
  std::filesystem::current_path(previousFolder);
  std::error_code ignored;
  std::filesystem::remove_all(data, ignored);
}

void GameRun::CopyData() {
  data = std::filesystem::path(std::getenv("HOME")) /
         ::testing::UnitTest::GetInstance()->current_test_info()->name();
  // The folder is named after the test, so an earlier run may have left one. It has to go, because
  // the plain recursive copy below reports an error for files that already exist.
  std::filesystem::remove_all(data);
  std::filesystem::create_directories(data);
  const std::filesystem::path source = KIVO_GAME_DATA_DIR;
  std::filesystem::copy(source / "data", data / "data", std::filesystem::copy_options::recursive);
  std::filesystem::copy_file(source / "settings.ini", data / "settings.ini");
}

void GameRun::Start() {
  std::filesystem::current_path(data);
  // These globals outlive an application, so they are reset for a second Start in the same
  // process.
  gLoadingState = 0;
  gFadeAlpha = 255;
  app = std::make_unique<Kivo::GameApp>();
  app->changeDirectory = data.string();
  app->commandLineRead = true;
  app->enforceSingleInstance = false;
  app->InitApp();
  ASSERT_TRUE(app->initialized);
  Pump();
}

void GameRun::Finish() {
  // Makes a second call harmless, as when a test finishes by itself and TearDown follows.
  if (app == nullptr) {
    return;
  }
  app->AwaitLoadingThread();
  app->ShutdownApp();
  app.reset();
}

// Window messages are drained first, so whatever their handlers add to the application's own queue
// is still processed in this call.
void GameRun::Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  while (!app->messageQueue.empty()) {
    app->ProcessQueuedMessage();
  }
}

// Each update moves the clock by 10, so Step(60) covers 600 of virtual time however long it really
// takes.
void GameRun::Step(int updates) {
  for (int i = 0; i < updates; ++i) {
    KivoClock::Advance(10);
    app->ProcessUpdate();
    Pump();
  }
}

// An idle fader costs no step. Running into the limit is not reported, so callers check the state
// they need.
void GameRun::StepUntilIdle(int limit) {
  for (int i = 0; i < limit && app->fader->state != Kivo::Idle; ++i) {
    Step();
  }
}

void GameRun::StepUntilLoaded() {
  app->AwaitLoadingThread();
  // The prompt waits for the fader, which may still be brightening the loading screen.
  for (int i = 0; i < 80 && gLoadingState < 2; ++i) {
    Step();
  }
}

void GameRun::ToMainMenu(const char* player, bool newJourney) {
  Start();
  app->FadeToScreen(Kivo::kScreenLoading, Kivo::kScreenSplash, 0);
  StepUntilIdle();
  StepUntilLoaded();
  // A saved player is kept as it is, and the given name is then ignored.
  if (gProfiles.empty()) {
    ASSERT_TRUE(AddProfile(player));
  }
  app->FadeToScreen(Kivo::kScreenMainMenu, Kivo::kScreenLoading, 0);
  StepUntilIdle();
  ASSERT_EQ(ShownScreen(), Kivo::kScreenMainMenu);
  ASSERT_NE(gCurrentProfile, nullptr);
  if (newJourney) {
    // Overwriting the profile in place resets everything but the name and keeps gCurrentProfile
    // pointing at the same object.
    PlayerProfile fresh;
    std::copy(std::begin(gCurrentProfile->name), std::end(gCurrentProfile->name), fresh.name);
    *gCurrentProfile = fresh;
  }
}

void GameRun::UseArchive(const std::filesystem::path& archive) {
  std::filesystem::copy_file(archive, data / "data" / "data.dtm",
                             std::filesystem::copy_options::overwrite_existing);
}

// Needs a current profile, so ToMainMenu comes first. The numbers count from zero: 0, 1, 0 stands
// for the scene Level_1_2_1. The profile is filled in before the fade, which creates the level
// from it.
void GameRun::FadeIntoLevel(int stage, int location, int levelsDone) {
  gCurrentProfile->stage = stage;
  gCurrentProfile->location = location;
  gCurrentProfile->levelsDone = levelsDone;
  app->FadeToScreen(Kivo::kScreenLevel, ShownScreen(), 0);
  StepUntilIdle();
}

Kivo::CBaseDialog* GameRun::Notebook() const {
  return dynamic_cast<Kivo::CBaseDialog*>(app->GetDialog(Kivo::kDialogNote));
}

bool GameRun::CloseNotebook() {
  Kivo::CBaseDialog* notebook = Notebook();
  if (notebook == nullptr) {
    return false;
  }
  notebook->OnDialogResult("btnClose");
  Step();
  return true;
}

Kivo::CGame* GameRun::Game() const {
  return dynamic_cast<Kivo::CGame*>(app->ScreenAt(Kivo::kScreenLevel));
}

namespace {

Kivo::HostEvent MouseEvent(HWND hwnd, Kivo::HostEventType type, int x, int y, int button) {
  Kivo::HostEvent e;
  e.type = type;
  e.window = Kivo::HostWindowOf(hwnd);
  e.x = x;
  e.y = y;
  // Anything but 2 means left, including the 0 that Hover passes with its move.
  e.button = button == 2 ? Kivo::HostMouseButton::Right : Kivo::HostMouseButton::Left;
  return e;
}

} // namespace

// Whole-number scaling that drops fractions: with a client area 1024 wide and a game 800 wide, 400
// becomes 512 and 233 becomes 298.
POINT GameRun::ToWindow(int x, int y) const {
  RECT client{};
  GetClientRect(app->hwnd, &client);
  return POINT{x * (client.right - client.left) / app->width, y * (client.bottom - client.top) / app->height};
}

void GameRun::Click(int gameX, int gameY, int button) {
  const POINT at = ToWindow(gameX, gameY);
  const int x = at.x;
  const int y = at.y;
  // Sets this press well apart from the one before, so that two calls in a row are not timed as a
  // double click.
  KivoClock::Advance(2000);
  Headless().InjectEvent(MouseEvent(app->hwnd, Kivo::HostEventType::MouseMove, x, y, button));
  Pump();
  // An update runs with the pointer already in place before the button goes down. None runs after
  // the release, so tests step themselves to see later effects.
  Step();
  Headless().InjectEvent(MouseEvent(app->hwnd, Kivo::HostEventType::MouseButtonDown, x, y, button));
  Pump();
  Headless().InjectEvent(MouseEvent(app->hwnd, Kivo::HostEventType::MouseButtonUp, x, y, button));
  Pump();
}

void GameRun::Hover(int gameX, int gameY) {
  const POINT at = ToWindow(gameX, gameY);
  Headless().InjectEvent(MouseEvent(app->hwnd, Kivo::HostEventType::MouseMove, at.x, at.y, 0));
  Pump();
}

// The string travels as a single text event without key presses, so Enter has to be sent through
// Key.
void GameRun::Type(const std::string& utf8) {
  Kivo::HostEvent e;
  e.type = Kivo::HostEventType::Text;
  e.window = Kivo::HostWindowOf(app->hwnd);
  e.text = utf8;
  Headless().InjectEvent(e);
  Pump();
}

void GameRun::Key(int virtualKey) {
  Kivo::HostEvent e;
  e.type = Kivo::HostEventType::KeyDown;
  e.window = Kivo::HostWindowOf(app->hwnd);
  e.virtualKey = virtualKey;
  Headless().InjectEvent(e);
  e.type = Kivo::HostEventType::KeyUp;
  Headless().InjectEvent(e);
  Pump();
}

void GameRun::Frame() {
  // Everything is marked dirty, so the result is a full redraw and cannot reveal a widget that
  // failed to ask for drawing.
  app->widgetManager->mDirty = true;
  app->widgetManager->InvalidateAll();
  app->widgetManager->DrawDirtyWidgets();
  ASSERT_TRUE(app->display->Redraw(nullptr));
  ASSERT_TRUE(Kivo::ReadWindowFrame(app->hwnd, frame, frameWidth, frameHeight));
}

std::uint32_t GameRun::At(int gameX, int gameY) const {
  const int x = gameX * frameWidth / app->width;
  const int y = gameY * frameHeight / app->height;
  // Points outside the frame read as black, and so does every point before the first Frame, when
  // both sizes are 0.
  if (x < 0 || y < 0 || x >= frameWidth || y >= frameHeight) {
    return 0;
  }
  return frame[static_cast<std::size_t>(y) * static_cast<std::size_t>(frameWidth) +
               static_cast<std::size_t>(x)] &
         0xFFFFFFu;
}

// Takes one sample per game pixel, whatever the window's scale. A pixel 0xFF8000 adds 255 + 128 +
// 0 = 383, about 127.7 after the division by 3. Width and height must be above zero.
double GameRun::Brightness(int x, int y, int width, int height) const {
  double sum = 0;
  for (int row = y; row < y + height; ++row) {
    for (int column = x; column < x + width; ++column) {
      const std::uint32_t p = At(column, row);
      sum += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
    }
  }
  return sum / (3.0 * width * height);
}

int GameRun::ShownScreen() const {
  // The order decides when several screens exist at once: a level is reported before the map or
  // the main menu.
  for (int slot : {Kivo::kScreenLevel, Kivo::kScreenWin, Kivo::kScreenMap, Kivo::kScreenMainMenu,
                   Kivo::kScreenLoading, Kivo::kScreenSplash, Kivo::kScreenStory}) {
    if (app->ScreenAt(slot) != nullptr) {
      return slot;
    }
  }
  return 0;
}
