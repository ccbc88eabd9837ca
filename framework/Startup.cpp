// Start-up: from a constructed application to a running main loop.
#include "framework/KivoAppBase.h"

#include "audio/MusicInterface.h"
#include "framework/Common.h"
#include "framework/MTRand.h"
#include "framework/WidgetManager.h"
#include "render/DDInterface.h"

#include <cstdio>
#include <cstdlib>

namespace Kivo {

void KivoAppBase::InitApp() {
  // ShutdownApp compares against this id: a call from another thread only leaves a request, while
  // with an id of 0 it would shut down on whichever thread called.
  mainThreadId = GetCurrentThreadId();
  if (quitting) {
    return;
  }
  if (ddrawModule == nullptr || dsoundModule == nullptr) {
    std::string caption = LookupString("YOU_NEED_DIRECTX", "You need DirectX");
    std::string text =
        LookupString("APP_REQUIRES_DIRECTX", "This application requires DirectX to run.  You can get "
                                             "DirectX at http://www.microsoft.com/directx");
    MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_ICONERROR);
    HardExit(0);
  }

  OnBeforeLoadSettings();
  LoadSettings();

  if (IsVistaOrLater()) {
    using GetFolderFn = HRESULT (*)(HWND, int, HANDLE, DWORD, LPSTR);
    // The first library that exports the function is used, and the search ends there even if the
    // call itself fails.
    for (const char* library : {"shell32.dll", "shfolder.dll"}) {
      HMODULE module = LoadLibraryA(library);
      if (module == nullptr) {
        continue;
      }
      auto getFolder = reinterpret_cast<GetFolderFn>(GetProcAddress(module, "SHGetFolderPathA"));
      if (getFolder == nullptr) {
        FreeLibrary(module);
        continue;
      }
      char folder[MAX_PATH] = {};
      if (SUCCEEDED(getFolder(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, folder))) {
        SetSharedDataFolder(RemoveTrailingSlash(folder) + "\\" + dataFolderGroup + "\\" + productName + "\\");
        bool relative = !(demoFileName.size() >= 2 &&
                          (demoFileName[1] == ':' || (demoFileName.size() >= 3 && demoFileName[2] == '\\')));
        if (relative) {
          demoFileName = GetSharedDataFolder() + demoFileName;
        }
      }
      FreeLibrary(module);
      break;
    }
  }

  if (!commandLineRead) {
    ReadCommandLine();
  }
  // Cleared before the mutex test below, so a screen saver starts even when another instance is
  // running.
  if (screenSaverMode) {
    enforceSingleInstance = false;
  }
  if (instanceHandle == nullptr) {
    instanceHandle = GetModuleHandleA(nullptr);
  }
  if (!OverrideChangeDirectory(changeDirectory)) {
    _chdir(changeDirectory.c_str());
  }
  MountPackFile("main.pak");

  notifyMessage = RegisterWindowMessageA(("Notify" + productName).c_str());
  // The last error must be read directly after this call, before another API call can overwrite
  // it. The mutex is opened even if it exists, so only the error code tells the two cases apart.
  instanceMutex = CreateMutexA(nullptr, TRUE, (productName + "Mutex").c_str());
  if (GetLastError() == static_cast<DWORD>(ERROR_ALREADY_EXISTS)) {
    HandleSecondInstance();
  }

  randomSeed = GetTickCount();
  SeedRandom(randomSeed);
  if (playingDemo) {
    RestoreSettingsForReplay();
    std::string error;
    if (!LoadDemoFile(error)) {
      playingDemo = false;
      ShowErrorBox(error);
      HardExit(0);
    }
  }
  std::srand(GetTickCount());

  WNDCLASSA mainClass{};
  mainClass.style = CS_DBLCLKS;
  mainClass.lpfnWndProc = &MainWindowProc;
  mainClass.hInstance = instanceHandle;
  mainClass.hIcon = LoadIconA(instanceHandle, "IDI_MAIN_ICON");
  mainClass.lpszClassName = "MainWindow";
  RegisterClassA(&mainClass);
  WNDCLASSA hiddenClass{};
  hiddenClass.lpfnWndProc = &MainWindowProc;
  hiddenClass.hInstance = instanceHandle;
  hiddenClass.lpszClassName = "InvisWindow";
  RegisterClassA(&hiddenClass);

