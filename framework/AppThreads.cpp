// The loading thread and the software-cursor thread.
#include "framework/KivoAppBase.h"

#include <cstdio>

namespace Kivo {

void KivoAppBase::LaunchLoadingThread() {
  if (loadingStarted) {
    return;
  }
  loadingPacing = true;
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
  // Set before the thread starts, so AwaitLoadingThread waits for a loader that has not run yet.
  loadingStarted = true;
  _beginthread(&KivoAppBase::LoadingThreadBody, 0, this);
}

void KivoAppBase::LoadingThreadBody(void* argument) {
  auto* app = static_cast<KivoAppBase*>(argument);
  app->LoadContent();
  char line[64];
  std::snprintf(line, sizeof(line), "Resource Loading Time: %d\r\n",
                static_cast<int>(GetTickCount() - app->startTick));
  OutputDebugStringA(line);
  // Set last, because AwaitLoadingThread returns as soon as it sees this and its caller then
  // relies on the loaded content.
  app->loadingDone = true;
}

// Polls every 20 ms; returns at once when no loading was started.
void KivoAppBase::AwaitLoadingThread() {
  while (loadingStarted && !loadingDone) {
    Sleep(20);
  }
}

void KivoAppBase::LaunchCursorThread() {
  if (cursorThreadRunning) {
    return;
  }
  // Raised here rather than in the thread, so a second call cannot start another one before the
  // first gets to run.
  cursorThreadRunning = true;
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
  _beginthread(&KivoAppBase::CursorThreadBody, 0, this);
}

POINT KivoAppBase::CursorThreadWantedPosition() {
  if (playingDemo) {
    return DemoMousePosition();
  }
  POINT position{0, 0};
  GetCursorPos(&position);
  ScreenToClient(cursorThreadWindow.load(), &position);
  return position;
}

void KivoAppBase::CursorThreadBody(void* argument) {
  auto* app = static_cast<KivoAppBase*>(argument);
  CoInitialize(nullptr);
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
  POINT last{0, 0};
  while (!app->quitting) {
    POINT wanted = app->CursorThreadWantedPosition();
    if (app->display != nullptr) {
      if (app->drawCount > 0) {
        last = app->DisplayCursorPosition();
      }
      if (wanted.x != last.x || wanted.y != last.y) {
        // The signed cast makes a time before nextFrameTime negative: 10 ms early gives -10, not a
        // huge unsigned number.
        LONG sinceFrame = static_cast<LONG>(timeGetTime() - app->nextFrameTime);
        if (sinceFrame > app->DisplayRefreshPeriod() + 5) {
          app->DisplayMoveCursor(wanted);
          last = wanted;
        } else {
          // While frames are still on time the position is only left with the display; the direct
          // move above is for overdue frames.
          app->DisplaySetPendingCursor(wanted);
        }
      }
    }
    Sleep(10);
  }
  CoUninitialize();
  // Cleared after the last use of the display, since HardExit waits for this before the
  // process-wide objects go.
  app->cursorThreadRunning = false;
}

} // namespace Kivo
