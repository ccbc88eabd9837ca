// Windows sockets 1.1 of our platform layer, on POSIX sockets. The C library already owns these
// names (and fd_set, timeval and the FD_ macros) in the global namespace, so ours live in
// `Winsock`; the values and structure fields are the Win32 ones.
#pragma once

#include "platform/win32/Types.h"

namespace Winsock {

using SOCKET = UINT_PTR;
using u_short = std::uint16_t;
using u_long = std::uint32_t;
using u_int = std::uint32_t;

constexpr SOCKET INVALID_SOCKET = ~static_cast<SOCKET>(0);
constexpr int SOCKET_ERROR = -1;

constexpr int AF_INET = 2;
constexpr int SOCK_STREAM = 1;
constexpr int IPPROTO_TCP = 6;
constexpr long FIONBIO = static_cast<long>(0x8004667Eu);
constexpr u_long INADDR_NONE = 0xFFFFFFFFu;
constexpr u_long INADDR_ANY = 0;

constexpr int WSAEINTR = 10004;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSASYSNOTREADY = 10091;
constexpr int WSAVERNOTSUPPORTED = 10092;
constexpr int WSANOTINITIALISED = 10093;
constexpr int WSAHOST_NOT_FOUND = 11001;
constexpr int WSANO_DATA = 11004;

// Win32 calls it FD_SETSIZE, a name the C library's headers define as a macro.
constexpr int FD_SET_CAPACITY = 64;

struct WSADATA {
  WORD wVersion;
  WORD wHighVersion;
  char szDescription[257];
  char szSystemStatus[129];
  unsigned short iMaxSockets;
  unsigned short iMaxUdpDg;
  char* lpVendorInfo;
};
using LPWSADATA = WSADATA*;

struct in_addr {
  u_long S_addr; // network byte order
};

struct sockaddr {
  u_short sa_family;
  char sa_data[14];
};

struct sockaddr_in {
  short sin_family;
  u_short sin_port; // network byte order
  in_addr sin_addr;
  char sin_zero[8];
};

struct hostent {
  char* h_name;
  char** h_aliases;
  short h_addrtype;
  short h_length;
  char** h_addr_list;
};

// Win32's set: a count and an array, not a bit mask.
struct fd_set {
  u_int fd_count;
  SOCKET fd_array[FD_SET_CAPACITY];
};

struct timeval {
  LONG tv_sec;
  LONG tv_usec;
};

// The FD_ZERO, FD_SET and FD_ISSET of Win32, under names the C library's macros leave alone.
inline void FdZero(fd_set* set) {
  set->fd_count = 0;
}
inline void FdSet(SOCKET socket, fd_set* set) {
  for (u_int i = 0; i < set->fd_count; ++i) {
    if (set->fd_array[i] == socket) {
      return;
    }
  }
  if (set->fd_count < static_cast<u_int>(FD_SET_CAPACITY)) {
    set->fd_array[set->fd_count++] = socket;
  }
}
inline bool FdIsSet(SOCKET socket, const fd_set* set) {
  for (u_int i = 0; i < set->fd_count; ++i) {
    if (set->fd_array[i] == socket) {
      return true;
    }
  }
  return false;
}

constexpr WORD MAKEWORD(BYTE low, BYTE high) {
  return static_cast<WORD>(low | (high << 8));
}

inline u_short htons(u_short value) {
  return static_cast<u_short>((value >> 8) | (value << 8));
}
inline u_short ntohs(u_short value) {
  return htons(value);
}

// Every call but the byte-order ones fails with WSANOTINITIALISED until WSAStartup succeeded;
// startups are counted, each WSACleanup takes one back.
int WSAStartup(WORD version, LPWSADATA data);
int WSACleanup();
// The error of the calling thread's last failed call.
int WSAGetLastError();
void WSASetLastError(int error);

SOCKET socket(int family, int type, int protocol);
int closesocket(SOCKET socket);
// FIONBIO with a non-zero argument makes the socket non-blocking: connect then answers
// SOCKET_ERROR with WSAEWOULDBLOCK, send and recv with WSAEWOULDBLOCK when they would wait.
int ioctlsocket(SOCKET socket, long command, u_long* argument);
int connect(SOCKET socket, const sockaddr* address, int length);
// Sends without a broken-pipe signal; a closed peer is WSAECONNRESET.
int send(SOCKET socket, const char* data, int length, int flags);
int recv(SOCKET socket, char* data, int length, int flags);
// As on Win32: the first argument is ignored, the sets hold the sockets that are ready, and a
// connect that failed shows in the exception set. A null time-out waits without end.
int select(int ignored, fd_set* readSet, fd_set* writeSet, fd_set* exceptSet, const timeval* timeout);

// A dotted IPv4 address in network byte order, or INADDR_NONE for anything else.
u_long inet_addr(const char* text);
// The IPv4 addresses of a name, in storage of the calling thread that the next call reuses;
// null (WSAHOST_NOT_FOUND) when the name does not resolve.
hostent* gethostbyname(const char* name);

} // namespace Winsock
