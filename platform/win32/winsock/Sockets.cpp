// Windows sockets on POSIX sockets. A SOCKET is the descriptor of a socket this layer opened;
// any other value is WSAENOTSOCK, so a stray closesocket never closes someone else's file.
#include "platform/win32/Winsock.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace Winsock {

namespace {

// Each thread keeps its own last error, as on Windows, so a failure on one thread does not show on
// another. A successful call leaves the old value in place.
thread_local int tLastError = 0;

struct SocketTable {
  std::mutex lock;
  int startups = 0;
  std::set<int> open;
};

SocketTable& Table() {
  static SocketTable* table = new SocketTable; // a worker may still close its socket at exit
  return *table;
}

// Records the error itself when no WSAStartup is outstanding, so a caller only has to return its
// failure value; IsOpen works the same way.
bool Started() {
  SocketTable& table = Table();
  std::lock_guard guard(table.lock);
  if (table.startups > 0) {
    return true;
  }
  tLastError = WSANOTINITIALISED;
  return false;
}

bool IsOpen(SOCKET socket) {
  SocketTable& table = Table();
  std::lock_guard guard(table.lock);
  // The range check comes first: a value above 0x7FFFFFFF, such as INVALID_SOCKET, must be refused
  // before the cast to int could turn it into another number.
  if (socket <= static_cast<SOCKET>(0x7FFFFFFF) && table.open.count(static_cast<int>(socket)) != 0) {
    return true;
  }
  tLastError = WSAENOTSOCK;
  return false;
}

// Several errno values share one code: a non-blocking connect under way gives EINPROGRESS on POSIX
// but WSAEWOULDBLOCK on Windows, and EPIPE from a send becomes WSAECONNRESET. Anything unlisted
// becomes WSAEINVAL.
int ErrorOf(int error) {
  switch (error) {
  case EWOULDBLOCK:
  case EINPROGRESS:
    return WSAEWOULDBLOCK;
  case EINTR:
    return WSAEINTR;
  case EFAULT:
    return WSAEFAULT;
  case EMFILE:
  case ENFILE:
    return WSAEMFILE;
  case EALREADY:
    return WSAEALREADY;
  case EBADF:
  case ENOTSOCK:
    return WSAENOTSOCK;
  case EAFNOSUPPORT:
    return WSAEAFNOSUPPORT;
  case EADDRNOTAVAIL:
    return WSAEADDRNOTAVAIL;
  case ENETUNREACH:
    return WSAENETUNREACH;
  case ECONNABORTED:
    return WSAECONNABORTED;
  case ECONNRESET:
  case EPIPE:
    return WSAECONNRESET;
  case ENOBUFS:
  case ENOMEM:
    return WSAENOBUFS;
  case EISCONN:
    return WSAEISCONN;
  case ENOTCONN:
    return WSAENOTCONN;
  case ETIMEDOUT:
    return WSAETIMEDOUT;
  case ECONNREFUSED:
    return WSAECONNREFUSED;
  case EHOSTUNREACH:
    return WSAEHOSTUNREACH;
  default:
    return WSAEINVAL;
  }
}

int Fail(int error) {
  tLastError = ErrorOf(error);
  return SOCKET_ERROR;
}

struct HostStorage {
  hostent entry{};
  std::string name;
  std::vector<u_long> addresses;
  std::vector<char*> addressList;
  // Its address serves as an alias list that holds nothing but the closing null.
  char* noAliases = nullptr;
};

} // namespace

