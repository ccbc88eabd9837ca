/*
 * Simulates a desktop in memory: windows, cursor, clipboard and message boxes are plain records,
 * and an audio thread stands in for a sound device. Events put in by InjectEvent wait in a queue
 * until PollEvent or WaitEvent takes them, and that is also when the simulated pointer moves.
 * Frames given to PresentFrame are kept per window for ReadWindowFrame. Message boxes are answered
 * at once from a script, or with the default answer when the script gives no usable one. mMutex
 * guards the desktop state and mAudioMutex the audio state, so a long audio callback does not hold
 * up window calls.
 */
#include "platform/host/headless/HeadlessHost.h"

#include "platform/win32/Kernel.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace Kivo {

namespace {

constexpr HostDisplayMode kDefaultDesktop{1024, 768, 32, 60};

// KIVO_DESKTOP: WIDTHxHEIGHT[xBITS][@HZ], for example 1920x1080x32@60.
HostDisplayMode DesktopFromEnvironment() {
  // A missing variable gives the default silently; a malformed one, even an empty string, gives
  // the default with a message.
  HostDisplayMode mode = kDefaultDesktop;
  const char* text = std::getenv("KIVO_DESKTOP");
  if (text == nullptr) {
    return mode;
  }
  int width = 0, height = 0, bits = 32, rate = 60;
  int fields = std::sscanf(text, "%dx%dx%d@%d", &width, &height, &bits, &rate);
  // The scan stops at the missing third "x" when the bits are left out. 1920x1080@75 fills two
  // fields, so the rate is read again from behind the "@" and the depth stays 32.
  if (fields == 2 && std::strchr(text, '@') != nullptr) {
    std::sscanf(std::strchr(text, '@') + 1, "%d", &rate);
  }
  // A rejected value is dropped as a whole: 1920x1080x15 gives 1024x768x32@60, not 1920x1080 with
  // another depth.
  bool valid = fields >= 2 && width > 0 && height > 0 && width <= 16384 && height <= 16384 &&
               (bits == 8 || bits == 16 || bits == 24 || bits == 32) && rate > 0 && rate <= 1000;
  if (!valid) {
    std::fprintf(stderr, "kivo: KIVO_DESKTOP \"%s\" is not WIDTHxHEIGHT[xBITS][@HZ]; using %dx%dx%d@%d\n",
                 text, mode.width, mode.height, mode.bitsPerPixel, mode.refreshRate);
    return mode;
  }
  return {width, height, bits, rate};
}

const char* AnswerName(HostMessageBoxAnswer answer) {
  switch (answer) {
  case HostMessageBoxAnswer::Ok:
    return "ok";
  case HostMessageBoxAnswer::Cancel:
    return "cancel";
  case HostMessageBoxAnswer::Abort:
    return "abort";
  case HostMessageBoxAnswer::Retry:
    return "retry";
  case HostMessageBoxAnswer::Ignore:
    return "ignore";
  case HostMessageBoxAnswer::Yes:
    return "yes";
  case HostMessageBoxAnswer::No:
    return "no";
  }
  return "?";
}

// Case does not matter, and the digits are the Win32 result codes from IDOK (1) to IDNO (7). On
// failure answer is left untouched.
bool ParseAnswer(std::string word, HostMessageBoxAnswer& answer) {
  for (char& c : word) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  static const std::pair<const char*, HostMessageBoxAnswer> kNames[] = {
      {"ok", HostMessageBoxAnswer::Ok},         {"1", HostMessageBoxAnswer::Ok},
      {"cancel", HostMessageBoxAnswer::Cancel}, {"2", HostMessageBoxAnswer::Cancel},
      {"abort", HostMessageBoxAnswer::Abort},   {"3", HostMessageBoxAnswer::Abort},
      {"retry", HostMessageBoxAnswer::Retry},   {"4", HostMessageBoxAnswer::Retry},
      {"ignore", HostMessageBoxAnswer::Ignore}, {"5", HostMessageBoxAnswer::Ignore},
      {"yes", HostMessageBoxAnswer::Yes},       {"6", HostMessageBoxAnswer::Yes},
      {"no", HostMessageBoxAnswer::No},         {"7", HostMessageBoxAnswer::No}};
  for (const auto& [name, value] : kNames) {
    if (word == name) {
      answer = value;
      return true;
    }
  }
  return false;
}

// Tells whether a box with these buttons could have returned the answer, so that a script cannot
// hand the caller a result it has no case for.
bool Offers(HostMessageBoxButtons buttons, HostMessageBoxAnswer answer) {
  using A = HostMessageBoxAnswer;
  switch (buttons) {
  case HostMessageBoxButtons::Ok:
    return answer == A::Ok;
  case HostMessageBoxButtons::OkCancel:
    return answer == A::Ok || answer == A::Cancel;
  case HostMessageBoxButtons::AbortRetryIgnore:
    return answer == A::Abort || answer == A::Retry || answer == A::Ignore;
  case HostMessageBoxButtons::YesNoCancel:
    return answer == A::Yes || answer == A::No || answer == A::Cancel;
  case HostMessageBoxButtons::YesNo:
    return answer == A::Yes || answer == A::No;
  case HostMessageBoxButtons::RetryCancel:
    return answer == A::Retry || answer == A::Cancel;
  }
  return false;
}

std::deque<std::string> SplitAnswers(const std::string& text) {
  std::deque<std::string> out;
  std::string word;
  // The added comma ends the last word too. Empty words vanish and white space is dropped wherever
  // it stands, so "yes, no,,ok" gives yes, no, ok.
  for (char c : text + ",") {
    if (c == ',') {
      if (!word.empty()) {
        out.push_back(word);
      }
      word.clear();
    } else if (!std::isspace(static_cast<unsigned char>(c))) {
      word += c;
    }
  }
  return out;
}

} // namespace

