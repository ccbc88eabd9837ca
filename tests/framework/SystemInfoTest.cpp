#include "framework/SystemInfo.h"
#include "framework/CriticalLock.h"

#include <gtest/gtest.h>

namespace {

TEST(SystemInfo, ThePlatformAnswersAsALaterNtSystem) {
  EXPECT_TRUE(Kivo::IsVistaOrLater());
  EXPECT_FALSE(Kivo::IsWin9x());
  EXPECT_TRUE(Kivo::IsVistaOrLater());
}

TEST(SystemInfo, SharedDataFolderEndsWithASeparator) {
  EXPECT_EQ(Kivo::GetSharedDataFolder(), "");
  Kivo::SetSharedDataFolder("/home/u/.local/share\\Group\\Game");
  EXPECT_EQ(Kivo::GetSharedDataFolder(), "/home/u/.local/share\\Group\\Game\\");
  Kivo::SetSharedDataFolder("/data/");
  EXPECT_EQ(Kivo::GetSharedDataFolder(), "/data/");
}

TEST(CriticalLock, WrapsARecursiveCriticalSection) {
  CRITICAL_SECTION section;
  EXPECT_EQ(Kivo::InitializeLock(&section), &section);
  EnterCriticalSection(&section);
  EXPECT_TRUE(TryEnterCriticalSection(&section));
  LeaveCriticalSection(&section);
  LeaveCriticalSection(&section);
  Kivo::DeleteLock(&section);
}

} // namespace
