// Where the primary surface's pixels go: the desktop DirectDraw reports, the window areas it
// clips to, and the host windows that show what reaches the primary. Tests install their own.
#pragma once

#include "platform/host/Host.h"
#include "platform/win32/Types.h"

namespace Kivo {

class DDScreen {
public:
  virtual ~DDScreen() = default;

  // The desktop's size, depth and refresh rate (never changed by DirectDraw).
  virtual HostDisplayMode Desktop() = 0;
  // The window's client area in screen coordinates; false for a window that has none.
  virtual bool ClientArea(HWND window, RECT& area) = 0;
  // Shows a finished picture in the window.
  virtual void Present(HWND window, const HostFrame& frame) = 0;
  // Waits until the window may show its next picture (the display's refresh).
  virtual void AwaitFrameSlot(HWND) {}
  // Exclusive full screen on or off for the window: the host scales the picture onto the desktop.
  virtual void SetFullScreen(HWND window, bool fullScreen) = 0;
};

// The screen in use: the installed one, else the host's desktop and the user layer's windows.
DDScreen& GetDDScreen();
// Installs a screen (null goes back to the host's). The screen must outlive its use.
void SetDDScreen(DDScreen* screen);

} // namespace Kivo
