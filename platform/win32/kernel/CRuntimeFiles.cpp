// The C runtime's file functions, for engine code that must not call the host's with a data path.
#include "platform/win32/kernel/PathMapping.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

FILE* KivoFileOpen(const char* path, const char* mode) {
  if (path == nullptr || mode == nullptr) {
    errno = EINVAL;
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The C runtime's text flag means nothing here; descriptors never leak into started programs.
  std::string hostMode;
  for (const char* c = mode; *c != '\0'; ++c) {
    if (*c != 't') {
      hostMode += *c;
    }
  }
  hostMode += 'e';
  const std::string mapped = KivoMapPath(path);
  FILE* file = std::fopen(mapped.c_str(), hostMode.c_str());
  if (file == nullptr) {
    const int error = errno;
    SetLastError(KivoKernel::ErrorFromErrno(error, mapped));
    errno = error;
  }
  return file;
}

int _chdir(const char* path) {
  if (path == nullptr) {
    errno = EINVAL;
    return -1;
  }
  return chdir(KivoMapPath(path).c_str()) == 0 ? 0 : -1;
}

int _mkdir(const char* path) {
  if (path == nullptr) {
    errno = EINVAL;
    return -1;
  }
  // What the program makes folders for is one user's saves, settings and caches.
  return mkdir(KivoMapPath(path).c_str(), 0700) == 0 ? 0 : -1;
}

int _rmdir(const char* path) {
  if (path == nullptr) {
    errno = EINVAL;
    return -1;
  }
  return rmdir(KivoMapPath(path).c_str()) == 0 ? 0 : -1;
}

int _unlink(const char* path) {
  if (path == nullptr) {
    errno = EINVAL;
    return -1;
  }
  return unlink(KivoMapPath(path).c_str()) == 0 ? 0 : -1;
}

int _access(const char* path, int mode) {
  if (path == nullptr || (mode & ~6) != 0) {
    errno = EINVAL;
    return -1;
  }
  int hostMode = F_OK;
  if ((mode & 2) != 0) {
    hostMode |= W_OK;
  }
  if ((mode & 4) != 0) {
    hostMode |= R_OK;
  }
  return access(KivoMapPath(path).c_str(), hostMode) == 0 ? 0 : -1;
}
