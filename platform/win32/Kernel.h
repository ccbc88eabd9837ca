// Win32 Kernel declarations of our platform layer: clocks, threads and locks, last errors, debug
// output, modules, code pages, files and the C-runtime file functions the engine calls.
#pragma once

#include "platform/win32/Types.h"

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>

// System error codes (GetLastError, and the results of the registry functions).
constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_INVALID_FUNCTION = 1;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_PATH_NOT_FOUND = 3;
constexpr LONG ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr LONG ERROR_OUTOFMEMORY = 14;
constexpr LONG ERROR_NO_MORE_FILES = 18;
constexpr LONG ERROR_WRITE_FAULT = 29;
constexpr LONG ERROR_READ_FAULT = 30;
constexpr LONG ERROR_SHARING_VIOLATION = 32;
constexpr LONG ERROR_HANDLE_EOF = 38;
constexpr LONG ERROR_NOT_SUPPORTED = 50;
constexpr LONG ERROR_FILE_EXISTS = 80;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_BROKEN_PIPE = 109;
constexpr LONG ERROR_DISK_FULL = 112;
constexpr LONG ERROR_INSUFFICIENT_BUFFER = 122;
constexpr LONG ERROR_INVALID_NAME = 123;
constexpr LONG ERROR_MOD_NOT_FOUND = 126;
constexpr LONG ERROR_PROC_NOT_FOUND = 127;
constexpr LONG ERROR_NEGATIVE_SEEK = 131;
constexpr LONG ERROR_DIR_NOT_EMPTY = 145;
constexpr LONG ERROR_ALREADY_EXISTS = 183;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_NO_MORE_ITEMS = 259;
constexpr LONG ERROR_DIRECTORY = 267;
constexpr LONG ERROR_INVALID_ADDRESS = 487;
constexpr LONG ERROR_INVALID_FLAGS = 1004;
constexpr LONG ERROR_FILE_INVALID = 1006;
constexpr LONG ERROR_NO_UNICODE_TRANSLATION = 1113;
constexpr LONG ERROR_MAPPED_ALIGNMENT = 1132;

// The last error is kept per thread.
DWORD GetLastError();
void SetLastError(DWORD error);

// ---- Clock ------------------------------------------------------------------------------------
// Every counter reads one clock (platform/win32/kernel/Clock.h switches it to virtual time, where
// Sleep advances the clock instead of waiting). Millisecond counters wrap as 32-bit unsigned.
DWORD GetTickCount();
DWORD timeGetTime();
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
// 10 MHz, so a count times 1000 stays inside 64 bits for decades.
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
void Sleep(DWORD milliseconds);

// ---- Threads and locks ------------------------------------------------------------------------
constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

// A detached thread running start(argument); (uintptr_t)-1 when it cannot be started.
std::uintptr_t _beginthread(void (*start)(void*), unsigned stackSize, void* argument);
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
// Pseudo handles, as Win32 has them: closing them does nothing.
HANDLE GetCurrentThread();
HANDLE GetCurrentProcess();
// Priorities are remembered per thread and answered back; the scheduler is not changed.
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);

// Recursive mutual exclusion. The storage holds the lock itself, so the structure must not be
// copied or moved between InitializeCriticalSection and DeleteCriticalSection.
struct CRITICAL_SECTION {
  alignas(16) unsigned char Opaque[64];
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
void InitializeCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);

// Sequentially consistent; each returns the new value (Increment, Decrement) or the old one.
LONG InterlockedIncrement(LONG volatile* target);
LONG InterlockedDecrement(LONG volatile* target);
LONG InterlockedExchange(LONG volatile* target, LONG value);
LONG InterlockedExchangeAdd(LONG volatile* target, LONG value);
LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand);

// Closes any kernel handle: files, searches, file mappings, and the objects other parts of the
// layer hand out through KivoInsertHandle. FALSE with ERROR_INVALID_HANDLE for an unknown one.
BOOL CloseHandle(HANDLE handle);

