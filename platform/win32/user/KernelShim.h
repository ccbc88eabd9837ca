// Kernel calls the user layer needs, until the kernel part of the layer provides them.
#pragma once

#include "platform/win32/Types.h"

DWORD GetTickCount();
DWORD GetLastError();
void SetLastError(DWORD error);

namespace Kivo::User {
constexpr DWORD kErrorSuccess = 0;
constexpr DWORD kErrorAccessDenied = 5;
constexpr DWORD kErrorInvalidHandle = 6;
constexpr DWORD kErrorInvalidParameter = 87;
constexpr DWORD kErrorAlreadyExists = 183;
constexpr DWORD kErrorInvalidWindowHandle = 1400;
constexpr DWORD kErrorClassAlreadyExists = 1410;
constexpr DWORD kErrorCannotFindWindowClass = 1407;
constexpr DWORD kErrorClipboardNotOpen = 1418;
} // namespace Kivo::User
