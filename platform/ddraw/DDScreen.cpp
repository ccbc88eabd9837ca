/*
 * Picks the screen that DirectDraw shows its pictures on: the installed one, else a default that
 * forwards to the host's desktop and the user layer's windows.
 */
#include "platform/ddraw/DDScreen.h"

#include "platform/win32/User.h"
#include "platform/win32/user/WindowHost.h"

#include <atomic>

namespace Kivo {

namespace {

// The host's desktop, and the windows of the user layer.
class HostScreen final : public DDScreen {
public:
  HostDisplayMode Desktop() override { return GetHost().DesktopMode(); }
  bool ClientArea(HWND window, RECT& area) override {
    RECT client{};
    POINT origin{0, 0};
    if (window == nullptr || !GetClientRect(window, &client) || !ClientToScreen(window, &origin)) {
      return false;
    }
    // The client size is added to the origin's screen position: a 640x480 client at (100, 50)
    // gives {100, 50, 740, 530}. On failure `area` keeps its old value.
    area = RECT{origin.x, origin.y, origin.x + (client.right - client.left),
                origin.y + (client.bottom - client.top)};
    return true;
  }
  void Present(HWND window, const HostFrame& frame) override { PresentWindowFrame(window, frame); }
  void AwaitFrameSlot(HWND window) override { AwaitWindowFrameSlot(window); }
  void SetFullScreen(HWND window, bool fullScreen) override { SetWindowFullScreen(window, fullScreen); }
};

std::atomic<DDScreen*> gInstalled{nullptr};

} // namespace

DDScreen& GetDDScreen() {
  if (DDScreen* screen = gInstalled.load()) {
    return *screen;
  }
  // Built at the first call that finds none installed, then shared by later ones.
  static HostScreen hostScreen;
  return hostScreen;
}

void SetDDScreen(DDScreen* screen) {
  gInstalled.store(screen);
}

} // namespace Kivo
