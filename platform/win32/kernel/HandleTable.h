// Kernel objects behind HANDLE values, for the kernel's own files.
#pragma once

#include "platform/win32/Kernel.h"

#include <memory>

namespace KivoKernel {

template <class T> std::shared_ptr<T> HandleAs(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(KivoHandleObject(handle));
}

// Removes the handle if it holds a T; false (and nothing removed) otherwise.
bool CloseHandleOf(HANDLE handle, bool (*isKind)(const KivoKernelObject&));

} // namespace KivoKernel
