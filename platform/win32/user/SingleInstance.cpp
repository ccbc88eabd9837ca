// Named mutexes as per-user lock files, and the per-user socket through which a second instance
// asks the first to raise its window. Both live in a private folder (0700): $XDG_RUNTIME_DIR/kivo,
// else kivo-<uid>/kivo in the temporary folder when that is ours, else one under the home; names from callers
// are reduced to a safe file name, never used as a path; a peer of another user is refused.
#include "platform/win32/user/SingleInstance.h"

#include "platform/win32/user/UserErrors.h"
#include "platform/win32/user/UserState.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace Kivo::User {

namespace {

constexpr std::size_t kMaxMessageName = 255;
constexpr int kPeerReadTimeoutMs = 500;

bool IsPrivateFolder(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
         (info.st_mode & 077) == 0;
}

bool MakePrivateFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    return false;
  }
  return IsPrivateFolder(path);
}

// A folder under the user's home, for when the shared temporary folder offers no private one.
std::string HomeRuntimeFolder() {
  std::string cache;
  const char* xdgCache = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  if (xdgCache != nullptr && xdgCache[0] == '/') {
    cache = xdgCache;
  } else if (home != nullptr && home[0] == '/') {
    cache = std::string(home) + "/.cache";
  } else {
    return {};
  }
  if (mkdir(cache.c_str(), 0700) != 0 && errno != EEXIST) {
    return {};
  }
  std::string folder = cache + "/kivo-runtime";
  return MakePrivateFolder(folder) ? folder : std::string();
}

// The folder of locks and sockets, or empty when no private one can be had. The fixed name in
// the shared temporary folder can be taken by another user first (or be a link planted there):
// it is used only when it is this user's own private folder.
std::string RuntimeFolder() {
  std::string base;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/' && IsPrivateFolder(runtime)) {
    base = runtime;
  } else {
    const char* tmp = std::getenv("TMPDIR");
    std::string shared = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
    base = shared + "/kivo-" + std::to_string(getuid());
    if (!MakePrivateFolder(base)) {
      base = HomeRuntimeFolder();
      if (base.empty()) {
        return {};
      }
    }
  }
  std::string folder = base + "/kivo";
  return MakePrivateFolder(folder) ? folder : std::string();
}

// A file name for a mutex name: safe characters only, with a hash of the whole name so that
// names differing only in the replaced characters stay apart.
std::string SafeFileName(std::string name) {
  for (const char* prefix : {"Global\\", "Local\\"}) {
    std::size_t n = std::strlen(prefix);
    if (name.size() > n && strncasecmp(name.c_str(), prefix, n) == 0) {
      name = name.substr(n);
    }
  }
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : name) {
    hash = (hash ^ c) * 16777619u;
  }
  std::string safe;
  for (char c : name) {
    bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    safe += ok ? c : '_';
    if (safe.size() == 40) {
      break;
    }
  }
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "-%08x", hash);
  return safe + suffix;
}

bool PeerIsUs(int fd) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && credentials.uid == getuid();
}

bool FillAddress(sockaddr_un& address, const std::string& path) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    return false;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// The sockets this process listens on (path -> listening process). Never destroyed: listeners
// close from the kernel's handle table while the process exits.
struct OwnSockets {
  std::mutex lock;
  std::map<std::string, pid_t> paths;
};

OwnSockets& Own() {
  static auto* own = new OwnSockets;
  return *own;
}

// Reads one request from a peer and posts its message when it names one this process registered.
void ServePeer(int fd) {
  if (!PeerIsUs(fd)) {
    return;
  }
  std::string request;
  char buffer[128];
  while (request.size() <= kMaxMessageName && request.find('\n') == std::string::npos) {
    pollfd waiting{fd, POLLIN, 0};
    if (poll(&waiting, 1, kPeerReadTimeoutMs) <= 0) {
      return;
    }
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) {
      break;
    }
    request.append(buffer, static_cast<std::size_t>(n));
  }
  PostInstanceRequest(request);
}

