// What a running screen costs: the engine's test screen and the game's screens (the loading screen
// waiting for its click, the main menu, the map, a story scene, a level of each family and a dialog
// over a level) run for a few seconds on the sdl host, in a window and in full screen, each in a fresh
// process of its own with fresh per-user folders (a first start; the game's player is added as its name
// dialog would). Reported per second of wall time: the process's CPU time in percent of one core, by thread
// group (the main thread; our own worker threads; the graphics stack's threads; SDL's audio
// thread), and the presents, draws and updates. Without a display it starts its own Xvfb.
//   bench_ScreenCost [--seconds=N] [benchmark options]
#include "framework/WidgetManager.h"
#include "game/CBaseDialog.h"
#include "game/CFade.h"
#include "game/CGame.h"
#include "game/DialogIds.h"
#include "game/GameApp.h"
#include "game/GameGlobals.h"
#include "program/testscreen/TestApp.h"
#include "scene/PlayerProfiles.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kWarmUpSeconds = 2.0;
double gSeconds = 5.0;

// ---- In the measured process -----------------------------------------------------------------

struct ThreadTimes {
  std::map<std::string, double> byGroup; // seconds of CPU
  double process = 0;
};

std::string ReadFirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// The graphics stack names its threads; ours keep the process's name.
std::string GroupOf(const std::string& name, bool isMain) {
  if (isMain) {
    return "main";
  }
  static const char* const kGraphics[] = {"llvmpipe", "gallium", "lp_", "swrast",
                                          ":disk$",   ":sh",     ":gl", "gdrv"};
  for (const char* prefix : kGraphics) {
    if (name.find(prefix) != std::string::npos) {
      return "renderer";
    }
  }
  if (name.rfind("SDLAudio", 0) == 0) {
    return "audio";
  }
  return "workers";
}

double ThreadSeconds(const std::string& task) {
  // Nanoseconds on the processor; the tick counts of stat are the fallback.
  std::istringstream sched(ReadFirstLine(task + "/schedstat"));
  unsigned long long ns = 0;
  if (sched >> ns) {
    return static_cast<double>(ns) / 1e9;
  }
  std::string stat = ReadFirstLine(task + "/stat");
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) {
    return 0;
  }
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  unsigned long long utime = 0;
  unsigned long long stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) {
      utime = std::stoull(field);
    } else if (i == 15) {
      stime = std::stoull(field);
    }
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

ThreadTimes SampleThreads() {
  ThreadTimes times;
  const std::string self = std::to_string(getpid());
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    const std::string task = entry.path().string();
    const std::string name = ReadFirstLine(task + "/comm");
    times.byGroup[GroupOf(name, entry.path().filename() == self)] += ThreadSeconds(task);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  times.process = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return times;
}

struct Sample {
  Clock::time_point when;
  ThreadTimes threads;
  int updates = 0;
  int draws = 0;
  int presents = 0;
};

