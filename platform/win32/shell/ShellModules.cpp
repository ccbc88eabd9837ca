// The shell, shell-folder and version libraries as built-in modules, for LoadLibraryA and
// GetProcAddress.
#include "platform/win32/Kernel.h"
#include "platform/win32/Shell.h"

namespace {

// Fills the module table during static initialisation: each bool's initialiser registers one DLL
// name with its exports, and Proc casts the differently typed functions to the single FARPROC type
// the lists hold.
template <typename Function> FARPROC Proc(Function* function) {
  return reinterpret_cast<FARPROC>(function);
}

const bool gShellRegistered = KivoRegisterModule(
    "shell32.dll", {{"SHGetFolderPathA", Proc(&SHGetFolderPathA)}, {"ShellExecuteA", Proc(&ShellExecuteA)}});

// Both DLL names lead to the same SHGetFolderPathA.
const bool gShellFolderRegistered =
    KivoRegisterModule("shfolder.dll", {{"SHGetFolderPathA", Proc(&SHGetFolderPathA)}});

const bool gVersionRegistered =
    KivoRegisterModule("version.dll", {{"GetFileVersionInfoSizeA", Proc(&GetFileVersionInfoSizeA)},
                                       {"GetFileVersionInfoA", Proc(&GetFileVersionInfoA)},
                                       {"VerQueryValueA", Proc(&VerQueryValueA)}});

} // namespace
