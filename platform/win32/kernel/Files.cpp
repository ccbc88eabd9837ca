// Win32 file functions over POSIX descriptors, every path through the mapping.
#include "platform/win32/kernel/FileObject.h"
#include "platform/win32/kernel/HandleTable.h"
#include "platform/win32/kernel/PathMapping.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using KivoKernel::FailWithErrno;
using KivoKernel::FileObject;

namespace KivoKernel {

// Implements the Win32 file calls with POSIX system calls and reports failures through the
// thread's last error. Calls that take a name pass it through KivoMapPath before touching the
// disk. CreateFileA wraps the opened descriptor in a FileObject and puts it in the handle table;
// the handle calls fetch it back through FileOf. Reading, writing, seeking and SetEndOfFile all
// work on the one file position that belongs to the descriptor, so their order matters. The
// descriptor closes when the last shared pointer to its FileObject goes, which can be after the
// handle itself was closed.
FileObject::~FileObject() {
  if (mDescriptor >= 0) {
    close(mDescriptor);
  }
}

} // namespace KivoKernel

namespace {

// Null covers both an unknown handle and a handle of another kind, such as a search. The last
// error is set here, so callers just return their own failure value. The returned pointer keeps
// the descriptor open for the whole call, even if another thread closes the handle meanwhile.
std::shared_ptr<FileObject> FileOf(HANDLE handle) {
  auto file = KivoKernel::HandleAs<FileObject>(handle);
  if (file == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
  }
  return file;
}

// GENERIC_ALL counts as both reading and writing. Access without any of the tested bits, such as
// 0, becomes O_RDONLY, because open needs one of the three modes.
int OpenFlags(DWORD access) {
  const bool read = (access & (GENERIC_READ | GENERIC_ALL)) != 0;
  const bool write = (access & (GENERIC_WRITE | GENERIC_ALL)) != 0;
  if (read && write) {
    return O_RDWR;
  }
  return write ? O_WRONLY : O_RDONLY;
}

// Follows links, so a link to a folder counts as a folder. A path that cannot be examined gives
// false, which leaves it to the later open to report the reason.
bool IsDirectory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

// The unnamed parameters (sharing, security, flags and template) have no effect. Failure is
// INVALID_HANDLE_VALUE, not null.
HANDLE CreateFileA(LPCSTR fileName, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD creation, DWORD,
                   HANDLE) {
  if (fileName == nullptr || fileName[0] == '\0') {
    SetLastError(fileName == nullptr ? ERROR_INVALID_PARAMETER : ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  const std::string path = KivoMapPath(fileName);
  const int flags = OpenFlags(access) | O_CLOEXEC;
  const bool writes = (access & (GENERIC_WRITE | GENERIC_ALL)) != 0;
  // POSIX lets a folder be opened for reading, so it has to be refused before the open.
  if (IsDirectory(path)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  int descriptor = -1;
  bool existed = false;
  switch (creation) {
  case OPEN_EXISTING:
    descriptor = open(path.c_str(), flags);
    break;
  case TRUNCATE_EXISTING:
    // Checked before the open, so a refused call leaves the file's contents alone.
    if (!writes) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
    }
    descriptor = open(path.c_str(), flags | O_TRUNC);
    break;
  case CREATE_NEW:
    descriptor = open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
    // O_EXCL makes the existence test and the creation one step; EEXIST therefore means the name
    // was already taken.
    if (descriptor < 0 && errno == EEXIST) {
      SetLastError(ERROR_FILE_EXISTS);
      return INVALID_HANDLE_VALUE;
    }
    break;
  case CREATE_ALWAYS:
  case OPEN_ALWAYS: {
    const int truncate = creation == CREATE_ALWAYS ? O_TRUNC : 0;
    // Open an existing file first, so that the caller learns whether it was there.
    for (int attempt = 0; attempt < 8 && descriptor < 0; ++attempt) {
      descriptor = open(path.c_str(), flags | truncate);
      if (descriptor >= 0) {
        existed = true;
        break;
      }
      // Only a missing file leads on to creation. Any other errno, such as EACCES, is kept for
      // FailWithErrno below.
      if (errno != ENOENT) {
        break;
      }
      // If another process creates the file between the two opens, O_EXCL fails with EEXIST and
      // the next round opens that file, so existed stays false only when this call made it. The
      // limit of 8 rounds also ends the case of a link whose target is missing: the first open
      // gives ENOENT and this one EEXIST every time.
      descriptor = open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
      if (descriptor < 0 && errno != EEXIST) {
        break;
      }
    }
    break;
  }
  default:
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (descriptor < 0) {
    return FailWithErrno(errno, path, INVALID_HANDLE_VALUE);
  }
  // The FileObject owns the descriptor from here on, so the failure return below needs no close of
  // its own.
  HANDLE handle = KivoInsertHandle(std::make_shared<FileObject>(descriptor, path));
  if (handle == nullptr) {
    return INVALID_HANDLE_VALUE;
  }
  // A successful call sets the last error too: with CREATE_ALWAYS and OPEN_ALWAYS it is the only
  // sign that the file was already there.
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

// Reads until the request is filled or the file ends, so a short count with TRUE means end of
// file. With 6 bytes left and 10 requested, read gives 6, then 0, and the call succeeds with 6.
BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped) {
  if (bytesRead != nullptr) {
    *bytesRead = 0;
  }
  auto file = FileOf(handle);
  if (file == nullptr) {
    return FALSE;
  }
  // Overlapped requests are refused, as all transfers here are synchronous. A null buffer is
  // accepted only for a request of zero bytes.
  if (overlapped != nullptr || (buffer == nullptr && bytesToRead > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto* out = static_cast<char*>(buffer);
  DWORD total = 0;
  while (total < bytesToRead) {
    const ssize_t got = read(file->Descriptor(), out + total, bytesToRead - total);
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      // Bytes that arrived before the error are still reported, since the file position has
      // already moved past them.
      if (bytesRead != nullptr) {
        *bytesRead = total;
      }
      // EBADF on a descriptor that is open means it was opened for writing only, hence the access
      // error.
      SetLastError(errno == EISDIR || errno == EBADF ? ERROR_ACCESS_DENIED : ERROR_READ_FAULT);
      return FALSE;
    }
    if (got == 0) {
      break;
    }
    total += static_cast<DWORD>(got);
  }
  if (bytesRead != nullptr) {
    *bytesRead = total;
  }
  return TRUE;
}

// Mirrors ReadFile: a partial write continues from where it stopped, so TRUE means that every byte
// was accepted by the system. It does not mean that the data has reached the disk.
BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
               LPOVERLAPPED overlapped) {
  if (bytesWritten != nullptr) {
    *bytesWritten = 0;
  }
  auto file = FileOf(handle);
  if (file == nullptr) {
    return FALSE;
  }
  if (overlapped != nullptr || (buffer == nullptr && bytesToWrite > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const auto* in = static_cast<const char*>(buffer);
  DWORD total = 0;
  while (total < bytesToWrite) {
    const ssize_t put = write(file->Descriptor(), in + total, bytesToWrite - total);
    if (put < 0) {
      if (errno == EINTR) {
        continue;
      }
      if (bytesWritten != nullptr) {
        *bytesWritten = total;
      }
      // A used-up quota counts as a full disk. EBADF here comes from a descriptor opened for
      // reading only.
      SetLastError(errno == ENOSPC || errno == EDQUOT ? ERROR_DISK_FULL
                   : errno == EBADF                   ? ERROR_ACCESS_DENIED
                                                      : ERROR_WRITE_FAULT);
      return FALSE;
    }
    total += static_cast<DWORD>(put);
  }
  if (bytesWritten != nullptr) {
    *bytesWritten = total;
  }
  return TRUE;
}

DWORD SetFilePointer(HANDLE handle, LONG distance, LONG* distanceHigh, DWORD method) {
  auto file = FileOf(handle);
  if (file == nullptr) {
    return INVALID_SET_FILE_POINTER;
  }
  // Without a high part the distance is signed, so -1 means one byte back. With one, the low part
  // is taken as unsigned: high 0 and low -1 give 4294967295, while high -1 and low -1 give -1.
  long long offset = distance;
  if (distanceHigh != nullptr) {
    offset =
        static_cast<long long>((static_cast<unsigned long long>(static_cast<DWORD>(*distanceHigh)) << 32) |
                               static_cast<DWORD>(distance));
  }
  int whence = SEEK_SET;
  if (method == FILE_CURRENT) {
    whence = SEEK_CUR;
  } else if (method == FILE_END) {
    whence = SEEK_END;
  } else if (method != FILE_BEGIN) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  // A position before the start is refused without moving, as Win32 does.
  const off_t current = lseek(file->Descriptor(), 0, whence);
  if (current < 0 || (offset < 0 && -offset > current)) {
    SetLastError(current < 0 ? ERROR_INVALID_PARAMETER : ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  // The base is already an absolute position, so the move counts from the start whatever the
  // method was. A position past the end is allowed, and the file grows only when something is
  // written there.
  const off_t position = lseek(file->Descriptor(), current + offset, SEEK_SET);
  if (position < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (distanceHigh != nullptr) {
    *distanceHigh = static_cast<LONG>(static_cast<unsigned long long>(position) >> 32);
  }
  // The low part of a large position may equal INVALID_SET_FILE_POINTER; callers tell by this.
  SetLastError(ERROR_SUCCESS);
  // A position of 5 GiB, 0x140000000, comes back as low part 0x40000000 and high part 1.
  return static_cast<DWORD>(static_cast<unsigned long long>(position) & 0xFFFFFFFFu);
}

// Asks the descriptor rather than seeking to the end, so the file position stays where it was.
DWORD GetFileSize(HANDLE handle, LPDWORD sizeHigh) {
  auto file = FileOf(handle);
  struct stat info;
  if (file == nullptr) {
    return INVALID_FILE_SIZE;
  }
  if (fstat(file->Descriptor(), &info) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_FILE_SIZE;
  }
  const auto size = static_cast<unsigned long long>(info.st_size);
  if (sizeHigh != nullptr) {
    *sizeHigh = static_cast<DWORD>(size >> 32);
  }
  // A size whose low part is 0xFFFFFFFF looks like INVALID_FILE_SIZE; the cleared error tells the
  // two apart.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size & 0xFFFFFFFFu);
}

// Cuts or extends the file at the current position, so callers move there with SetFilePointer
// first. An extended part reads as zeros.
BOOL SetEndOfFile(HANDLE handle) {
  auto file = FileOf(handle);
  if (file == nullptr) {
    return FALSE;
  }
  const off_t position = lseek(file->Descriptor(), 0, SEEK_CUR);
  if (position < 0 || ftruncate(file->Descriptor(), position) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

BOOL GetFileTime(HANDLE handle, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) {
  auto file = FileOf(handle);
  struct stat info;
  if (file == nullptr) {
    return FALSE;
  }
  if (fstat(file->Descriptor(), &info) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // POSIX keeps no creation time; the last change of the file is the nearest.
  if (creation != nullptr) {
    *creation = KivoKernel::FileTimeOf(info.st_ctim.tv_sec, info.st_ctim.tv_nsec);
  }
  if (lastAccess != nullptr) {
    *lastAccess = KivoKernel::FileTimeOf(info.st_atim.tv_sec, info.st_atim.tv_nsec);
  }
  if (lastWrite != nullptr) {
    *lastWrite = KivoKernel::FileTimeOf(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
  }
  return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime) {
  if (fileTime == nullptr || systemTime == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A FILETIME counts steps of 100 nanoseconds from 1601-01-01, split into two 32-bit halves.
  const unsigned long long ticks =
      (static_cast<unsigned long long>(fileTime->dwHighDateTime) << 32) | fileTime->dwLowDateTime;
  // The largest accepted value falls in the year 30828, so the year fits a WORD and the day
  // arithmetic stays far from overflow.
  if (ticks >= 0x8000000000000000ull) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // 10000 ticks make a millisecond, and any remainder is dropped.
  const unsigned long long milliseconds = ticks / 10000;
  long long days = static_cast<long long>(milliseconds / 86400000ull);
  const unsigned long long inDay = milliseconds % 86400000ull;
  // 1601-01-01 was a Monday.
  systemTime->wDayOfWeek = static_cast<WORD>((days + 1) % 7);
  // Civil date from a day count (days since 0000-03-01 in the proleptic Gregorian calendar).
  long long z = days + 584694; // 1601-01-01 counted from 0000-03-01
  // The calendar repeats every 400 years, which are 146097 days. Day 0 gives z = 584694, era 4 and
  // dayOfEra 306.
  const long long era = z / 146097;
  const long long dayOfEra = z - era * 146097;
  // Takes out the leap days so that dividing by 365 gives whole years. The last term matters on
  // the final day of an era: 146096 - 100 + 4 - 1 = 145999 gives year 399, where 146000 would give
  // 400.
  const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Months count from March, so a leap day comes last in its year and needs no special case. The
  // lengths from March on repeat in runs of five months with 153 days. For dayOfYear 306 the index
  // is 1532 / 153 = 10 and the day is 306 - 306 + 1 = 1.
  const long long monthIndex = (5 * dayOfYear + 2) / 153;
  const long long day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
  // Indexes 10 and 11 are January and February, which belong to the next civil year, hence the
  // added 1 below. For day 0 this gives month 1 and year 0 + 1600 + 1 = 1601.
  const long long month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
  const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  systemTime->wYear = static_cast<WORD>(year);
  systemTime->wMonth = static_cast<WORD>(month);
  systemTime->wDay = static_cast<WORD>(day);
  systemTime->wHour = static_cast<WORD>(inDay / 3600000);
  systemTime->wMinute = static_cast<WORD>(inDay / 60000 % 60);
  systemTime->wSecond = static_cast<WORD>(inDay / 1000 % 60);
  systemTime->wMilliseconds = static_cast<WORD>(inDay % 1000);
  return TRUE;
}

BOOL DeleteFileA(LPCSTR fileName) {
  if (fileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string path = KivoMapPath(fileName);
  struct stat info;
  // Folders are refused here because the errno of unlink for a folder differs between systems.
  // lstat looks at the link itself, so a link to a folder can still be deleted.
  if (lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (unlink(path.c_str()) != 0) {
    return FailWithErrno(errno, path, FALSE);
  }
  return TRUE;
}

// Never knowingly replaces another file; MoveFileExA handles replacing itself and calls this only
// without that flag.
BOOL MoveFileA(LPCSTR existingName, LPCSTR newName) {
  if (existingName == nullptr || newName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string from = KivoMapPath(existingName);
  std::string to = KivoMapPath(newName);
  struct stat info;
  // Settles that the source exists, so later errors are reported against the target path. A link
  // is moved as a link.
  if (lstat(from.c_str(), &info) != 0) {
    return FailWithErrno(errno, from, FALSE);
  }
  if (to == from) {
    // A new spelling of the same name: only the case of the last component changes.
    std::string written(newName);
    for (char& c : written) {
      if (c == '\\') {
        c = '/';
      }
    }
    // A trailing slash would leave the last component empty. A lone "/" is kept.
    while (written.size() > 1 && written.back() == '/') {
      written.pop_back();
    }
    const std::size_t slashTo = to.rfind('/');
    const std::size_t slashWritten = written.rfind('/');
    // Joins the mapped folder with the last component as the caller wrote it. If Save.dat and
    // SAVE.DAT both map to dir/Save.dat, the target becomes dir/SAVE.DAT.
    to = (slashTo == std::string::npos ? std::string() : to.substr(0, slashTo + 1)) +
         (slashWritten == std::string::npos ? written : written.substr(slashWritten + 1));
    // The spelling is the same too, so there is nothing to rename.
    if (to == from) {
      return TRUE;
    }
  } else if (lstat(to.c_str(), &info) == 0) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  // The no-replace flag covers the time since the lstat: a target created in between gives EEXIST
  // instead of being overwritten.
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno == EEXIST) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return FALSE;
    }
    // File systems without the no-replace rename: the check above has to do.
    if ((errno != EINVAL && errno != ENOSYS) || rename(from.c_str(), to.c_str()) != 0) {
      return FailWithErrno(errno, to, FALSE);
    }
  }
  return TRUE;
}

BOOL CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES) {
  if (pathName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string path = KivoMapPath(pathName);
  // What the program makes folders for is one user's saves, settings and caches.
  if (mkdir(path.c_str(), 0700) != 0) {
    // ENOENT from mkdir means that a parent folder is missing, not the new folder, so it is passed
    // on as ENOTDIR, a fault in the path.
    return FailWithErrno(errno == ENOENT ? ENOTDIR : errno, path, FALSE);
  }
  return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR pathName) {
  if (pathName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string path = KivoMapPath(pathName);
  if (rmdir(path.c_str()) != 0) {
    // Saved first, because the access call below may overwrite errno.
    const int error = errno;
    // POSIX allows either EEXIST or ENOTEMPTY for a folder with contents. ENOTDIR has two causes:
    // if the path exists, it names something other than a folder; if not, a component before the
    // last one is at fault.
    SetLastError(error == EEXIST || error == ENOTEMPTY ? ERROR_DIR_NOT_EMPTY
                 : error == ENOTDIR && access(path.c_str(), F_OK) == 0
                     ? ERROR_DIRECTORY
                     : KivoKernel::ErrorFromErrno(error, path));
    return FALSE;
  }
  return TRUE;
}

DWORD GetFileAttributesA(LPCSTR fileName) {
  if (fileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  const std::string path = KivoMapPath(fileName);
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    return FailWithErrno(errno, path, INVALID_FILE_ATTRIBUTES);
  }
  DWORD attributes = 0;
  if (S_ISDIR(info.st_mode)) {
    attributes |= FILE_ATTRIBUTE_DIRECTORY;
  }
  // Asks whether this process may write, so a file whose mode allows others to write can still
  // show as read-only.
  if (access(path.c_str(), W_OK) != 0) {
    attributes |= FILE_ATTRIBUTE_READONLY;
  }
  // FILE_ATTRIBUTE_NORMAL is valid only on its own, so it stands in when no other bit is set.
  return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
  std::vector<char> folder(4096);
  // Doubles the buffer while getcwd reports that it is too small, and gives up once it has grown
  // past 1 MiB.
  while (getcwd(folder.data(), folder.size()) == nullptr) {
    if (errno != ERANGE || folder.size() > (1u << 20)) {
      SetLastError(KivoKernel::ErrorFromErrno(errno, "."));
      return 0;
    }
    folder.resize(folder.size() * 2);
  }
  const std::size_t length = std::strlen(folder.data());
  // The result has two meanings. For "/home", a size of 5 writes nothing and returns 6, the room
  // needed with the terminator; a size of 6 copies the path and returns 5, the length without it.
  if (buffer == nullptr || size <= length) {
    return static_cast<DWORD>(length + 1);
  }
  std::memcpy(buffer, folder.data(), length + 1);
  return static_cast<DWORD>(length);
}

// The working folder belongs to the whole process, so a change affects relative paths in every
// thread.
BOOL SetCurrentDirectoryA(LPCSTR pathName) {
  if (pathName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string path = KivoMapPath(pathName);
  if (chdir(path.c_str()) != 0) {
    // As in RemoveDirectoryA, errno is saved before access can change it, and ENOTDIR on an
    // existing path means that it is not a folder.
    const int error = errno;
    SetLastError(error == ENOTDIR && access(path.c_str(), F_OK) == 0
                     ? ERROR_DIRECTORY
                     : KivoKernel::ErrorFromErrno(error, path));
    return FALSE;
  }
  return TRUE;
}