// Samples the application on its own main thread: once the screen to measure is up and the
// warm-up has passed, and once more after the measured seconds; then it shuts down.
template <class App> class Sampled : public App {
public:
  explicit Sampled(std::string out) : mOut(std::move(out)) {}

protected:
  // Whether the screen to measure is up; the measured screen may do its part to get there.
  virtual bool Ready() { return true; }

  void UpdateOnce() override {
    App::UpdateOnce();
    const Clock::time_point now = Clock::now();
    if (mLaunched == Clock::time_point{}) {
      mLaunched = now;
    }
    if (mStarted == Clock::time_point{}) {
      if (Ready()) {
        mStarted = now;
      } else if (now - mLaunched > std::chrono::seconds(60) && !mDone) {
        mDone = true;
        std::fprintf(stderr, "bench_ScreenCost: the screen did not come up within a minute\n");
        this->ShutdownApp();
      }
      return;
    }
    if (!mFirst && now - mStarted >= std::chrono::duration<double>(kWarmUpSeconds)) {
      mFirst = std::make_unique<Sample>(Take(now));
    } else if (mFirst && !mDone && now - mFirst->when >= std::chrono::duration<double>(gSeconds)) {
      mDone = true;
      Write(*mFirst, Take(now));
      this->ShutdownApp();
    }
  }

private:
  Sample Take(Clock::time_point now) {
    return Sample{now, SampleThreads(), this->updateCount, this->drawCount.load(), this->presentCount};
  }

  void Write(const Sample& a, const Sample& b) const {
    const double wall = std::chrono::duration<double>(b.when - a.when).count();
    std::ofstream out(mOut);
    out << "wall " << wall << "\n";
    out << "cpu_total " << 100 * (b.threads.process - a.threads.process) / wall << "\n";
    for (const char* group : {"main", "workers", "renderer", "audio"}) {
      auto before = a.threads.byGroup.find(group);
      auto after = b.threads.byGroup.find(group);
      const double used = (after != b.threads.byGroup.end() ? after->second : 0) -
                          (before != a.threads.byGroup.end() ? before->second : 0);
      out << "cpu_" << group << " " << 100 * std::max(used, 0.0) / wall << "\n";
    }
    out << "presents_per_s " << (b.presents - a.presents) / wall << "\n";
    out << "draws_per_s " << (b.draws - a.draws) / wall << "\n";
    out << "updates_per_s " << (b.updates - a.updates) / wall << "\n";
    out << "threeD " << (this->IsHardware3DOn() ? 1 : 0) << "\n";
  }

  std::string mOut;
  Clock::time_point mLaunched{};
  Clock::time_point mStarted{};
  std::unique_ptr<Sample> mFirst;
  bool mDone = false;
};

class SampledTestApp : public Sampled<TestApp> {
public:
  SampledTestApp(bool fullScreen, std::string out) : Sampled(std::move(out)) { windowed = !fullScreen; }
};

// The screens of the game the benchmark measures, and how each is reached from the main menu:
// the place of the current player's journey that it opens, and whether the level's notebook,
// which opens by itself as a level starts, is closed.
struct GameScreen {
  const char* name;
  int screen; // the screen shown; the main menu's for the loading screen and the menu itself
  int stage, location, levelsDone;
  bool closeNotebook;
};

const GameScreen kGameScreens[] = {
    {"loading", Kivo::kScreenLoading, 0, 0, 0, false},
    {"menu", Kivo::kScreenMainMenu, 0, 0, 0, false},
    {"map", Kivo::kScreenMap, 0, 1, 1, false},
    // The forest's first level has a story scene; its second is a find game without a tutorial.
    {"story", Kivo::kScreenStory, 0, 0, 0, false},
    {"find", Kivo::kScreenLevel, 0, 0, 1, true},
    {"picture", Kivo::kScreenLevel, 0, 1, 0, true},
    {"nodes", Kivo::kScreenLevel, 1, 0, 0, true},
    {"dialog", Kivo::kScreenLevel, 0, 0, 1, false},
};

const GameScreen* FindGameScreen(const std::string& name) {
  for (const GameScreen& screen : kGameScreens) {
    if (name == screen.name) {
      return &screen;
    }
  }
  return nullptr;
}

