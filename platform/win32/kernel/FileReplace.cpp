// Replacing a file in one step and flushing written data to the disk, for files that must survive
// a crash or a power cut (saves): write a temporary file, commit it, rename it over the old one.
#include "platform/win32/kernel/PathMapping.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The rename itself reaches the disk only when its folder is flushed too.
void SyncFolderOf(const std::string& mappedPath) {
  const std::size_t slash = mappedPath.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : mappedPath.substr(0, slash));
  const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor >= 0) {
    fsync(descriptor);
    close(descriptor);
  }
}

} // namespace

BOOL MoveFileExA(LPCSTR existingName, LPCSTR newName, DWORD flags) {
  if (existingName == nullptr || newName == nullptr ||
      (flags & ~(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if ((flags & MOVEFILE_REPLACE_EXISTING) == 0) {
    if (!MoveFileA(existingName, newName)) {
      return FALSE;
    }
  } else {
    const std::string from = KivoMapPath(existingName);
    const std::string to = KivoMapPath(newName);
    if (std::rename(from.c_str(), to.c_str()) != 0) {
      return KivoKernel::FailWithErrno(errno, errno == ENOENT ? from : to, FALSE);
    }
  }
  if ((flags & MOVEFILE_WRITE_THROUGH) != 0) {
    SyncFolderOf(KivoMapPath(newName));
  }
  return TRUE;
}

int _fileno(FILE* file) {
  if (file == nullptr) {
    errno = EINVAL;
    return -1;
  }
  return fileno(file);
}

int _commit(int descriptor) {
  return fsync(descriptor) == 0 ? 0 : -1;
}
