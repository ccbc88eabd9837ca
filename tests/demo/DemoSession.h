// Records a scripted input session of any application on the headless host into a demo file and
// replays it, keeping what each run ended with: the update count, the random numbers drawn at
// every update, and the last frame drawn again from the final state.
#pragma once

#include "framework/KivoAppBase.h"
#include "framework/MTRand.h"
#include "framework/WidgetManager.h"
#include "platform/win32/Windows.h"
#include "render/MemoryImage.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace DemoTest {

struct Outcome {
  bool initialized = false;
  int updates = 0;
  std::vector<std::uint32_t> randoms; // one draw after every update
  std::vector<std::uint32_t> pixels;
  int width = 0;
  int height = 0;
  bool playbackBroken = false;
  std::string brokenReason;
};

// Posts input to the main window the way the host delivers it.
inline void PostClick(HWND window, int x, int y) {
  LPARAM at = MAKELPARAM(x, y);
  PostMessageA(window, WM_MOUSEMOVE, 0, at);
  PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(window, WM_LBUTTONUP, 0, at);
}

inline void PostKey(HWND window, int virtualKey, char character) {
  PostMessageA(window, WM_KEYDOWN, static_cast<WPARAM>(virtualKey), 1);
  if (character != 0) {
    PostMessageA(window, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(character)), 1);
  }
  PostMessageA(window, WM_KEYUP, static_cast<WPARAM>(virtualKey), static_cast<LPARAM>(1 | 3u << 30));
}

template <class App> class DemoSession {
public:
  // Called after every update of the recorded run, with the number of that update.
  using Script = std::function<void(App& app, int update)>;

  // The run ends when the script closes the window, or gives up after `limit` updates.
  static Outcome Record(const std::string& demoFile, const Script& script, int limit = 3000) {
    return Run({"-record", "-demofile=" + demoFile}, script, limit);
  }
  static Outcome Play(const std::string& demoFile, int limit = 3000) {
    return Run({"-play", "-demofile=" + demoFile}, nullptr, limit);
  }

private:
  class Driven : public App {
  public:
    Script script;
    int limit = 0;
    std::vector<std::uint32_t> randoms;
    void UpdateOnce() override {
      App::UpdateOnce();
      randoms.push_back(Kivo::gRandom.Next());
      if (script) {
        script(*this, this->updateCount);
      }
      if (this->updateCount >= limit) {
        this->ShutdownApp();
      }
    }
    // A replay that cannot go on (its events used up, or a damaged stream) would wait for a close.
    bool TimingStep(bool allowSleep) override {
      const bool exhausted = this->playingDemo && this->demoNeedHeader &&
                             Kivo::DemoStreamAtEnd(this->demoBuffer) &&
                             this->updateCount == this->demoLastEventUpdate;
      if (this->demoBroken || exhausted) {
        this->ShutdownApp();
      }
      return App::TimingStep(allowSleep);
    }
  };

  static Outcome Run(const std::vector<std::string>& options, const Script& script, int limit) {
    std::vector<std::string> args = {"kivo"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& arg : args) {
      argv.push_back(arg.data());
    }
    KivoSetCommandLine(static_cast<int>(argv.size()), argv.data());
    Outcome outcome;
    {
      Driven app;
      app.script = script;
      app.limit = limit;
      app.InitApp();
      outcome.initialized = app.initialized;
      if (app.initialized) {
        app.StartApp();
      }
      outcome.updates = app.updateCount;
      outcome.randoms = app.randoms;
      outcome.playbackBroken = app.demoBroken;
      outcome.brokenReason = app.demoBrokenReason;
      if (app.widgetManager != nullptr) {
        // The final state drawn into a picture of its own: the same whatever frame the loop last showed.
        Kivo::MemoryImage frame;
        frame.Create(app.width, app.height);
        Kivo::Image* screen = app.widgetManager->mImage;
        app.widgetManager->mImage = &frame;
        app.widgetManager->InvalidateAll();
        app.widgetManager->DrawDirtyWidgets();
        app.widgetManager->mImage = screen;
        outcome.width = app.width;
        outcome.height = app.height;
        const std::uint32_t* bits = frame.GetBits();
        outcome.pixels.assign(bits, bits + static_cast<std::size_t>(app.width) * app.height);
      }
    }
    char name[] = "kivo";
    char* plain[] = {name, nullptr};
    KivoSetCommandLine(1, plain);
    return outcome;
  }
};

} // namespace DemoTest
