// The main loop on the virtual clock: fixed 10 ms updates, catch-up with a 200 ms cap, frames
// between updates once loading is done, drawing only when dirty, and the refresh-period wait.
#include "framework/KivoAppBase.h"
#include "framework/Widget.h"
#include "framework/WidgetManager.h"
#include "platform/win32/kernel/Clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Event {
  char kind; // 'u' update, 'p' present
  DWORD time;
};

class MainLoopApp : public Kivo::KivoAppBase {
public:
  std::vector<Event> events;

  void UpdateOnce() override {
    Kivo::KivoAppBase::UpdateOnce();
    events.push_back({'u', timeGetTime()});
  }
  void PresentScreen(const Kivo::Rect*) override { events.push_back({'p', timeGetTime()}); }

  int Count(char kind) const {
    int n = 0;
    for (const Event& e : events) {
      n += e.kind == kind;
    }
    return n;
  }
  // The kinds of the events as a string, e.g. "uuup".
  std::string Pattern() const {
    std::string s;
    for (const Event& e : events) {
      s += e.kind;
    }
    return s;
  }
  // Pumps until the virtual clock has moved by `ms`.
  void RunFor(DWORD ms) {
    DWORD end = timeGetTime() + ms;
    while (static_cast<LONG>(timeGetTime() - end) < 0) {
      PumpStep(nullptr);
    }
  }
  // Pumps until the loop would sleep: every owed update has run.
  void RunUntilIdle() {
    for (int guard = 0; guard < 10000; ++guard) {
      DWORD before = timeGetTime();
      PumpStep(nullptr);
      if (timeGetTime() != before) {
        return;
      }
    }
    FAIL() << "the loop never went idle";
  }
};

class DirtyEveryUpdate : public Kivo::Widget {
public:
  void Update() override { Invalidate(); }
};

class MainLoop : public ::testing::Test {
protected:
  void SetUp() override { KivoClock::UseVirtualTime(100000); }
  void TearDown() override { KivoClock::UseRealTime(); }
};

TEST_F(MainLoop, RunsOneUpdateEveryTenMilliseconds) {
  MainLoopApp app;
  app.RunUntilIdle();
  app.events.clear();
  app.RunFor(1000);
  EXPECT_NEAR(app.Count('u'), 100, 1);
  for (size_t i = 1; i < app.events.size(); ++i) {
    if (app.events[i].kind == 'u' && app.events[i - 1].kind == 'u') {
      EXPECT_EQ(app.events[i].time - app.events[i - 1].time, 10u);
    }
  }
}

TEST_F(MainLoop, CatchesUpMissedStepsButNeverMoreThan200Ms) {
  // The loop went idle by sleeping up to the next step, so one step is owed on top of the stall.
  struct Case {
    DWORD stall;
    int updates;
  } cases[] = {{55, 6}, {200, 20}, {1000, 20}};
  for (const Case& c : cases) {
    MainLoopApp app;
    app.RunUntilIdle();
    app.events.clear();
    KivoClock::Advance(c.stall);
    DWORD stallEnd = timeGetTime();
    app.RunUntilIdle();
    int caughtUp = 0;
    for (const Event& e : app.events) {
      caughtUp += e.kind == 'u' && e.time == stallEnd;
    }
    EXPECT_EQ(caughtUp, c.updates) << "stall of " << c.stall << " ms";
  }
}

TEST_F(MainLoop, DrawsAfterNineUpdatesOnceLoadingIsNoticed) {
  MainLoopApp app;
  DirtyEveryUpdate widget;
  widget.Resize(0, 0, 10, 10);
  app.widgetManager->AddWidget(&widget);
  app.RunUntilIdle();

  app.events.clear();
  KivoClock::Advance(200);
  app.RunUntilIdle();
  EXPECT_EQ(app.Pattern().substr(0, 21), std::string(20, 'u') + "p")
      << "before loading, all owed updates first";

  app.loadingNoticed = true;
  app.events.clear();
  KivoClock::Advance(200);
  app.RunUntilIdle();
  EXPECT_EQ(app.Pattern().substr(0, 20), "uuuuuuuuupuuuuuuuuup");
  app.widgetManager->RemoveWidget(&widget);
}

