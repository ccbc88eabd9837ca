// The fixed-step main loop: message pumping, 10 ms logic updates with catch-up, drawing and presenting.
#include "framework/KivoAppBase.h"

#include "audio/MusicInterface.h"
#include "audio/SoundManager.h"
#include "framework/WidgetContainer.h"
#include "framework/WidgetManager.h"

#include <algorithm>
#include <cmath>

namespace Kivo {

namespace {

// The most time the loop will owe. After a stall of 5 seconds it catches up 200 ms, 20 updates of
// 10 ms, and forgets the rest.
constexpr double kMaxAccumulatedMs = 200.0;
constexpr DWORD kIdleRefreshMs = 10000;

// Compares ticks across the wrap of the 32-bit counter: 0xFFFFFFF0 minus 0x10 is -32 as a signed
// number, so the first counts as earlier. Holds for ticks less than 2^31 ms apart.
bool Earlier(DWORD a, DWORD b) {
  return static_cast<LONG>(a - b) < 0;
}

} // namespace

void KivoAppBase::RunLoop() {
  while (!quitting) {
    // PumpStep returns false while this flag is set, which ends a loop built on it. The main loop
    // clears it, or it would spin without ever pumping.
    if (leaveNestedLoops) {
      leaveNestedLoops = false;
    }
    PumpUntilUpdate();
  }
}

bool KivoAppBase::PumpUntilUpdate() {
  bool updated = false;
  while (PumpStep(&updated)) {
    if (updated) {
      return true;
    }
  }
  return false;
}

// One pass of a small state machine: 0 reads messages, 1 updates, draws or sleeps, 2 finishes an
// update, 3 turns into 0 on the next pass. False means only that nested loops are to end.
bool KivoAppBase::PumpStep(bool* updated) {
  if (updated != nullptr) {
    *updated = false;
  }
  if (leaveNestedLoops) {
    return false;
  }
  if (pumpState == 3) {
    pumpState = 0;
  }
  // RunDeferredDeletes compares against this depth; the guard lowers it again on every way out.
  ++pumpDepth;
  struct DepthGuard {
    int& depth;
    ~DepthGuard() { --depth; }
  } guard{pumpDepth};

  if (pumpState == 0) {
    MSG msg;
    while (!quitting && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    ReplayDemoEvents();
    ProcessQueuedMessage();
    // Updates start only once the queue is empty; until then each pass comes back here.
    if (messageQueue.empty()) {
      pumpState = 1;
    }
    return true;
  }
  if (frameStepMode == 2) {
    Sleep(static_cast<DWORD>(updatePeriod));
    pumpState = 3;
    return true;
  }
  if (frameStepMode == 1) {
    frameStepMode = 2;
    ProcessUpdate();
    UpdateSmooth(1.0f);
    DrawFrame();
    return true;
  }
  int before = updateCount;
  TimingStep(true);
  if (updated != nullptr && updateCount != before) {
    *updated = true;
  }
  return true;
}

// Runs, finishes or waits for one update, depending on pumpState. Returns false only where a rest
// was due and allowSleep forbids it.
bool KivoAppBase::TimingStep(bool allowSleep) {
  if (shutdownRequested) {
    ShutdownApp();
  }
  double step = updatePeriod / updateSpeed;

  bool fastForwarding = playingDemo && (updateCount < demoTargetUpdate || demoFastForward);
  if (fastForwarding) {
    if (!demoFastForwardMuted && !demoStepDraw) {
      demoFastForwardMuted = true;
      Mute(true);
    }
    if (!fastForwardStarted) {
      fastForwardStarted = true;
      lastFastForwardDraw = GetTickCount();
    }
    // Every return hands the loop back to the window's queue (pump state 3), so a close or a
    // key is read between the runs of updates.
    const int start = updateCount;
    while (updateCount < demoTargetUpdate || demoFastForward) {
      // Without this the loop would owe the time the fast-forwarded updates took once normal speed
      // returns.
      ResetFrameTiming();
      int before = updateCount;
      ReplayDemoEvents();
      if (quitting) {
        pumpState = 3;
        return true;
      }
      if (ProcessUpdate()) {
        RunDeferredDeletes();
        UpdateSmooth(1.0f);
        RunDeferredDeletes();
      }
      if (updateCount == before) {
        // The events are used up, or the replay waits for the loading thread: show where it
        // stopped and rest a period instead of spinning.
        pumpState = 3;
        if (updateCount != start) {
          DrawFrame();
        }
        if (allowSleep) {
          ++sleepCount;
          Sleep(static_cast<DWORD>(std::max(updatePeriod, 1)));
        }
        return true;
      }
      DWORD tick = GetTickCount();
      if (tick - lastFastForwardDraw >= 1000 || demoStepDraw) {
        demoStepDraw = false;
        lastFastForwardDraw = tick;
        DrawFrame();
        pumpState = 3;
        return true;
      }
    }
  }
  if (demoFastForwardMuted) {
    demoFastForwardMuted = false;
    if (soundManager != nullptr) {
      soundManager->StopAll();
    }
    Unmute(true);
  }

  if (demoPaused || !(updateSpeed > 0)) {
    // Nothing is owed, but the window's queue must still be read: back to the message state,
    // resting one period instead of spinning.
    RunDeferredDeletes();
    pumpState = 3;
    if (!allowSleep) {
      return false;
    }
    ++sleepCount;
    Sleep(static_cast<DWORD>(std::max(updatePeriod, 1)));
    return true;
  }

  DWORD now = timeGetTime();
  DWORD slept = 0;
  AccumulateFrameTime();

  bool drawOrSleep = false;
  bool stalled = false; // an update was due but could not run
  if (pumpState == 1) {
    ++updatesInARow;
    // At speed 1 the limit is 10: nine passes may update back to back and the tenth must draw, so
    // a machine that falls behind still shows frames. Before loading is noticed there is no such
    // limit.
    int limit = static_cast<int>(std::ceil(updateSpeed * 10));
    if (updatesInARow >= limit && loadingNoticed) {
      drawOrSleep = true;
    } else if (timeAccumulator >= step) {
      ReplayDemoEvents(); // before every update of a catch-up, as before the first
      if (!quitting && ProcessUpdate()) {
        pumpState = 2;
      } else {
        // A replay at its end or waiting for the loading thread, or a frozen idle screen: the
        // window's queue is read again before the next try.
        stalled = !quitting;
        drawOrSleep = true;
      }
      // Set after a failed update too: the stalled pass must go through DrawFrame, because
      // CheckIdle is called from there and is what lifts an idle freeze.
      updatedSinceDraw = true;
    } else {
      drawOrSleep = true;
    }
  } else if (pumpState == 2) {
    // Second half of an update: its step is paid for only here, and messages are read before the
    // next one.
    pumpState = 3;
    UpdateSmooth(1.0f);
    RunDeferredDeletes();
    timeAccumulator -= step;
  }

  if (drawOrSleep) {
    pumpState = 3;
    updatesInARow = 0;
    if (updatedSinceDraw) {
      DrawFrame();
      if (stalled) {
        if (!allowSleep) {
          return false;
        }
        ++sleepCount;
        Sleep(static_cast<DWORD>(std::max(updatePeriod, 1)));
        slept = static_cast<DWORD>(std::max(updatePeriod, 1));
      }
    } else {
      // Rests until the next update is due: a 10 ms step with 3.5 ms saved up gives 6 ms. Under 1
      // ms there is no sleep, just another pass.
      int ms = static_cast<int>(step - timeAccumulator);
      if (ms >= 1) {
        if (!allowSleep) {
          return false;
        }
        ++sleepCount;
        Sleep(static_cast<DWORD>(ms));
        slept = static_cast<DWORD>(ms);
      }
    }
  }

  if (loadingPacing) {
    // Rests twice as long as the pass worked, less what it already slept: 30 ms, of which 10
    // slept, give 2 * 20 - 10 = 30 ms. A negative result means it has rested enough.
    long pause = 2L * static_cast<long>(timeGetTime() - now - slept) - static_cast<long>(slept);
    pause = std::min(pause, 250L);
    if (pause >= 0) {
      if (!allowSleep) {
        return false;
      }
      Sleep(static_cast<DWORD>(pause));
    }
  }
  RunDeferredDeletes();
  return true;
}

void KivoAppBase::AccumulateFrameTime() {
  DWORD now = timeGetTime();
  if (lastTimingTick != 0) {
    timeAccumulator =
        std::min(timeAccumulator + static_cast<double>(now - lastTimingTick), kMaxAccumulatedMs);
  }
  lastTimingTick = now;
}

void KivoAppBase::ResetFrameTiming() {
  timeAccumulator = 0;
  lastTimingTick = timeGetTime();
}

bool KivoAppBase::ProcessUpdate() {
  if (idleFrozen) {
    return false;
  }
  // A replay must notice the end of loading at the point where the recording did. It waits here
  // while the recording is past that point and the real loading is not, and it stops at its last
  // update.
  if (playingDemo) {
    if (loadingDone && !loadingNoticed && DemoLoadingDoneReplayed()) {
      NoticeLoadingDone();
    }
    if (loadingNoticed != DemoLoadingDoneReplayed() || updateCount == DemoLastUpdate()) {
      return false;
    }
  } else if (loadingDone && !loadingNoticed) {
    NoticeLoadingDone();
    if (recordingDemo) {
      RecordLoadingDone();
    }
  }
  UpdateOnce();
  return true;
}

void KivoAppBase::NoticeLoadingDone() {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
  loadingNoticed = true;
  loadingPacing = false;
  OnContentLoaded();
}

void KivoAppBase::UpdateOnce() {
  // Counted even while minimized, when the widgets stand still; replays find their place by this
  // number.
  ++updateCount;
  if (!minimized && widgetManager != nullptr && widgetManager->RunUpdate()) {
    ++changedUpdateCount;
  }
  if (musicInterface != nullptr) {
    musicInterface->UpdateFades();
  }
  PurgeUnusedSharedImages();
}

void KivoAppBase::UpdateSmooth(float) {}

// True only if a frame was presented. Each way out clears updatedSinceDraw, so the loop can sleep
// next instead of drawing again.
bool KivoAppBase::DrawFrame() {
  if (displayLost) {
    PresentScreen(nullptr);
    updatedSinceDraw = false;
    return false;
  }
  RefreshDeveloperOverlays();
  DWORD now = timeGetTime();
  if (now - lastIdleCheck > 1000) {
    lastIdleCheck = now;
    CheckIdle(now);
  }
  if (idleFrozen) {
    updatedSinceDraw = false;
    return false;
  }
  drawingFrame = true;
  bool drew = widgetManager != nullptr && widgetManager->DrawDirtyWidgets();
  drawingFrame = false;

  if (!drew && now - lastPresentTime < 1000 && !forcePresent) {
    updatedSinceDraw = false;
    return false;
  }
  if (Earlier(now, nextFrameTime)) {
    updatedSinceDraw = false;
    return false;
  }
  ++drawCount;
  drawTime += static_cast<int>(timeGetTime() - now);
  DrawDeveloperOverlays();

  if (waitForVSync && isWindowedNow) {
    DWORD period = static_cast<DWORD>(DisplayRefreshPeriod());
    DWORD since = timeGetTime() - lastPresentTime;
    if (since < period) {
      Sleep(period - since);
    }
  }
  lastPresentTime = timeGetTime();
  PresentScreen(nullptr);
  AccumulateFrameTime();
  DWORD t = timeGetTime();
  lastPresentDuration = static_cast<int>(t - lastPresentTime);

  if (loadingStarted && !loadingDone) {
    // While loading, the due time moves on by at least 50 ms: from 1000, with 10 ms of work, to
    // 1000 + 15 + 35 = 1050. If it is still in the past it becomes the current time, so no frames
    // are owed.
    nextFrameTime += std::max<DWORD>(t - now, 15) + 35;
    if (!Earlier(t, nextFrameTime)) {
      nextFrameTime = t;
    }
  } else {
    nextFrameTime = t;
  }
  updatedSinceDraw = false;
  forcePresent = false;
  return true;
}

void KivoAppBase::CheckIdle(DWORD now) {
  if (screenSaverMode || !isWindowedNow) {
    return;
  }
  if (now - lastIdleRefresh > kIdleRefreshMs || lastIdleRefresh == 0) {
    lastIdleRefresh = now;
    UINT timeout = 0;
    BOOL saverActive = FALSE;
    SystemParametersInfoA(SPI_GETSCREENSAVETIMEOUT, 0, &timeout, 0);
    SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &saverActive, 0);
    screenSaverActiveCached = saverActive != FALSE;
    // Puts the freeze two seconds ahead of the screen saver: a timeout of 60 s gives 58000 ms, and
    // very short ones give 1000.
    idleThreshold = static_cast<DWORD>(std::max<int>(static_cast<int>(timeout) - 2, 1)) * 1000;
    if (!screenSaverActiveCached) {
      idleFrozen = false;
    }
  }
  LASTINPUTINFO info{sizeof(LASTINPUTINFO), 0};
  if (GetLastInputInfo(&info)) {
    // Input may arrive after now was read; without the clamp the unsigned subtraction below would
    // give a huge idle time.
    lastInputTime = Earlier(now, info.dwTime) ? now : info.dwTime;
  }
  if (!screenSaverActiveCached) {
    return;
  }
  DWORD idle = now - lastInputTime;
  if (idleFrozen) {
    BOOL running = FALSE;
    SystemParametersInfoA(SPI_GETSCREENSAVERRUNNING, 0, &running, 0);
    if (!running && idle < idleThreshold) {
      idleFrozen = false;
      if (widgetManager != nullptr) {
        widgetManager->InvalidateAll();
      }
    }
  } else if (idle > idleThreshold) {
    idleFrozen = true;
  }
}

// Takes over the object and notes the loop depth. One handed in at depth 1 outlives a nested loop
// at depth 2 and goes once deletes run at depth 1 again, so code waiting below the nested loop can
// still use it.
void KivoAppBase::DeferDelete(WidgetContainer* object) {
  deferredDeletes.push_back({pumpDepth, object});
}

void KivoAppBase::RunDeferredDeletes() {
  for (auto it = deferredDeletes.begin(); it != deferredDeletes.end();) {
    if (it->depth >= pumpDepth) {
      WidgetContainer* object = it->object;
      it = deferredDeletes.erase(it);
      delete object;
    } else {
      ++it;
    }
  }
}

} // namespace Kivo
