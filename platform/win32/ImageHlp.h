// The image-help library ("IMAGEHLP.DLL"), loaded at run time by the crash report: the types of
// its symbol and stack-walk functions, and the image headers of a loaded module. On this system
// a module's sections are its loadable segments, in the order of its program headers.
#pragma once

#include "platform/win32/Exceptions.h"

constexpr DWORD IMAGE_FILE_MACHINE_I386 = 0x014C;
constexpr DWORD IMAGE_FILE_MACHINE_AMD64 = 0x8664;

constexpr DWORD SYMOPT_UNDNAME = 0x00000002;
constexpr DWORD SYMOPT_DEFERRED_LOADS = 0x00000004;

constexpr DWORD UNDNAME_COMPLETE = 0x0000;
constexpr DWORD UNDNAME_NO_LEADING_UNDERSCORES = 0x0001;
constexpr DWORD UNDNAME_NAME_ONLY = 0x1000;

enum ADDRESS_MODE { AddrMode1616, AddrMode1632, AddrModeReal, AddrModeFlat };

struct ADDRESS {
  DWORD_PTR Offset;
  WORD Segment;
  ADDRESS_MODE Mode;
};

struct KDHELP {
  DWORD_PTR Thread;
  DWORD ThCallbackStack;
  DWORD NextCallback;
  DWORD FramePointer;
  DWORD_PTR KiCallUserMode;
  DWORD_PTR KeUserCallbackDispatcher;
  DWORD_PTR SystemRangeStart;
};

struct STACKFRAME {
  ADDRESS AddrPC;
  ADDRESS AddrReturn;
  ADDRESS AddrFrame;
  ADDRESS AddrStack;
  PVOID FuncTableEntry;
  DWORD_PTR Params[4];
  BOOL Far;
  BOOL Virtual;
  DWORD_PTR Reserved[3];
  KDHELP KdHelp;
};
using LPSTACKFRAME = STACKFRAME*;

struct IMAGEHLP_SYMBOL {
  DWORD SizeOfStruct;
  DWORD_PTR Address;
  DWORD Size;
  DWORD Flags;
  DWORD MaxNameLength;
  CHAR Name[1];
};
using PIMAGEHLP_SYMBOL = IMAGEHLP_SYMBOL*;

using PREAD_PROCESS_MEMORY_ROUTINE = BOOL (*)(HANDLE, DWORD_PTR, PVOID, DWORD, LPDWORD);
using PFUNCTION_TABLE_ACCESS_ROUTINE = PVOID (*)(HANDLE, DWORD_PTR);
using PGET_MODULE_BASE_ROUTINE = DWORD_PTR (*)(HANDLE, DWORD_PTR);
using PTRANSLATE_ADDRESS_ROUTINE = DWORD_PTR (*)(HANDLE, HANDLE, ADDRESS*);

// The library's entry points, as GetProcAddress hands them out.
using SymInitializeFn = BOOL (*)(HANDLE process, LPCSTR searchPath, BOOL invadeProcess);
using SymSetOptionsFn = DWORD (*)(DWORD options);
using SymCleanupFn = BOOL (*)(HANDLE process);
using UnDecorateSymbolNameFn = DWORD (*)(LPCSTR name, LPSTR outputString, DWORD maxStringLength, DWORD flags);
// Walks the calling thread's own stack, beginning at the frame whose program counter the first
// call's frame holds (a zeroed frame apart from AddrPC, AddrStack and AddrFrame); FALSE with
// ERROR_INVALID_ADDRESS when that program counter is not on the stack, or ERROR_NO_MORE_ITEMS
// at its end.
using StackWalkFn = BOOL (*)(DWORD machineType, HANDLE process, HANDLE thread, LPSTACKFRAME stackFrame,
                             PVOID contextRecord, PREAD_PROCESS_MEMORY_ROUTINE readMemory,
                             PFUNCTION_TABLE_ACCESS_ROUTINE functionTableAccess,
                             PGET_MODULE_BASE_ROUTINE getModuleBase,
                             PTRANSLATE_ADDRESS_ROUTINE translateAddress);
using SymFunctionTableAccessFn = PVOID (*)(HANDLE process, DWORD_PTR address);
using SymGetModuleBaseFn = DWORD_PTR (*)(HANDLE process, DWORD_PTR address);
// Finds exported symbols only (those of the dynamic symbol table).
using SymGetSymFromAddrFn = BOOL (*)(HANDLE process, DWORD_PTR address, DWORD_PTR* displacement,
                                     PIMAGEHLP_SYMBOL symbol);

constexpr int IMAGE_SIZEOF_SHORT_NAME = 8;

struct IMAGE_SECTION_HEADER {
  BYTE Name[IMAGE_SIZEOF_SHORT_NAME];
  union {
    DWORD PhysicalAddress;
    DWORD VirtualSize;
  } Misc;
  DWORD VirtualAddress; // from the module's load address
  DWORD SizeOfRawData;
  DWORD PointerToRawData;
  DWORD Characteristics;
};

// Our layer's addition: the section headers of the module loaded at `module` (the allocation base
// VirtualQuery gives), up to `capacity` of them; the number there are, 0 for no module.
int KivoImageSectionHeaders(HMODULE module, IMAGE_SECTION_HEADER* headers, int capacity);
// The file of the module loaded at `module`; empty for none.
std::size_t KivoImageFileName(HMODULE module, LPSTR fileName, std::size_t size);
