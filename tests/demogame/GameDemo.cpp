/*
 * Runs the game on the headless host, driven by a script or by its own main loop, and gathers in
 * an Outcome what the run left behind. Run prepares folders, registry, clock and command line,
 * gives one Driven app its whole life inside a block, and then puts the process back as it was.
 * Driven catches random numbers and the last frame while the app still lives; the saved files are
 * read once its destructor has run. Player turns game coordinates into host events and pumps the
 * loop until updates have happened. Environment, current folder, clock and game globals belong to
 * the whole process, so runs must follow one another and never overlap.
 */
#include "GameDemo.h"

#include "framework/MTRand.h"
#include "framework/WidgetManager.h"
#include "game/CFade.h"
#include "game/GameGlobals.h"
#include "platform/host/headless/HeadlessHost.h"
#include "platform/host/Host.h"
#include "platform/win32/kernel/Clock.h"
#include "platform/win32/user/WindowHost.h"
#include "platform/win32/Windows.h"
#include "render/DDInterface.h"
#include "render/Graphics.h"
#include "scene/GameRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace GameDemo {

namespace {

namespace fs = std::filesystem;

// The result of GetHost() is dropped: the call is there so that a host exists before the active
// one is asked for. Any other kind of host ends the process, as input could not be injected into
// it.
Kivo::HeadlessHost& Headless() {
  Kivo::GetHost();
  Kivo::HeadlessHost* host = Kivo::HeadlessHost::Active();
  if (host == nullptr) {
    std::abort();
  }
  return *host;
}

Kivo::HostDisplayMode gDesktop{1024, 768, 32, 60};

fs::path Home() {
  const char* home = std::getenv("HOME");
  return home != nullptr ? fs::path(home) : fs::temp_directory_path();
}

// The game under the demo: it keeps what each update left, stops a replay that cannot go on, and
// keeps the last frame at the moment the run is closed.
class Driven : public Kivo::GameApp {
public:
  // Must be set before the first update, since the overrides use it unchecked. It points at a
  // local of Run that outlives the app.
  Outcome* outcome = nullptr;

  // Adds two numbers per call, so the pair of call i, counted from 0, sits at 2i and 2i + 1, and
  // the first difference between two runs tells which update went astray.
  void UpdateOnce() override {
    GameApp::UpdateOnce();
    Kivo::MersenneTwister engine = Kivo::gRandom; // a copy: the run's own draws stay as they were
    outcome->randoms.push_back(gRandSeed);
    outcome->randoms.push_back(engine.Next());
  }

  bool TimingStep(bool allowSleep) override {
    // An empty stream alone does not end the replay: the last event may be read while its update
    // still lies ahead, so the count has to reach that update too. The shutdown comes before the
    // base step, so that no further update is added to the outcome.
    const bool exhausted = playingDemo && demoNeedHeader && Kivo::DemoStreamAtEnd(demoBuffer) &&
                           updateCount == demoLastEventUpdate;
    if (demoBroken || exhausted) {
      ShutdownApp();
    }
    return GameApp::TimingStep(allowSleep);
  }

