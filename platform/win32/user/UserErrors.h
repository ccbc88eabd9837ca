// The error codes the user calls set (GetLastError), beside the kernel's own.
#pragma once

#include "platform/win32/Kernel.h"

namespace Kivo::User {
constexpr DWORD kErrorInvalidParameter = ERROR_INVALID_PARAMETER;
constexpr DWORD kErrorAlreadyExists = ERROR_ALREADY_EXISTS;
constexpr DWORD kErrorInvalidHandle = ERROR_INVALID_HANDLE;
constexpr DWORD kErrorAccessDenied = ERROR_ACCESS_DENIED;
constexpr DWORD kErrorInvalidWindowHandle = 1400;
constexpr DWORD kErrorCannotFindWindowClass = 1407;
constexpr DWORD kErrorClassAlreadyExists = 1410;
constexpr DWORD kErrorClipboardNotOpen = 1418;
} // namespace Kivo::User