// Returns the error code itself and leaves tLastError alone. Each success raises startups by one
// and needs its own WSACleanup.
int WSAStartup(WORD version, LPWSADATA data) {
  if (data == nullptr) {
    return WSAEFAULT;
  }
  // The low byte is the major version: 0x0202 passes with major 2, while 0x0100 has major 0 and is
  // refused.
  if ((version & 0xFF) < 1) {
    return WSAVERNOTSUPPORTED;
  }
  std::memset(data, 0, sizeof(*data));
  data->wVersion = MAKEWORD(1, 1);
  data->wHighVersion = MAKEWORD(2, 2);
  std::strcpy(data->szDescription, "Sockets of the Kivo platform layer");
  std::strcpy(data->szSystemStatus, "Running");
  data->iMaxSockets = 1024;
  SocketTable& table = Table();
  std::lock_guard guard(table.lock);
  ++table.startups;
  return 0;
}

int WSACleanup() {
  SocketTable& table = Table();
  std::lock_guard guard(table.lock);
  if (table.startups == 0) {
    tLastError = WSANOTINITIALISED;
    return SOCKET_ERROR;
  }
  --table.startups;
  return 0;
}

int WSAGetLastError() {
  return tLastError;
}

void WSASetLastError(int error) {
  tLastError = error;
}

// Opens IPv4 TCP sockets only; any other family, type or protocol gives the same WSAEAFNOSUPPORT.
SOCKET socket(int family, int type, int protocol) {
  if (!Started()) {
    return INVALID_SOCKET;
  }
  if (family != AF_INET || type != SOCK_STREAM || (protocol != 0 && protocol != IPPROTO_TCP)) {
    tLastError = WSAEAFNOSUPPORT;
    return INVALID_SOCKET;
  }
  int fd = ::socket(PF_INET, ::SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    Fail(errno);
    return INVALID_SOCKET;
  }
  SocketTable& table = Table();
  std::lock_guard guard(table.lock);
  table.open.insert(fd);
  return static_cast<SOCKET>(fd);
}

int closesocket(SOCKET socket) {
  if (!Started() || !IsOpen(socket)) {
    return SOCKET_ERROR;
  }
  {
    SocketTable& table = Table();
    std::lock_guard guard(table.lock);
    // The entry goes before the descriptor is closed. After the close the system may give the same
    // number to another thread's new socket, and erasing then would drop that one from the table.
    table.open.erase(static_cast<int>(socket));
  }
  ::close(static_cast<int>(socket));
  return 0;
}

int ioctlsocket(SOCKET socket, long command, u_long* argument) {
  if (!Started() || !IsOpen(socket)) {
    return SOCKET_ERROR;
  }
  if (command != FIONBIO || argument == nullptr) {
    tLastError = WSAEINVAL;
    return SOCKET_ERROR;
  }
  int fd = static_cast<int>(socket);
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) {
    return Fail(errno);
  }
  flags = *argument != 0 ? flags | O_NONBLOCK : flags & ~O_NONBLOCK;
  return ::fcntl(fd, F_SETFL, flags) < 0 ? Fail(errno) : 0;
}

// On a non-blocking socket this usually returns SOCKET_ERROR with WSAEWOULDBLOCK while the
// connection is still being made; select then reports the outcome as writable or as an exception.
int connect(SOCKET socket, const sockaddr* address, int length) {
  if (!Started() || !IsOpen(socket)) {
    return SOCKET_ERROR;
  }
  if (address == nullptr || length < static_cast<int>(sizeof(sockaddr_in))) {
    tLastError = WSAEFAULT;
    return SOCKET_ERROR;
  }
  const auto* in = reinterpret_cast<const sockaddr_in*>(address);
  if (in->sin_family != AF_INET) {
    tLastError = WSAEAFNOSUPPORT;
    return SOCKET_ERROR;
  }
  ::sockaddr_in target{};
  target.sin_family = PF_INET;
  // Port and address are in network byte order in both structures, so they are copied without
  // swapping.
  target.sin_port = in->sin_port;
  target.sin_addr.s_addr = in->sin_addr.S_addr;
  if (::connect(static_cast<int>(socket), reinterpret_cast<const ::sockaddr*>(&target), sizeof(target)) < 0) {
    return Fail(errno);
  }
  return 0;
}