  invisibleWindow = CreateWindowExA(0, "InvisWindow", title.c_str(), 0, 0, 0, 0, 0, nullptr, nullptr,
                                    instanceHandle, nullptr);
  // Messages sent while the window is being created reach MainWindowProc before this pointer is
  // stored, so the procedure must cope with a zero value.
  SetWindowLongPtrA(invisibleWindow, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));

  CreateCustomCursors();
  OnBeforeDisplayInit();
  widgetManager->SetCoordinateMapping(Rect(0, 0, width, height), Rect(0, 0, width, height));
  // An equal size counts as too large as well: a width of 1024 on a desktop with 1024 usable
  // pixels goes full-screen. The second flag makes SwitchScreenMode refuse windowed mode later.
  if (windowed &&
      (width >= GetSystemMetrics(SM_CXFULLSCREEN) || height >= GetSystemMetrics(SM_CYFULLSCREEN))) {
    windowed = false;
    forcedFullScreen = true;
  }
  BuildMainWindow();
  if (playingDemo) {
    ReadDemoDisplayMode();
  }

  if (soundManager == nullptr) {
    soundManager = CreateSoundManager(hwnd);
  }
  // Until the sound manager exists SetSfxVolume can only store the value; this call hands it over.
  // The music volume below follows the same order.
  SetSfxVolume(sfxVolume);
  musicInterface = ChooseMusicInterface(invisibleWindow);
  SetMusicVolume(musicVolume);
  if (screenSaverMode) {
    SetCursorKind(11);
  }
  OnInitDone();
  initialized = true;
}

void KivoAppBase::HandleSecondInstance() {
  if (!enforceSingleInstance) {
    return;
  }
  // A message number of 0 means that registration failed, so nothing is broadcast; this instance
  // exits either way.
  if (notifyMessage != 0) {
    PostMessageA(HWND_BROADCAST, notifyMessage, 0, 0);
  }
  HardExit(0);
}

void KivoAppBase::StartApp() {
  if (quitting) {
    return;
  }
  BeginMainLoop();
  RunLoop();
  EndMainLoop();
}

void KivoAppBase::BeginMainLoop() {
  LaunchCursorThread();
  ShowWindow(hwnd, SW_SHOW);
  SetFocus(hwnd);
  // Asks for a timer resolution of one millisecond; EndMainLoop must give it back with the same
  // value.
  timeBeginPeriod(1);

  loopStartTime = timeGetTime();
  loopRunning = true;
  // All these clocks start from one reading, so the first intervals are not measured from an old
  // or zero time.
  lastModeChangeTime = loopStartTime;
  lastInputTime = loopStartTime;
  lastTimerTick = loopStartTime;
}

// Deferred deletes run while loopRunning is still true, and the loading thread is awaited before
// the statistics are printed. Settings are saved last, after OnRunLoopDone has had its chance to
// change them.
void KivoAppBase::EndMainLoop() {
  RunDeferredDeletes();
  loopRunning = false;
  AwaitLoadingThread();

  char line[64];
  auto print = [&line](const char* format, auto value) {
    std::snprintf(line, sizeof(line), format, value);
    OutputDebugStringA(line);
  };
  // The 32-bit unsigned difference survives a wrap of the timer: from 0xFFFFFF00 to 0x100 is
  // 0x200, printed as 0.512 seconds.
  print("Seconds       = %g\r\n", static_cast<DWORD>(timeGetTime() - loopStartTime) / 1000.0);
  print("Sleep Count   = %d\r\n", sleepCount);
  print("Update Count  = %d\r\n", updateCount);
  print("Draw Count    = %d\r\n", drawCount.load());
  print("Draw Time     = %d\r\n", drawTime);
  print("Screen Blt    = %d\r\n", lastPresentDuration);
  // Guards the division. 600 draws with the two times adding up to 10000 give 60.
  if (drawTime + lastPresentDuration > 0) {
    print("Avg FPS       = %d\r\n", drawCount.load() * 1000 / (drawTime + lastPresentDuration));
  }

  timeEndPeriod(1);
  OnRunLoopDone();
  SaveSettings();
}

// The music volume is overwritten with 0, not muted, so Unmute does not bring the old one back.
// The flag must be set before RefreshCursor, which then shows the plain arrow.
void KivoAppBase::EnterCrashMode() {
  SetMusicVolume(0);
  ShowWindow(hwnd, SW_HIDE);
  crashMode = true;
  RefreshCursor();
}

std::string KivoAppBase::GetCrashInfoText() {
  // The tick difference is in milliseconds. 3725 seconds are shown as 01:02:05, and the hours are
  // not wrapped at 24.
  unsigned seconds = static_cast<unsigned>(GetTickCount() - startTick) / 1000;
  char loaded[32];
  std::snprintf(loaded, sizeof(loaded), "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  char thread[16];
  std::snprintf(thread, sizeof(thread), "%X", static_cast<unsigned>(mainThreadId));
  return "Product: " + productName + "\r\nVersion: " + productVersion + "\r\nTime Loaded: " + loaded +
         "\r\nFullscreen: " + (windowed ? "No" : "Yes") + "\r\nPrimary ThreadId: " + thread + "\r\n";
}

} // namespace Kivo
