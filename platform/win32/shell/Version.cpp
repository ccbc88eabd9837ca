// The version library: our executables and modules carry no version resource.
#include "platform/win32/Shell.h"

DWORD GetFileVersionInfoSizeA(LPCSTR, LPDWORD handle) {
  if (handle != nullptr) {
    *handle = 0;
  }
  return 0;
}

BOOL GetFileVersionInfoA(LPCSTR, DWORD, DWORD, LPVOID) {
  return FALSE;
}

BOOL VerQueryValueA(LPCVOID, LPCSTR, LPVOID* buffer, UINT* length) {
  if (buffer != nullptr) {
    *buffer = nullptr;
  }
  if (length != nullptr) {
    *length = 0;
  }
  return FALSE;
}
