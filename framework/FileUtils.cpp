/*
 * Creates and deletes folder trees, reads write times and replaces files as a whole, through
 * Windows and C runtime calls. ReplaceFileWithBytes only supplies a writer; ReplaceFileWith
 * handles the flush, the rename and the cleanup around it. Failures come back as false or 0,
 * except from MakeDirectories, which reports nothing.
 */
#include "framework/FileUtils.h"

#include "framework/PathUtils.h"

#include "platform/win32/Windows.h"

#include <cstdio>

namespace Kivo {

namespace {

bool IsLink(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

} // namespace

void MakeDirectories(const std::string& path) {
  // Each separator ends one level: for a\b\c the loop makes a and a\b, and the call after it makes
  // the full path.
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '\\' || path[i] == '/') {
      _mkdir(path.substr(0, i).c_str());
    }
  }
  _mkdir(path.c_str());
}

bool DeleteDirectoryTree(const std::string& directory) {
  // Refuses an empty path and a lone separator, which would name the root of the current drive.
  if (directory.size() < 2) {
    return false;
  }
  // A link in place of the folder is never walked: what it points to is not ours to delete. The
  // search lists a link as itself, where the attribute query would describe its target.
  WIN32_FIND_DATAA root;
  // FindFirstFile fails on a path that ends in a slash, hence the trimming.
  HANDLE rootFind = FindFirstFileA(RemoveTrailingSlash(directory).c_str(), &root);
  if (rootFind == INVALID_HANDLE_VALUE) {
    return false;
  }
  FindClose(rootFind);
  if (IsLink(root.dwFileAttributes) || (root.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return false;
  }
  std::string prefix = directory;
  if (prefix.back() != '\\' && prefix.back() != '/') {
    prefix.push_back('\\');
  }
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA((prefix + "*.*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) {
    return false;
  }
  bool complete = true;
  do {
    const std::string name = entry.cFileName;
    if (name == "." || name == "..") {
      continue;
    }
    const std::string child = prefix + name;
    const bool folder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (folder && !IsLink(entry.dwFileAttributes)) {
      // The recursive call stands first, so an earlier failure does not short-circuit it and the
      // remaining children are still deleted.
      complete = DeleteDirectoryTree(child) && complete;
    } else if (!DeleteFileA(child.c_str())) {
      complete = false;
    }
  } while (FindNextFileA(find, &entry));
  // An open search keeps the folder in use, so it is closed before the folder is removed.
  FindClose(find);
  if (_rmdir(directory.c_str()) != 0) {
    complete = false;
  }
  return complete;
}

std::int64_t GetFileModificationTime(const std::string& path) {
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA(path.c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) {
    return 0;
  }
  FindClose(find);
  const std::uint64_t ticks = (static_cast<std::uint64_t>(entry.ftLastWriteTime.dwHighDateTime) << 32) |
                              entry.ftLastWriteTime.dwLowDateTime;
  // File times count 100-nanosecond ticks from 1601. The subtraction moves the origin to 1970 and
  // the division yields seconds: 116444736010000000 ticks give 1.
  return (static_cast<std::int64_t>(ticks) - 116444736000000000LL) / 10000000LL;
}

bool ReplaceFileWith(const std::string& path,
                     const std::function<bool(const std::string& temporary)>& write) {
  const std::string temporary = path + ".tmp";
  bool ok = write(temporary);
  if (ok) {
    // Written and closed by `write`; on the disk before the rename makes it the file.
    std::FILE* file = KivoFileOpen(temporary.c_str(), "rb");
    ok = file != nullptr && _commit(_fileno(file)) == 0;
    if (file != nullptr) {
      std::fclose(file);
    }
  }
  ok = ok && MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) {
    DeleteFileA(temporary.c_str());
  }
  return ok;
}

bool ReplaceFileWithBytes(const std::string& path, const void* data, std::size_t size) {
  return ReplaceFileWith(path, [&](const std::string& temporary) {
    std::FILE* file = KivoFileOpen(temporary.c_str(), "wb");
    if (file == nullptr) {
      return false;
    }
    // Zero bytes skip the write, so data may be null then and an empty file results.
    bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
    // The flush and the close stand left of ok, so they run even after a failed write; Windows
    // would not delete the temporary file while it is open.
    ok = std::fflush(file) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    return ok;
  });
}

} // namespace Kivo
