// File attributes read from the folder entry alone.
#include "platform/win32/kernel/PathMapping.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

// Fills the Windows attribute record from one stat call on the mapped path, plus an access check
// for the read-only flag. The file is never opened, and the record is left untouched on failure.
BOOL GetFileAttributesExA(LPCSTR fileName, GET_FILEEX_INFO_LEVELS level, LPVOID information) {
  if (fileName == nullptr || information == nullptr || level != GetFileExInfoStandard) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string path = KivoMapPath(fileName);
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    return KivoKernel::FailWithErrno(errno, path, FALSE);
  }
  auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(information);
  DWORD attributes = 0;
  if (S_ISDIR(info.st_mode)) {
    attributes |= FILE_ATTRIBUTE_DIRECTORY;
  }
  if (access(path.c_str(), W_OK) != 0) {
    attributes |= FILE_ATTRIBUTE_READONLY;
  }
  // FILE_ATTRIBUTE_NORMAL is only valid alone, so it is used when no other flag is set.
  data->dwFileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
  data->ftCreationTime = KivoKernel::FileTimeOf(info.st_ctim.tv_sec, info.st_ctim.tv_nsec);
  data->ftLastAccessTime = KivoKernel::FileTimeOf(info.st_atim.tv_sec, info.st_atim.tv_nsec);
  data->ftLastWriteTime = KivoKernel::FileTimeOf(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
  const auto size = static_cast<unsigned long long>(info.st_size);
  // The size is split into two 32-bit halves: 5368709120 bytes give high 1 and low 1073741824.
  data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
  return TRUE;
}
