/*
 * Carries one HTTP request at a time on a worker thread while the owner polls for the result.
 * SendRequest resets the object, splits the address and starts the worker, which connects, sends,
 * feeds the reply to an HttpResponseParser and settles the result. Both threads use the result and
 * the stop and alive flags, and bodyLock guards the response body. During demo playback no worker
 * starts; SyncResultWithDemo takes results from the demo instead, and writes them to it while
 * recording.
 */
#include "framework/HttpTransfer.h"

#include "framework/CrashWindows.h"
#include "framework/KivoAppBase.h"
#include "platform/win32/Windows.h"
#include "platform/win32/Winsock.h"

#include <cstdlib>

namespace Kivo {

namespace {

// Milliseconds that one select waits before the stop flag is looked at again, so a stop is noticed
// within about a tenth of a second during socket waits.
constexpr unsigned kSelectSlice = 100;

std::atomic<int> gNextTransferId{1};

// Playback matches recorded results to transfers by this id, so the number and order of draws must
// be the same in recording and replay. The first transfer draws 1 on construction, and its first
// request draws 2 in ResetTransfer and 3 in ParseUrl.
int DrawTransferId() {
  return gNextTransferId.fetch_add(1);
}

} // namespace

HTTPTransfer::HTTPTransfer() : transferId(DrawTransferId()) {}

HTTPTransfer::~HTTPTransfer() {
  Abort();
  // Abort only raises flags. A worker inside a blocking name lookup sees them when the lookup
  // returns, so this wait can last that long.
  while (workerAlive) {
    Sleep(20);
  }
}

void HTTPTransfer::SendRequest(const std::string& request) {
  // Has to come before the request is stored, because the reset inside it clears requestText.
  ParseUrl();
  requestText = request;
  StartWorker();
}

void HTTPTransfer::ParseUrl() {
  ResetTransfer();
  transferId = DrawTransferId();
  url = crashServerAddress;
  stopRequested = false;
  abortRequested = false;
  result = TRANSFER_IN_PROGRESS;
  {
    std::lock_guard guard(bodyLock);
    responseBody.clear();
  }
  port = 80;
  // An address of name:8080/up gives host name, port 8080 and path /up. Anything up to a leading
  // double slash is skipped, and a missing path becomes a single slash.
  std::size_t start = url.find("//");
  start = start == std::string::npos ? 0 : start + 2;
  std::size_t slash = url.find('/', start);
  if (slash == std::string::npos) {
    host = url.substr(start);
    path.assign(1, '/');
  } else {
    host = url.substr(start, slash - start);
    path = url.substr(slash);
  }
  std::size_t colon = host.find(':');
  if (colon != std::string::npos) {
    // Text that is not a number gives port 0, which RunWorker turns into a connect failure.
    port = std::atoi(host.c_str() + colon + 1);
    host.erase(colon);
  }
}

void HTTPTransfer::StartWorker() {
  running = true;
  if (gKivoApp != nullptr && gKivoApp->playingDemo) {
    return; // a replay takes its results from the demo, not from the network
  }
  // Set before the thread starts: a worker that finished quickly would otherwise have its false
  // overwritten, and later waits would never end.
  workerAlive = true;
  mIdleSoFar = 0;
  // If no thread was created, nothing else would clear the flags, so that is done here.
  if (_beginthread(&HTTPTransfer::TransferThread, 0, this) == static_cast<std::uintptr_t>(-1)) {
    SetResultAndStop(TRANSFER_SOCKET_ERROR);
    workerAlive = false;
    running = false;
  }
}

void HTTPTransfer::Abort() {
  stopRequested = true;
  abortRequested = true;
}

void HTTPTransfer::ResetTransfer() {
  // The old worker reads the host and the request without a lock, so it must be gone before they
  // are cleared. The stop flags are lowered only after that, or it would carry on.
  if (workerAlive) {
    Abort();
    WaitUntilDone();
    while (workerAlive) {
      Sleep(20);
    }
  }
  transferId = DrawTransferId();
  result = TRANSFER_NOT_STARTED;
  lastRecordedResult = TRANSFER_NOT_STARTED;
  {
    std::lock_guard guard(bodyLock);
    responseBody.clear();
  }
  stopRequested = false;
  abortRequested = false;
  url.clear();
  requestText.clear();
  path.clear();
  running = false;
}

void HTTPTransfer::WaitUntilDone() {
  while (running && workerAlive) {
    SyncResultWithDemo();
    Sleep(20);
  }
  // Picks up a result the worker stored after the last sync in the loop.
  SyncResultWithDemo();
}

TransferResult HTTPTransfer::PollResult() {
  SyncResultWithDemo();
  return result;
}

void HTTPTransfer::SyncResultWithDemo() {
  KivoAppBase* app = gKivoApp;
  if (app == nullptr) {
    return;
  }
  if (app->playingDemo) {
    if (app->demoClosing || app->demoBroken || !app->ReadDemoCommandHeader() || app->demoShortCommand ||
        app->demoCommand != DEMO_HTTP_RESULT) {
      return;
    }
    // Marks the start of the payload, so that it can be read again by the transfer whose id it
    // carries.
    const int start = app->demoBuffer.ReadBitPos();
    DemoPayload payload;
    std::string error;
    if (!ReadDemoPayload(app->demoBuffer, {0, false, DEMO_HTTP_RESULT}, payload, error)) {
      app->demoNeedHeader = true;
      app->BreakDemoPlayback(error);
      return;
    }
    if (payload.id != transferId) {
      app->demoBuffer.SeekRead(start); // another transfer's result: it stays pending
      return;
    }
    app->demoNeedHeader = true;
    result = static_cast<TransferResult>(payload.value);
    lastRecordedResult = result;
    std::lock_guard guard(bodyLock);
    responseBody = payload.text;
    return;
  }
  if (app->recordingDemo && result != lastRecordedResult) {
    // The worker may change the result while the record is being written. Working from one copy
    // keeps the record consistent, and a later change still differs from lastRecordedResult and is
    // written by the next sync. The body is left out while the transfer is in progress, as it is
    // still growing.
    const TransferResult now = result;
    app->WriteDemoCommand(false, DEMO_HTTP_RESULT);
    app->demoBuffer.PutInt32(transferId);
    app->demoBuffer.PutByte(static_cast<std::uint8_t>(now));
    app->demoBuffer.PutString(now == TRANSFER_IN_PROGRESS ? std::string() : ResponseBody());
    lastRecordedResult = now;
  }
}

std::string HTTPTransfer::ResponseBody() {
  std::lock_guard guard(bodyLock);
  return responseBody;
}

void HTTPTransfer::SetResultAndStop(TransferResult code) {
  result = code;
  stopRequested = true;
}

void HTTPTransfer::TransferThread(void* self) {
  static_cast<HTTPTransfer*>(self)->RunWorker();
}

// Waits until the socket is ready. Returns false after storing a failure, but true when a stop was
// requested, so callers must check stopRequested themselves. The sets are rebuilt on each pass
// because select overwrites them.
bool HTTPTransfer::WaitSocket(bool forReading, bool forWriting) {
  while (!stopRequested) {
    Winsock::fd_set readSet, writeSet, exceptSet;
    Winsock::FdZero(&readSet);
    Winsock::FdZero(&writeSet);
    Winsock::FdZero(&exceptSet);
    if (forReading) {
      Winsock::FdSet(socket, &readSet);
    }
    if (forWriting) {
      Winsock::FdSet(socket, &writeSet);
    }
    // Windows reports a failed non-blocking connect through this set, not through the writable
    // one.
    Winsock::FdSet(socket, &exceptSet);
    Winsock::timeval slice{0, static_cast<LONG>(kSelectSlice * 1000)};
    int ready = Winsock::select(0, &readSet, &writeSet, &exceptSet, &slice);
    if (ready == Winsock::SOCKET_ERROR || Winsock::FdIsSet(socket, &exceptSet)) {
      SetResultAndStop(TRANSFER_SOCKET_ERROR);
      return false;
    }
    if (Winsock::FdIsSet(socket, &readSet) || Winsock::FdIsSet(socket, &writeSet)) {
      return true;
    }
    // Idle time adds up across calls and is reset only when bytes are sent or received, so the
    // limit covers silence and not the whole transfer.
    mIdleSoFar += kSelectSlice;
    if (mIdleSoFar >= mIdleTimeout) {
      SetResultAndStop(TRANSFER_TIMED_OUT);
      return false;
    }
  }
  return true;
}

void HTTPTransfer::RunWorker() {
  Winsock::WSADATA data;
  Winsock::WSAStartup(Winsock::MAKEWORD(1, 1), &data);
  HttpResponseParser parser;
  socket = Winsock::socket(Winsock::AF_INET, Winsock::SOCK_STREAM, 0);
  if (socket == Winsock::INVALID_SOCKET) {
    socket = 0;
    SetResultAndStop(TRANSFER_SOCKET_ERROR);
  } else {
    Winsock::u_long nonBlocking = 1;
    Winsock::ioctlsocket(socket, Winsock::FIONBIO, &nonBlocking);
  }

  while (!stopRequested) { // one pass; every way out goes to the end
    Winsock::u_long address = Winsock::inet_addr(host.c_str());
    // A numeric address is used directly; a name goes through the lookup, of which only the first
    // address is tried.
    if (address == Winsock::INADDR_NONE) {
      Winsock::hostent* entry = Winsock::gethostbyname(host.c_str());
      if (entry != nullptr && entry->h_addr_list != nullptr && entry->h_addr_list[0] != nullptr) {
        address = *reinterpret_cast<const Winsock::u_long*>(entry->h_addr_list[0]);
      }
    }
    if (address == Winsock::INADDR_NONE) {
      SetResultAndStop(TRANSFER_RESOLVE_FAILED);
      break;
    }

    Winsock::sockaddr_in target{};
    target.sin_family = Winsock::AF_INET;
    target.sin_port = Winsock::htons(static_cast<Winsock::u_short>(port));
    target.sin_addr.S_addr = address;
    if (port <= 0 || port > 0xFFFF) {
      SetResultAndStop(TRANSFER_CONNECT_FAILED);
      break;
    }
    if (Winsock::connect(socket, reinterpret_cast<const Winsock::sockaddr*>(&target), sizeof(target)) != 0) {
      // Would-block means that the connect is under way, and the socket turns writable once it
      // succeeds. WaitSocket stores a socket error on failure, which is replaced by the connect
      // failure here; a timeout is kept.
      if (Winsock::WSAGetLastError() != Winsock::WSAEWOULDBLOCK) {
        SetResultAndStop(TRANSFER_CONNECT_FAILED);
      } else if (!WaitSocket(false, true) && result != TRANSFER_TIMED_OUT) {
        SetResultAndStop(TRANSFER_CONNECT_FAILED);
      }
    }

    while (!requestText.empty() && !stopRequested) {
      if (!WaitSocket(false, true)) {
        break;
      }
      int sent = Winsock::send(socket, requestText.data(), static_cast<int>(requestText.size()), 0);
      if (sent < 1) {
        // A full send buffer is no failure: wait until it drains.
        if (sent < 0 && Winsock::WSAGetLastError() == Winsock::WSAEWOULDBLOCK) {
          continue;
        }
        SetResultAndStop(TRANSFER_SEND_FAILED);
        break;
      }
      mIdleSoFar = 0;
      // A send may take only part of the text: after 600 of 1000 bytes, the remaining 400 go out
      // on the next pass.
      requestText.erase(0, static_cast<std::size_t>(sent));
    }

    while (!stopRequested) {
      if (!WaitSocket(true, false) || stopRequested) {
        break;
      }
      char piece[256];
      int got = Winsock::recv(socket, piece, sizeof(piece), 0);
      if (got < 0 && Winsock::WSAGetLastError() == Winsock::WSAEWOULDBLOCK) {
        continue;
      }
      // Zero is an orderly close and a negative value an error; for the parser both are the end of
      // the input.
      if (got < 1) {
        parser.Finish();
        break;
      }
      mIdleSoFar = 0;
      HttpResponseParser::State state = parser.Feed(piece, static_cast<std::size_t>(got));
      {
        std::lock_guard guard(bodyLock);
        // Copies only the new tail: with 256 bytes already here and 300 in the parser, 44 are
        // appended.
        responseBody.append(parser.Body(), responseBody.size()); // the body only grows
      }
      if (state != HttpResponseParser::State::Running) {
        break;
      }
    }
    if (parser.GetState() == HttpResponseParser::State::Failed) {
      SetResultAndStop(parser.Failure());
    }
    break;
  }

  if (socket != 0) {
    Winsock::closesocket(socket);
  }
  socket = 0;
  Winsock::WSACleanup();
  // An abort overrides whatever result was reached. A result still in progress becomes done only
  // if the parser saw the whole response. This is settled before the flags below are cleared,
  // because waiting callers read the result after that.
  if (abortRequested) {
    SetResultAndStop(TRANSFER_ABORTED);
  } else if (result == TRANSFER_IN_PROGRESS) {
    result = parser.GetState() == HttpResponseParser::State::Done ? TRANSFER_DONE : TRANSFER_INCOMPLETE;
  }
  workerAlive = false;
  running = false;
}

} // namespace Kivo
