// Win32 Shell declarations of our platform layer, with the version library's functions.
#pragma once

#include "platform/win32/Types.h"

// Folder ids; the flag bits above them are accepted and ignored.
constexpr int CSIDL_APPDATA = 0x001A;
constexpr int CSIDL_COMMON_APPDATA = 0x0023;
constexpr int CSIDL_MYPICTURES = 0x0027;
constexpr int CSIDL_FLAG_CREATE = 0x8000;
constexpr int CSIDL_FLAG_MASK = 0xFF00;
constexpr DWORD SHGFP_TYPE_CURRENT = 0;

// The per-user data folder ($XDG_DATA_HOME, else ~/.local/share) for both application-data ids;
// for the pictures id the user's pictures folder (XDG_PICTURES_DIR of user-dirs.dirs, else
// ~/Pictures). Missing levels are created 0700; path receives up to MAX_PATH bytes. S_OK or E_FAIL.
HRESULT SHGetFolderPathA(HWND owner, int folder, HANDLE token, DWORD flags, LPSTR path);

// ShellExecuteA results up to 32 are errors.
constexpr int SE_ERR_FNF = 2;
constexpr int SE_ERR_ACCESSDENIED = 5;
constexpr int SE_ERR_OOM = 8;
constexpr int SE_ERR_NOASSOC = 31;

// Opens only http:// and https:// addresses, with the verb "open" (or none), in the user's browser.
// Anything else is refused without starting a program.
HINSTANCE ShellExecuteA(HWND owner, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                        INT showCommand);

// True for an address the shell will hand to the browser: http:// or https:// with a host, and no
// white space or control characters.
bool KivoIsBrowserUrl(LPCSTR address);
// Starts the browser on an address already checked; true when it started. The default runs
// `xdg-open <address>` detached, by argument vector. Tests put their own in its place.
using KivoUrlLauncher = bool (*)(const char* address);
KivoUrlLauncher KivoSetUrlLauncher(KivoUrlLauncher launcher);

// The version library: no file has a version resource here.
DWORD GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle);
BOOL GetFileVersionInfoA(LPCSTR fileName, DWORD handle, DWORD size, LPVOID data);
BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, UINT* length);
