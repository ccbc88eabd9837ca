// Win32 Shell declarations of our platform layer.
#pragma once

#include "platform/win32/Types.h"