// Other parts of the platform layer (the named mutex, for example) hand out their kernel objects
// as handles through this table, so that CloseHandle destroys them.
struct KivoKernelObject {
  virtual ~KivoKernelObject() = default;
};
HANDLE KivoInsertHandle(std::shared_ptr<KivoKernelObject> object);
// The object behind a handle, or null; it stays alive while the caller holds it.
std::shared_ptr<KivoKernelObject> KivoHandleObject(HANDLE handle);

// ---- Debug output -----------------------------------------------------------------------------
// Written to stderr unless a sink is set (platform/win32/kernel/DebugOutput.h).
void OutputDebugStringA(LPCSTR text);

// ---- Process, modules and system --------------------------------------------------------------
// The entry point hands its arguments over; without it they are read from /proc/self/cmdline.
void KivoSetCommandLine(int argc, char** argv);
// Program name first, arguments containing white space or quotes quoted.
LPSTR GetCommandLineA();
// SIGTERM and SIGINT become a WM_CLOSE posted to the visible top-level windows (to all of them
// when none is visible) by the next message peek; after the first, they take their ordinary
// course. Off puts back what was in force before.
void KivoHandleCloseSignals(bool on);
bool KivoCloseSignalPending();
void KivoClearCloseSignal();

// Module file name: the executable (/proc/self/exe) for a null module, else the module's own
// name in the executable's folder. Result and truncation as Win32: the copied length, or size
// with ERROR_INSUFFICIENT_BUFFER when the name had to be cut (the buffer stays terminated).
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
// The process's instance for null; for a name, the handle of a present built-in module (without
// loading it further), or null with ERROR_MOD_NOT_FOUND.
HMODULE GetModuleHandleA(LPCSTR moduleName);

// Built-in modules: names are matched without regard to case, with or without a folder (".\",
// "C:\x\", "./") and with or without ".dll". KIVO_HIDE_MODULES=a.dll,b.dll hides modules, so that
// LoadLibraryA answers null with ERROR_MOD_NOT_FOUND. Loads are reference-counted; the handle of
// a module is the same for every load.
HMODULE LoadLibraryA(LPCSTR fileName);
BOOL FreeLibrary(HMODULE module);
// Null with ERROR_PROC_NOT_FOUND for a function the module lacks.
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);

struct KivoModuleExport {
  const char* name;
  FARPROC proc;
};
// Makes a module present and adds functions to it; registrations of one module merge. Safe from
// static initialisers of any file. "ddraw.dll" and "dsound.dll" are present from the start.
// Returns true, so that `static const bool registered = KivoRegisterModule(...);` reads well.
bool KivoRegisterModule(const char* name, std::initializer_list<KivoModuleExport> exports);

constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
constexpr BYTE VER_NT_WORKSTATION = 1;

struct OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
};
using LPOSVERSIONINFOA = OSVERSIONINFOA*;

struct OSVERSIONINFOEXA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
};
using LPOSVERSIONINFOEXA = OSVERSIONINFOEXA*;

// An NT system of version 6.1 (Vista or later). Accepts either structure by its size (148 or 156
// bytes); another size gives FALSE with ERROR_INSUFFICIENT_BUFFER.
BOOL GetVersionExA(LPOSVERSIONINFOA info);

constexpr WORD PROCESSOR_ARCHITECTURE_INTEL = 0;
constexpr WORD PROCESSOR_ARCHITECTURE_ARM = 5;
constexpr WORD PROCESSOR_ARCHITECTURE_AMD64 = 9;
constexpr WORD PROCESSOR_ARCHITECTURE_ARM64 = 12;
constexpr WORD PROCESSOR_ARCHITECTURE_UNKNOWN = 0xFFFF;

