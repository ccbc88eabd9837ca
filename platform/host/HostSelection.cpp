// Picks the host once per process, as KIVO_HOST says or as the display allows.
#include "platform/host/headless/HeadlessHost.h"
#include "platform/host/Host.h"
#include "platform/host/sdl/SdlHost.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Kivo {

namespace {

// Without a display the program does not run invisibly by itself: it says how to get one.
[[noreturn]] void NoDisplay(const char* why) {
  std::fprintf(stderr,
               "kivo: %s.\n"
               "Start it in a graphical session (DISPLAY or WAYLAND_DISPLAY set, e.g. DISPLAY=:0),\n"
               "or set KIVO_HOST=headless for an invisible run without a window.\n",
               why);
  // Nothing has run that needs tearing down, and exit handlers must not reach for the host.
  std::fflush(nullptr);
  std::_Exit(1);
}

Host* ChooseHost() {
  const char* wanted = std::getenv("KIVO_HOST");
  if (wanted != nullptr && std::strcmp(wanted, "headless") == 0) {
    return new HeadlessHost;
  }
  bool explicitSdl = wanted != nullptr && std::strcmp(wanted, "sdl") == 0;
  if (wanted != nullptr && *wanted != 0 && !explicitSdl) {
    std::fprintf(stderr, "kivo: unknown KIVO_HOST \"%s\" (sdl or headless); using sdl\n", wanted);
  }
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  bool display = (x11 != nullptr && *x11 != 0) || (wayland != nullptr && *wayland != 0);
  // Asked for by name, SDL may still find a video driver of its own.
  if (!display && !explicitSdl) {
    NoDisplay("no display found (DISPLAY and WAYLAND_DISPLAY are not set)");
  }
  if (std::unique_ptr<Host> sdl = CreateSdlHost()) {
    return sdl.release();
  }
  NoDisplay("the display cannot be opened");
}

} // namespace

Host& GetHost() {
  // Never destroyed: threads and exit handlers may still reach it while the process ends.
  static Host* host = ChooseHost();
  return *host;
}

HostMessageBoxAnswer DefaultMessageBoxAnswer(HostMessageBoxButtons buttons) {
  switch (buttons) {
  case HostMessageBoxButtons::Ok:
    return HostMessageBoxAnswer::Ok;
  case HostMessageBoxButtons::YesNo:
    return HostMessageBoxAnswer::No;
  case HostMessageBoxButtons::AbortRetryIgnore:
    return HostMessageBoxAnswer::Abort;
  default:
    return HostMessageBoxAnswer::Cancel;
  }
}

} // namespace Kivo
