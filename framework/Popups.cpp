// Message and error boxes shown safely over a full-screen display, the screen-saver error log
// and the clipboard.
#include "framework/KivoAppBase.h"

#include "framework/Common.h"
#include "framework/WidgetManager.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace Kivo {

namespace {
// True until the first error of this run is logged; that entry replaces the log of an earlier run,
// and later ones are appended.
bool gFirstScreenSaverLine = true;
}

// Makes the GDI surface visible so that a box can be seen over a full-screen display. The popup
// flag is set only when that flip succeeds; a windowed run needs neither. Each call is paired with
// EndPopup.
void KivoAppBase::BeginPopup() {
  if (!isWindowedNow && DisplayFlipToGDISurface()) {
    popupActive = true;
  }
}

void KivoAppBase::EndPopup() {
  if (!isWindowedNow) {
    popupActive = false;
  }
  ResetFrameTiming();
  // Keys and buttons let go while the box had the input may not have been reported to our window,
  // so held state is dropped here instead of staying stuck down.
  ResetKeyStates();
  if (widgetManager != nullptr && widgetManager->mHeldButtons != 0) {
    widgetManager->ReleaseHeldButtons();
    ReleaseCapture();
  }
}

int KivoAppBase::ShowMessageBox(const std::string& text, const std::string& caption, UINT type) {
  if (screenSaverMode) {
    LogScreenSaverError(text);
    // No box may interrupt a screen saver, so the text is logged and the caller gets 1, the value
    // of IDOK.
    return 1;
  }
  BeginPopup();
  int result = MessageBoxA(hwnd, text.c_str(), caption.c_str(), type);
  EndPopup();
  return result;
}

int KivoAppBase::ShowMessageBoxWide(const std::wstring& text, const std::wstring& caption, UINT type) {
  if (screenSaverMode) {
    LogScreenSaverError(WideToNarrow(text));
    return 1;
  }
  BeginPopup();
  int result = MessageBoxW(hwnd, text.c_str(), caption.c_str(), type);
  EndPopup();
  return result;
}

void KivoAppBase::ShowErrorBox(const std::string& text) {
  if (screenSaverMode) {
    LogScreenSaverError(text);
    return;
  }
  BeginPopup();
  // During shutdown the box is left out, but the popup calls still run as a pair.
  if (!quitting) {
    std::string caption = LookupString("FATAL_ERROR", "FATAL ERROR");
    MessageBoxA(hwnd, text.c_str(), caption.c_str(), MB_ICONERROR);
  }
  EndPopup();
}

void KivoAppBase::ShowErrorBoxWide(const std::wstring& text) {
  if (screenSaverMode) {
    LogScreenSaverError(WideToNarrow(text));
    return;
  }
  BeginPopup();
  if (!quitting) {
    std::wstring caption = NarrowToWide(LookupString("FATAL_ERROR", "FATAL ERROR"));
    MessageBoxW(hwnd, text.c_str(), caption.c_str(), MB_ICONERROR);
  }
  EndPopup();
}

void KivoAppBase::LogScreenSaverError(const std::string& text) {
  const char* mode = gFirstScreenSaverLine ? "w" : "a+";
  gFirstScreenSaverLine = false;
  FILE* file = KivoFileOpen("ScrError.txt", mode);
  if (file == nullptr) {
    return;
  }
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char clock[16];
  std::strftime(clock, sizeof(clock), "%H:%M:%S", &local);
  std::fprintf(file, "%s %s %u\n", text.c_str(), clock, static_cast<unsigned>(GetTickCount()));
  std::fclose(file);
}

void KivoAppBase::PutTextOnClipboard(const std::string& text) {
  // A replay leaves the user's clipboard alone.
  if (playingDemo || !OpenClipboard(hwnd)) {
    return;
  }
  EmptyClipboard();

  // The clipboard requires a movable block. Once SetClipboardData succeeds the system owns it, so
  // it is not freed here.
  HGLOBAL narrow = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1);
  if (void* bytes = narrow != nullptr ? GlobalLock(narrow) : nullptr) {
    std::memcpy(bytes, text.c_str(), text.size() + 1);
    GlobalUnlock(narrow);
    SetClipboardData(CF_TEXT, narrow);
  }

  // The explicit source length leaves the terminator out of the count, which is why it is added by
  // hand below. Empty text gives length 0 and a block holding just the terminator.
  int length =
      MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text.c_str(), static_cast<int>(text.size()), nullptr, 0);
  // One WCHAR per character plus the terminating zero.
  HGLOBAL wide =
      GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, (static_cast<SIZE_T>(length) + 1) * sizeof(WCHAR));
  if (auto* chars = wide != nullptr ? static_cast<WCHAR*>(GlobalLock(wide)) : nullptr) {
    MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text.c_str(), static_cast<int>(text.size()), chars, length);
    chars[length] = L'\0';
    GlobalUnlock(wide);
    SetClipboardData(CF_UNICODETEXT, wide);
  }
  CloseClipboard();
}

} // namespace Kivo