// The game from its start on the demo data: the splash passes by itself; the loading screen is
// measured once it waits for its click; a click leads to the main menu, and from there the screen
// to measure is opened. A screen is measured once its fade-in is over.
class SampledGame : public Sampled<Kivo::GameApp> {
public:
  SampledGame(const GameScreen& screen, bool fullScreen, std::string out)
      : Sampled(std::move(out)), mScreen(screen), mFullScreen(fullScreen) {
    changeDirectory = KIVO_GAME_DIR;
    commandLineRead = true;
  }

protected:
  bool Ready() override {
    if (fader->state != Kivo::Idle) {
      return false;
    }
    if (ScreenAt(Kivo::kScreenLoading) != nullptr && gLoadingState == 2) {
      return AtLoadingScreen();
    }
    if (ScreenAt(Kivo::kScreenMainMenu) != nullptr && mScreen.screen != Kivo::kScreenMainMenu) {
      if (!mOpened) {
        mOpened = true;
        gCurrentProfile->stage = mScreen.stage;
        gCurrentProfile->location = mScreen.location;
        gCurrentProfile->levelsDone = mScreen.levelsDone;
        FadeToScreen(mScreen.screen, Kivo::kScreenMainMenu, 0);
      }
      return false;
    }
    if (ScreenAt(mScreen.screen) == nullptr) {
      return false;
    }
    if (mScreen.screen != Kivo::kScreenLevel) {
      return true;
    }
    auto* level = dynamic_cast<Kivo::CGame*>(ScreenAt(Kivo::kScreenLevel));
    if (level == nullptr) {
      return false;
    }
    if (!mScreen.closeNotebook) {
      return GetDialog(Kivo::kDialogNote) != nullptr;
    }
    if (auto* dialog = dynamic_cast<Kivo::CBaseDialog*>(widgetManager->mBaseModalWidget)) {
      dialog->OnDialogResult("btnOk");
      return false;
    }
    return level->playState == Kivo::CGame::kPlaying;
  }

private:
  // The loading screen waits for its click: measured there, or clicked on to the main menu.
  bool AtLoadingScreen() {
    if (!mPrepared) {
      mPrepared = true;
      // A player, as the name dialog of a first start would add, so that the menu asks for none;
      // and the screen mode of the run, as Alt+Enter switches it.
      if (gProfiles.empty()) {
        AddProfile("Bench");
      }
      if (windowed == mFullScreen) {
        SetWindowed(!mFullScreen);
      }
    }
    if (mScreen.screen == Kivo::kScreenLoading) {
      return true;
    }
    if (!mClicked) {
      mClicked = true;
      // Near the bottom-left corner of the picture, away from the menu's buttons, in the window's
      // pixels (full screen scales and letterboxes the picture).
      const Kivo::Rect& shown = widgetManager->mWindowRect;
      const int x = shown.mX + 50 * shown.mWidth / width;
      const int y = shown.mY + 560 * shown.mHeight / height;
      const LPARAM at = MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
      PostMessageA(hwnd, WM_MOUSEMOVE, 0, at);
      PostMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
      PostMessageA(hwnd, WM_LBUTTONUP, 0, at);
    }
    return false;
  }

  const GameScreen& mScreen;
  bool mFullScreen;
  bool mPrepared = false;
  bool mClicked = false;
  bool mOpened = false;
};

int RunMeasured(const std::string& screen, bool fullScreen, const std::string& out) {
  char* program[] = {const_cast<char*>("bench_ScreenCost"), nullptr};
  KivoSetCommandLine(1, program);
  if (screen == "test") {
    auto app = std::make_unique<SampledTestApp>(fullScreen, out);
    app->InitApp();
    app->StartApp();
    return 0;
  }
  if (const GameScreen* game = FindGameScreen(screen)) {
    gArrowCursor = LoadCursorA(nullptr, IDC_ARROW);
    auto app = std::make_unique<SampledGame>(*game, fullScreen, out);
    app->InitApp();
    app->StartApp();
    return app->startFailed ? 1 : 0;
  }
  std::fprintf(stderr, "bench_ScreenCost: no screen \"%s\"\n", screen.c_str());
  return 2;
}

// ---- In the benchmark process ----------------------------------------------------------------

std::string gSelf;
pid_t gXvfb = 0;

void StopXvfb() {
  if (gXvfb > 0) {
    kill(gXvfb, SIGTERM);
    waitpid(gXvfb, nullptr, 0);
    gXvfb = 0;
  }
}

