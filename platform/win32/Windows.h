// Everything the engine may call of our Win32 stand-in.
#pragma once

#include "platform/win32/Types.h"
#include "platform/win32/ResultCodes.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Exceptions.h"
#include "platform/win32/User.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/Registry.h"
#include "platform/win32/Shell.h"