  void ShutdownApp() override {
    // The state is taken before the base class starts to shut down, and only on the main thread.
    // Once the app is quitting, a further call leaves the kept state alone.
    if (!quitting && GetCurrentThreadId() == mainThreadId) {
      KeepFinalState();
    }
    GameApp::ShutdownApp();
  }

private:
  void KeepFinalState() {
    // These two are kept even when there is no display or the frame cannot be drawn; the pixels
    // then stay empty and the size 0.
    outcome->updates = updateCount;
    outcome->screen = ShownScreen(*this);
    if (widgetManager == nullptr || display == nullptr) {
      return;
    }
    // Without the pointer, which the cursor thread moves in its own time.
    display->SetSoftwareCursorImage(nullptr);
    // On a cleared screen, through the loop's own frame: a screen that leaves pixels unpainted
    // shows what earlier frames left there, and when those were drawn follows the clock.
    Kivo::Graphics clear(widgetManager->mImage);
    clear.SetColor(Kivo::Color(0, 0, 0, 255));
    clear.FillRect(0, 0, width, height);
    // The clear has painted over every widget, so all are marked for drawing. Setting the next
    // frame time to now keeps DrawFrame from holding the frame back as too early.
    widgetManager->InvalidateAll();
    forcePresent = true;
    nextFrameTime = timeGetTime();
    if (!DrawFrame()) {
      return;
    }
    Kivo::ReadWindowFrame(hwnd, outcome->pixels, outcome->width, outcome->height);
  }
};

struct Folders {
  fs::path data;
  fs::path registry;
};

// A fresh copy of the demo data, no registry, and the starting profile or none.
Folders Prepare(const std::optional<PlayerProfile>& startProfile) {
  // Gives each run of this process its own folder names. The count starts again in the next
  // process, so leftovers under the same name are removed before the folder is made.
  static int runs = 0;
  Folders folders;
  folders.data = Home() / ("demogame-run-" + std::to_string(++runs));
  folders.registry = Home() / ("demogame-registry-" + std::to_string(runs));
  std::error_code ignored;
  fs::remove_all(folders.data, ignored);
  fs::remove(folders.registry, ignored);
  fs::create_directories(folders.data);
  const fs::path source = KIVO_GAME_DATA_DIR;
  fs::copy(source / "data", folders.data / "data", fs::copy_options::recursive);
  fs::copy_file(source / "settings.ini", folders.data / "settings.ini");
  // A profile saved by an earlier run would otherwise be picked up by this one, so it is deleted
  // wherever it lies below the per-user data folder.
  if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome != nullptr) {
    for (const auto& entry : fs::recursive_directory_iterator(dataHome, ignored)) {
      if (entry.path().filename() == kProfileFileName) {
        fs::remove(entry.path(), ignored);
      }
    }
  }
  if (startProfile.has_value()) {
    // Read from the program's folder this once, then kept in the per-user folder.
    ProfileHeader header;
    // The file is the raw header followed by one raw profile record, so the count must be 1 and
    // the current name must be that of the record.
    header.count = 1;
    std::memcpy(header.currentName, startProfile->name, sizeof header.currentName);
    std::ofstream out(folders.data / kProfileFileName, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.write(reinterpret_cast<const char*>(&*startProfile), sizeof *startProfile);
  }
  return folders;
}

// A replay runs at another time than its recording: the clocks start apart.
Outcome Run(const std::vector<std::string>& options, const Script& script,
            const std::optional<PlayerProfile>& startProfile, std::uint64_t clockStart) {
  const Folders folders = Prepare(startProfile);
  setenv("KIVO_REGISTRY", folders.registry.c_str(), 1);
  // The -changedir option moves the whole process into the run's folder. The old folder is
  // remembered here and restored before the run's folder is deleted.
  const fs::path previousFolder = fs::current_path();
  Headless().SetDesktopMode(gDesktop);
  KivoClock::UseVirtualTime(clockStart);

  std::vector<std::string> args = {"kivo", "-changedir=" + folders.data.string()};
  args.insert(args.end(), options.begin(), options.end());
  // The pointers lead into the strings of `args`, so they are taken only after the last option was
  // added; a later insertion could move the strings.
  std::vector<char*> argv;
  for (std::string& arg : args) {
    argv.push_back(arg.data());
  }
  KivoSetCommandLine(static_cast<int>(argv.size()), argv.data());
  // These globals outlive the app, so a second run in the same process would otherwise begin with
  // the values the first one ended on.
  gLoadingState = 0;
  gFadeAlpha = 255;

  Outcome outcome;
  {
    Driven app;
    app.outcome = &outcome;
    app.enforceSingleInstance = false;
    app.InitApp();
    outcome.initialized = app.initialized;
    if (app.initialized && !app.quitting) {
      // With a script the loop is opened here and stepped by the player, and RunLoop then carries
      // the posted close through to the end. Without one, StartApp runs the program's own loop
      // until Driven::TimingStep ends it.
      if (script) {
        app.BeginMainLoop();
        Player player(app);
        script(player);
        // Closed as a person closes the window; the recording ends with that event.
        PostMessageA(app.hwnd, WM_CLOSE, 0, 0);
        app.RunLoop();
        app.EndMainLoop();
      } else {
        app.StartApp();
      }
    }
    // A run can end while loading is still going on, so the thread is awaited before the app is
    // read and destroyed.
    app.AwaitLoadingThread();
    outcome.playbackBroken = app.demoBroken;
    outcome.brokenReason = app.demoBrokenReason;
  }
  // The destructor saved the profiles and, when recording, the demo file.
  std::string path = gProfilePath;
  // The game builds its paths with backslashes, which the host's file functions do not take as
  // separators.
  for (char& c : path) {
    c = c == '\\' ? '/' : c;
  }
  // A file that is missing or cannot be opened gives an empty vector, which is how an Outcome says
  // there was none.
  auto bytesOf = [](const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
  };
  outcome.profile = bytesOf(path);
  std::string player = UserDataPath(kProfileFileName);
  for (char& c : player) {
    c = c == '\\' ? '/' : c;
  }
  outcome.playerFile = bytesOf(player);
  // Has to be read before the cleanup below removes the run's folder.
  outcome.programFolderFile = bytesOf(folders.data / kProfileFileName);

  char name[] = "kivo";
  char* plain[] = {name, nullptr};
  KivoSetCommandLine(1, plain);
  unsetenv("KIVO_REGISTRY");
  KivoClock::UseRealTime();
  fs::current_path(previousFolder);
  std::error_code ignored;
  fs::remove_all(folders.data, ignored);
  fs::remove(folders.registry, ignored);
  return outcome;
}

} // namespace