HeadlessHost::HeadlessHost() : mDesktop(DesktopFromEnvironment()) {
  mWorkArea = {0, 0, mDesktop.width, mDesktop.height};
}

HeadlessHost::~HeadlessHost() {
  // The audio thread uses this object's members, and destroying a std::thread that is still
  // joinable ends the program, so it has to be joined first.
  CloseAudio();
}

HeadlessHost* HeadlessHost::Active() {
  // Null when the process runs on another host. As it goes through GetHost, the first call also
  // makes the choice of host.
  return dynamic_cast<HeadlessHost*>(&GetHost());
}

void HeadlessHost::SetDesktopMode(const HostDisplayMode& mode) {
  std::lock_guard guard(mMutex);
  mDesktop = mode;
  // The work area is reset to the whole desktop, so a smaller one must be set with SetWorkArea
  // after this call, not before.
  mWorkArea = {0, 0, mode.width, mode.height};
}

void HeadlessHost::SetWorkArea(const HostRect& area) {
  std::lock_guard guard(mMutex);
  mWorkArea = area;
}

void HeadlessHost::InjectEvent(const HostEvent& event) {
  std::lock_guard guard(mMutex);
  mEvents.push_back(event);
  // Notifies a thread blocked in WaitEvent, whose condition sees that the queue is no longer
  // empty.
  mWakeup.notify_all();
}

void HeadlessHost::SetMessageBoxAnswers(const std::string& answers) {
  std::lock_guard guard(mMutex);
  mAnswers = SplitAnswers(answers);
  // Remembers the variable as it is now. Without this NextAnswer could take its present value for
  // a new script and replace the answers just set.
  const char* script = std::getenv("KIVO_MSGBOX_ANSWERS");
  mAnswersFromEnvironment = script != nullptr ? script : "";
}

std::vector<HeadlessHost::ShownMessageBox> HeadlessHost::ShownMessageBoxes() const {
  std::lock_guard guard(mMutex);
  return mShownBoxes;
}

const HeadlessHost::Window* HeadlessHost::FindWindow(HostWindowId window) const {
  std::lock_guard guard(mMutex);
  auto it = mWindows.find(window);
  return it == mWindows.end() ? nullptr : &it->second;
}

HostCursorId HeadlessHost::CurrentCursor() const {
  std::lock_guard guard(mMutex);
  return mCurrentCursor;
}

bool HeadlessHost::CursorVisible() const {
  std::lock_guard guard(mMutex);
  // Both conditions count: selecting cursor 0 hides the pointer even while ShowCursor is on.
  return mCursorVisible && mCurrentCursor != 0;
}

const HeadlessHost::Cursor* HeadlessHost::FindCursor(HostCursorId cursor) const {
  std::lock_guard guard(mMutex);
  auto it = mCursors.find(cursor);
  return it == mCursors.end() ? nullptr : &it->second;
}