TEST_F(MainLoop, PresentsOnlyWhenSomethingWasDrawnOrOnceASecond) {
  MainLoopApp idle;
  idle.RunFor(3050);
  EXPECT_GE(idle.Count('p'), 3);
  EXPECT_LE(idle.Count('p'), 4);
  for (size_t i = 1; i < idle.events.size(); ++i) {
    if (idle.events[i].kind == 'p') {
      // The previous present was at least a second before.
      for (size_t j = i; j-- > 0;) {
        if (idle.events[j].kind == 'p') {
          EXPECT_GE(idle.events[i].time - idle.events[j].time, 1000u);
          break;
        }
      }
    }
  }

  MainLoopApp busy;
  DirtyEveryUpdate widget;
  widget.Resize(0, 0, 10, 10);
  busy.widgetManager->AddWidget(&widget);
  busy.RunFor(1000);
  EXPECT_GE(busy.Count('p'), 95);
  busy.widgetManager->RemoveWidget(&widget);
}

TEST_F(MainLoop, WaitsOneRefreshPeriodBetweenPresentsInAWindowOnly) {
  for (bool windowedNow : {true, false}) {
    MainLoopApp app;
    app.waitForVSync = true;
    app.isWindowedNow = windowedNow;
    DirtyEveryUpdate widget;
    widget.Resize(0, 0, 10, 10);
    app.widgetManager->AddWidget(&widget);
    app.RunFor(1000);
    int presents = app.Count('p');
    if (windowedNow) {
      // 60 Hz without a display: a present at most every 16 ms.
      EXPECT_LE(presents, 1000 / 16 + 1);
      EXPECT_GE(presents, 1000 / 20);
    } else {
      EXPECT_GE(presents, 95);
    }
    app.widgetManager->RemoveWidget(&widget);
  }
}

TEST_F(MainLoop, ZeroSpeedOrPausedDemoStillReadsTheQueueAndRunsDeferredDeletes) {
  struct Case {
    const char* name;
    double speed;
    bool paused;
  } cases[] = {{"speed 0", 0, false}, {"speed -1", -1, false}, {"paused demo", 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MainLoopApp app;
    app.updateSpeed = c.speed;
    app.demoPaused = c.paused;
    auto* doomed = new Kivo::Widget;
    app.pumpDepth = 1; // deferred by a handler inside the pump
    app.DeferDelete(doomed);
    app.pumpDepth = 0;
    for (int i = 0; i < 20; ++i) {
      app.PumpStep(nullptr);
    }
    // Input that arrives while nothing updates is still taken off the queue.
    for (WPARAM key : {'A', 'B', 'C'}) {
      app.messageQueue.push_back(MSG{nullptr, WM_KEYDOWN, key, 0, 0, {}});
    }
    DWORD before = timeGetTime();
    for (int i = 0; i < 20; ++i) {
      app.PumpStep(nullptr);
    }
    EXPECT_TRUE(app.messageQueue.empty());
    EXPECT_GT(timeGetTime(), before) << "the idle loop rests instead of spinning";
    EXPECT_EQ(app.Count('u'), 0);
    EXPECT_EQ(app.Count('p'), 0);
    EXPECT_TRUE(app.deferredDeletes.empty());
  }
}

TEST_F(MainLoop, DeferredDeleteWaitsForItsPumpDepth) {
  MainLoopApp app;
  auto* doomed = new Kivo::Widget;
  app.pumpDepth = 2;
  app.DeferDelete(doomed);
  app.pumpDepth = 3;
  app.RunDeferredDeletes();
  EXPECT_EQ(app.deferredDeletes.size(), 1u) << "a deeper pump must not delete it";
  app.pumpDepth = 2;
  app.RunDeferredDeletes();
  EXPECT_TRUE(app.deferredDeletes.empty());
  app.pumpDepth = 0;
}

} // namespace