// The field order and sizes of Win32's structure; the OEM id union is spelt as its two words.
struct SYSTEM_INFO {
  WORD wProcessorArchitecture;
  WORD wReserved;
  DWORD dwPageSize;
  LPVOID lpMinimumApplicationAddress;
  LPVOID lpMaximumApplicationAddress;
  DWORD_PTR dwActiveProcessorMask;
  DWORD dwNumberOfProcessors;
  DWORD dwProcessorType;
  DWORD dwAllocationGranularity;
  WORD wProcessorLevel;
  WORD wProcessorRevision;
};
using LPSYSTEM_INFO = SYSTEM_INFO*;
void GetSystemInfo(LPSYSTEM_INFO info);

struct MEMORYSTATUS {
  DWORD dwLength;
  DWORD dwMemoryLoad;
  SIZE_T dwTotalPhys;
  SIZE_T dwAvailPhys;
  SIZE_T dwTotalPageFile;
  SIZE_T dwAvailPageFile;
  SIZE_T dwTotalVirtual;
  SIZE_T dwAvailVirtual;
};
using LPMEMORYSTATUS = MEMORYSTATUS*;
void GlobalMemoryStatus(LPMEMORYSTATUS status);

// ---- Code pages -------------------------------------------------------------------------------
// CP_ACP (and CP_THREAD_ACP) is Windows-1252 here. Supported: 1252, 1251 and CP_UTF8. WCHAR is
// wchar_t, so a character beyond U+FFFF is one WCHAR and counts as one.
constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_THREAD_ACP = 3;
constexpr UINT CP_UTF8 = 65001;

constexpr DWORD MB_PRECOMPOSED = 0x00000001;
constexpr DWORD MB_COMPOSITE = 0x00000002;
constexpr DWORD MB_USEGLYPHCHARS = 0x00000004;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;
constexpr DWORD WC_COMPOSITECHECK = 0x00000200;
constexpr DWORD WC_DISCARDNS = 0x00000010;
constexpr DWORD WC_SEPCHARS = 0x00000020;
constexpr DWORD WC_DEFAULTCHAR = 0x00000040;
constexpr DWORD WC_ERR_INVALID_CHARS = 0x00000080;
constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x00000400;

UINT GetACP();
// Win32 length conventions: an input length of -1 means a terminated input, and the result then
// counts the terminator; an output size of 0 asks for the needed size. Unmappable characters
// become the default character ('?' unless one is given; usedDefault tells). Failures give 0 with
// ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_FLAGS, ERROR_INVALID_PARAMETER or
// ERROR_NO_UNICODE_TRANSLATION.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int multiByteLength, LPWSTR wide,
                        int wideSize);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR multiByte,
                        int multiByteSize, LPCSTR defaultChar, LPBOOL usedDefault);

// ---- Files ------------------------------------------------------------------------------------
// Every path goes through one mapping (KivoMapPath): '\' becomes '/', and each component is
// matched against the real folder without regard to case (an exact match first, else the first
// match in byte order); components that do not exist are kept as written.
std::string KivoMapPath(const char* path);

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// Only null is supported where an OVERLAPPED is asked for.
struct OVERLAPPED {
  ULONG_PTR Internal;
  ULONG_PTR InternalHigh;
  DWORD Offset;
  DWORD OffsetHigh;
  HANDLE hEvent;
};
using LPOVERLAPPED = OVERLAPPED*;

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD GENERIC_EXECUTE = 0x20000000;
constexpr DWORD GENERIC_ALL = 0x10000000;

// Share modes are accepted and not enforced.
constexpr DWORD FILE_SHARE_READ = 0x00000001;
constexpr DWORD FILE_SHARE_WRITE = 0x00000002;
constexpr DWORD FILE_SHARE_DELETE = 0x00000004;

constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x00000004;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x00000100;
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x00000400;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

// Accepted and ignored.
constexpr DWORD FILE_FLAG_WRITE_THROUGH = 0x80000000;
constexpr DWORD FILE_FLAG_RANDOM_ACCESS = 0x10000000;
constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000;

constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;

