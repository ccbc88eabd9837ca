// Where OutputDebugStringA writes: stderr unless a sink is set.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace KivoDebugOutput {

using Sink = std::function<void(std::string_view text)>;
// Sets the sink (an empty one restores stderr) and returns the previous one.
Sink SetSink(Sink sink);

// Collects everything written while it lives, then restores the previous sink.
class Capture {
public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  std::string Text() const;

private:
  struct State;
  std::shared_ptr<State> mState;
  Sink mPrevious;
};

} // namespace KivoDebugOutput
