// The one interface between the platform layer and the machine it runs on. Two hosts fill it in:
// "sdl" (a real window, input, cursors, clipboard, message boxes, audio) and "headless" (no
// window: a memory screen, injected input, scripted message boxes). Nothing above platform/
// sees this header; nothing here knows Win32.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kivo {

// Host handles; 0 is "none".
using HostWindowId = std::uint32_t;
using HostCursorId = std::uint32_t;

struct HostRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct HostDisplayMode {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 32;
  int refreshRate = 60;
};

enum class HostEventType {
  None,
  KeyDown,         // virtualKey, scanCode, extended, repeat
  KeyUp,           // virtualKey, scanCode, extended
  Text,            // text (UTF-8) typed by the user, after its KeyDown
  MouseMove,       // x, y in the window's client coordinates
  MouseButtonDown, // button, x, y
  MouseButtonUp,   // button, x, y
  MouseWheel,      // wheel in 1/120 notches (positive: away from the user), x, y
  FocusGained,
  FocusLost,
  Minimized,
  Restored,
  Moved,   // x, y: the new client origin in screen coordinates
  Exposed, // the window's pixels must be shown again
  Close,   // the user asked to close the window
  Quit,    // the session is ending (logout, SIGTERM)
};

enum class HostMouseButton { Left = 1, Right = 2, Middle = 3 };

struct HostEvent {
  HostEventType type = HostEventType::None;
  HostWindowId window = 0;
  int virtualKey = 0; // Win32 virtual-key code
  int scanCode = 0;   // PC set-1 scan code; 0 lets the platform layer choose the usual one
  bool extended = false;
  bool repeat = false;
  std::string text;
  HostMouseButton button = HostMouseButton::Left;
  int x = 0;
  int y = 0;
  int wheel = 0;
};

struct HostWindowDesc {
  std::string title; // UTF-8
  HostRect client;   // in screen coordinates
  bool visible = false;
  bool decorated = true;
  bool topmost = false;
};

// A frame for a window: 32-bit pixels 0x00RRGGBB (the top byte is ignored), rows `pitch` bytes apart.
struct HostFrame {
  const std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;
  // Where the frame differs from the one shown before in the window, when that one came from the
  // same source and had the same size; null for the whole frame.
  const HostRect* changed = nullptr;
  int changedCount = 0;
  const void* source = nullptr; // who makes the frames; null: nobody that tells changes
};

enum class HostMessageBoxButtons { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class HostMessageBoxIcon { None, Error, Question, Warning, Information };
enum class HostMessageBoxAnswer { Ok, Cancel, Abort, Retry, Ignore, Yes, No };

enum class HostSystemCursor {
  Arrow,
  IBeam,
  Wait,
  Cross,
  UpArrow,
  SizeNWSE,
  SizeNESW,
  SizeWE,
  SizeNS,
  SizeAll,
  No,
  Hand,
  AppStarting,
  Help
};

// A cursor picture: ARGB pixels (alpha 0 is transparent), width x height, with its hot spot.
struct HostCursorImage {
  std::vector<std::uint32_t> pixels;
  int width = 0;
  int height = 0;
  int hotX = 0;
  int hotY = 0;
};

// Audio output: signed 16-bit interleaved frames; the callback fills `frames` frames and runs on
// the host's audio thread.
struct HostAudioSpec {
  int sampleRate = 44100;
  int channels = 2;
};
using HostAudioCallback = std::function<void(std::int16_t* samples, int frames)>;

class Host {
public:
  virtual ~Host() = default;

  virtual const char* Name() const = 0;

  // The desktop: its mode (never changed by us: full screen is scaled onto it) and its work area.
  virtual HostDisplayMode DesktopMode() const = 0;
  virtual HostRect WorkArea() const = 0;

  // Windows. Positions and sizes are the client area in screen coordinates. A full-screen window
  // covers the desktop and shows its frames scaled and letterboxed, as the display mode of the
  // frames' size would; its mouse positions are in the frames' pixels, from (0, 0).
  virtual HostWindowId CreateWindow(const HostWindowDesc& desc) = 0;
  virtual void DestroyWindow(HostWindowId window) = 0;
  virtual void ShowWindow(HostWindowId window, bool visible) = 0;
  virtual void SetWindowTitle(HostWindowId window, const std::string& title) = 0;
  virtual void SetWindowClient(HostWindowId window, const HostRect& client) = 0;
  virtual void SetWindowFullScreen(HostWindowId window, bool fullScreen) = 0;
  virtual void MinimizeWindow(HostWindowId window) = 0;
  virtual void RestoreWindow(HostWindowId window) = 0;
  virtual void RaiseWindow(HostWindowId window) = 0;

  // Shows a frame in the window. The pixels are copied before the call returns.
  virtual void PresentFrame(HostWindowId window, const HostFrame& frame) = 0;
  // Returns when the window may show its next frame: one refresh period of its display after the
  // last one, as a display that waits for the vertical blank would have it. Only the main thread
  // waits; a host without a display never does.
  virtual void AwaitFrameSlot(HostWindowId) {}
  // The last frame shown in the window (its pixels, packed rows), for window device contexts.
  virtual bool ReadWindowFrame(HostWindowId window, std::vector<std::uint32_t>& pixels, int& width,
                               int& height) = 0;

  // Events, oldest first. WaitEvent waits at most timeoutMs (real time) for one.
  virtual bool PollEvent(HostEvent& event) = 0;
  virtual bool WaitEvent(HostEvent& event, int timeoutMs) = 0;
  // Makes a WaitEvent on the main thread return early; callable from any thread.
  virtual void Wake() = 0;

  // Mouse, in screen coordinates.
  virtual void GetCursorPosition(int& x, int& y) = 0;
  virtual void SetCursorPosition(int x, int y) = 0;
  // The window under the screen point, or 0 when another program's window or none is there.
  virtual HostWindowId WindowAt(int x, int y) = 0;
  virtual void CaptureMouse(bool on) = 0;

  // Cursors. SetCursor (0) and ShowCursor (false) hide it.
  virtual HostCursorId CreateSystemCursor(HostSystemCursor shape) = 0;
  virtual HostCursorId CreateImageCursor(const HostCursorImage& image) = 0;
  virtual void DestroyCursor(HostCursorId cursor) = 0;
  virtual void SetCursor(HostCursorId cursor) = 0;
  virtual void ShowCursor(bool visible) = 0;

  // Clipboard text, UTF-8.
  virtual bool SetClipboardText(const std::string& text) = 0;
  virtual bool GetClipboardText(std::string& text) = 0;

  // A modal message box (UTF-8 texts). owner is 0 for a box without an owner window.
  virtual HostMessageBoxAnswer ShowMessageBox(HostWindowId owner, const std::string& text,
                                              const std::string& caption, HostMessageBoxButtons buttons,
                                              HostMessageBoxIcon icon) = 0;

  // Audio output. OpenAudio fails (false) when no device can be opened.
  virtual bool OpenAudio(const HostAudioSpec& format, HostAudioCallback callback) = 0;
  virtual void PauseAudio(bool paused) = 0;
  virtual void CloseAudio() = 0;
};

// The host of this process, chosen on first use: KIVO_HOST=sdl|headless, otherwise sdl when a
// display is available (DISPLAY or WAYLAND_DISPLAY set and SDL video starts), else headless.
Host& GetHost();

// The safe answer of a box that nobody answers: OK for a box that only informs, else No or Cancel.
HostMessageBoxAnswer DefaultMessageBoxAnswer(HostMessageBoxButtons buttons);

} // namespace Kivo