bool HeadlessHost::MouseCaptured() const {
  std::lock_guard guard(mMutex);
  return mCaptured;
}

HostDisplayMode HeadlessHost::DesktopMode() const {
  std::lock_guard guard(mMutex);
  return mDesktop;
}

HostRect HeadlessHost::WorkArea() const {
  std::lock_guard guard(mMutex);
  return mWorkArea;
}

HostWindowId HeadlessHost::CreateWindow(const HostWindowDesc& desc) {
  std::lock_guard guard(mMutex);
  HostWindowId id = mNextWindow++;
  Window& window = mWindows[id];
  window.desc = desc;
  // From here on ShowWindow changes this copy; desc.visible keeps the value from creation.
  window.visible = desc.visible;
  // The back of mZOrder is the top of the stack, so a new window starts above the others.
  mZOrder.push_back(id);
  return id;
}

void HeadlessHost::DestroyWindow(HostWindowId window) {
  std::lock_guard guard(mMutex);
  // Events already queued for the window stay there. PollEvent still delivers them but no longer
  // moves the cursor for them.
  mWindows.erase(window);
  mZOrder.erase(std::remove(mZOrder.begin(), mZOrder.end(), window), mZOrder.end());
}

void HeadlessHost::ShowWindow(HostWindowId window, bool visible) {
  std::lock_guard guard(mMutex);
  auto it = mWindows.find(window);
  if (it != mWindows.end()) {
    it->second.visible = visible;
  }
}

void HeadlessHost::SetWindowTitle(HostWindowId window, const std::string& title) {
  std::lock_guard guard(mMutex);
  auto it = mWindows.find(window);
  if (it != mWindows.end()) {
    it->second.desc.title = title;
  }
}

void HeadlessHost::SetWindowClient(HostWindowId window, const HostRect& client) {
  std::lock_guard guard(mMutex);
  auto it = mWindows.find(window);
  if (it != mWindows.end()) {
    it->second.desc.client = client;
  }
}

void HeadlessHost::SetWindowFullScreen(HostWindowId window, bool fullScreen) {
  std::lock_guard guard(mMutex);
  auto it = mWindows.find(window);
  if (it != mWindows.end()) {
    it->second.fullScreen = fullScreen;
  }
}

void HeadlessHost::MinimizeWindow(HostWindowId window) {
  std::lock_guard guard(mMutex);
  auto it = mWindows.find(window);
  if (it != mWindows.end()) {
    it->second.minimized = true;
  }
}

void HeadlessHost::RestoreWindow(HostWindowId window) {
  std::lock_guard guard(mMutex);
  auto it = mWindows.find(window);
  if (it != mWindows.end()) {
    it->second.minimized = false;
  }
}

void HeadlessHost::RaiseWindow(HostWindowId window) {
  std::lock_guard guard(mMutex);
  // Unknown ids must stay out of mZOrder, because WindowAt looks its entries up with operator[],
  // which would create a window for them.
  if (mWindows.count(window) != 0) {
    mZOrder.erase(std::remove(mZOrder.begin(), mZOrder.end(), window), mZOrder.end());
    mZOrder.push_back(window);
  }
}

