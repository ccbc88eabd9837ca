// Replaying a demo file: loading it, dispatching its events at their updates, and the keys of the
// person watching the replay.
#include "framework/KivoAppBase.h"

#include "framework/Common.h"
#include "framework/MTRand.h"
#include "framework/WidgetManager.h"

#include <cstdio>
#include <sys/stat.h>
#include <vector>

namespace Kivo {

// The application's own state is changed only after the whole file has been read and parsed, so a
// failed load leaves the seed, the markers and demoBuffer as they were.
bool KivoAppBase::LoadDemoFile(std::string& error) {
  std::FILE* file = KivoFileOpen(demoFileName.c_str(), "rb");
  if (file == nullptr) {
    error = "Demo file not found: " + demoFileName;
    return false;
  }
  // A device, a pipe or a file larger than any recording is damaged input, not one to read to
  // its end.
  struct stat info {};
  // Asks about the open file rather than its name, so the answer concerns the very file that is
  // read below.
  if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uint64_t>(info.st_size) > kMaxDemoFileBytes) {
    std::fclose(file);
    error = "Invalid demo file.";
    return false;
  }
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  std::uint8_t chunk[65536];
  std::size_t got = 0;
  // Reads until nothing more comes instead of trusting st_size, which can be out of date by then.
  while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0) {
    if (bytes.size() + got > kMaxDemoFileBytes) {
      std::fclose(file); // it grew while being read
      error = "Invalid demo file.";
      return false;
    }
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  // fread gives 0 both at the end and on an error; only ferror tells them apart, and it has to be
  // asked before the file is closed.
  const bool readError = std::ferror(file) != 0;
  std::fclose(file);
  if (readError) {
    error = "Invalid demo file.";
    return false;
  }
  DemoFileContents contents;
  if (!ParseDemoFile(bytes.data(), bytes.size(), productVersion, contents, error)) {
    return false;
  }
  randomSeed = contents.seed;
  // Starting from the recorded seed lets the replay draw the same random numbers as the recorded
  // run.
  SeedRandom(randomSeed);
  demoMarkers = std::move(contents.markers);
  demoTotalUpdates = contents.totalUpdates;
  demoBuffer.Clear();
  // The cast to int cannot overflow: the stream is part of a file held to 2^28 bytes.
  demoBuffer.PutBytes(contents.stream.data(), static_cast<int>(contents.stream.size()));
  demoBuffer.Rewind();
  return true;
}

// Reports only the first failure. The flag is set before the message box opens, so a further call
// made while it is up returns at once.
void KivoAppBase::BreakDemoPlayback(const std::string& reason) {
  if (demoBroken) {
    return;
  }
  demoBroken = true;
  // ReadDemoCommandHeader looks at demoBroken only when it needs a header. Left false, this would
  // let it go on offering the pending event.
  demoNeedHeader = true;
  demoBrokenReason = reason;
  std::string text =
      "The demo cannot be played further: " + reason + " (at update " + std::to_string(updateCount) + ").";
  OutputDebugStringA((text + "\r\n").c_str());
  ShowMessageBox(text, "Demo playback", MB_ICONERROR);
}

// True when an event is due at the current update. A header is read once and then kept until its
// user sets demoNeedHeader again, so its delta is added only once. After an event at update 100, a
// delta of 5 makes the next one due at 105, and calls before that give false.
bool KivoAppBase::ReadDemoCommandHeader() {
  if (demoNeedHeader) {
    if (demoBroken || DemoStreamAtEnd(demoBuffer)) {
      return false;
    }
    DemoHeader header;
    std::string error;
    if (!ReadDemoHeader(demoBuffer, header, error)) {
      BreakDemoPlayback(error);
      return false;
    }
    demoLastEventUpdate += header.delta;
    demoShortCommand = header.shortForm;
    demoCommand = header.command;
    demoNeedHeader = false;
  }
  return updateCount == demoLastEventUpdate;
}

void KivoAppBase::ReadDemoDisplayMode() {
  // The result is not needed: what counts is whether a header could be read, not whether its event
  // is due now.
  ReadDemoCommandHeader();
  if (demoNeedHeader) {
    return;
  }
  demoNeedHeader = true;
  if (demoShortCommand || demoCommand != DEMO_DISPLAY_MODE) {
    BreakDemoPlayback("the recording does not start with the display mode");
    return;
  }
  DemoPayload payload;
  std::string error;
  if (!ReadDemoPayload(demoBuffer, {0, false, DEMO_DISPLAY_MODE}, payload, error)) {
    BreakDemoPlayback(error);
    return;
  }
  windowed = payload.flag;
  refreshRate = payload.value;
}