int send(SOCKET socket, const char* data, int length, int flags) {
  if (!Started() || !IsOpen(socket)) {
    return SOCKET_ERROR;
  }
  if (length < 0 || (data == nullptr && length > 0)) {
    tLastError = WSAEFAULT;
    return SOCKET_ERROR;
  }
  // Without MSG_NOSIGNAL, sending on a broken connection would raise SIGPIPE, which ends the
  // process by default; with it the call fails with EPIPE. Fewer bytes than length may be sent,
  // and the caller must send the rest.
  ssize_t sent = ::send(static_cast<int>(socket), data, static_cast<size_t>(length), flags | MSG_NOSIGNAL);
  return sent < 0 ? Fail(errno) : static_cast<int>(sent);
}

int recv(SOCKET socket, char* data, int length, int flags) {
  if (!Started() || !IsOpen(socket)) {
    return SOCKET_ERROR;
  }
  if (length < 0 || (data == nullptr && length > 0)) {
    tLastError = WSAEFAULT;
    return SOCKET_ERROR;
  }
  ssize_t got = ::recv(static_cast<int>(socket), data, static_cast<size_t>(length), flags);
  return got < 0 ? Fail(errno) : static_cast<int>(got);
}

// Runs a Win32 select on poll: the three sets are merged into one watch per socket, polled, and
// written back with only the ready sockets. The first argument is ignored. On failure the caller's
// sets stay as they were.
int select(int, fd_set* readSet, fd_set* writeSet, fd_set* exceptSet, const timeval* timeout) {
  if (!Started()) {
    return SOCKET_ERROR;
  }
  struct Watch {
    SOCKET socket;
    bool read, write, except;
  };
  std::vector<Watch> watches;
  // A socket in several sets gets one watch with several flags. The capacity bound on i keeps an
  // oversized fd_count from reading past fd_array.
  auto add = [&watches](fd_set* set, int which) {
    for (u_int i = 0; set != nullptr && i < set->fd_count && i < static_cast<u_int>(FD_SET_CAPACITY); ++i) {
      SOCKET s = set->fd_array[i];
      auto it = std::find_if(watches.begin(), watches.end(), [s](const Watch& w) { return w.socket == s; });
      if (it == watches.end()) {
        watches.push_back({s, false, false, false});
        it = watches.end() - 1;
      }
      (which == 0 ? it->read : which == 1 ? it->write : it->except) = true;
    }
  };
  add(readSet, 0);
  add(writeSet, 1);
  add(exceptSet, 2);
  // Given no descriptors, poll would simply sleep; Win32 reports an error instead.
  if (watches.empty()) {
    tLastError = WSAEINVAL;
    return SOCKET_ERROR;
  }
  // polls[i] belongs to watches[i]; the result loop relies on the equal order.
  std::vector<pollfd> polls;
  for (const Watch& w : watches) {
    if (!IsOpen(w.socket)) {
      return SOCKET_ERROR;
    }
    short events = static_cast<short>((w.read ? POLLIN : 0) | (w.write ? POLLOUT : 0));
    polls.push_back({static_cast<int>(w.socket), events, 0});
  }
  using Clock = std::chrono::steady_clock;
  const bool forever = timeout == nullptr;
  // The end is fixed once, so a retry after a signal waits only for what is left. A timeout of 2 s
  // and 500000 us gives 2500 ms; a zero timeout polls without waiting.
  const auto deadline =
      Clock::now() +
      std::chrono::milliseconds(
          forever ? 0 : static_cast<long long>(timeout->tv_sec) * 1000 + timeout->tv_usec / 1000);
  for (;;) {
    int wait = -1;
    if (!forever) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      wait = static_cast<int>(std::max<long long>(left, 0));
    }
    for (pollfd& p : polls) {
      p.revents = 0;
    }
    int ready = ::poll(polls.data(), polls.size(), wait);
    if (ready < 0 && errno != EINTR) {
      return Fail(errno);
    }
    fd_set readOut{}, writeOut{}, exceptOut{};
    int count = 0;
    for (size_t i = 0; ready > 0 && i < polls.size(); ++i) {
      const short got = polls[i].revents;
      const Watch& w = watches[i];
      // A failed connect is an error on the socket; Win32 shows it as an exception, not as writable.
      bool failed = (got & POLLERR) != 0;
      if (failed) {
        int error = 0;
        socklen_t size = sizeof(error);
        ::getsockopt(polls[i].fd, SOL_SOCKET, SO_ERROR, &error, &size);
        // After a refused connect SO_ERROR is nonzero, so failed stays true. POLLERR without a
        // pending error counts as a failure only if POLLIN is missing too.
        failed = error != 0 || (got & POLLIN) == 0;
      }
      bool hit = false;
      if (w.read && (got & (POLLIN | POLLHUP | POLLERR)) != 0) {
        FdSet(w.socket, &readOut);
        hit = true;
      }
      if (w.write && (got & POLLOUT) != 0 && !failed) {
        FdSet(w.socket, &writeOut);
        hit = true;
      }
      if (w.except && failed) {
        FdSet(w.socket, &exceptOut);
        hit = true;
      }
      count += hit ? 1 : 0;
    }
    if (count > 0 || (!forever && Clock::now() >= deadline)) {
      if (readSet != nullptr) {
        *readSet = readOut;
      }
      if (writeSet != nullptr) {
        *writeSet = writeOut;
      }
      if (exceptSet != nullptr) {
        *exceptSet = exceptOut;
      }
      // This counts set entries, not sockets: one socket both readable and writable makes count 1
      // but the result 2. On a timeout the sets come back empty and the result is 0.
      return readOut.fd_count + writeOut.fd_count + exceptOut.fd_count;
    }
  }
}

