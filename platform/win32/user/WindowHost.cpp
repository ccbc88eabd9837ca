/*
 * Connects Win32 window handles to their host windows for full screen and frame output.
 * HostWindowOf, and PresentWindowFrame through it, may create the host window; the other functions
 * use the one that is there.
 */
#include "platform/win32/user/WindowHost.h"

#include "platform/win32/user/UserState.h"

namespace Kivo {

HostWindowId HostWindowOf(HWND hwnd) {
  return User::EnsureHostWindow(hwnd);
}

void SetWindowFullScreen(HWND hwnd, bool fullScreen) {
  std::shared_ptr<User::Window> window = User::FindWindow(hwnd);
  if (window == nullptr) {
    return;
  }
  HostWindowId host = 0;
  {
    User::State& state = User::GetState();
    std::lock_guard guard(state.lock);
    if (window->fullScreen == fullScreen) {
      return;
    }
    // Kept even without a host window: EnsureHostWindow applies the flag when it makes one.
    window->fullScreen = fullScreen;
    host = window->host;
  }
  if (host != 0) {
    GetHost().SetWindowFullScreen(host, fullScreen);
  }
}

bool IsWindowFullScreen(HWND hwnd) {
  std::shared_ptr<User::Window> window = User::FindWindow(hwnd);
  return window != nullptr && window->fullScreen;
}

bool PresentWindowFrame(HWND hwnd, const HostFrame& frame) {
  HostWindowId host = HostWindowOf(hwnd);
  // A pixel takes four bytes, so a frame 640 wide needs a pitch of at least 2560.
  if (host == 0 || frame.pixels == nullptr || frame.width <= 0 || frame.height <= 0 ||
      frame.pitch < frame.width * 4) {
    return false;
  }
  GetHost().PresentFrame(host, frame);
  return true;
}

void AwaitWindowFrameSlot(HWND hwnd) {
  std::shared_ptr<User::Window> window = User::FindWindow(hwnd);
  HostWindowId host = 0;
  if (window != nullptr) {
    User::State& state = User::GetState();
    std::lock_guard guard(state.lock);
    host = window->host;
  }
  // The wait runs after the lock is released; holding it here would stall other threads that need
  // the window state.
  if (host != 0) {
    GetHost().AwaitFrameSlot(host);
  }
}

bool ReadWindowFrame(HWND hwnd, std::vector<std::uint32_t>& pixels, int& width, int& height) {
  std::shared_ptr<User::Window> window = User::FindWindow(hwnd);
  if (window == nullptr || window->host == 0) {
    return false;
  }
  return GetHost().ReadWindowFrame(window->host, pixels, width, height);
}

} // namespace Kivo