void KivoAppBase::ReplayDemoEvents() {
  if (!playingDemo) {
    return;
  }
  // Events with a delta of 0 share an update and are all handled in one call. A larger delta moves
  // demoLastEventUpdate ahead, and the loop is not entered again until updateCount has caught up.
  while (!quitting && !demoBroken && updateCount == demoLastEventUpdate && !DemoStreamAtEnd(demoBuffer)) {
    if (!ReadDemoCommandHeader()) {
      return; // not due yet: the header stays pending
    }
    // The header is marked as used before anything is dispatched, so a handler that reads from the
    // demo itself starts at the next header.
    demoNeedHeader = true;
    // The delta is given as 0 because it is already part of demoLastEventUpdate, and the payload
    // reader does not use it.
    DemoHeader header{0, demoShortCommand, demoCommand};
    DemoPayload payload;
    std::string error;
    if (!ReadDemoPayload(demoBuffer, header, payload, error)) {
      BreakDemoPlayback(error);
      return;
    }
    // Replayed positions are already the game's own, as recorded.
    auto position = [this](int& x, int& y) {
      x = demoMouseX;
      y = demoMouseY;
    };
    int x = 0;
    int y = 0;
    if (header.shortForm) {
      if (header.command == DEMO_SHORT_MOVE) {
        // A short move is a step from the last position, so demoMouseX and demoMouseY must follow
        // each move event. Button events carry no position and use these too.
        demoMouseX += payload.x;
        demoMouseY += payload.y;
        position(x, y);
        widgetManager->MouseDrag(x, y);
      } else {
        position(x, y);
        if (payload.flag) {
          widgetManager->MouseDown(x, y, payload.value);
        } else {
          widgetManager->MouseUp(x, y, payload.value);
        }
      }
      continue;
    }
    switch (header.command) {
    case DEMO_MOUSE_MOVE:
      demoMouseX = payload.x;
      demoMouseY = payload.y;
      position(x, y);
      widgetManager->MouseDrag(x, y);
      break;
    case DEMO_ACTIVATE:
      active = payload.flag;
      UpdateActiveState();
      if (active && !isWindowedNow) {
        widgetManager->InvalidateAll();
      }
      // Comes after active has its new value: a waiting URL is confirmed only by an event that
      // leaves the application inactive.
      if (urlPending && !active) {
        OnUrlOpenConfirmed(pendingUrl);
      }
      break;
    case DEMO_MINIMIZE:
      // Acts only on a change, so that a repeated event does not mute or unmute a second time.
      if (!quitting && payload.flag != minimized) {
        minimized = payload.flag;
        if (minimized) {
          Mute(true);
        } else {
          Unmute(true);
          widgetManager->InvalidateAll();
        }
      }
      UpdateActiveState();
      break;
    case DEMO_KEY_DOWN:
      widgetManager->KeyDown(payload.value);
      break;
    case DEMO_KEY_UP:
      widgetManager->KeyUp(payload.value);
      break;
    case DEMO_CHAR:
      widgetManager->KeyChar(static_cast<char>(payload.value & 0xFF));
      break;
    case DEMO_CLOSE:
      ShutdownApp();
      break;
    case DEMO_MOUSE_ENTER:
      mouseInWindow = true;
      RefreshCursor();
      break;
    case DEMO_MOUSE_LEAVE:
      widgetManager->MouseExit();
      mouseInWindow = false;
      RefreshCursor();
      break;
    case DEMO_LOADING_DONE:
      demoLoadingDone = true;
      break;
    case DEMO_MOUSE_WHEEL:
      widgetManager->MouseWheel(payload.value);
      break;
    case DEMO_DISPLAY_MODE:
      windowed = payload.flag;
      refreshRate = payload.value;
      break;
    default:
      break; // data for a reader that did not ask for it, and skips: their payload is read
    }
  }
}

bool KivoAppBase::DemoLoadingDoneReplayed() const {
  return demoLoadingDone;
}

// Outside playback the answer is -1, which no recorded event can have, since deltas are never
// negative.
int KivoAppBase::DemoLastUpdate() const {
  return playingDemo ? demoLastEventUpdate : -1;
}

void KivoAppBase::HandleDemoPlaybackKey(int key) {
  // At least 1, so that the division for the number keys cannot be by zero.
  const int period = std::max(updatePeriod, 1);
  switch (key) {
  case '+':
    // The two speed keys undo each other: two presses of '+' give 2.25 times the speed, and two of
    // '-' bring it back.
    updateSpeed *= 1.5;
    break;
  case '-':
    updateSpeed /= 1.5;
    break;
  case '=':
    updateSpeed = 1.0;
    break;
  case '0':
    demoTargetUpdate = demoTotalUpdates;
    break;
  case '4':
  case '5':
  case '6':
  case '7':
  case '8':
  case '9': {
    // One entry for each key from '4' to '9', so the cases and the table must change together. '6'
    // stands for 60000 ms, which at 10 ms per update is 6000 updates before the end.
    static constexpr int kBeforeEndMs[] = {120000, 90000, 60000, 30000, 10000, 5000};
    demoTargetUpdate = demoTotalUpdates - kBeforeEndMs[key - '4'] / period;
    break;
  }
  case 'J':
  case 'j':
    // The dialog sets demoTargetUpdate itself, so its result is not needed; the same goes for the
    // marker list.
    ShowDemoJumpDialog();
    break;
  case 'L':
  case 'l':
    ShowDemoMarkerList();
    break;
  case 'M':
  case 'm':
    demoFastForward = true;
    break;
  case 'N':
  case 'n':
    // Steps a single update ahead and asks for it to be drawn.
    demoTargetUpdate = updateCount + 1;
    demoStepDraw = true;
    break;
  case 'P':
  case 'p':
    demoPaused = !demoPaused;
    ResetFrameTiming();
    break;
  case 'S':
  case 's':
    ToggleDemoMute();
    break;
  default:
    break;
  }
}

// Music and sound are switched separately, each by whether its volume is 0 now. The volume has to
// be saved before it is set to 0, because the next press restores it from there.
void KivoAppBase::ToggleDemoMute() {
  if (GetMusicVolume() != 0) {
    savedMusicVolume = musicVolume;
    playbackVolumesSaved = true;
    SetMusicVolume(0);
  } else {
    SetMusicVolume(savedMusicVolume);
  }
  if (GetSfxVolume() != 0) {
    savedSfxVolume = sfxVolume;
    playbackVolumesSaved = true;
    SetSfxVolume(0);
  } else {
    SetSfxVolume(savedSfxVolume);
  }
}

} // namespace Kivo