// Accepts only the full form of four decimal parts; a shorter one gives INADDR_NONE. The all-ones
// broadcast address has that same value, so a caller cannot tell the two apart.
u_long inet_addr(const char* text) {
  ::in_addr parsed{};
  if (text == nullptr || ::inet_pton(PF_INET, text, &parsed) != 1) {
    return INADDR_NONE;
  }
  return parsed.s_addr;
}

// The result points into storage owned by the calling thread and overwritten by its next lookup,
// so the caller must copy what it keeps and free nothing.
hostent* gethostbyname(const char* name) {
  if (!Started()) {
    return nullptr;
  }
  if (name == nullptr || *name == '\0') {
    tLastError = WSAHOST_NOT_FOUND;
    return nullptr;
  }
  ::addrinfo hints{};
  hints.ai_family = PF_INET;
  hints.ai_socktype = ::SOCK_STREAM;
  ::addrinfo* found = nullptr;
  if (::getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr) {
    tLastError = WSAHOST_NOT_FOUND;
    return nullptr;
  }
  thread_local HostStorage storage;
  storage.name = name;
  storage.addresses.clear();
  for (::addrinfo* a = found; a != nullptr; a = a->ai_next) {
    if (a->ai_family == PF_INET && a->ai_addr != nullptr) {
      storage.addresses.push_back(reinterpret_cast<const ::sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
    }
  }
  ::freeaddrinfo(found);
  if (storage.addresses.empty()) {
    tLastError = WSANO_DATA;
    return nullptr;
  }
  storage.addressList.clear();
  // The pointers are taken only once addresses is complete, since a later push_back could move its
  // elements and leave them dangling.
  for (u_long& address : storage.addresses) {
    storage.addressList.push_back(reinterpret_cast<char*>(&address));
  }
  storage.addressList.push_back(nullptr);
  storage.entry.h_name = storage.name.data();
  storage.entry.h_aliases = &storage.noAliases;
  storage.entry.h_addrtype = AF_INET;
  storage.entry.h_length = 4;
  storage.entry.h_addr_list = storage.addressList.data();
  return &storage.entry;
}

} // namespace Winsock
