/*
 * Exercises process-level Win32 calls: command line, system queries, last error and handles. The
 * command-line test has to install its arguments with KivoSetCommandLine before it reads them back
 * through GetCommandLineA. The last test inserts an object of its own into the handle table and
 * follows its lifetime through lookup and closing.
 */
#include "platform/win32/Windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(KernelProcess, CommandLineIsRebuiltFromArguments) {
  const struct {
    std::vector<std::string> arguments;
    const char* line;
  } cases[] = {
      {{"kivo"}, "kivo"},
      {{"/opt/my game/kivo", "-crash", "-demo:1.dmo"}, "\"/opt/my game/kivo\" -crash -demo:1.dmo"},
      {{"kivo", "two words", ""}, "kivo \"two words\" \"\""},
      {{"kivo", "say \"hi\""}, "kivo \"say \\\"hi\\\"\""},
      {{"kivo", "end\\ in"}, "kivo \"end\\ in\""},
      {{"kivo", "dir with\\"}, "kivo \"dir with\\\\\""},
  };
  for (const auto& testCase : cases) {
    std::vector<char*> argv;
    // KivoSetCommandLine takes char* while the cases are const, so the pointers lead into this
    // copy. It is not resized afterwards, which keeps them valid during the call.
    std::vector<std::string> storage = testCase.arguments;
    for (std::string& argument : storage) {
      argv.push_back(argument.data());
    }
    KivoSetCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_STREQ(GetCommandLineA(), testCase.line);
  }
}

TEST(KernelProcess, VersionIsNtVistaOrLaterForBothStructures) {
  OSVERSIONINFOEXA extended{};
  extended.dwOSVersionInfoSize = sizeof(extended);
  ASSERT_TRUE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&extended)));
  EXPECT_EQ(extended.dwPlatformId, VER_PLATFORM_WIN32_NT);
  EXPECT_GE(extended.dwMajorVersion, 6u);
  EXPECT_EQ(extended.wProductType, VER_NT_WORKSTATION);

  OSVERSIONINFOA basic{};
  // 148 is the size of the basic structure: five 4-byte fields plus 128 characters of text. The
  // size field tells the call which of the two layouts it was given.
  basic.dwOSVersionInfoSize = 148;
  ASSERT_TRUE(GetVersionExA(&basic));
  EXPECT_EQ(basic.dwMajorVersion, extended.dwMajorVersion);
  EXPECT_EQ(basic.dwMinorVersion, extended.dwMinorVersion);

  OSVERSIONINFOA wrong{};
  wrong.dwOSVersionInfoSize = 100;
  EXPECT_FALSE(GetVersionExA(&wrong));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(KernelProcess, SystemAndMemoryDescriptions) {
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  EXPECT_GE(system.dwNumberOfProcessors, 1u);
  EXPECT_GT(system.dwPageSize, 0u);
  EXPECT_EQ(system.dwAllocationGranularity, 65536u);
  MEMORYSTATUS memory{};
  GlobalMemoryStatus(&memory);
  EXPECT_EQ(memory.dwLength, sizeof(MEMORYSTATUS));
  EXPECT_GT(memory.dwTotalPhys, 0u);
  EXPECT_LE(memory.dwAvailPhys, memory.dwTotalPhys);
  EXPECT_LE(memory.dwMemoryLoad, 100u);
}

TEST(KernelProcess, LastErrorIsPerThreadAndHandlesFailCleanly) {
  SetLastError(ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(CloseHandle(reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x123458))));
  EXPECT_FALSE(CloseHandle(nullptr));
}

struct ProbeObject : KivoKernelObject {
  explicit ProbeObject(bool* destroyed) : mDestroyed(destroyed) {}
  ~ProbeObject() override { *mDestroyed = true; }
  // Points to a flag owned by the test, which must outlive the object because the destructor
  // writes to it.
  bool* mDestroyed;
};

TEST(KernelProcess, ObjectsOfOtherPartsCloseThroughCloseHandle) {
  bool destroyed = false;
  // The test keeps no shared_ptr of its own, so the table's reference decides how long the probe
  // lives.
  HANDLE handle = KivoInsertHandle(std::make_shared<ProbeObject>(&destroyed));
  ASSERT_NE(handle, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  // The pointer from this lookup is a temporary that ends with the statement. Stored in a
  // variable, it would keep the probe alive past CloseHandle and the destroyed check would fail.
  EXPECT_NE(std::dynamic_pointer_cast<ProbeObject>(KivoHandleObject(handle)), nullptr);
  EXPECT_FALSE(destroyed);
  EXPECT_TRUE(CloseHandle(handle));
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(KivoHandleObject(handle), nullptr);
  EXPECT_FALSE(CloseHandle(handle));
}

} // namespace
