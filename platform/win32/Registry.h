// Win32 Registry declarations of our platform layer.
#pragma once

#include "platform/win32/Types.h"
