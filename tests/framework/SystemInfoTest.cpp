/*
 * Checks the platform version answers, the process-wide shared data folder, whose empty start has
 * to be seen in a fresh process before this one sets it, and the wrappers that set up and delete a
 * critical section.
 */
#include "framework/SystemInfo.h"
#include "framework/CriticalLock.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(SystemInfo, ThePlatformAnswersAsALaterNtSystem) {
  EXPECT_TRUE(Kivo::IsVistaOrLater());
  EXPECT_FALSE(Kivo::IsWin9x());
  EXPECT_TRUE(Kivo::IsVistaOrLater());
}

TEST(SystemInfo, SharedDataFolderEndsWithASeparator) {
  // A fresh process (the threadsafe style re-runs the program for this test alone) starts with none.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(Kivo::GetSharedDataFolder().empty() ? 0 : 1), ::testing::ExitedWithCode(0), "");
  Kivo::SetSharedDataFolder("/home/u/.local/share\\Group\\Game");
  // Only a missing final separator is added, as a backslash; "/data/" below already ends in one
  // and stays as it is.
  EXPECT_EQ(Kivo::GetSharedDataFolder(), "/home/u/.local/share\\Group\\Game\\");
  Kivo::SetSharedDataFolder("/data/");
  EXPECT_EQ(Kivo::GetSharedDataFolder(), "/data/");
}

TEST(CriticalLock, WrapsARecursiveCriticalSection) {
  CRITICAL_SECTION section;
  EXPECT_EQ(Kivo::InitializeLock(&section), &section);
  EnterCriticalSection(&section);
  // The owning thread may enter again, and each entry needs its own leave.
  EXPECT_TRUE(TryEnterCriticalSection(&section));
  LeaveCriticalSection(&section);
  LeaveCriticalSection(&section);
  Kivo::DeleteLock(&section);
}

} // namespace
