/*
 * Keeps an in-memory copy of the registry file in step with the disk. Reads and changes both take
 * the process mutex and go through Refresh, which compares a stamp of the opened file with the
 * remembered one and parses again only when they differ. Modify also holds the file lock from
 * before Refresh until after the write, applies the change to a copy of the tree and renames a
 * finished temporary file over the registry. Contents that cannot be parsed are renamed aside, and
 * the process goes on with an empty tree.
 */
#include "platform/win32/registry/RegistryStore.h"

#include "platform/win32/Registry.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KivoRegistry {

namespace {

// A registry this large is not one we wrote.
constexpr long long kMaxFileSize = 64ll << 20;

const char* kLockSuffix = ".lock";
const char* kTempInfix = ".tmp-";

// Through the debugger output, which reaches stderr unless a sink is set.
void Report(const std::string& message) {
  const std::string line = "kivo registry: " + message + "\n";
  OutputDebugStringA(line.c_str());
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "registry" gives "." and "/registry" gives "/", so the result can be opened as a folder in both
// cases.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Creates each level in turn: "/a/b" makes "/a" and then "/a/b". Results are ignored because
// existing levels fail too; a folder that is really missing shows up when the lock file cannot be
// opened.
void MakeFolders(const std::string& folder) {
  for (std::size_t i = 1; i <= folder.size(); ++i) {
    if (i == folder.size() || folder[i] == '/') {
      mkdir(folder.substr(0, i).c_str(), 0700);
    }
  }
}

bool ReadAll(int fd, std::string& text) {
  text.clear();
  char chunk[65536];
  while (true) {
    const ssize_t count = read(fd, chunk, sizeof chunk);
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    if (count == 0) {
      return true;
    }
    text.append(chunk, static_cast<std::size_t>(count));
    // Checked after each chunk as well as against the stamp's size in Refresh, because the file
    // can grow while it is being read.
    if (static_cast<long long>(text.size()) > kMaxFileSize) {
      return false;
    }
  }
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t count = write(fd, text.data() + done, text.size() - done);
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    // A write may take only part of the text, so the next one continues from what was accepted.
    done += static_cast<std::size_t>(count);
  }
  return true;
}

// Holds an exclusive lock on the file beside the registry for as long as it lives.
class FileLock {
public:
  explicit FileLock(const std::string& registryPath) {
    MakeFolders(FolderOf(registryPath));
    // The lock sits on its own file because WriteFile replaces the registry by rename: a lock on
    // the registry itself would stay with the old inode while another process locked the new one.
    mFd = open((registryPath + kLockSuffix).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (mFd >= 0) {
      while (flock(mFd, LOCK_EX) != 0) {
        if (errno != EINTR) {
          close(mFd);
          mFd = -1;
          break;
        }
      }
    }
  }
  ~FileLock() {
    if (mFd >= 0) {
      // Closing the descriptor is what releases the lock; the lock file stays in place for the
      // next holder.
      close(mFd);
    }
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool Held() const { return mFd >= 0; }

private:
  int mFd = -1;
};

} // namespace

// The environment is read on every call, so the path can change while the process runs; Refresh
// notices this by comparing with mPath. An empty override and a relative XDG_CONFIG_HOME are
// passed over.
std::string RegistryFilePath() {
  if (const char* overridden = std::getenv("KIVO_REGISTRY"); overridden != nullptr && *overridden != '\0') {
    return overridden;
  }
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
    return std::string(config) + "/kivo/registry";
  }
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr && *home != '\0' ? home : ".") + "/.config/kivo/registry";
}

Store& Store::Instance() {
  static Store store;
  return store;
}

Store::Stamp Store::StampOf(int fd) {
  Stamp stamp;
  struct stat info;
  if (fstat(fd, &info) == 0) {
    stamp.exists = true;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = info.st_size;
    stamp.modifiedSec = info.st_mtim.tv_sec;
    stamp.modifiedNsec = info.st_mtim.tv_nsec;
    // The change time also catches an edit that kept the size and put the old modification time
    // back.
    stamp.changedSec = info.st_ctim.tv_sec;
    stamp.changedNsec = info.st_ctim.tv_nsec;
  }
  return stamp;
}

Store::Stamp Store::StampOfPath(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return Stamp();
  }
  Stamp stamp = StampOf(fd);
  close(fd);
  return stamp;
}

// Brings mTree up to date; the caller must hold mLock. haveFileLock says whether the caller
// already holds the file lock, which MoveAside needs to know.
void Store::Refresh(bool haveFileLock) {
  const std::string path = RegistryFilePath();
  if (path != mPath) {
    mPath = path;
    // The remembered stamp belongs to another path, so it must not be allowed to match.
    mLoaded = false;
  }
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A file that does not exist yet is normal and stays silent. Other errors are reported only
    // while nothing is loaded, so that repeated reads do not repeat the message.
    if (errno != ENOENT && errno != ENOTDIR) {
      if (!mLoaded) {
        Report("cannot read " + path + " (" + std::strerror(errno) + "); starting with an empty registry");
      }
    }
    mTree.clear();
    // The default stamp has exists false, so it differs from the stamp of any file that appears
    // later and forces a load.
    mStamp = Stamp();
    mLoaded = true;
    return;
  }
  // Taken before reading: if the file changes during the read, the remembered stamp is the older
  // one and the next Refresh loads again.
  const Stamp stamp = StampOf(fd);
  if (mLoaded && stamp == mStamp) {
    close(fd);
    return;
  }
  std::string text;
  const bool read = stamp.size <= kMaxFileSize && ReadAll(fd, text);
  close(fd);
  Tree tree;
  std::string error;
  // A file of zero length counts as an empty registry and skips Parse, which would refuse it as
  // "empty file".
  if (!read) {
    error = "unreadable or too large";
  } else if (text.empty() || Parse(text, tree, error)) {
    error.clear();
  }
  // Remembered for damaged contents too, so a file that cannot be moved aside is not parsed and
  // reported again on every read.
  mStamp = stamp;
  mLoaded = true;
  if (error.empty()) {
    mTree = std::move(tree);
    return;
  }
  mTree.clear();
  MoveAside(path, stamp, error, haveFileLock);
}

