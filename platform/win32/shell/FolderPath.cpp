// The application-data folders: one per-user folder, never a folder other users can write to.
#include "platform/win32/Shell.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

std::string DataHome() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/') {
    return data;
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') {
    return {};
  }
  return std::string(home) + "/.local/share";
}

// Every missing level is created private to the user; existing ones are left as they are.
bool MakeFolder(const std::string& folder) {
  for (std::size_t i = 1; i <= folder.size(); ++i) {
    if (i == folder.size() || folder[i] == '/') {
      const std::string level = folder.substr(0, i);
      if (mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
      }
    }
  }
  struct stat info;
  return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

HRESULT SHGetFolderPathA(HWND, int folder, HANDLE, DWORD, LPSTR path) {
  if (path == nullptr) {
    return E_FAIL;
  }
  path[0] = '\0';
  const int id = folder & ~CSIDL_FLAG_MASK;
  if (id != CSIDL_APPDATA && id != CSIDL_COMMON_APPDATA) {
    return E_FAIL;
  }
  std::string result = DataHome();
  while (result.size() > 1 && result.back() == '/') {
    result.pop_back();
  }
  if (result.empty() || result.size() >= MAX_PATH || !MakeFolder(result)) {
    return E_FAIL;
  }
  std::memcpy(path, result.c_str(), result.size() + 1);
  return S_OK;
}
