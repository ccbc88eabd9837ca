// Picks the host once per process, as KIVO_HOST says or as the display allows.
#include "platform/host/headless/HeadlessHost.h"
#include "platform/host/Host.h"
#include "platform/host/sdl/SdlHost.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Kivo {

namespace {

Host* ChooseHost() {
  const char* wanted = std::getenv("KIVO_HOST");
  if (wanted != nullptr && std::strcmp(wanted, "headless") == 0) {
    return new HeadlessHost;
  }
  bool explicitSdl = wanted != nullptr && std::strcmp(wanted, "sdl") == 0;
  if (wanted != nullptr && *wanted != 0 && !explicitSdl) {
    std::fprintf(stderr, "kivo: unknown KIVO_HOST \"%s\"; choosing by the display\n", wanted);
  }
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  bool display = (x11 != nullptr && *x11 != 0) || (wayland != nullptr && *wayland != 0);
  if (explicitSdl || display) {
    if (std::unique_ptr<Host> sdl = CreateSdlHost()) {
      return sdl.release();
    }
    if (explicitSdl) {
      std::fprintf(stderr, "kivo: the sdl host cannot start; running headless\n");
    }
  }
  return new HeadlessHost;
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
