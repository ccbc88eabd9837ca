#include "platform/ddraw/DDScreen.h"

#include <atomic>

namespace Kivo {

namespace {

// Until the window layer can answer, the desktop is a fixed memory screen whose pictures are
// dropped: nothing is shown, but every DirectDraw call behaves as on a real one.
class MemoryScreen final : public DDScreen {
public:
  HostDisplayMode Desktop() override { return HostDisplayMode{1024, 768, 32, 60}; }
  bool ClientArea(HWND window, RECT& area) override {
    if (window == nullptr) {
      return false;
    }
    area = RECT{0, 0, 640, 480};
    return true;
  }
  void Present(HWND, const HostFrame&) override {}
  void SetFullScreen(HWND, bool) override {}
};

std::atomic<DDScreen*> gInstalled{nullptr};

} // namespace

DDScreen& GetDDScreen() {
  if (DDScreen* screen = gInstalled.load()) {
    return *screen;
  }
  static MemoryScreen memoryScreen;
  return memoryScreen;
}

void SetDDScreen(DDScreen* screen) {
  gInstalled.store(screen);
}

} // namespace Kivo
