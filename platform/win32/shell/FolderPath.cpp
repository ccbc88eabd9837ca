// The application-data folders: one per-user folder, never a folder other users can write to.
#include "platform/win32/Shell.h"

#include <cerrno>
#include <cstdio>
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

// XDG_PICTURES_DIR="$HOME/..." or an absolute path, from the user's folder settings.
std::string PicturesHome() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') {
    return {};
  }
  std::string config;
  if (const char* c = std::getenv("XDG_CONFIG_HOME"); c != nullptr && c[0] == '/') {
    config = c;
  } else {
    config = std::string(home) + "/.config";
  }
  std::string result = std::string(home) + "/Pictures";
  if (std::FILE* file = std::fopen((config + "/user-dirs.dirs").c_str(), "r")) {
    char line[1024];
    while (std::fgets(line, sizeof line, file) != nullptr) {
      std::string text = line;
      const std::string key = "XDG_PICTURES_DIR=\"";
      const std::size_t end = text.rfind('"');
      if (text.rfind(key, 0) != 0 || end <= key.size()) {
        continue;
      }
      std::string value = text.substr(key.size(), end - key.size());
      if (value.rfind("$HOME", 0) == 0) {
        value = std::string(home) + value.substr(5);
      }
      // A value that leaves the home folder for nowhere (just "$HOME/") means no pictures folder.
      if (!value.empty() && value[0] == '/' && value.find("/..") == std::string::npos &&
          value != std::string(home) + "/" && value != home) {
        result = value;
      }
    }
    std::fclose(file);
  }
  return result;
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
  if (id != CSIDL_APPDATA && id != CSIDL_COMMON_APPDATA && id != CSIDL_MYPICTURES) {
    return E_FAIL;
  }
  std::string result = id == CSIDL_MYPICTURES ? PicturesHome() : DataHome();
  while (result.size() > 1 && result.back() == '/') {
    result.pop_back();
  }
  if (result.empty() || result.size() >= MAX_PATH || !MakeFolder(result)) {
    return E_FAIL;
  }
  std::memcpy(path, result.c_str(), result.size() + 1);
  return S_OK;
}
