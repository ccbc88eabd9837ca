// Structured exceptions of our platform layer: the process's unhandled-exception filter, fed by
// the fault signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) on an alternate stack, with the
// exception record and the registers of the faulting thread; and the memory queries a crash
// report makes.
#pragma once

#include "platform/win32/Kernel.h"

constexpr DWORD EXCEPTION_ACCESS_VIOLATION = 0xC0000005;
constexpr DWORD EXCEPTION_DATATYPE_MISALIGNMENT = 0x80000002;
constexpr DWORD EXCEPTION_BREAKPOINT = 0x80000003;
constexpr DWORD EXCEPTION_IN_PAGE_ERROR = 0xC0000006;
constexpr DWORD EXCEPTION_ILLEGAL_INSTRUCTION = 0xC000001D;
constexpr DWORD EXCEPTION_ARRAY_BOUNDS_EXCEEDED = 0xC000008C;
constexpr DWORD EXCEPTION_FLT_DIVIDE_BY_ZERO = 0xC000008E;
constexpr DWORD EXCEPTION_FLT_INEXACT_RESULT = 0xC000008F;
constexpr DWORD EXCEPTION_FLT_INVALID_OPERATION = 0xC0000090;
constexpr DWORD EXCEPTION_FLT_OVERFLOW = 0xC0000091;
constexpr DWORD EXCEPTION_FLT_UNDERFLOW = 0xC0000093;
constexpr DWORD EXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094;
constexpr DWORD EXCEPTION_INT_OVERFLOW = 0xC0000095;
constexpr DWORD EXCEPTION_PRIV_INSTRUCTION = 0xC0000096;
constexpr DWORD EXCEPTION_STACK_OVERFLOW = 0xC00000FD;
// What abort() raises.
constexpr DWORD STATUS_FATAL_APP_EXIT = 0x40000015;

constexpr LONG EXCEPTION_EXECUTE_HANDLER = 1;
constexpr LONG EXCEPTION_CONTINUE_SEARCH = 0;
constexpr LONG EXCEPTION_CONTINUE_EXECUTION = -1;

constexpr DWORD EXCEPTION_MAXIMUM_PARAMETERS = 15;

struct EXCEPTION_RECORD {
  DWORD ExceptionCode;
  DWORD ExceptionFlags;
  EXCEPTION_RECORD* ExceptionRecord;
  PVOID ExceptionAddress;
  DWORD NumberParameters;
  ULONG_PTR ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];
};
using PEXCEPTION_RECORD = EXCEPTION_RECORD*;

// The registers under their Win32 names, each as wide as this machine's own register (Eax holds
// rax on x86-64). Registers the system does not hand a signal handler stay 0.
struct CONTEXT {
  DWORD ContextFlags;
  DWORD_PTR Eax, Ebx, Ecx, Edx, Esi, Edi;
  DWORD_PTR Eip, Esp, Ebp;
  DWORD_PTR EFlags;
  WORD SegCs, SegSs, SegDs, SegEs, SegFs, SegGs;
};
using PCONTEXT = CONTEXT*;

struct EXCEPTION_POINTERS {
  PEXCEPTION_RECORD ExceptionRecord;
  PCONTEXT ContextRecord;
};
using PEXCEPTION_POINTERS = EXCEPTION_POINTERS*;
using LPTOP_LEVEL_EXCEPTION_FILTER = LONG (*)(PEXCEPTION_POINTERS);

// Makes the filter the process's, returning the one it replaces. While a filter is set the fault
// signals go to it on the faulting thread; EXCEPTION_CONTINUE_EXECUTION retries the faulting
// instruction, any other answer ends the process with the signal's default action.
LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter);
// Gives the calling thread the alternate stack its filter runs on (the threads of _beginthread
// and the thread that sets the filter have one already).
void KivoPrepareThreadForFaults();
// Gives the stack back when the thread ends.
void KivoReleaseThreadFaultStack();

constexpr UINT SEM_FAILCRITICALERRORS = 0x0001;
constexpr UINT SEM_NOGPFAULTERRORBOX = 0x0002;
constexpr UINT SEM_NOOPENFILEERRORBOX = 0x8000;
// SEM_NOGPFAULTERRORBOX: a fault that ends the process leaves no core dump behind.
UINT SetErrorMode(UINT mode);

constexpr DWORD MEM_COMMIT = 0x1000;
constexpr DWORD MEM_FREE = 0x10000;
constexpr DWORD MEM_IMAGE = 0x1000000;
constexpr DWORD PAGE_EXECUTE_READ = 0x20;

struct MEMORY_BASIC_INFORMATION {
  PVOID BaseAddress;
  PVOID AllocationBase; // for an address in a loaded image: the image's load address
  DWORD AllocationProtect;
  SIZE_T RegionSize;
  DWORD State;
  DWORD Protect;
  DWORD Type;
};
using PMEMORY_BASIC_INFORMATION = MEMORY_BASIC_INFORMATION*;

// Answers for addresses inside loaded images (the program and its shared libraries); 0 for any
// other address.
SIZE_T VirtualQuery(LPCVOID address, PMEMORY_BASIC_INFORMATION buffer, SIZE_T length);
// TRUE unless the whole range lies in writable memory of the process.
BOOL IsBadWritePtr(LPVOID address, UINT_PTR size);
