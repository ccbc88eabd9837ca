/*
 * Checks the module calls against a table of names and functions that code registers with
 * KivoRegisterModule. LoadLibraryA finds a registered module by name, GetProcAddress looks up a
 * function in it, and FreeLibrary takes back one load. Load counts last for the whole process, so
 * the tests free what they load.
 */
#include "platform/win32/Windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// One test expects exactly 1 here, so nothing else may call Probe.
int gProbeCalls = 0;
void Probe() {
  ++gProbeCalls;
}
void OtherProbe() {}

// Registered the way implementers do it, from a static initialiser.
const bool gRegistered =
    KivoRegisterModule("Kernel-Test.DLL", {{"KernelTestProbe", reinterpret_cast<FARPROC>(&Probe)}});

class KernelModules : public ::testing::Test {
protected:
  // The environment belongs to the whole process; left set, the variable would hide modules from
  // later tests, also when a test stops early.
  void TearDown() override { unsetenv("KIVO_HIDE_MODULES"); }
};

TEST_F(KernelModules, NamesMatchWithoutCaseFolderOrExtension) {
  ASSERT_TRUE(gRegistered);
  HMODULE module = LoadLibraryA("kernel-test.dll");
  ASSERT_NE(module, nullptr);
  // The folder, the extension and a bare closing dot are all ignored, in either slash style.
  for (const char* name : {"KERNEL-TEST.DLL", ".\\kernel-test.dll", "kernel-test",
                           "C:\\Game\\Kernel-Test.dll", "./kernel-test.dll", "Kernel-Test."}) {
    SCOPED_TRACE(name);
    HMODULE again = LoadLibraryA(name);
    EXPECT_EQ(again, module);
    EXPECT_TRUE(FreeLibrary(again));
  }
  // Asking for the handle does not count as a load, so no FreeLibrary belongs to it.
  EXPECT_EQ(GetModuleHandleA("KERNEL-TEST"), module);
  FARPROC probe = GetProcAddress(module, "KernelTestProbe");
  ASSERT_NE(probe, nullptr);
  reinterpret_cast<void (*)()>(probe)();
  EXPECT_EQ(gProbeCalls, 1);
  // Function names are exact, as the loader has them.
  EXPECT_EQ(GetProcAddress(module, "kerneltestprobe"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(KernelModules, UnknownModulesAndFunctionsFailCleanly) {
  // The last name shows that "kernel-test.dll" with something appended is not taken for the
  // module.
  for (const char* name : {"d3d9.dll", "nothing", "kernel-test.dll.bak"}) {
    SCOPED_TRACE(name);
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA(name), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  }
  EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
  EXPECT_EQ(GetProcAddress(nullptr, "KernelTestProbe"), nullptr);
  EXPECT_FALSE(FreeLibrary(nullptr));
}

TEST_F(KernelModules, DisplayAndSoundArePresentAndMergeLaterRegistrations) {
  HMODULE ddraw = LoadLibraryA("ddraw.dll");
  HMODULE dsound = LoadLibraryA("DSOUND.DLL");
  ASSERT_NE(ddraw, nullptr);
  ASSERT_NE(dsound, nullptr);
  EXPECT_NE(ddraw, dsound);
  // dsound is already loaded here: the new function joins the existing module and is found through
  // the handle held since before.
  EXPECT_TRUE(KivoRegisterModule("dsound.dll", {{"KernelTestLate", reinterpret_cast<FARPROC>(&OtherProbe)}}));
  EXPECT_EQ(LoadLibraryA("dsound"), dsound);
  EXPECT_EQ(GetProcAddress(dsound, "KernelTestLate"), reinterpret_cast<FARPROC>(&OtherProbe));
  EXPECT_EQ(GetProcAddress(ddraw, "KernelTestLate"), nullptr);
  EXPECT_TRUE(FreeLibrary(dsound));
  // The second call belongs to the LoadLibraryA in the check above.
  EXPECT_TRUE(FreeLibrary(dsound));
  EXPECT_TRUE(FreeLibrary(ddraw));
}

// Registered from a file nothing else refers to: the platform library is linked whole.
TEST_F(KernelModules, SystemLibrariesOfferWhatTheLayerImplements) {
  HMODULE shell = LoadLibraryA("shell32.dll");
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(GetProcAddress(shell, "SHGetFolderPathA"), reinterpret_cast<FARPROC>(&SHGetFolderPathA));
  EXPECT_TRUE(FreeLibrary(shell));
  HMODULE version = LoadLibraryA("VERSION.dll");
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(GetProcAddress(version, "GetFileVersionInfoSizeA"),
            reinterpret_cast<FARPROC>(&GetFileVersionInfoSizeA));
  EXPECT_TRUE(FreeLibrary(version));
}

TEST_F(KernelModules, HiddenModulesDoNotLoad) {
  // Entries may have a space after the comma, any case, and no extension.
  setenv("KIVO_HIDE_MODULES", "bass.dll, DSOUND.dll,kernel-test", 1);
  SetLastError(0);
  EXPECT_EQ(LoadLibraryA(".\\dsound.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(LoadLibraryA("Kernel-Test.dll"), nullptr);
  // A hidden module is not found by its handle either.
  EXPECT_EQ(GetModuleHandleA("kernel-test.dll"), nullptr);
  HMODULE ddraw = LoadLibraryA("ddraw.dll");
  EXPECT_NE(ddraw, nullptr);
  EXPECT_TRUE(FreeLibrary(ddraw));
  unsetenv("KIVO_HIDE_MODULES");
  // The module is back as soon as the variable is gone, so the list is not fixed at the first
  // load.
  HMODULE dsound = LoadLibraryA("dsound.dll");
  EXPECT_NE(dsound, nullptr);
  EXPECT_TRUE(FreeLibrary(dsound));
}

TEST_F(KernelModules, LoadsAreCounted) {
  HMODULE module = LoadLibraryA("kernel-test.dll");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(LoadLibraryA("kernel-test.dll"), module);
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_TRUE(FreeLibrary(module));
  // Two loads were matched by two frees. The third fails only if no other test has left a load
  // open.
  EXPECT_FALSE(FreeLibrary(module));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(KernelModules, FileNamesOfProcessAndModules) {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof(path));
  ASSERT_GT(length, 0u);
  ASSERT_LT(length, sizeof(path));
  const std::string executable(path, length);
  // Depends on the test program being built under this name.
  EXPECT_EQ(executable.substr(executable.rfind('/') + 1), "test_platform");
  EXPECT_EQ(GetModuleFileNameA(GetModuleHandleA(nullptr), path, sizeof(path)), length);

  HMODULE ddraw = LoadLibraryA("DDRAW");
  ASSERT_NE(ddraw, nullptr);
  const DWORD moduleLength = GetModuleFileNameA(ddraw, path, sizeof(path));
  // The path is the program's folder plus the module's name with its extension, although "DDRAW"
  // was asked for.
  EXPECT_EQ(std::string(path, moduleLength), executable.substr(0, executable.rfind('/') + 1) + "ddraw.dll");
  EXPECT_TRUE(FreeLibrary(ddraw));

  // Too small: cut, terminated, and the size comes back with ERROR_INSUFFICIENT_BUFFER.
  char small[5];
  EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof(small)), sizeof(small));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // Five bytes hold four characters and the terminator.
  EXPECT_EQ(std::string(small), executable.substr(0, 4));
}

} // namespace
