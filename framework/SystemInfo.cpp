/*
 * Answers questions about the Windows version and holds the shared data folder. The version is
 * asked from the system until one request succeeds and then served from a cache. Setting the
 * folder depends on that answer, and each of the two has its own lock, so calls may come from
 * different threads.
 */
#include "framework/SystemInfo.h"

#include <mutex>

#include "platform/win32/Windows.h"

namespace Kivo {

namespace {

struct VersionAnswer {
  // Stays false until a request succeeds; meanwhile both version answers are no.
  bool known = false;
  bool win9x = false;
  bool vista = false;
};

std::mutex gVersionLock;
VersionAnswer gVersion;

// Asks once; a failed request is asked again next time.
VersionAnswer QueryVersion() {
  std::lock_guard<std::mutex> hold(gVersionLock);
  if (!gVersion.known) {
    OSVERSIONINFOEXA info = {};
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
    BOOL ok = GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info));
    // Systems that do not know the extended structure refuse its size, so the request is repeated
    // with the older, smaller one.
    if (!ok) {
      info = {};
      info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
      ok = GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info));
    }
    if (ok) {
      gVersion.known = true;
      gVersion.win9x = info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
      gVersion.vista = info.dwMajorVersion >= 6;
    }
  }
  return gVersion;
}

std::mutex gFolderLock;
std::string gSharedDataFolder;

} // namespace

bool IsWin9x() {
  return QueryVersion().win9x;
}

bool IsVistaOrLater() {
  return QueryVersion().vista;
}

std::string GetSharedDataFolder() {
  std::lock_guard<std::mutex> hold(gFolderLock);
  return gSharedDataFolder;
}

void SetSharedDataFolder(const std::string& folder) {
  // Asked before the folder lock is taken, so the two locks are never held together.
  if (!IsVistaOrLater()) {
    return;
  }
  std::string value = folder;
  if (value.empty() || (value.back() != '\\' && value.back() != '/')) {
    value.push_back('\\');
  }
  std::lock_guard<std::mutex> hold(gFolderLock);
  gSharedDataFolder = value;
}

} // namespace Kivo