void HeadlessHost::PresentFrame(HostWindowId window, const HostFrame& frame) {
  // An unusable frame is ignored and the last good one stays. The pitch is in bytes, so a row 640
  // pixels wide needs at least 2560.
  if (frame.pixels == nullptr || frame.width <= 0 || frame.height <= 0 || frame.pitch < frame.width * 4) {
    return;
  }
  std::lock_guard guard(mMutex);
  auto it = mWindows.find(window);
  if (it == mWindows.end()) {
    return;
  }
  Window& target = it->second;
  // A frame that says what changed from the one before copies only that.
  const bool follows = frame.changed != nullptr && target.frameCount > 0 &&
                       target.frameWidth == frame.width && target.frameHeight == frame.height &&
                       frame.source != nullptr && target.frameSource == frame.source;
  // The source may be replaced only after the comparison above, which needs that of the previous
  // frame.
  target.frameSource = frame.source;
  // With an unchanged size this keeps the old pixels, which a partial copy relies on. After a
  // change of width the rows lie elsewhere, so the whole frame is copied.
  target.frame.resize(static_cast<std::size_t>(frame.width) * frame.height);
  // Takes right and bottom as exclusive and clips to the frame, so rectangles may reach outside
  // it. With a width of 640, x 630 and width 20 copy columns 630 to 639.
  auto copy = [&](int left, int top, int right, int bottom) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, frame.width);
    bottom = std::min(bottom, frame.height);
    for (int y = top; y < bottom; ++y) {
      const auto* source =
          reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const unsigned char*>(frame.pixels) +
                                                 static_cast<std::ptrdiff_t>(y) * frame.pitch);
      std::uint32_t* dest = target.frame.data() + static_cast<std::size_t>(y) * frame.width;
      for (int x = left; x < right; ++x) {
        // Clears the ignored top byte, so stored pixels compare equal whatever it held: 0xFF102030
        // becomes 0x00102030.
        dest[x] = source[x] & 0x00FFFFFFu;
      }
    }
  };
  if (follows) {
    // A count of 0 copies nothing, yet the frame is still counted below as shown.
    for (int i = 0; i < frame.changedCount; ++i) {
      const HostRect& r = frame.changed[i];
      copy(r.x, r.y, r.x + r.width, r.y + r.height);
    }
  } else {
    copy(0, 0, frame.width, frame.height);
  }
  target.frameWidth = frame.width;
  target.frameHeight = frame.height;
  ++target.frameCount;
}

bool HeadlessHost::ReadWindowFrame(HostWindowId window, std::vector<std::uint32_t>& pixels, int& width,
                                   int& height) {
  std::lock_guard guard(mMutex);
  auto it = mWindows.find(window);
  // A window that has not been given a frame has nothing to read; the output arguments are then
  // left as they were.
  if (it == mWindows.end() || it->second.frameCount == 0) {
    return false;
  }
  pixels = it->second.frame;
  width = it->second.frameWidth;
  height = it->second.frameHeight;
  return true;
}

bool HeadlessHost::PollEvent(HostEvent& event) {
  std::lock_guard guard(mMutex);
  if (mEvents.empty()) {
    return false;
  }
  event = mEvents.front();
  mEvents.pop_front();
  // The injected pointer moves the cursor, as a real mouse would.
  bool mouse = event.type == HostEventType::MouseMove || event.type == HostEventType::MouseButtonDown ||
               event.type == HostEventType::MouseButtonUp;
  // Event positions are relative to the client area. With the client at (100, 50), an event at
  // (10, 20) puts the cursor at (110, 70). A wheel event leaves it in place.
  auto it = mWindows.find(event.window);
  if (mouse && it != mWindows.end()) {
    mCursorX = it->second.desc.client.x + event.x;
    mCursorY = it->second.desc.client.y + event.y;
  }
  return true;
}

bool HeadlessHost::WaitEvent(HostEvent& event, int timeoutMs) {
  {
    std::unique_lock guard(mMutex);
    // A Wake that came before the wait is remembered in mWoken, so it is not lost and this returns
    // at once. Negative timeouts count as 0.
    mWakeup.wait_for(guard, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                     [this] { return !mEvents.empty() || mWoken; });
    // One wait uses up the wake, even if an event ended it. The block then releases the lock
    // before PollEvent takes it.
    mWoken = false;
  }
  // After a timeout or a bare Wake the queue may be empty, and the result is false.
  return PollEvent(event);
}

void HeadlessHost::Wake() {
  std::lock_guard guard(mMutex);
  mWoken = true;
  mWakeup.notify_all();
}

void HeadlessHost::GetCursorPosition(int& x, int& y) {
  std::lock_guard guard(mMutex);
  x = mCursorX;
  y = mCursorY;
}

void HeadlessHost::SetCursorPosition(int x, int y) {
  std::lock_guard guard(mMutex);
  mCursorX = x;
  mCursorY = y;
}

