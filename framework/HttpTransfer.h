// One hand-built HTTP request to the report server and its answer, on a worker thread of its
// own: the caller starts it and polls the result, and never blocks on the network.
#pragma once

#include "framework/HttpResponseParser.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace Kivo {

class HTTPTransfer {
public:
  HTTPTransfer();
  HTTPTransfer(const HTTPTransfer&) = delete;
  HTTPTransfer& operator=(const HTTPTransfer&) = delete;
  virtual ~HTTPTransfer();

  // Sends the whole request (request line, headers, blank line, body) to `crashServerAddress`.
  void SendRequest(const std::string& request);
  // Splits `crashServerAddress` into host, port and path for a new transfer.
  void ParseUrl();
  void Abort();
  // Back to "not started"; a running worker is aborted and waited for first.
  void ResetTransfer();
  void WaitUntilDone();
  TransferResult PollResult();

  // How long the peer may stay silent (connecting, sending or answering) before the transfer
  // ends with TRANSFER_TIMED_OUT.
  void SetIdleTimeout(unsigned milliseconds) { mIdleTimeout = milliseconds; }

  int TransferId() const { return transferId; }
  const std::string& Host() const { return host; }
  int Port() const { return port; }
  const std::string& Path() const { return path; }
  // The answer's body so far (the whole of it once the transfer has ended).
  std::string ResponseBody();

private:
  static void TransferThread(void* self);
  void StartWorker();
  // Records each change of the result while a demo is recorded; takes it from the demo while one plays.
  void SyncResultWithDemo();
  void RunWorker();
  void SetResultAndStop(TransferResult code);
  // Waits until the socket can be read or written; false after a socket error or the time-out.
  bool WaitSocket(bool forReading, bool forWriting);

  int transferId = 0;
  std::uintptr_t socket = 0;
  std::string requestText;
  std::string url;
  std::string host;
  int port = 80;
  std::string path;
  std::mutex bodyLock;
  std::string responseBody;
  std::atomic<bool> running{false};
  std::atomic<bool> workerAlive{false};
  std::atomic<bool> stopRequested{false};
  std::atomic<bool> abortRequested{false};
  std::atomic<TransferResult> result{TRANSFER_NOT_STARTED};
  TransferResult lastRecordedResult = TRANSFER_NOT_STARTED;
  unsigned mIdleTimeout = 30000;
  unsigned mIdleSoFar = 0;
};

} // namespace Kivo
