// Win32 Gdi declarations of our platform layer.
#pragma once

#include "platform/win32/Types.h"
