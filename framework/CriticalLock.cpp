/*
 * Sets up and tears down critical sections in storage the caller provides.
 */
#include "framework/CriticalLock.h"

namespace Kivo {

CRITICAL_SECTION* InitializeLock(CRITICAL_SECTION* lock) {
  InitializeCriticalSection(lock);
  return lock;
}

void DeleteLock(CRITICAL_SECTION* lock) {
  DeleteCriticalSection(lock);
}

} // namespace Kivo