HostWindowId HeadlessHost::WindowAt(int x, int y) {
  std::lock_guard guard(mMutex);
  // Walks from the top of the stack down, so the first hit is the window that covers the others at
  // this point.
  for (auto it = mZOrder.rbegin(); it != mZOrder.rend(); ++it) {
    const Window& window = mWindows[*it];
    HostRect r = window.desc.client;
    if (window.fullScreen) {
      // Full screen covers the desktop; positions are in the frames' pixels (see SetWindowFullScreen).
      r.x = 0;
      r.y = 0;
      // Before its first frame a full-screen window keeps the size of its client area, moved to
      // (0, 0).
      if (window.frameCount > 0) {
        r.width = window.frameWidth;
        r.height = window.frameHeight;
      }
    }
    // Right and bottom edges are outside: a window at x 0 with width 640 is hit from 0 to 639, so
    // windows side by side do not share a column.
    if (window.visible && !window.minimized && x >= r.x && x < r.x + r.width && y >= r.y &&
        y < r.y + r.height) {
      return *it;
    }
  }
  return 0;
}

void HeadlessHost::CaptureMouse(bool on) {
  std::lock_guard guard(mMutex);
  mCaptured = on;
}

HostCursorId HeadlessHost::CreateSystemCursor(HostSystemCursor shape) {
  std::lock_guard guard(mMutex);
  HostCursorId id = mNextCursor++;
  Cursor& cursor = mCursors[id];
  cursor.system = true;
  cursor.shape = shape;
  return id;
}

HostCursorId HeadlessHost::CreateImageCursor(const HostCursorImage& image) {
  std::lock_guard guard(mMutex);
  HostCursorId id = mNextCursor++;
  mCursors[id].image = image;
  return id;
}

void HeadlessHost::DestroyCursor(HostCursorId cursor) {
  std::lock_guard guard(mMutex);
  mCursors.erase(cursor);
  // Without this the destroyed id would stay selected and CursorVisible could still report a
  // pointer.
  if (mCurrentCursor == cursor) {
    mCurrentCursor = 0;
  }
}

void HeadlessHost::SetCursor(HostCursorId cursor) {
  std::lock_guard guard(mMutex);
  mCurrentCursor = cursor;
}

void HeadlessHost::ShowCursor(bool visible) {
  std::lock_guard guard(mMutex);
  mCursorVisible = visible;
}

bool HeadlessHost::SetClipboardText(const std::string& text) {
  std::lock_guard guard(mMutex);
  mClipboard = text;
  return true;
}

bool HeadlessHost::GetClipboardText(std::string& text) {
  std::lock_guard guard(mMutex);
  text = mClipboard;
  return true;
}

bool HeadlessHost::NextAnswer(HostMessageBoxAnswer& answer) {
  // A changed KIVO_MSGBOX_ANSWERS is a new script; an unchanged one goes on where it was.
  const char* script = std::getenv("KIVO_MSGBOX_ANSWERS");
  std::string current = script != nullptr ? script : "";
  // Removing the variable also counts as a change, to an empty script, and drops the answers that
  // are left.
  if (current != mAnswersFromEnvironment) {
    mAnswers = SplitAnswers(current);
    mAnswersFromEnvironment = current;
  }
  if (mAnswers.empty()) {
    return false;
  }
  // The word is used up even if it cannot be parsed, so a typing error costs one box its scripted
  // answer and the next box goes on with the following word.
  std::string word = mAnswers.front();
  mAnswers.pop_front();
  if (!ParseAnswer(word, answer)) {
    std::fprintf(stderr,
                 "kivo: message box answer \"%s\" is not ok, cancel, yes, no, abort, retry or ignore\n",
                 word.c_str());
    return false;
  }
  return true;
}

HostMessageBoxAnswer HeadlessHost::ShowMessageBox(HostWindowId, const std::string& text,
                                                  const std::string& caption, HostMessageBoxButtons buttons,
                                                  HostMessageBoxIcon icon) {
  std::lock_guard guard(mMutex);
  // The default stands unless the script has a fitting answer. With "yes,retry", two YesNo boxes
  // get Yes and then No, since retry is not offered, and a third gets No because the script is
  // empty.
  HostMessageBoxAnswer answer = DefaultMessageBoxAnswer(buttons);
  HostMessageBoxAnswer scripted;
  if (NextAnswer(scripted)) {
    if (Offers(buttons, scripted)) {
      answer = scripted;
    } else {
      std::fprintf(stderr, "kivo: message box has no \"%s\" button; answering \"%s\"\n", AnswerName(scripted),
                   AnswerName(answer));
    }
  }
  std::fprintf(stderr, "kivo: message box [%s] %s -> %s\n", caption.c_str(), text.c_str(),
               AnswerName(answer));
  mShownBoxes.push_back({text, caption, buttons, icon, answer});
  return answer;
}

