// Message boxes through the host: a real box on the sdl host, a scripted answer on the headless
// one. As on Win32, the owner window is disabled while its box is up.
#include "platform/win32/user/TextEncoding.h"
#include "platform/win32/user/UserErrors.h"
#include "platform/win32/user/UserState.h"

using namespace Kivo::User;

namespace {

// Both entry points convert their strings to UTF-8 and meet in ShowBox, which turns the type bits
// into host enums, asks the host for an answer and turns that answer into an ID value. An unknown
// button or icon style falls back to a plain OK box or to no icon.
Kivo::HostMessageBoxButtons ButtonsOf(UINT type) {
  using B = Kivo::HostMessageBoxButtons;
  switch (type & MB_TYPEMASK) {
  case MB_OKCANCEL:
    return B::OkCancel;
  case MB_ABORTRETRYIGNORE:
    return B::AbortRetryIgnore;
  case MB_YESNOCANCEL:
    return B::YesNoCancel;
  case MB_YESNO:
    return B::YesNo;
  case MB_RETRYCANCEL:
    return B::RetryCancel;
  default:
    return B::Ok;
  }
}

Kivo::HostMessageBoxIcon IconOf(UINT type) {
  using I = Kivo::HostMessageBoxIcon;
  switch (type & MB_ICONMASK) {
  case MB_ICONERROR:
    return I::Error;
  case MB_ICONQUESTION:
    return I::Question;
  case MB_ICONWARNING:
    return I::Warning;
  case MB_ICONINFORMATION:
    return I::Information;
  default:
    return I::None;
  }
}

int ResultOf(Kivo::HostMessageBoxAnswer answer) {
  using A = Kivo::HostMessageBoxAnswer;
  switch (answer) {
  case A::Ok:
    return IDOK;
  case A::Cancel:
    return IDCANCEL;
  case A::Abort:
    return IDABORT;
  case A::Retry:
    return IDRETRY;
  case A::Ignore:
    return IDIGNORE;
  case A::Yes:
    return IDYES;
  case A::No:
    return IDNO;
  }
  return IDOK;
}

int ShowBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
  std::shared_ptr<Window> window = FindWindow(owner);
  Kivo::HostWindowId host = window != nullptr ? window->host : 0;
  // EnableWindow returns FALSE when the window was enabled before, so the flag is true only if
  // this call did the disabling. An owner that was already disabled stays so after the box.
  bool disabled = window != nullptr && window->enabled && EnableWindow(owner, FALSE) == FALSE;
  int result = ResultOf(Kivo::GetHost().ShowMessageBox(host, text, caption, ButtonsOf(type), IconOf(type)));
  // The owner can be destroyed while the box is up, so its handle is checked again before use.
  if (disabled && IsWindow(owner)) {
    EnableWindow(owner, TRUE);
  }
  return result;
}

} // namespace

// A null caption gives the title "Error", as on Win32.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  return ShowBox(owner, NarrowToUtf8(text), caption != nullptr ? NarrowToUtf8(caption) : "Error", type);
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  return ShowBox(owner, WideToUtf8(text), caption != nullptr ? WideToUtf8(caption) : "Error", type);
}
