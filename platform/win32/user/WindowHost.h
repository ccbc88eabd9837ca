// What other parts of the platform layer (DirectDraw, GDI) need of a window: the host window
// behind it, full screen on the desktop, and its frames.
#pragma once

#include "platform/host/Host.h"
#include "platform/win32/Types.h"

namespace Kivo {

// The host window behind a top-level window, made hidden on first use and shown with the
// window; 0 for child windows, windows of zero size and invalid handles.
HostWindowId HostWindowOf(HWND hwnd);

// Exclusive full screen: the host window covers the desktop and shows the window's frames
// scaled and letterboxed, without changing the monitor's mode. The window keeps its Win32
// geometry; mouse positions are in the frames' pixels, as in a display mode of their size, and
// the window is under every position of that screen.
void SetWindowFullScreen(HWND hwnd, bool fullScreen);
bool IsWindowFullScreen(HWND hwnd);

// Shows a frame (32-bit XRGB) in the window; false when the window has no host window.
bool PresentWindowFrame(HWND hwnd, const HostFrame& frame);

// Returns when the window may show its next frame (the display's refresh period).
void AwaitWindowFrameSlot(HWND hwnd);

// The last frame shown in the window, packed rows; false when there is none.
bool ReadWindowFrame(HWND hwnd, std::vector<std::uint32_t>& pixels, int& width, int& height);

} // namespace Kivo