bool HeadlessHost::OpenAudio(const HostAudioSpec& format, HostAudioCallback callback) {
  // The old thread must be joined before mAudioThread is assigned again, since assigning to a
  // joinable std::thread ends the program. A request refused below has therefore already closed
  // the earlier output.
  CloseAudio();
  if (!callback || format.sampleRate <= 0 || format.channels <= 0 || format.channels > 8) {
    return false;
  }
  {
    std::lock_guard guard(mAudioMutex);
    mAudioSpec = format;
    mAudio = std::move(callback);
    // Output starts paused: the audio thread makes no callback until PauseAudio(false).
    mAudioPaused = true;
    mAudioStop = false;
    mAudioFramesDue = 0;
  }
  // Started last, because the thread returns as soon as it sees mAudioStop, which CloseAudio has
  // just set and the block above clears.
  mAudioThread = std::thread([this] { ConsumeAudio(); });
  return true;
}

void HeadlessHost::PauseAudio(bool paused) {
  // The callback runs under this lock, so a pause from another thread waits for a running callback
  // to finish.
  std::lock_guard guard(mAudioMutex);
  mAudioPaused = paused;
}

void HeadlessHost::CloseAudio() {
  {
    // The lock is released before the join: ConsumeAudio needs it to see mAudioStop, and holding
    // it here would leave both threads waiting. The callback must not call CloseAudio, as the
    // audio thread would then wait for itself.
    std::lock_guard guard(mAudioMutex);
    mAudioStop = true;
  }
  if (mAudioThread.joinable()) {
    mAudioThread.join();
  }
  std::lock_guard guard(mAudioMutex);
  mAudio = nullptr;
}

void HeadlessHost::SetAudioAutoConsume(bool on) {
  std::lock_guard guard(mAudioMutex);
  mAudioAutoConsume = on;
}

void HeadlessHost::PullAudio(std::vector<std::int16_t>& out, int frames) {
  std::lock_guard guard(mAudioMutex);
  // With no output open the caller still gets silence, as stereo.
  int channels = mAudio ? mAudioSpec.channels : 2;
  out.assign(static_cast<std::size_t>(std::max(frames, 0)) * channels, 0);
  // Runs the callback on the calling thread, whether or not output is paused. The lock keeps it
  // from overlapping with one from ConsumeAudio.
  if (mAudio && frames > 0) {
    mAudio(out.data(), frames);
  }
}

// Without a device the mixer is still drained at the clock's pace (virtual time in tests), so
// sounds end when they would on a real device.
void HeadlessHost::ConsumeAudio() {
  DWORD last = GetTickCount();
  std::vector<std::int16_t> scratch;
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::lock_guard guard(mAudioMutex);
    if (mAudioStop) {
      return;
    }
    DWORD now = GetTickCount();
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFFE to 3 gives 5. A
    // clock set back gives a huge value, which the limit below discards.
    DWORD elapsed = now - last;
    // Updated even while paused, so paused time is skipped and not played in a burst afterwards.
    last = now;
    if (elapsed > 10000) {
      elapsed = 0; // the clock was switched (real to virtual time), not ten seconds of sound
    }
    if (mAudioPaused || !mAudioAutoConsume || !mAudio) {
      continue;
    }
    // Counts in thousandths of a frame, so no fraction is lost. At 44100 Hz, 5 ms add 220500: 220
    // frames are due and 500 remain. The next 5 ms make 221000, which is 221 frames.
    mAudioFramesDue +=
        static_cast<std::uint64_t>(elapsed) * static_cast<std::uint64_t>(mAudioSpec.sampleRate);
    // At most 65536 frames go out in one turn, which bounds the scratch buffer. The rest stays due
    // for later turns: 10000 ms at 44100 Hz are 441000 frames, spread over seven turns.
    int frames = static_cast<int>(std::min<std::uint64_t>(mAudioFramesDue / 1000, 1u << 16));
    mAudioFramesDue -= static_cast<std::uint64_t>(frames) * 1000;
    if (frames > 0) {
      scratch.assign(static_cast<std::size_t>(frames) * mAudioSpec.channels, 0);
      mAudio(scratch.data(), frames);
    }
  }
}

} // namespace Kivo
