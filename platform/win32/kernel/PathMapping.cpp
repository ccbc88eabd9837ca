// The one path mapping: the game's data was made on a file system that ignores case, so each
// component is looked up in its real folder. An exact match wins; among names that differ only in
// case the first in byte order wins, so every call picks the same file.
#include "platform/win32/kernel/PathMapping.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

namespace {

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// The name in folder that matches component, or empty when there is none.
std::string MatchInFolder(const std::string& folder, const std::string& component) {
  DIR* listing = opendir(folder.empty() ? "." : folder.c_str());
  if (listing == nullptr) {
    return {};
  }
  std::string best;
  while (const dirent* entry = readdir(listing)) {
    const char* name = entry->d_name;
    if (KivoKernel::EqualNoCase(name, component) && (best.empty() || std::strcmp(name, best.c_str()) < 0)) {
      best = name;
    }
  }
  closedir(listing);
  return best;
}

std::string ParentOf(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') {
    trimmed.pop_back();
  }
  const std::size_t slash = trimmed.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : trimmed.substr(0, slash);
}

} // namespace

namespace KivoKernel {

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) {
      return false;
    }
  }
  return true;
}

DWORD ErrorFromErrno(int error, const std::string& mappedPath) {
  switch (error) {
  case 0:
    return ERROR_SUCCESS;
  case ENOENT: {
    struct stat info;
    const std::string parent = ParentOf(mappedPath);
    return stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? ERROR_FILE_NOT_FOUND
                                                                     : ERROR_PATH_NOT_FOUND;
  }
  case ENOTDIR:
  case ELOOP:
    return ERROR_PATH_NOT_FOUND;
  case EACCES:
  case EPERM:
  case EROFS:
  case EISDIR:
  case ETXTBSY:
    return ERROR_ACCESS_DENIED;
  case EEXIST:
    return ERROR_ALREADY_EXISTS;
  case ENOTEMPTY:
    return ERROR_DIR_NOT_EMPTY;
  case EMFILE:
  case ENFILE:
    return ERROR_TOO_MANY_OPEN_FILES;
  case ENOSPC:
  case EDQUOT:
    return ERROR_DISK_FULL;
  case ENAMETOOLONG:
    return ERROR_INVALID_NAME;
  case ENOMEM:
    return ERROR_NOT_ENOUGH_MEMORY;
  case EBADF:
    return ERROR_INVALID_HANDLE;
  case EINVAL:
    return ERROR_INVALID_PARAMETER;
  case EBUSY:
    return ERROR_SHARING_VIOLATION;
  case EXDEV:
    return ERROR_NOT_SUPPORTED;
  default:
    return ERROR_ACCESS_DENIED;
  }
}

FILETIME FileTimeOf(long long seconds, long nanoseconds) {
  const unsigned long long ticks =
      static_cast<unsigned long long>(seconds * 10000000LL + nanoseconds / 100 + 116444736000000000LL);
  return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

} // namespace KivoKernel

std::string KivoMapPath(const char* path) {
  if (path == nullptr) {
    return {};
  }
  std::string written(path);
  for (char& c : written) {
    if (c == '\\') {
      c = '/';
    }
  }
  if (written.empty() || Exists(written)) {
    return written;
  }
  std::string mapped = written[0] == '/' ? "/" : "";
  bool lookUp = true; // false once a component is missing: nothing below it exists either
  std::size_t start = 0;
  while (start < written.size()) {
    std::size_t end = written.find('/', start);
    if (end == std::string::npos) {
      end = written.size();
    }
    const std::string component = written.substr(start, end - start);
    start = end + 1;
    if (component.empty()) {
      continue;
    }
    if (!mapped.empty() && mapped.back() != '/') {
      mapped += '/';
    }
    if (component == "." || component == ".." || !lookUp || Exists(mapped + component)) {
      mapped += component;
      continue;
    }
    const std::string match = MatchInFolder(mapped, component);
    if (match.empty()) {
      lookUp = false;
      mapped += component;
    } else {
      mapped += match;
    }
  }
  if (written.back() == '/' && !mapped.empty() && mapped.back() != '/') {
    mapped += '/';
  }
  return mapped;
}