// Each byte is mixed in before the multiplication, so the order of the bytes matters. With size 0
// the starting value comes back unchanged.
std::uint64_t Hash(const void* data, std::size_t size) {
  std::uint64_t hash = 14695981039346656037ull;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    hash = (hash ^ bytes[i]) * 1099511628211ull;
  }
  return hash;
}

int ShownScreen(const Kivo::GameApp& app) {
  // The list runs from front to back and the first screen found wins: with both a level and the
  // map present, the level is returned.
  for (int slot : {Kivo::kScreenLevel, Kivo::kScreenWin, Kivo::kScreenMap, Kivo::kScreenMainMenu,
                   Kivo::kScreenLoading, Kivo::kScreenSplash, Kivo::kScreenStory}) {
    if (app.ScreenAt(slot) != nullptr) {
      return slot;
    }
  }
  return 0;
}

Outcome Record(const std::string& demoFile, const Script& script,
               const std::optional<PlayerProfile>& startProfile) {
  return Run({"-record", "-demofile=" + demoFile}, script, startProfile, 100000);
}

Outcome Play(const std::string& demoFile, const std::optional<PlayerProfile>& startProfile) {
  // The null script is what makes Run hand over to the program's own main loop.
  return Run({"-play", "-demofile=" + demoFile}, nullptr, startProfile, 987654321);
}

void SetDesktop(int width, int height) {
  gDesktop = {width, height, 32, 60};
}

Outcome RunWith(const std::vector<std::string>& options, const Script& script,
                const std::optional<PlayerProfile>& startProfile) {
  // Takes the clock start of Record when there is a script and that of Play when there is none.
  return Run(options, script, startProfile, script ? 100000 : 987654321);
}

void Player::Step(int updates) {
  for (int i = 0; i < updates && !app.quitting; ++i) {
    const int before = app.updateCount;
    // One pump may return without an update, for instance after handling only messages, so it is
    // repeated until the count changes or the app quits.
    while (!app.quitting && app.updateCount == before) {
      // Taken down before pumping again, so that a request raised in an earlier pass does not
      // carry over into this one.
      if (app.leaveNestedLoops) {
        app.leaveNestedLoops = false;
      }
      app.PumpUntilUpdate();
    }
  }
}

bool Player::StepUntil(const std::function<bool()>& done, int limit) {
  // The condition is tested before each step, so nothing is stepped when it already holds, and
  // once more at the end, so success on the very last step still counts.
  for (int i = 0; i < limit && !done() && !app.quitting; ++i) {
    Step();
  }
  return done();
}

