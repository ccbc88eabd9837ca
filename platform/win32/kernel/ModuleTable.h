// The table of built-in modules, for the kernel's own files.
#pragma once

#include "platform/win32/Kernel.h"

#include <string>

namespace KivoKernel {

// The module's file name ("ddraw.dll"), or empty for a handle that is not a module.
std::string ModuleFileName(HMODULE module);
// The instance handle of the process itself.
HMODULE ProcessInstance();

} // namespace KivoKernel
