// The host on SDL2: a real window per top-level window, input, cursors, clipboard, message
// boxes and the audio device.
#pragma once

#include "platform/host/Host.h"

#include <memory>

namespace Kivo {

// Null when SDL's video cannot start (no display).
std::unique_ptr<Host> CreateSdlHost();

// The Win32 virtual key and extended-key flag of an SDL key (scan code and key code, both as
// SDL numbers); 0 when there is none.
int SdlKeyToVirtualKey(int scancode, int keycode, bool& extended);

} // namespace Kivo
