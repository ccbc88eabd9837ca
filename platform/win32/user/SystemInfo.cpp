// System metrics and parameters (classic Windows sizes, the host's desktop), the last input
// time, and the winmm and COM calls that need nothing behind them here.
#include "platform/win32/user/UserErrors.h"
#include "platform/win32/user/UserState.h"

#include <cctype>
#include <string>

using namespace Kivo::User;

namespace {
constexpr int kCaptionHeight = 19;
thread_local int tComInitialisations = 0;
} // namespace

int GetSystemMetrics(int index) {
  Kivo::Host& host = Kivo::GetHost();
  switch (index) {
  case SM_CXSCREEN:
  case SM_CXVIRTUALSCREEN:
    return host.DesktopMode().width;
  case SM_CYSCREEN:
  case SM_CYVIRTUALSCREEN:
    return host.DesktopMode().height;
  case SM_CXFULLSCREEN:
    return host.WorkArea().width;
  case SM_CYFULLSCREEN:
    return host.WorkArea().height - kCaptionHeight;
  case SM_CXVSCROLL:
  case SM_CYHSCROLL:
    return 16;
  case SM_CYCAPTION:
  case SM_CYMENU:
    return kCaptionHeight;
  case SM_CXBORDER:
  case SM_CYBORDER:
    return 1;
  case SM_CXFIXEDFRAME:
  case SM_CYFIXEDFRAME:
    return 3;
  case SM_CXSIZEFRAME:
  case SM_CYSIZEFRAME:
    return 4;
  case SM_CXICON:
  case SM_CYICON:
  case SM_CXCURSOR:
  case SM_CYCURSOR:
    return 32;
  case SM_CXDOUBLECLK:
  case SM_CYDOUBLECLK:
  case SM_CXDRAG:
  case SM_CYDRAG:
    return 4;
  case SM_CXMIN:
    return 112;
  case SM_CYMIN:
    return 27;
  case SM_MOUSEPRESENT:
  case SM_MOUSEWHEELPRESENT:
  case SM_CMONITORS:
    return 1;
  case SM_CMOUSEBUTTONS:
    return 3;
  default:
    return 0; // SM_TABLETPC, SM_MEDIACENTER, SM_REMOTESESSION, SM_SWAPBUTTON, ...
  }
}

BOOL SystemParametersInfoA(UINT action, UINT, PVOID pvParam, UINT) {
  switch (action) {
  case SPI_GETWORKAREA: {
    if (pvParam == nullptr) {
      return FALSE;
    }
    Kivo::HostRect area = Kivo::GetHost().WorkArea();
    *static_cast<RECT*>(pvParam) = {area.x, area.y, area.x + area.width, area.y + area.height};
    return TRUE;
  }
  case SPI_GETSCREENSAVETIMEOUT:
    if (pvParam == nullptr) {
      return FALSE;
    }
    *static_cast<int*>(pvParam) = 900;
    return TRUE;
  // No screen saver is ever active or running here, so an idle program never freezes for one.
  case SPI_GETSCREENSAVEACTIVE:
  case SPI_GETSCREENSAVERRUNNING:
    if (pvParam == nullptr) {
      return FALSE;
    }
    *static_cast<BOOL*>(pvParam) = FALSE;
    return TRUE;
  case SPI_SETSCREENSAVERRUNNING:
    if (pvParam != nullptr) {
      *static_cast<BOOL*>(pvParam) = FALSE; // the previous state
    }
    return TRUE;
  case SPI_SETSCREENSAVEACTIVE:
  case SPI_SETSCREENSAVETIMEOUT:
    return TRUE;
  default:
    SetLastError(kErrorInvalidParameter);
    return FALSE;
  }
}

BOOL GetLastInputInfo(PLASTINPUTINFO info) {
  if (info == nullptr || info->cbSize != sizeof(LASTINPUTINFO)) {
    SetLastError(kErrorInvalidParameter);
    return FALSE;
  }
  State& state = GetState();
  std::lock_guard guard(state.lock);
  info->dwTime = state.lastInputTime;
  return TRUE;
}

HICON LoadIconA(HINSTANCE, LPCSTR name) {
  // No icon resources exist; the stock application icon is a handle without a picture.
  if (name == IDI_APPLICATION) {
    return reinterpret_cast<HICON>(static_cast<std::uintptr_t>(0x1FFF0));
  }
  return nullptr;
}

MMRESULT timeBeginPeriod(UINT period) {
  return period == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT period) {
  return period == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR;
}

BOOL PlaySoundA(LPCSTR, HMODULE, DWORD) {
  return TRUE;
}

HRESULT CoInitialize(LPVOID) {
  return tComInitialisations++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
  if (tComInitialisations > 0) {
    --tComInitialisations;
  }
}

namespace {
// Programs look GetLastInputInfo up in user32.dll, since older systems lack it.
[[maybe_unused]] const bool gUser32Registered =
    KivoRegisterModule("user32.dll", {{"GetLastInputInfo", reinterpret_cast<FARPROC>(&GetLastInputInfo)}});
} // namespace