void Store::MoveAside(const std::string& path, const Stamp& damaged, const std::string& reason,
                      bool haveFileLock) {
  std::unique_ptr<FileLock> lock;
  // Taking the lock again while Modify holds it would block forever, since flock treats a second
  // open of the same file as another holder.
  if (!haveFileLock) {
    lock = std::make_unique<FileLock>(path);
  }
  // Another process may have replaced the file meanwhile: only the damaged file itself is moved.
  if (!(StampOfPath(path) == damaged)) {
    // This call still sees an empty tree, but the next Refresh loads the replacement whatever its
    // stamp is.
    mLoaded = false;
    return;
  }
  char when[32];
  const std::time_t now = std::time(nullptr);
  struct tm utc;
  gmtime_r(&now, &utc);
  std::strftime(when, sizeof when, "%Y%m%dT%H%M%SZ", &utc);
  std::string target = path + ".damaged-" + when;
  // Files damaged within the same second share a time stamp, so the second gets "-2", the third
  // "-3", and so on up to "-999".
  for (int n = 2; access(target.c_str(), F_OK) == 0 && n < 1000; ++n) {
    target = path + ".damaged-" + when + "-" + std::to_string(n);
  }
  if (rename(path.c_str(), target.c_str()) == 0) {
    Report(path + " is damaged (" + reason + "); moved aside to " + target +
           "; starting with an empty registry");
    // The path is now vacant, which is what the default stamp stands for.
    mStamp = Stamp();
  } else {
    Report(path + " is damaged (" + reason + ") and cannot be moved aside (" + std::strerror(errno) +
           "); starting with an empty registry");
  }
}

// A writer makes its temporary file only while it holds the file lock and renames or removes it
// before letting go, so whatever temporary file the lock's holder finds was left by a writer that
// died on the way.
void Store::RemoveStaleTemporaryFiles(const std::string& path) {
  const std::string folder = FolderOf(path);
  const std::string prefix = NameOf(path) + kTempInfix;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) {
    return;
  }
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    // Only names that continue past the prefix match: for "registry" that is "registry.tmp-" plus
    // at least one character, which leaves the registry, its lock file and damaged copies alone.
    if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) {
      unlinkat(dirfd(dir), name.c_str(), 0);
    }
  }
  closedir(dir);
}

// Writes to a temporary file in the same folder, flushes it and renames it over the registry, so a
// reader opens either the old contents or the complete new ones. The caller must hold the file
// lock.
bool Store::WriteFile(const std::string& path, const std::string& text, Stamp& written) {
  const std::string folder = FolderOf(path);
  std::string temp = path + kTempInfix + std::to_string(getpid()) + "-XXXXXX";
  // mkstemp replaces the X characters inside temp itself, so temp names the real file from here
  // on.
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    Report("cannot write " + temp + " (" + std::strerror(errno) + ")");
    return false;
  }
  bool ok = WriteAll(fd, text) && fsync(fd) == 0;
  // close comes first in the expression so that the descriptor is released even when writing
  // failed.
  ok = close(fd) == 0 && ok;
  if (ok && rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
  }
  if (!ok) {
    Report("cannot write " + path + " (" + std::strerror(errno) + ")");
    unlink(temp.c_str());
    return false;
  }
  // The rename itself must reach the disk too.
  const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {
    fsync(folderFd);
    close(folderFd);
  }
  // We hold the file lock, so the file is still the one just written.
  written = StampOfPath(path);
  return true;
}

// The mutex is taken before the file lock and both last until return, so no other thread or
// cooperating process can write between the refresh and the rename.
long Store::Modify(const std::function<long(Tree&, bool& changed)>& change) {
  std::lock_guard<std::mutex> hold(mLock);
  const std::string path = RegistryFilePath();
  FileLock lock(path);
  if (!lock.Held()) {
    Report("cannot lock " + path + kLockSuffix + " (" + std::strerror(errno) + ")");
    return ERROR_REGISTRY_IO_FAILED;
  }
  Refresh(true);
  // The change works on a copy: if it fails or the file cannot be written, mTree still matches the
  // file.
  Tree tree = mTree;
  bool changed = false;
  const long result = change(tree, changed);
  if (result != 0 || !changed) {
    return result;
  }
  Stamp written;
  RemoveStaleTemporaryFiles(path);
  if (!WriteFile(path, Serialize(tree), written)) {
    return ERROR_REGISTRY_IO_FAILED;
  }
  mTree = std::move(tree);
  // With the new file's stamp remembered, the next Refresh does not parse back what this process
  // has just written.
  mStamp = written;
  mLoaded = true;
  return result;
}

} // namespace KivoRegistry
