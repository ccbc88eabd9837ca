// System libraries whose functions the platform layer already has: the shell's folder function and
// the version library, looked up by name at start-up.
#include "platform/win32/Kernel.h"
#include "platform/win32/Shell.h"

namespace {

[[maybe_unused]] const bool gShellRegistered =
    KivoRegisterModule("shell32.dll", {{"SHGetFolderPathA", reinterpret_cast<FARPROC>(&SHGetFolderPathA)}});

[[maybe_unused]] const bool gVersionRegistered = KivoRegisterModule(
    "version.dll", {{"GetFileVersionInfoSizeA", reinterpret_cast<FARPROC>(&GetFileVersionInfoSizeA)},
                    {"GetFileVersionInfoA", reinterpret_cast<FARPROC>(&GetFileVersionInfoA)},
                    {"VerQueryValueA", reinterpret_cast<FARPROC>(&VerQueryValueA)}});

} // namespace
