// Thin wrappers around critical sections.
#pragma once

#include "platform/win32/Windows.h"

namespace Kivo {

CRITICAL_SECTION* InitializeLock(CRITICAL_SECTION* lock);
void DeleteLock(CRITICAL_SECTION* lock);

} // namespace Kivo