bool Player::StepUntilIdle(int limit) {
  return StepUntil([&] { return app.fader->state == Kivo::Idle; }, limit);
}

void Player::Mouse(int type, int x, int y, int button) {
  // Where the game's picture lies in the window: scaled, and letterboxed on a wide desktop.
  const Kivo::Rect& shown = app.widgetManager->mWindowRect;
  const Kivo::Rect& game = app.widgetManager->mAppRect;
  Kivo::HostEvent e;
  e.type = static_cast<Kivo::HostEventType>(type);
  e.window = Kivo::HostWindowOf(app.hwnd);
  // Multiplying before dividing keeps the integer result exact to the pixel. With a game 800 wide
  // from 0, shown 1024 wide from 171, x = 400 becomes 400 * 1024 / 800 + 171 = 683. An empty game
  // rectangle would divide by zero, so the coordinate then passes unscaled.
  e.x = game.mWidth > 0 ? (x - game.mX) * shown.mWidth / game.mWidth + shown.mX : x;
  e.y = game.mHeight > 0 ? (y - game.mY) * shown.mHeight / game.mHeight + shown.mY : y;
  e.button = button == 2 ? Kivo::HostMouseButton::Right : Kivo::HostMouseButton::Left;
  Headless().InjectEvent(e);
}

void Player::Move(int x, int y) {
  Mouse(static_cast<int>(Kivo::HostEventType::MouseMove), x, y, 1);
  Step();
}

void Player::Press(int x, int y, int button) {
  // A press where the last one was waits long enough not to make a double click of the two.
  const bool samePlace = std::abs(x - lastPressX) <= 4 && std::abs(y - lastPressY) <= 4;
  // With the last press at update 100 and the count now at 110, 50 updates are stepped and the new
  // press falls on 160. The starting values of the fields keep the first press on the picture from
  // waiting.
  if (samePlace && app.updateCount - lastPressUpdate < 60) {
    Step(60 - (app.updateCount - lastPressUpdate));
  }
  lastPressX = x;
  lastPressY = y;
  // The move goes in first, so the pointer is already in place when the button goes down; both are
  // queued before the step.
  Mouse(static_cast<int>(Kivo::HostEventType::MouseMove), x, y, button);
  Mouse(static_cast<int>(Kivo::HostEventType::MouseButtonDown), x, y, button);
  lastPressUpdate = app.updateCount;
  Step();
}

void Player::Release(int x, int y, int button) {
  Mouse(static_cast<int>(Kivo::HostEventType::MouseButtonUp), x, y, button);
  Step();
}

void Player::Click(int x, int y, int button) {
  // Press and Release each step once, so at least one update sees the button held down.
  Press(x, y, button);
  Release(x, y, button);
}

void Player::Drag(int fromX, int fromY, int toX, int toY) {
  Move(fromX, fromY);
  Press(fromX, fromY);
  // Four equal moves with an update after each, so the game sees the pointer travel: from 100 to
  // 200 it passes 125, 150 and 175 and lands exactly on 200.
  for (int i = 1; i <= 4; ++i) {
    Mouse(static_cast<int>(Kivo::HostEventType::MouseMove), fromX + (toX - fromX) * i / 4,
          fromY + (toY - fromY) * i / 4, 1);
    Step();
  }
  Release(toX, toY);
}

void Player::Type(const std::string& text) {
  Kivo::HostEvent e;
  e.type = Kivo::HostEventType::Text;
  e.window = Kivo::HostWindowOf(app.hwnd);
  // The whole text goes in as one event, not one per character.
  e.text = text;
  Headless().InjectEvent(e);
  Step();
}

void Player::Key(int virtualKey) {
  Kivo::HostEvent e;
  e.type = Kivo::HostEventType::KeyDown;
  e.window = Kivo::HostWindowOf(app.hwnd);
  e.virtualKey = virtualKey;
  Headless().InjectEvent(e);
  // The same event is sent again as the release. Both are queued before the single step, so unlike
  // a click the key is not held across an update.
  e.type = Kivo::HostEventType::KeyUp;
  Headless().InjectEvent(e);
  Step();
}

} // namespace GameDemo