// An X server of our own when there is no display: a 1280x720 desktop, as the smoke run has.
bool EnsureDisplay() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((x11 != nullptr && *x11 != 0) || (wayland != nullptr && *wayland != 0)) {
    return true;
  }
  int fds[2];
  if (pipe(fds) != 0) {
    return false;
  }
  gXvfb = fork();
  if (gXvfb == 0) {
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  char number[16] = {};
  std::size_t got = 0;
  while (got + 1 < sizeof number) {
    const ssize_t n = read(fds[0], number + got, sizeof number - 1 - got);
    if (n <= 0) {
      break;
    }
    got += static_cast<std::size_t>(n);
    if (std::memchr(number, '\n', got) != nullptr) {
      break;
    }
  }
  close(fds[0]);
  if (gXvfb < 0 || got == 0) {
    std::fprintf(stderr, "bench_ScreenCost: no display and Xvfb does not start\n");
    StopXvfb();
    return false;
  }
  number[std::strcspn(number, "\n")] = 0;
  setenv("DISPLAY", (":" + std::string(number)).c_str(), 1);
  std::atexit(StopXvfb);
  return true;
}

std::map<std::string, double> RunChild(const std::string& screen, bool fullScreen, std::string& error) {
  std::map<std::string, double> result;
  char pattern[] = "/tmp/kivo-screen-cost-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    error = "no temporary folder";
    return result;
  }
  const std::filesystem::path work = pattern;
  const std::string out = (work / "result").string();
  const std::string log = (work / "log").string();
  const pid_t child = fork();
  if (child == 0) {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
      const std::filesystem::path dir = work / name;
      std::filesystem::create_directory(dir);
      std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
      setenv(name, dir.c_str(), 1);
    }
    setenv("KIVO_HOST", "sdl", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("KIVO_REGISTRY");
    if (std::freopen(log.c_str(), "w", stderr) == nullptr ||
        std::freopen("/dev/null", "w", stdout) == nullptr) {
      _exit(126);
    }
    const std::string seconds = "--seconds=" + std::to_string(gSeconds);
    execl(gSelf.c_str(), gSelf.c_str(), "--measure", screen.c_str(), fullScreen ? "full" : "window",
          out.c_str(), seconds.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  std::ifstream in(out);
  std::string key;
  double value = 0;
  while (in >> key >> value) {
    result[key] = value;
  }
  if (result.empty()) {
    std::ifstream logIn(log);
    std::stringstream text;
    text << logIn.rdbuf();
    error = "the screen did not run (status " + std::to_string(status) + "): " + text.str();
  }
  std::filesystem::remove_all(work);
  return result;
}

void ScreenCost(benchmark::State& state, const std::string& screen, bool fullScreen) {
  for (auto _ : state) {
    std::string error;
    const std::map<std::string, double> result = RunChild(screen, fullScreen, error);
    if (result.empty()) {
      state.SkipWithError(error.c_str());
      return;
    }
    state.SetIterationTime(result.at("wall"));
    for (const auto& [key, value] : result) {
      if (key != "wall") {
        state.counters[key] = value;
      }
    }
  }
}

} // namespace

int main(int argc, char** argv) {
  gSelf = argv[0];
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--seconds=", 10) == 0) {
      gSeconds = std::max(1.0, std::atof(argv[i] + 10));
    } else {
      args.push_back(argv[i]);
    }
  }
  if (args.size() == 5 && std::strcmp(args[1], "--measure") == 0) {
    return RunMeasured(args[2], std::strcmp(args[3], "full") == 0, args[4]);
  }
  if (!EnsureDisplay()) {
    return 1;
  }
  gSelf = std::filesystem::canonical("/proc/self/exe").string();
  struct Named {
    const char* label;
    const char* screen;
  };
  const Named screens[] = {{"TestScreen", "test"},       {"Loading", "loading"},
                           {"MainMenu", "menu"},         {"Map", "map"},
                           {"Story", "story"},           {"FindLevel", "find"},
                           {"PictureLevel", "picture"},  {"NodeLevel", "nodes"},
                           {"DialogOverLevel", "dialog"}};
  for (const Named& named : screens) {
    for (bool fullScreen : {false, true}) {
      const std::string label = std::string(named.label) + (fullScreen ? "/FullScreen" : "/Window800x600");
      benchmark::RegisterBenchmark(label.c_str(), ScreenCost, std::string(named.screen), fullScreen)
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kSecond);
    }
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