// A missing file gives INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND (ERROR_PATH_NOT_FOUND when
// its folder is missing); a folder gives ERROR_ACCESS_DENIED. CREATE_ALWAYS and OPEN_ALWAYS set
// ERROR_ALREADY_EXISTS when the file was there.
HANDLE CreateFileA(LPCSTR fileName, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creation, DWORD flags, HANDLE templateFile);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
               LPOVERLAPPED overlapped);
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
BOOL SetEndOfFile(HANDLE file);
BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);
BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime);

BOOL DeleteFileA(LPCSTR fileName);
// Fails with ERROR_ALREADY_EXISTS when the new name exists.
BOOL MoveFileA(LPCSTR existingName, LPCSTR newName);
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x00000001;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x00000008;
// With MOVEFILE_REPLACE_EXISTING the new name is replaced in one step: a reader sees the old file
// or the new one, never neither. MOVEFILE_WRITE_THROUGH returns once the rename is on the disk.
// Other flags give ERROR_INVALID_PARAMETER.
BOOL MoveFileExA(LPCSTR existingName, LPCSTR newName, DWORD flags);
BOOL CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES security);
BOOL RemoveDirectoryA(LPCSTR pathName);
DWORD GetFileAttributesA(LPCSTR fileName);
struct WIN32_FILE_ATTRIBUTE_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
};
enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard = 0 };
// Attributes, times and size from the folder entry, without opening the file (so a FIFO or a
// device there never blocks).
BOOL GetFileAttributesExA(LPCSTR fileName, GET_FILEEX_INFO_LEVELS level, LPVOID information);
// Win32 sizes: the length without the terminator, or the needed size with it when too small.
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);
BOOL SetCurrentDirectoryA(LPCSTR pathName);

struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAA = WIN32_FIND_DATAA*;

// Wildcards '*' and '?', matched without regard to case; "*.*" matches every name, also names
// without a dot; "." and ".." are listed. Entries come in byte order of their names. Symbolic
// links are listed as themselves (FILE_ATTRIBUTE_REPARSE_POINT), never as the folder they name.
// Nothing found: INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND (ERROR_PATH_NOT_FOUND when the
// folder is missing). The end of the list: FALSE with ERROR_NO_MORE_FILES.
HANDLE FindFirstFileA(LPCSTR fileName, LPWIN32_FIND_DATAA findData);
BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA findData);
BOOL FindClose(HANDLE find);

constexpr DWORD PAGE_NOACCESS = 0x01;
constexpr DWORD PAGE_READONLY = 0x02;
constexpr DWORD PAGE_READWRITE = 0x04;
constexpr DWORD PAGE_WRITECOPY = 0x08;
constexpr DWORD FILE_MAP_COPY = 0x0001;
constexpr DWORD FILE_MAP_WRITE = 0x0002;
constexpr DWORD FILE_MAP_READ = 0x0004;

// Read-only mappings only (PAGE_READONLY, FILE_MAP_READ); the name is ignored. A view's offset is
// a multiple of the allocation granularity (64 KiB), and a view outlives its mapping's handle.
HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCSTR name);
LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes);
BOOL UnmapViewOfFile(LPCVOID address);

// ---- C-runtime style file functions -----------------------------------------------------------
// fopen through the path mapping; a new file is created inside the existing folder whatever the
// case its path was written in. 't' in the mode is accepted. Null when it cannot be opened.
FILE* KivoFileOpen(const char* path, const char* mode);
// 0 on success, -1 with errno set, as the C runtime answers.
int _chdir(const char* path);
int _mkdir(const char* path);
int _rmdir(const char* path);
int _unlink(const char* path);
// Modes 0 (exists), 2 (writable), 4 (readable), 6 (both).
int _access(const char* path, int mode);
// The descriptor of an open file, and _commit, which returns once its written data is on the disk
// (0, or -1 with errno set).
int _fileno(FILE* file);
int _commit(int descriptor);
