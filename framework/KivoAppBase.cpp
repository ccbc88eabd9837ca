// Construction, destruction and the string table of the application object.
#include "framework/KivoAppBase.h"

#include "audio/MusicInterface.h"
#include "audio/SoundManager.h"
#include "framework/Common.h"
#include "framework/DeveloperOverlay.h"
#include "framework/Dialog.h"
#include "framework/WidgetManager.h"
#include "render/SharedImage.h"
#include "resources/ImageLib.h"
#include "resources/ResourceManager.h"

namespace Kivo {

// Builds and tears down the application object and keeps its table of display texts. The
// constructor publishes the object through two globals, loads the system libraries and creates the
// widget and resource managers; the display is not created here, so code must cope with a null
// one. The destructor undoes this in dependency order: threads first, then widgets, images,
// display, sound, windows and libraries. On the way out it may also ask the user whether 3D should
// stay on and store the answer.
KivoAppBase* gKivoApp = nullptr;

KivoAppBase::KivoAppBase() {
  gKivoApp = this;
  // The lock must exist before the object is published as image registry, because it guards the
  // image tables until there is a display.
  InitializeCriticalSection(&imageTablesLock);
  gImageRegistry = this;

  // A library that fails to load leaves a null handle, which the destructor skips.
  versionModule = LoadLibraryA("version.dll");
  ddrawModule = LoadLibraryA("ddraw.dll");
  dsoundModule = LoadLibraryA("dsound.dll");
  ImageLib::LoadJ2kCodec();

  char modulePath[256] = {};
  GetModuleFileNameA(nullptr, modulePath, sizeof(modulePath));
  productVersion = GetProductVersion(modulePath);
  changeDirectory = DirectoryOf(modulePath);

  startTick = GetTickCount();
  lastPresentTime = timeGetTime();
  nextFrameTime = lastPresentTime;

  // These are defaults: a later DefineString with the same id replaces the text.
  DefineString("DIALOG_BUTTON_OK", L"OK");
  DefineString("DIALOG_BUTTON_CANCEL", L"CANCEL");
  DefineString("UPDATE_CHECK_TITLE", L"Update Check");
  DefineString("UPDATE_CHECK_BODY", L"Checking if there are any updates available for this product ...");
  DefineString("UP_TO_DATE_TITLE", L"Up to Date");
  DefineString("UP_TO_DATE_BODY", L"There are no updates available for this product at this time.");
  DefineString("NEW_VERSION_TITLE", L"New Version");
  DefineString("NEW_VERSION_BODY",
               L"There is an update available for this product.  Would you like to visit the web "
               L"site to download it?");
  demoFileName = "kivoapp.dmo";

  widgetManager = new WidgetManager(this);
  resourceManager = new ResourceManager(this);

  if (GetSystemMetrics(SM_TABLETPC) != 0) {
    pageFlipAllowed = false;
  }
}

KivoAppBase::~KivoAppBase() {
  // Virtual calls made from here reach this class's own versions, since the derived part is
  // already destroyed.
  ShutdownApp();
  // Needs the display for its answers, so it runs before DestroyDisplay.
  AskHardwareAccelerationQuestions();
  // The loading thread uses the widget manager, the display and the sound objects deleted below.
  AwaitLoadingThread();

  for (Dialog* dialog : dialogList) {
    // The manager must let go of the dialog before it is deleted, or it would keep a dangling
    // pointer.
    widgetManager->RemoveWidget(dialog);
    delete dialog;
  }
  dialogList.clear();
  dialogMap.clear();

  if (invisibleWindow != nullptr) {
    // User data is cleared first because DestroyWindow sends messages to the window procedure
    // before it returns.
    SetWindowLongA(invisibleWindow, GWL_USERDATA, 0);
    DestroyWindow(invisibleWindow);
    invisibleWindow = nullptr;
  }

  pumpDepth = 0;
  // Runs while the widget manager still exists, as the queued objects are widget containers.
  RunDeferredDeletes();
  delete widgetManager;
  widgetManager = nullptr;
  delete resourceManager;
  resourceManager = nullptr;

  // Images go before the display, which is asked to release their textures when they are
  // unregistered.
  DeleteSharedImages();

  developerOverlay.reset();
  DestroyDisplay();
  delete musicInterface;
  musicInterface = nullptr;
  delete soundManager;
  soundManager = nullptr;

  if (hwnd != nullptr) {
    SetWindowLongA(hwnd, GWL_USERDATA, 0);
    // The cursor thread reads this handle, so it is cleared before the window disappears.
    cursorThreadWindow = nullptr;
    DestroyWindow(hwnd);
    hwnd = nullptr;
  }

  for (HCURSOR cursor : {handCursor, dragCursor}) {
    if (cursor != nullptr) {
      DestroyCursor(cursor);
    }
  }
  handCursor = nullptr;
  dragCursor = nullptr;
  gKivoApp = nullptr;
  gImageRegistry = nullptr;

  if (instanceMutex != nullptr) {
    CloseHandle(instanceMutex);
  }
  // Freed only after the display and sound objects are gone.
  for (HMODULE module : {ddrawModule, dsoundModule, versionModule}) {
    if (module != nullptr) {
      FreeLibrary(module);
    }
  }
  DeleteCriticalSection(&imageTablesLock);
}

// A stored text is converted to textCodePage; the default comes back unchanged, so it must already
// be in that code page.
std::string KivoAppBase::LookupString(const std::string& id, const std::string& defaultText) const {
  auto it = stringTable.find(id);
  if (it == stringTable.end()) {
    return defaultText;
  }
  return WideToNarrow(it->second, textCodePage);
}

void KivoAppBase::DefineString(const std::string& id, const std::wstring& text) {
  stringTable[id] = text;
}

void KivoAppBase::AskHardwareAccelerationQuestions() {
  if (display == nullptr) {
    return;
  }
  std::string caption =
      captionPrefix + " " + LookupString("HARDWARE_ACCEL_CONFIRMATION", "Hardware Acceleration Confirmation");
  const UINT type = MB_YESNO | MB_ICONQUESTION;
  if (threeDChangedThisSession) {
    int stored = 0;
    // Only the presence of a stored value matters here, not the value itself. If there is one, or
    // the hardware test recommends 3D, the current state is saved without a question.
    if (ReadRegistryInteger("Is3D", &stored) || HardwareTestRecommends3D()) {
      WriteRegistryBoolean("Is3D", IsHardware3DOn());
    } else if (IsHardware3DOn()) {
      std::string text = LookupString(
          "HARDWARE_ACCEL_SWITCHED_ON",
          "Hardware Acceleration was switched on during this session.\r\nIf this resulted in slower "
          "performance, it "
          "should be switched off.\r\nWould you like to keep Hardware Acceleration switched on?");
      bool keep = MessageBoxA(nullptr, text.c_str(), caption.c_str(), type) == IDYES;
      // Answering No turns the flag off but stores nothing. Either answer returns, so the user
      // does not get the second question as well.
      SetDisplay3DFlag(keep);
      if (keep) {
        WriteRegistryBoolean("Is3D", true);
      }
      return;
    }
  }
  if (D3DFrameTroubled() && !screenSaverMode) {
    std::string text = LookupString("HARDWARE_ACCEL_NOT_WORKING",
                                    "Hardware Acceleration may not have been working correctly during this "
                                    "session.\r\nIf you noticed graphics "
                                    "problems, you may want to turn off Hardware Acceleration.\r\nWould you "
                                    "like to keep Hardware Acceleration "
                                    "switched on?");
    // Only No is stored; Yes leaves the registry as it was.
    if (MessageBoxA(nullptr, text.c_str(), caption.c_str(), type) == IDNO) {
      WriteRegistryBoolean("Is3D", false);
    }
  }
}

} // namespace Kivo
