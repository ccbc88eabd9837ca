// Recording a run into the demo stream, and writing the demo file.
#include "framework/KivoAppBase.h"

#include "framework/Common.h"
#include "framework/CrashReport.h"
#include "framework/FileUtils.h"
#include "framework/WidgetManager.h"
#include "render/DDInterface.h"

#include <cstdio>
#include <cstdlib>

namespace Kivo {

namespace {

// The crash reporter closes the recording at the moment of the crash.
void SaveRecordingAtCrash(KivoAppBase& app) {
  // The last recorded event may be many updates old. This command carries no data; its timing
  // prefix brings the stream up to the current updateCount before the file is written.
  app.WriteDemoCommand(false, DEMO_SKIP);
  app.SaveDemoFile();
}

// Constructing the global object stores the hook during static initialisation, so no start-up code
// has to call anything.
struct CrashSaverInstaller {
  CrashSaverInstaller() { gCrashDemoSaver = &SaveRecordingAtCrash; }
} gCrashSaverInstaller;

} // namespace

// Writes the updates passed since the last event as a 4-bit number. A gap over 15 is split into
// steps of 15, each closed by a DEMO_SKIP command that does nothing but carry time. A gap of 40
// becomes 15 and a skip, 15 and a skip, then 10 for the real command.
void KivoAppBase::WriteDemoTimingPrefix() {
  while (updateCount - demoLastEventUpdate > 15) {
    demoBuffer.PutBits(15, 4);
    demoLastEventUpdate += 15;
    // The skip is spelled out here, a 0 bit for the long form and five command bits, because
    // WriteDemoCommand would call back into this function.
    demoBuffer.PutBits(0, 1);
    demoBuffer.PutBits(DEMO_SKIP, 5);
  }
  // The loop leaves a gap of at most 15, which fits the four bits. A second event in the same
  // update writes 0.
  demoBuffer.PutBits(static_cast<std::uint32_t>(updateCount - demoLastEventUpdate), 4);
  demoLastEventUpdate = updateCount;
}

// Lays down the timing, a form bit and the command number, in one bit for the short form or five
// for the long one. The caller must append the command's data right after, before any other
// command is written.
void KivoAppBase::WriteDemoCommand(bool shortForm, int command) {
  WriteDemoTimingPrefix();
  demoBuffer.PutBits(shortForm ? 1 : 0, 1);
  demoBuffer.PutBits(static_cast<std::uint32_t>(command), shortForm ? 1 : 5);
}

void KivoAppBase::RecordQueuedMessage(const MSG& msg) {
  const bool toMainWindow = msg.hwnd == hwnd;
  switch (msg.message) {
  case WM_ACTIVATEAPP:
    if (toMainWindow) {
      WriteDemoCommand(false, DEMO_ACTIVATE);
      demoBuffer.PutBits(msg.wParam != 0 ? 1 : 0, 1);
    }
    break;
  case WM_SIZE:
    WriteDemoCommand(false, DEMO_MINIMIZE);
    demoBuffer.PutBool(msg.wParam == SIZE_MINIMIZED);
    break;
  case WM_KEYDOWN:
  case WM_SYSKEYDOWN:
    WriteDemoCommand(false, DEMO_KEY_DOWN);
    demoBuffer.PutBits(static_cast<std::uint32_t>(msg.wParam & 0xFF), 8);
    break;
  case WM_KEYUP:
  case WM_SYSKEYUP:
    WriteDemoCommand(false, DEMO_KEY_UP);
    demoBuffer.PutBits(static_cast<std::uint32_t>(msg.wParam & 0xFF), 8);
    break;
  case WM_CHAR:
    WriteDemoCommand(false, DEMO_CHAR);
    demoBuffer.PutBits(0, 1);
    demoBuffer.PutBits(static_cast<std::uint32_t>(msg.wParam & 0xFF), 8);
    break;
  case WM_CLOSE:
    if (toMainWindow || msg.hwnd == invisibleWindow) {
      WriteDemoCommand(false, DEMO_CLOSE);
    }
    break;
  case WM_MOUSEWHEEL: {
    // Windows reports 120 per wheel notch, and the division drops fractions: a delta of -240 gives
    // -2, stored as 0xFE, while 60 is recorded as 0 steps.
    const int steps = GET_WHEEL_DELTA_WPARAM(msg.wParam) / 120;
    WriteDemoCommand(false, DEMO_MOUSE_WHEEL);
    demoBuffer.PutBits(static_cast<std::uint32_t>(steps) & 0xFF, 8);
    break;
  }
  default:
    // This message range runs from the move through the down, up and double-click messages of the
    // left, right and middle buttons.
    if (msg.message >= WM_MOUSEMOVE && msg.message <= WM_MBUTTONUP) {
      RecordMouseMessage(msg);
    }
    break;
  }
}

// Writes the movement first and the button second. The button command holds no position, so
// playback must already have moved the mouse there.
void KivoAppBase::RecordMouseMessage(const MSG& msg) {
  // The position the game itself sees (its own picture's pixels), so a recording replays alike in
  // a window, full screen on any desktop, or on the headless host.
  int x = GET_X_LPARAM(msg.lParam);
  int y = GET_Y_LPARAM(msg.lParam);
  if (widgetManager != nullptr) {
    widgetManager->MapWindowToApp(x, y);
  }
  const int dx = x - demoMouseX;
  const int dy = y - demoMouseY;
  // The short form has six signed bits per axis, so a step of 32 or more on either axis is stored
  // as an absolute position instead. A move from (100,50) to (110,45) is short: 10 is stored as
  // 0x0A and -5 as 0x3B.
  if (dx >= 32 || dx <= -32 || dy >= 32 || dy <= -32) {
    WriteDemoCommand(false, DEMO_MOUSE_MOVE);
    demoBuffer.PutBits(static_cast<std::uint32_t>(x) & 0xFFF, 12);
    demoBuffer.PutBits(static_cast<std::uint32_t>(y) & 0xFFF, 12);
  } else if (dx != 0 || dy != 0) {
    WriteDemoCommand(true, DEMO_SHORT_MOVE);
    demoBuffer.PutBits(static_cast<std::uint32_t>(dx) & 0x3F, 6);
    demoBuffer.PutBits(static_cast<std::uint32_t>(dy) & 0x3F, 6);
  }
  struct Button {
    UINT message;
    bool down;
    int clicks;
  };
  // The sign and size of clicks tell the buttons apart: 1 and 2 for left, -1 and -2 for right, 3
  // for middle. In three bits -1 becomes 7 and -2 becomes 6. A plain move matches no row and
  // writes no button.
  static constexpr Button kButtons[] = {{WM_LBUTTONDOWN, true, 1},   {WM_LBUTTONUP, false, 1},
                                        {WM_LBUTTONDBLCLK, true, 2}, {WM_RBUTTONDOWN, true, -1},
                                        {WM_RBUTTONUP, false, -1},   {WM_RBUTTONDBLCLK, true, -2},
                                        {WM_MBUTTONDOWN, true, 3},   {WM_MBUTTONUP, false, 3}};
  for (const Button& button : kButtons) {
    if (button.message == msg.message) {
      WriteDemoCommand(true, DEMO_SHORT_BUTTON);
      demoBuffer.PutBits(button.down ? 1 : 0, 1);
      demoBuffer.PutBits(static_cast<std::uint32_t>(button.clicks) & 0x7, 3);
    }
  }
  // The next step is measured from here, so this must follow each message that was recorded.
  demoMouseX = x;
  demoMouseY = y;
}

void KivoAppBase::RecordLoadingDone() {
  WriteDemoCommand(false, DEMO_LOADING_DONE);
}

void KivoAppBase::RecordDisplayMode() {
  if (display != nullptr) {
    refreshRate = display->mRefreshRate;
  }
  if (recordingDemo) {
    WriteDemoCommand(false, DEMO_DISPLAY_MODE);
    demoBuffer.PutBool(windowed);
    demoBuffer.PutByte(static_cast<std::uint8_t>(refreshRate & 0xFF));
  }
}

// One call serves both directions: playback replaces the block with the recorded bytes, and
// recording appends the block to the stream. With neither active, or when playback fails, the
// caller's block is left as it was.
void KivoAppBase::DemoExchangeBuffer(Buffer& block) {
  if (playingDemo) {
    if (demoClosing || demoBroken) {
      return;
    }
    if (!ReadDemoCommandHeader() && demoNeedHeader) {
      return; // the recording has ended
    }
    // The header is used up by this block, so the next reader has to fetch a new one.
    demoNeedHeader = true;
    if (demoShortCommand || demoCommand != DEMO_DATA) {
      BreakDemoPlayback("the recording does not match this run (a data block was expected)");
      return;
    }
    DemoHeader header{0, false, DEMO_DATA};
    DemoPayload payload;
    std::string error;
    if (!ReadDemoPayload(demoBuffer, header, payload, error)) {
      BreakDemoPlayback(error);
      return;
    }
    // Cleared only after the payload was read without error. An empty payload gives an empty
    // block.
    block.Clear();
    if (!payload.bytes.empty()) {
      block.PutBytes(payload.bytes.data(), static_cast<int>(payload.bytes.size()));
    }
    return;
  }
  if (recordingDemo) {
    WriteDemoCommand(false, DEMO_DATA);
    // The length goes first, so a reader knows how many bytes follow. An empty block is just a
    // length of 0.
    demoBuffer.PutInt32(block.ByteLength());
    if (block.ByteLength() > 0) {
      demoBuffer.PutBytes(block.Data(), block.ByteLength());
    }
  }
}

void KivoAppBase::DemoExchangeString(std::string& value) {
  Buffer block;
  block.PutString(value);
  DemoExchangeBuffer(block);
  // Reading has to start at the front, whether the block still holds the caller's value or now
  // holds the recorded one.
  block.Rewind();
  value = block.GetString();
}

void KivoAppBase::DemoExchangeBool(bool& value) {
  Buffer block;
  block.PutBool(value);
  DemoExchangeBuffer(block);
  block.Rewind();
  value = block.GetBool();
}

void KivoAppBase::SaveDemoFile() {
  if (!recordingDemo) {
    return;
  }
  std::vector<std::uint8_t> bytes = WriteDemoFile(randomSeed, productVersion, {}, updateCount, demoBuffer);
  // The data folder is made on first use.
  const std::size_t slash = demoFileName.find_last_of("\\/");
  // A bare file name has no folder to make, and a slash at position 0 is the root.
  if (slash != std::string::npos && slash > 0) {
    MakeDirectories(demoFileName.substr(0, slash));
  }
  // The old recording stays whole until the new one is: the stream has no length of its own, so
  // a torn file would load as a shorter run.
  if (!ReplaceFileWithBytes(demoFileName, bytes.data(), bytes.size())) {
    OutputDebugStringA(("The demo file " + demoFileName + " could not be written.\r\n").c_str());
  }
}

} // namespace Kivo
