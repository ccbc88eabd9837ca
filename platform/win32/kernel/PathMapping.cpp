// The one path mapping: the game's data was made on a file system that ignores case, so each
// component is looked up in its real folder. An exact match wins; among names that differ only in
// case the first in byte order wins, so every call picks the same file.
#include "platform/win32/kernel/PathMapping.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

namespace {

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

std::string LowerName(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) {
    c = LowerAscii(c);
  }
  return lower;
}

// Folder listings by lower-case name, kept while the folder is unchanged: a game folder is looked
// up once per file it holds, and reading it each time costs more than the open itself.
struct Listing {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  std::unordered_map<std::string, std::string> byLowerName;
};

struct ListingCache {
  std::mutex lock;
  std::unordered_map<std::string, Listing> folders;
};

ListingCache& TheListingCache() {
  static ListingCache cache;
  return cache;
}

bool SameFolder(const Listing& listing, const struct stat& info) {
  return listing.device == info.st_dev && listing.inode == info.st_ino &&
         listing.modified.tv_sec == info.st_mtim.tv_sec && listing.modified.tv_nsec == info.st_mtim.tv_nsec;
}

// The name in folder that matches component, or empty when there is none. A cached answer is
// trusted only while the folder is unchanged and the name is still there; a miss reads again, so
// a file created within the folder's time-stamp granularity is still found.
std::string MatchInFolder(const std::string& folder, const std::string& component) {
  const std::string path = folder.empty() ? "." : folder;
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return {};
  }
  const std::string lower = LowerName(component);
  ListingCache& cache = TheListingCache();
  std::lock_guard guard(cache.lock);
  auto cached = cache.folders.find(path);
  if (cached != cache.folders.end() && SameFolder(cached->second, info)) {
    auto found = cached->second.byLowerName.find(lower);
    if (found != cached->second.byLowerName.end() && Exists(folder + found->second)) {
      return found->second;
    }
  }
  DIR* directory = opendir(path.c_str());
  if (directory == nullptr) {
    return {};
  }
  Listing listing;
  listing.device = info.st_dev;
  listing.inode = info.st_ino;
  listing.modified = info.st_mtim;
  while (const dirent* entry = readdir(directory)) {
    auto [slot, added] = listing.byLowerName.try_emplace(LowerName(entry->d_name), entry->d_name);
    if (!added && std::strcmp(entry->d_name, slot->second.c_str()) < 0) {
      slot->second = entry->d_name;
    }
  }
  closedir(directory);
  auto found = listing.byLowerName.find(lower);
  std::string match = found == listing.byLowerName.end() ? std::string() : found->second;
  if (cache.folders.size() >= 64) {
    cache.folders.clear();
  }
  cache.folders[path] = std::move(listing);
  return match;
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
  // "." and ".." are resolved by name, as Win32 does, so a ".." may climb out of a folder that
  // does not exist.
  const bool absolute = written[0] == '/';
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start < written.size()) {
    std::size_t end = written.find('/', start);
    if (end == std::string::npos) {
      end = written.size();
    }
    std::string component = written.substr(start, end - start);
    start = end + 1;
    if (component.empty() || component == ".") {
      continue;
    }
    if (component == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!absolute) {
        parts.push_back(std::move(component));
      }
      continue;
    }
    std::string folder = absolute ? "/" : "";
    for (const std::string& part : parts) {
      folder += part;
      folder += '/';
    }
    if (!Exists(folder + component)) {
      std::string match = MatchInFolder(folder, component);
      if (!match.empty()) {
        component = std::move(match);
      }
    }
    parts.push_back(std::move(component));
  }
  std::string mapped = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    mapped += (i == 0 ? "" : "/") + parts[i];
  }
  if (mapped.empty()) {
    mapped = ".";
  }
  if (written.back() == '/' && !mapped.empty() && mapped.back() != '/') {
    mapped += '/';
  }
  return mapped;
}
