// The last error, one per thread as Win32 keeps it.
#include "platform/win32/Kernel.h"

namespace {
thread_local DWORD tLastError = ERROR_SUCCESS;
}

DWORD GetLastError() {
  return tLastError;
}

void SetLastError(DWORD error) {
  tLastError = error;
}
