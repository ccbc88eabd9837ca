// Reads an HTTP/1.x response as it arrives: the status line, the headers the transfer cares
// about, and a body by Content-Length, in chunks, or up to the close of the connection. Whatever
// the peer sends, the text it keeps stays below its limit.
#pragma once

#include <cstddef>
#include <string>

namespace Kivo {

// The outcome of a transfer, as the upload polls it.
enum TransferResult : unsigned char {
  TRANSFER_DONE = 0,
  TRANSFER_NOT_STARTED = 1,
  TRANSFER_IN_PROGRESS = 2,
  TRANSFER_NOT_FOUND = 3,    // status 404
  TRANSFER_HTTP_ERROR = 4,   // another status than 200, or no status line at all
  TRANSFER_ABORTED = 5,      // Abort
  TRANSFER_SOCKET_ERROR = 6, // the socket failed, or the answer outgrew the limit
  TRANSFER_RESOLVE_FAILED = 7,
  TRANSFER_CONNECT_FAILED = 8,
  TRANSFER_SEND_FAILED = 9,
  TRANSFER_INCOMPLETE = 10, // the connection closed before the announced body was complete
  TRANSFER_TIMED_OUT = 11,  // the peer was silent for longer than the transfer waits
};

class HttpResponseParser {
public:
  enum class State { Running, Done, Failed };

  static constexpr std::size_t kDefaultLimit = 1 << 20;

  explicit HttpResponseParser(std::size_t limit = kDefaultLimit) : mLimit(limit) {}

  // Takes the next bytes of the response; Running while it wants more.
  State Feed(const char* data, std::size_t size);
  // The peer closed the connection (or it failed): the final state.
  State Finish();

  State GetState() const { return mState; }
  // The failure's TransferResult; TRANSFER_DONE unless the state is Failed.
  TransferResult Failure() const { return mFailure; }
  const std::string& Body() const { return mBody; }

private:
  enum class Phase { Headers, LengthBody, ChunkedBody, ClosedBody };

  State Fail(TransferResult code);
  State Run();
  bool TakeLine(std::string& line);
  void HeaderLine(const std::string& line);

  std::size_t mLimit;
  State mState = State::Running;
  TransferResult mFailure = TRANSFER_DONE;
  Phase mPhase = Phase::Headers;
  std::string mPending; // received, not yet consumed
  std::string mBody;
  bool mStatusSeen = false;
  bool mChunked = false;
  long long mAnnounced = 0;
  long long mMissing = 0; // of the announced length, or of the current chunk
  std::size_t mSkip = 0;  // the line break after a chunk's data
};

} // namespace Kivo
