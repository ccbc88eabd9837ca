/*
 * Turns response bytes arriving in pieces of any size into a body and a final state. Feed appends
 * to a pending buffer and Run consumes what it can, going from the headers to one of three body
 * phases; an incomplete line or chunk waits there for the next Feed. Finish reports the end of the
 * connection. Done and Failed are final: later calls return them unchanged.
 */
#include "framework/HttpResponseParser.h"

#include "framework/StringUtils.h"

#include <algorithm>
#include <cstdlib>

namespace Kivo {

namespace {

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

} // namespace

// Returns the new state so that callers can fail and return in one statement. The body gathered so
// far is kept.
HttpResponseParser::State HttpResponseParser::Fail(TransferResult code) {
  mState = State::Failed;
  mFailure = code;
  mPending.clear();
  return mState;
}

HttpResponseParser::State HttpResponseParser::Feed(const char* data, std::size_t size) {
  if (mState != State::Running) {
    return mState;
  }
  mPending.append(data, size);
  return Run();
}

HttpResponseParser::State HttpResponseParser::Finish() {
  if (mState != State::Running) {
    return mState;
  }
  if (!mStatusSeen) {
    return Fail(TRANSFER_HTTP_ERROR);
  }
  // Only a body without a length or chunks ends with the connection. If 10 bytes were announced
  // and 7 came, the state is still Running here and the transfer counts as incomplete.
  if (mPhase != Phase::ClosedBody) {
    return Fail(TRANSFER_INCOMPLETE);
  }
  mState = State::Done;
  return mState;
}

// Without a full line break nothing is consumed, so a line split between two pieces is found whole
// later. A blank line returns true with empty text, which ends the headers.
bool HttpResponseParser::TakeLine(std::string& line) {
  std::size_t end = mPending.find("\r\n");
  if (end == std::string::npos) {
    return false;
  }
  line.assign(mPending, 0, end);
  mPending.erase(0, end + 2);
  return true;
}

void HttpResponseParser::HeaderLine(const std::string& line) {
  // In "HTTP/1.1 200 OK" the code occupies offsets 9 to 11, so 12 characters are the least that
  // hold it.
  if (StartsWith(line, "HTTP/1.")) {
    // A line too short to hold a status code is no 200.
    std::string code = line.size() >= 12 ? line.substr(9, 3) : std::string();
    if (code == "404") {
      Fail(TRANSFER_NOT_FOUND);
    } else if (code != "200") {
      Fail(TRANSFER_HTTP_ERROR);
    } else {
      mStatusSeen = true;
    }
    return;
  }
  if (line == "Transfer-Encoding: chunked") {
    mChunked = true;
  } else if (StartsWith(line, "Transfer-Encoding: ") && line.substr(19) != "identity") {
    mChunked = true;
  } else if (StartsWith(line, "Content-Length: ")) {
    long long length = std::strtoll(line.c_str() + 16, nullptr, 10);
    // Clamping to one above the limit keeps the number small yet still recognisable as too large:
    // with a limit of 1048576, an announced 5000000 becomes 1048577 and Run refuses it.
    mAnnounced = std::clamp<long long>(length, -1, static_cast<long long>(mLimit) + 1);
  }
}

HttpResponseParser::State HttpResponseParser::Run() {
  std::string line;
  while (mState == State::Running) {
    switch (mPhase) {
    case Phase::Headers:
      if (!TakeLine(line)) {
        return mPending.size() > mLimit ? Fail(TRANSFER_SOCKET_ERROR) : mState;
      }
      if (!line.empty()) {
        // This may fail the parser; the loop condition then ends the run.
        HeaderLine(line);
        break;
      }
      if (!mStatusSeen) {
        return Fail(TRANSFER_HTTP_ERROR);
      }
      if (mAnnounced >= 1) {
        if (mAnnounced > static_cast<long long>(mLimit)) {
          return Fail(TRANSFER_SOCKET_ERROR);
        }
        mPhase = Phase::LengthBody;
        mMissing = mAnnounced;
      } else {
        mPhase = mChunked ? Phase::ChunkedBody : Phase::ClosedBody;
      }
      break;
    case Phase::LengthBody: {
      // With 5 bytes missing and 8 pending, 5 go to the body and the other 3 are dropped once the
      // state is Done.
      std::size_t n = static_cast<std::size_t>(std::min<long long>(mMissing, mPending.size()));
      mBody.append(mPending, 0, n);
      mPending.erase(0, n);
      mMissing -= static_cast<long long>(n);
      if (mMissing == 0) {
        mState = State::Done;
        mPending.clear();
      }
      return mState;
    }
    case Phase::ChunkedBody: {
      // The line break after a chunk may itself be split: if only one of its two bytes has come,
      // mSkip stays at 1 until the next Feed.
      if (mSkip > 0) {
        std::size_t n = std::min(mSkip, mPending.size());
        mPending.erase(0, n);
        mSkip -= n;
        if (mSkip > 0) {
          return mState;
        }
      }
      // Nothing missing means that a size line comes next; a line of 1A is read as 0x1A and
      // announces 26 bytes. Otherwise an earlier chunk is still being filled.
      if (mMissing == 0) {
        if (!TakeLine(line)) {
          return mPending.size() > mLimit ? Fail(TRANSFER_SOCKET_ERROR) : mState;
        }
        int size = 0;
        if (!StringToInteger("0x" + TrimString(line), size) || size == 0) {
          // The last chunk, or a size line that is not plain hexadecimal; trailers are not read.
          mState = State::Done;
          mPending.clear();
          return mState;
        }
        // Sizes that wrapped negative or outgrow the limit are refused, not waited for.
        if (size < 0 || mBody.size() + static_cast<std::size_t>(size) > mLimit) {
          return Fail(TRANSFER_SOCKET_ERROR);
        }
        mMissing = size;
      }
      std::size_t n = static_cast<std::size_t>(std::min<long long>(mMissing, mPending.size()));
      mBody.append(mPending, 0, n);
      mPending.erase(0, n);
      mMissing -= static_cast<long long>(n);
      if (mMissing > 0) {
        return mState;
      }
      mSkip = 2;
      break;
    }
    case Phase::ClosedBody:
      // Checked before appending, so the body itself does not pass the limit.
      if (mBody.size() + mPending.size() > mLimit) {
        return Fail(TRANSFER_SOCKET_ERROR);
      }
      mBody += mPending;
      mPending.clear();
      return mState;
    }
  }
  return mState;
}

} // namespace Kivo