class Listener {
public:
  bool Start(const std::string& path) {
    sockaddr_un address;
    if (!FillAddress(address, path)) {
      return false;
    }
    mFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (mFd < 0 || pipe2(mWake, O_CLOEXEC) != 0) {
      return false;
    }
    unlink(path.c_str()); // left by an instance that ended without cleaning up; we hold the lock
    mode_t old = umask(077);
    int bound = bind(mFd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    umask(old);
    if (bound != 0 || chmod(path.c_str(), 0600) != 0 || listen(mFd, 8) != 0) {
      return false;
    }
    mPath = path;
    mPid = getpid();
    {
      std::lock_guard guard(Own().lock);
      Own().paths[path] = getpid();
    }
    mThread = std::thread([this] { Run(); });
    return true;
  }

  ~Listener() {
    if (mThread.joinable()) {
      if (mPid == getpid()) {
        char wake = 1;
        [[maybe_unused]] ssize_t ignored = write(mWake[1], &wake, 1);
        mThread.join();
        unlink(mPath.c_str());
      } else {
        mThread.detach(); // a forked copy: the thread and the socket belong to the parent
      }
    }
    if (mPid == getpid()) {
      std::lock_guard guard(Own().lock);
      Own().paths.erase(mPath);
    }
    for (int fd : {mFd, mWake[0], mWake[1]}) {
      if (fd >= 0) {
        close(fd);
      }
    }
  }

private:
  void Run() {
    for (;;) {
      pollfd waiting[2] = {{mFd, POLLIN, 0}, {mWake[0], POLLIN, 0}};
      if (poll(waiting, 2, -1) < 0) {
        if (errno == EINTR) {
          continue;
        }
        return;
      }
      if ((waiting[1].revents & POLLIN) != 0) {
        return;
      }
      if ((waiting[0].revents & POLLIN) != 0) {
        int peer = accept4(mFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer >= 0) {
          ServePeer(peer);
          close(peer);
        }
      }
    }
  }

  int mFd = -1;
  int mWake[2] = {-1, -1};
  std::string mPath;
  pid_t mPid = 0;
  std::thread mThread;
};

struct NamedMutex : KivoKernelObject {
  int fd = -1;
  std::unique_ptr<Listener> listener;

  ~NamedMutex() override {
    listener.reset();
    if (fd >= 0) {
      close(fd); // releases the lock
    }
  }
};

} // namespace

bool ParseInstanceRequest(const std::string& request, std::string& name) {
  std::size_t end = request.find('\n');
  if (end == std::string::npos || end == 0 || end > kMaxMessageName) {
    return false;
  }
  for (std::size_t i = 0; i < end; ++i) {
    if (request[i] < 0x20 || request[i] > 0x7E) {
      return false;
    }
  }
  name = request.substr(0, end);
  return true;
}

bool PostInstanceRequest(const std::string& request) {
  std::string name;
  if (!ParseInstanceRequest(request, name)) {
    return false;
  }
  UINT message = LookupRegisteredMessage(name);
  if (message == 0) {
    return false;
  }
  for (HWND top : TopLevelWindows()) {
    Post(top, message, 0, 0);
  }
  return true;
}

void BroadcastToOtherInstances(const std::string& name) {
  if (name.empty() || name.size() > kMaxMessageName) {
    return;
  }
  std::string folder = RuntimeFolder();
  if (folder.empty()) {
    return;
  }
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) {
    return;
  }
  std::string request = name + "\n";
  while (dirent* entry = readdir(dir)) {
    std::string file = entry->d_name;
    if (file.size() < 6 || file.compare(file.size() - 5, 5, ".sock") != 0) {
      continue;
    }
    std::string path = folder + "/" + file;
    {
      std::lock_guard guard(Own().lock);
      auto own = Own().paths.find(path);
      if (own != Own().paths.end() && own->second == getpid()) {
        continue; // this process posted to its own windows already
      }
    }
    struct stat info {};
    sockaddr_un address;
    if (lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != getuid() ||
        !FillAddress(address, path)) {
      continue;
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      continue;
    }
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && PeerIsUs(fd)) {
      [[maybe_unused]] ssize_t sent = send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    }
    close(fd);
  }
  closedir(dir);
}

} // namespace Kivo::User

using namespace Kivo::User;

HANDLE CreateMutexA(void*, BOOL, LPCSTR name) {
  auto mutex = std::make_shared<NamedMutex>();
  if (name == nullptr || *name == 0) {
    HANDLE handle = KivoInsertHandle(mutex);
    SetLastError(ERROR_SUCCESS);
    return handle;
  }
  std::string folder = RuntimeFolder();
  if (folder.empty()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  std::string base = folder + "/" + SafeFileName(name);
  std::string lockPath = base + ".lock";
  int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  bool first = flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (first) {
    mutex->fd = fd;
    mutex->listener = std::make_unique<Listener>();
    if (!mutex->listener->Start(base + ".sock")) {
      mutex->listener.reset(); // the lock still holds; only the hand-over is lost
    }
  } else {
    close(fd);
  }
  HANDLE handle = KivoInsertHandle(mutex);
  SetLastError(first ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
  return handle;
}
