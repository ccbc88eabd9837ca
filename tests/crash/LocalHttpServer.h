// A small HTTP server on loopback for the transfer tests: each connection gets the next scripted
// answer, sent in the pieces given, and the request it sent is kept for the test to read.
#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

class LocalHttpServer {
public:
  struct Answer {
    std::vector<std::string> pieces;
    bool stall = false; // keep the connection open, silent, until the server stops
  };

  explicit LocalHttpServer(std::vector<Answer> answers) : mAnswers(std::move(answers)) {
    mListener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t size = sizeof(address);
    ::getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &size);
    mPort = ntohs(address.sin_port);
    ::listen(mListener, 8);
    mThread = std::thread([this] { Serve(); });
  }

  ~LocalHttpServer() {
    mStop = true;
    mThread.join();
    ::close(mListener);
  }

  int Port() const { return mPort; }
  std::string Address(const std::string& path = "") const {
    return "127.0.0.1:" + std::to_string(mPort) + path;
  }

  std::vector<std::string> Requests() {
    std::lock_guard guard(mLock);
    return mRequests;
  }

private:
  // True when a poll on the descriptor saw it ready before the server was told to stop.
  bool WaitReady(int fd, short events) {
    while (!mStop) {
      pollfd p{fd, events, 0};
      if (::poll(&p, 1, 20) > 0) {
        return true;
      }
    }
    return false;
  }

  std::string ReadRequest(int client) {
    std::string request;
    char piece[4096];
    while (WaitReady(client, POLLIN)) {
      ssize_t got = ::recv(client, piece, sizeof(piece), 0);
      if (got <= 0) {
        break;
      }
      request.append(piece, static_cast<size_t>(got));
      size_t end = request.find("\r\n\r\n");
      if (end == std::string::npos) {
        continue;
      }
      size_t length = 0;
      size_t header = request.find("Content-Length: ");
      if (header != std::string::npos && header < end) {
        length = std::strtoul(request.c_str() + header + 16, nullptr, 10);
      }
      if (request.size() >= end + 4 + length) {
        break;
      }
    }
    return request;
  }

  void Serve() {
    for (Answer& answer : mAnswers) {
      if (!WaitReady(mListener, POLLIN)) {
        return;
      }
      int client = ::accept(mListener, nullptr, nullptr);
      if (client < 0) {
        return;
      }
      std::string request = ReadRequest(client);
      {
        std::lock_guard guard(mLock);
        mRequests.push_back(request);
      }
      for (const std::string& piece : answer.pieces) {
        size_t sent = 0;
        while (sent < piece.size() && WaitReady(client, POLLOUT)) {
          ssize_t n = ::send(client, piece.data() + sent, piece.size() - sent, MSG_NOSIGNAL);
          if (n <= 0) {
            break;
          }
          sent += static_cast<size_t>(n);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2)); // separate pieces on the wire
      }
      if (answer.stall) {
        WaitReady(client, POLLIN | POLLRDHUP); // until the client goes or the server stops
      }
      ::close(client);
    }
  }

  std::vector<Answer> mAnswers;
  int mListener = -1;
  int mPort = 0;
  std::atomic<bool> mStop{false};
  std::mutex mLock;
  std::vector<std::string> mRequests;
  std::thread mThread;
};
