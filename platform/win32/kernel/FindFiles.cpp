// FindFirstFileA and FindNextFileA: the folder is read once, at the first call, and its matching
// entries are handed out in byte order of their names.
#include "platform/win32/kernel/HandleTable.h"
#include "platform/win32/kernel/PathMapping.h"
#include "platform/win32/kernel/WildcardMatch.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

namespace {

// Runs a file search as a snapshot: FindFirstFileA splits the name into folder and pattern,
// collects the matches, lets Describe fill a record for each and stores them in a FindObject
// behind a handle. FindNextFileA only steps through that list, so later changes in the folder do
// not show. FindClose drops the list with the handle. A handle is given out only when at least one
// entry was found.
class FindObject : public KivoKernelObject {
public:
  std::vector<WIN32_FIND_DATAA> entries;
  // Index of the entry to hand out next; it starts at 1 for callers, as FindFirstFileA has already
  // delivered entry 0.
  std::size_t next = 0;
};

// Lets FindClose refuse a handle of another kind, such as an open file, which then stays in the
// table.
bool IsFind(const KivoKernelObject& object) {
  return dynamic_cast<const FindObject*>(&object) != nullptr;
}

// Links are described as themselves: a search never leads into the folder a link names.
bool Describe(const std::string& folder, const char* name, WIN32_FIND_DATAA& data) {
  const std::size_t length = std::strlen(name);
  // The name and its terminator must fit cFileName, so a longer name is left out rather than cut.
  if (length >= MAX_PATH) {
    return false;
  }
  // An empty folder leaves the bare name, which is relative to the working folder.
  const std::string path = (folder.empty() || folder.back() == '/' ? folder : folder + "/") + name;
  struct stat info;
  // An entry deleted since the folder was read fails here, and the search goes on without it.
  if (lstat(path.c_str(), &info) != 0) {
    return false;
  }
  std::memset(&data, 0, sizeof(data));
  DWORD attributes = 0;
  if (S_ISLNK(info.st_mode)) {
    attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    struct stat target;
    // A link to a regular file takes its target's size, times and mode. A link to a folder, or a
    // broken one, keeps its own and does not get the directory attribute.
    if (stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode)) {
      info = target;
    }
  } else if (S_ISDIR(info.st_mode)) {
    attributes |= FILE_ATTRIBUTE_DIRECTORY;
  }
  // Read-only here means that nobody has a write bit, unlike GetFileAttributesA, which asks what
  // this process may do.
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    attributes |= FILE_ATTRIBUTE_READONLY;
  }
  data.dwFileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
  data.ftCreationTime = KivoKernel::FileTimeOf(info.st_ctim.tv_sec, info.st_ctim.tv_nsec);
  data.ftLastAccessTime = KivoKernel::FileTimeOf(info.st_atim.tv_sec, info.st_atim.tv_nsec);
  data.ftLastWriteTime = KivoKernel::FileTimeOf(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
  // Folders keep the zero size set by memset.
  if (!S_ISDIR(info.st_mode)) {
    const auto size = static_cast<unsigned long long>(info.st_size);
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
  }
  std::memcpy(data.cFileName, name, length + 1);
  return true;
}

} // namespace

HANDLE FindFirstFileA(LPCSTR fileName, LPWIN32_FIND_DATAA findData) {
  if (fileName == nullptr || findData == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string written(fileName);
  for (char& c : written) {
    if (c == '\\') {
      c = '/';
    }
  }
  // A name that ends in a slash leaves nothing to search for.
  if (written.empty() || written.back() == '/') {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // Only the folder goes through the mapping, as a pattern is not a name on disk: "saves\*.dat"
  // gives the pattern "*.dat" and the mapped form of "saves/". An empty folder stands for the
  // working folder.
  const std::size_t slash = written.rfind('/');
  const std::string pattern = slash == std::string::npos ? written : written.substr(slash + 1);
  const std::string folder = slash == std::string::npos ? std::string()
                             : slash == 0               ? std::string(1, '/')
                                                        : KivoMapPath(written.substr(0, slash + 1).c_str());

  auto find = std::make_shared<FindObject>();
  if (KivoKernel::HasWildcards(pattern)) {
    DIR* listing = opendir(folder.empty() ? "." : folder.c_str());
    if (listing == nullptr) {
      SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                       : KivoKernel::ErrorFromErrno(errno, folder));
      return INVALID_HANDLE_VALUE;
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(listing)) {
      if (KivoKernel::WildcardMatch(pattern, entry->d_name)) {
        names.emplace_back(entry->d_name);
      }
    }
    closedir(listing);
    // readdir promises no order, so sorting makes the results repeatable.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      WIN32_FIND_DATAA data;
      if (Describe(folder, name.c_str(), data)) {
        find->entries.push_back(data);
      }
    }
  } else {
    // One name: the entry the path mapping picks.
    const std::string path = KivoMapPath(written.c_str());
    const std::size_t nameStart = path.rfind('/');
    // The name comes from the mapped path, so the record carries the mapping's spelling rather
    // than the caller's.
    const std::string name = nameStart == std::string::npos ? path : path.substr(nameStart + 1);
    WIN32_FIND_DATAA data;
    if (Describe(folder, name.c_str(), data)) {
      find->entries.push_back(data);
    } else {
      struct stat info;
      // Tells a missing file in an existing folder from a missing folder.
      SetLastError(folder.empty() || (stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
                       ? ERROR_FILE_NOT_FOUND
                       : ERROR_PATH_NOT_FOUND);
      return INVALID_HANDLE_VALUE;
    }
  }
  // Reached with no entries only after a wildcard search, since a single name that fails has
  // already returned.
  if (find->entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *findData = find->entries[0];
  find->next = 1;
  HANDLE handle = KivoInsertHandle(find);
  if (handle == nullptr) {
    return INVALID_HANDLE_VALUE;
  }
  SetLastError(ERROR_SUCCESS);
  return handle;
}

BOOL FindNextFileA(HANDLE handle, LPWIN32_FIND_DATAA findData) {
  auto find = KivoKernel::HandleAs<FindObject>(handle);
  if (find == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (findData == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The index stays at the end, so further calls give the same error and leave findData untouched.
  if (find->next >= find->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *findData = find->entries[find->next++];
  return TRUE;
}

BOOL FindClose(HANDLE handle) {
  if (!KivoKernel::CloseHandleOf(handle, IsFind)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
