/*
 * Looks functions up by module and name, as a program loading these libraries at run time would,
 * and compares each result with the address of the directly linked function. Every load is paired
 * with a FreeLibrary.
 */
#include "platform/win32/Kernel.h"
#include "platform/win32/Shell.h"

#include <gtest/gtest.h>

namespace {

TEST(ShellModules, TheLibrariesExportTheirFunctions) {
  const struct {
    const char* module;
    const char* function;
    FARPROC expected;
  } cases[] = {
      {"shell32.dll", "SHGetFolderPathA", reinterpret_cast<FARPROC>(&SHGetFolderPathA)},
      {"SHELL32.DLL", "ShellExecuteA", reinterpret_cast<FARPROC>(&ShellExecuteA)},
      {"shfolder.dll", "SHGetFolderPathA", reinterpret_cast<FARPROC>(&SHGetFolderPathA)},
      {"version.dll", "GetFileVersionInfoSizeA", reinterpret_cast<FARPROC>(&GetFileVersionInfoSizeA)},
      {"version.dll", "GetFileVersionInfoA", reinterpret_cast<FARPROC>(&GetFileVersionInfoA)},
      {"version.dll", "VerQueryValueA", reinterpret_cast<FARPROC>(&VerQueryValueA)},
  };
  // The table mixes the case of the module names, and lists SHGetFolderPathA under two modules
  // that must give the same address.
  for (const auto& c : cases) {
    HMODULE module = LoadLibraryA(c.module);
    ASSERT_NE(module, nullptr) << c.module;
    EXPECT_EQ(GetProcAddress(module, c.function), c.expected) << c.module << " " << c.function;
    FreeLibrary(module);
  }
  // ShellExecuteA is found in shell32.dll above, so a null here shows that each module has its own
  // export list.
  HMODULE shfolder = LoadLibraryA("shfolder.dll");
  EXPECT_EQ(GetProcAddress(shfolder, "ShellExecuteA"), nullptr);
  FreeLibrary(shfolder);
}

} // namespace
