// Helpers the kernel's file functions share.
#pragma once

#include "platform/win32/Kernel.h"

#include <string>
#include <string_view>

namespace KivoKernel {

bool EqualNoCase(std::string_view a, std::string_view b);

// The Win32 error of an errno from a call on a mapped path: a missing file whose folder exists
// is ERROR_FILE_NOT_FOUND, a missing folder ERROR_PATH_NOT_FOUND.
DWORD ErrorFromErrno(int error, const std::string& mappedPath);
// Sets the last error from errno and returns the given failure value.
template <class T> T FailWithErrno(int error, const std::string& mappedPath, T failure) {
  SetLastError(ErrorFromErrno(error, mappedPath));
  return failure;
}

// FILETIME ticks (100 ns since 1601) of a time in seconds and nanoseconds since 1970.
FILETIME FileTimeOf(long long seconds, long nanoseconds);

} // namespace KivoKernel
