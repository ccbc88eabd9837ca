// Holds a critical section for its own lifetime, so that every return leaves it.
#pragma once

#include "platform/win32/Windows.h"

namespace Kivo {

class CriticalSectionGuard {
public:
  explicit CriticalSectionGuard(CRITICAL_SECTION* section) : mSection(section) {
    EnterCriticalSection(mSection);
  }
  CriticalSectionGuard(const CriticalSectionGuard&) = delete;
  CriticalSectionGuard& operator=(const CriticalSectionGuard&) = delete;
  ~CriticalSectionGuard() { LeaveCriticalSection(mSection); }

private:
  CRITICAL_SECTION* mSection;
};

} // namespace Kivo
