// OutputDebugStringA's destination: stderr, or the sink a test has set.
#include "platform/win32/kernel/DebugOutput.h"

#include "platform/win32/Kernel.h"

#include <cstdio>
#include <mutex>

namespace {

// Debug text goes to one shared sink, or to stderr while that is empty, and this lock covers both
// replacing the sink and writing to it. A Capture installs a sink that appends to its own state.
std::mutex& SinkLock() {
  static std::mutex lock;
  return lock;
}

KivoDebugOutput::Sink& CurrentSink() {
  static KivoDebugOutput::Sink sink;
  return sink;
}

} // namespace

namespace KivoDebugOutput {

Sink SetSink(Sink sink) {
  std::lock_guard guard(SinkLock());
  Sink previous = std::move(CurrentSink());
  CurrentSink() = std::move(sink);
  return previous;
}

struct Capture::State {
  mutable std::mutex lock;
  std::string text;
};

Capture::Capture() : mState(std::make_shared<State>()) {
  mPrevious = SetSink([state = mState](std::string_view text) {
    std::lock_guard guard(state->lock);
    state->text.append(text);
  });
}

Capture::~Capture() {
  // Puts back the sink found at construction, so overlapping captures must end in reverse order.
  SetSink(std::move(mPrevious));
}

std::string Capture::Text() const {
  std::lock_guard guard(mState->lock);
  return mState->text;
}

} // namespace KivoDebugOutput

void OutputDebugStringA(LPCSTR text) {
  if (text == nullptr) {
    return;
  }
  // Lines from several threads stay whole.
  std::lock_guard guard(SinkLock());
  // The sink runs under the lock and must not call OutputDebugStringA or SetSink itself.
  if (CurrentSink()) {
    CurrentSink()(text);
  } else {
    std::fputs(text, stderr);
  }
}
