/*
 * Turns an unhandled exception into a text report and shows it to the user. Once
 * InstallCrashHandler has registered it, CrashFilter puts the application into crash mode and runs
 * BuildCrashReport, which composes the text, copies it to the clipboard, resolves addresses,
 * writes crash.txt, picks an attachment and opens the crash window. The stack comes from the
 * debug-help library if that loads, otherwise from the chain of frame pointers. Both the stack
 * walk and the map lookup use gDebugHelp, so it is filled first and freed last. All of this runs
 * inside the crashed process.
 */
#include "framework/CrashReport.h"

#include "framework/CrashWindows.h"
#include "framework/GlobalObjects.h"
#include "framework/KivoAppBase.h"
#include "platform/win32/ImageHlp.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

namespace Kivo {

// Called by BuildCrashReport during a recording, before it checks that the demo file exists. Null
// means there is nothing to call.
void (*gCrashDemoSaver)(KivoAppBase& app) = nullptr;

namespace {

struct ExceptionName {
  DWORD code;
  const char* name;
};

// The search in ComposeCrashReport stops at the row with code 0xFFFFFFFF, so new rows belong
// before it. Codes not listed are reported as unknown, with their number.
const ExceptionName kExceptionNameTable[] = {
    {0x40000005, "Segment Notification"},
    {0x80000003, "Breakpoint"},
    {0x80000004, "Single step"},
    {0x00000000, "Wait 0"},
    {0x00000080, "Abandoned Wait 0"},
    {0x000000C0, "User APC"},
    {0x00000102, "Timeout"},
    {0x00000103, "Pending"},
    {0x80000001, "Guard Page Violation"},
    {0x80000002, "Data Type Misalignment"},
    {0xC0000005, "Access Violation"},
    {0xC0000006, "In Page Error"},
    {0xC0000017, "No Memory"},
    {0xC000001D, "Illegal Instruction"},
    {0xC0000025, "Noncontinuable Exception"},
    {0xC0000026, "Invalid Disposition"},
    {0xC000008C, "Array Bounds Exceeded"},
    {0xC000008D, "Float Denormal Operand"},
    {0xC000008E, "Divide by Zero"},
    {0xC000008F, "Float Inexact Result"},
    {0xC0000090, "Float Invalid Operation"},
    {0xC0000091, "Float Overflow"},
    {0xC0000092, "Float Stack Check"},
    {0xC0000093, "Float Underflow"},
    {0xC0000094, "Integer Divide by Zero"},
    {0xC0000095, "Integer Overflow"},
    {0xC0000096, "Privileged Instruction"},
    {0xC00000FD, "Stack Overflow"},
    {0xC000013A, "Ctrl+C Exit"},
    {0xFFFFFFFF, nullptr},
};

LPTOP_LEVEL_EXCEPTION_FILTER gPreviousFilter = nullptr;

// The debug-help library while a report is being built.
struct DebugHelp {
  HMODULE module = nullptr;
  SymInitializeFn symInitialize = nullptr;
  SymSetOptionsFn symSetOptions = nullptr;
  SymCleanupFn symCleanup = nullptr;
  UnDecorateSymbolNameFn unDecorateSymbolName = nullptr;
  StackWalkFn stackWalk = nullptr;
  SymFunctionTableAccessFn symFunctionTableAccess = nullptr;
  SymGetModuleBaseFn symGetModuleBase = nullptr;
  SymGetSymFromAddrFn symGetSymFromAddr = nullptr;
};
DebugHelp gDebugHelp;

// Cuts the result to 1023 characters. The values go straight to snprintf, so their types must
// match the format exactly and a std::string has to be passed as c_str().
std::string Format(const char* format, auto... values) {
  char line[1024];
  std::snprintf(line, sizeof(line), format, values...);
  return line;
}

// Narrows a word to the type that the %08lX fields expect.
unsigned long Word(DWORD_PTR value) {
  return static_cast<unsigned long>(value);
}

// Frame words of any frame, red zones of the address checker included.
__attribute__((no_sanitize("address"))) std::uintptr_t ReadFrameWord(std::uintptr_t at) {
  return *reinterpret_cast<const volatile std::uintptr_t*>(at);
}

} // namespace

// Call it once per removal: a second call would save CrashFilter itself as the previous filter,
// and RemoveCrashHandler could not restore the real one.
void InstallCrashHandler() {
  gPreviousFilter = SetUnhandledExceptionFilter(&CrashFilter);
}

void RemoveCrashHandler() {
  SetUnhandledExceptionFilter(gPreviousFilter);
}

// Crash mode comes first, before any report work. The error mode then suppresses the system's own
// fault box, and the return value passes the exception on to the system's normal handling.
LONG CrashFilter(EXCEPTION_POINTERS* pointers) {
  if (gKivoApp != nullptr) {
    gKivoApp->EnterCrashMode();
  }
  BuildCrashReport(pointers);
  SetErrorMode(SEM_NOGPFAULTERRORBOX);
  return EXCEPTION_CONTINUE_SEARCH;
}

// True only when the library is loaded, all the entries are found and the symbol handler has
// started. On failure the module may stay loaded until FreeDebugHelp.
bool LoadDebugHelp() {
  DebugHelp& d = gDebugHelp;
  d.module = LoadLibraryA("IMAGEHLP.DLL");
  if (d.module == nullptr) {
    return false;
  }
  auto find = [&d](auto& entry, const char* name) {
    entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(GetProcAddress(d.module, name));
    return entry != nullptr;
  };
  // A plain & runs every lookup even after a failed one; && would leave the later entries null.
  bool all = find(d.symInitialize, "SymInitialize") & find(d.symSetOptions, "SymSetOptions") &
             find(d.symCleanup, "SymCleanup") & find(d.unDecorateSymbolName, "UnDecorateSymbolName") &
             find(d.stackWalk, "StackWalk") & find(d.symFunctionTableAccess, "SymFunctionTableAccess") &
             find(d.symGetModuleBase, "SymGetModuleBase") & find(d.symGetSymFromAddr, "SymGetSymFromAddr");
  if (!all) {
    return false;
  }
  // Set before the symbol handler starts, so the symbols of each module are loaded when first
  // needed and not all at once.
  d.symSetOptions(SYMOPT_DEFERRED_LOADS);
  char program[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, program, sizeof(program));
  std::string folder = program;
  std::size_t slash = folder.find_last_of("\\/");
  // The program's own folder becomes the symbol search path: C:\Games\app.exe gives C:\Games.
  // Without a folder, null selects the library's default path.
  folder = slash == std::string::npos ? std::string() : folder.substr(0, slash);
  return d.symInitialize(GetCurrentProcess(), folder.empty() ? nullptr : folder.c_str(), TRUE) != FALSE;
}

void FreeDebugHelp() {
  if (gDebugHelp.module != nullptr) {
    FreeLibrary(gDebugHelp.module);
  }
  // Resets the entries as well, since they would point into an unloaded library.
  // LookupMapFileLines tests one of them for null.
  gDebugHelp = DebugHelp{};
}

// Turns an address into the section:offset form of a map file. With a module at 0x400000 whose
// first section starts at 0x1000, address 0x401234 becomes 0001:00000234. On failure section and
// offset keep their values, so callers set them to 0 beforehand.
bool GetLogicalAddress(const void* address, char* modulePath, DWORD pathSize, DWORD& section, DWORD& offset) {
  MEMORY_BASIC_INFORMATION memory;
  if (VirtualQuery(address, &memory, sizeof(memory)) == 0) {
    return false;
  }
  // For memory that belongs to a loaded image, the allocation base is also the module handle.
  HMODULE module = static_cast<HMODULE>(memory.AllocationBase);
  if (GetModuleFileNameA(module, modulePath, pathSize) == 0) {
    return false;
  }
  IMAGE_SECTION_HEADER headers[64];
  // The limit keeps the loop inside the array even if a larger count is returned.
  int count = std::min(KivoImageSectionHeaders(module, headers, 64), 64);
  const std::uintptr_t rva =
      reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(module);
  for (int i = 0; i < count; ++i) {
    const std::uintptr_t start = headers[i].VirtualAddress;
    const std::uintptr_t length = std::max(headers[i].Misc.VirtualSize, headers[i].SizeOfRawData);
    if (rva >= start && rva <= start + length) {
      section = static_cast<DWORD>(i + 1);
      offset = static_cast<DWORD>(rva - start);
      return true;
    }
  }
  return false;
}

std::string GetFileNamePart(const std::string& path) {
  std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows the saved frame pointers: the word at fp is the caller's frame pointer and the word
// after it the return address. Used when the debug-help walk gives no text.
std::string WalkFramePointers(const CONTEXT& context) {
  std::string text;
  std::uintptr_t pc = context.Eip;
  std::uintptr_t fp = context.Ebp;
  constexpr std::uintptr_t kWord = sizeof(void*);
  // Optimised code keeps no frame pointer: whatever the register holds is checked before it is read.
  for (int depth = 0; depth < 256; ++depth) {
    char module[2048] = "";
    DWORD section = 0;
    DWORD offset = 0;
    GetLogicalAddress(reinterpret_cast<const void*>(pc), module, sizeof(module), section, offset);
    // Written before the frame is checked, so the faulting address gets its line even when the
    // frame pointer is useless.
    text += Format("%08lX  %08lX  %04X:%08X %s\r\n", Word(pc), Word(fp), static_cast<unsigned>(section),
                   static_cast<unsigned>(offset), GetFileNamePart(module).c_str());
    // Both words of the frame must be aligned and accessible, or reading them could fault again
    // inside the crash handler.
    if (fp % kWord != 0 || IsBadWritePtr(reinterpret_cast<void*>(fp), 2 * kWord)) {
      break;
    }
    std::uintptr_t next = ReadFrameWord(fp);
    pc = ReadFrameWord(fp + kWord);
    // The stack grows downwards, so a caller's frame must lie higher. Demanding that also keeps a
    // damaged chain from running in a circle.
    if (next % kWord != 0 || next <= fp || IsBadWritePtr(reinterpret_cast<void*>(next), 2 * kWord)) {
      break;
    }
    fp = next;
  }
  return text;
}

// Needs a successful LoadDebugHelp. It walks the current thread, which is the faulting one because
// the exception filter runs on it.
std::string WalkStackWithDebugHelp(const CONTEXT& context) {
  DebugHelp& d = gDebugHelp;
  std::string text;
  STACKFRAME frame{};
  // The registers at the fault seed the first frame; each stackWalk call then moves the same
  // struct on to the next caller.
  frame.AddrPC = {context.Eip, 0, AddrModeFlat};
  frame.AddrStack = {context.Esp, 0, AddrModeFlat};
  frame.AddrFrame = {context.Ebp, 0, AddrModeFlat};
  // Raw space, because the symbol's name runs on past the end of its struct and may take up to the
  // 512 characters allowed below.
  alignas(IMAGEHLP_SYMBOL) unsigned char symbolSpace[536] = {};
  auto* symbol = reinterpret_cast<IMAGEHLP_SYMBOL*>(symbolSpace);
  for (int depth = 0; depth < 256; ++depth) {
    if (!d.stackWalk(IMAGE_FILE_MACHINE_I386, GetCurrentProcess(), GetCurrentThread(), &frame, nullptr,
                     nullptr, d.symFunctionTableAccess, d.symGetModuleBase, nullptr)) {
      text += Format("StackWalk failed (error %d)\r\n", static_cast<int>(GetLastError()));
      break;
    }
    if (frame.AddrFrame.Offset == 0 || frame.AddrPC.Offset == 0) {
      break;
    }
    std::memset(symbolSpace, 0, sizeof(symbolSpace));
    symbol->SizeOfStruct = sizeof(symbolSpace);
    symbol->MaxNameLength = 512;
    DWORD_PTR displacement = 0;
    if (d.symGetSymFromAddr(GetCurrentProcess(), frame.AddrPC.Offset, &displacement, symbol)) {
      char name[256];
      d.unDecorateSymbolName(symbol->Name, name, sizeof(name), 0x47F8);
      text += Format("%08lX %08lX %s+%lX\r\n", Word(frame.AddrFrame.Offset), Word(frame.AddrPC.Offset), name,
                     Word(displacement));
    } else {
      // Without a symbol the line carries a logical address, which LookupMapFileLines can still
      // turn into a name.
      char module[2048] = "";
      DWORD section = 0;
      DWORD offset = 0;
      GetLogicalAddress(reinterpret_cast<const void*>(frame.AddrPC.Offset), module, sizeof(module), section,
                        offset);
      text += Format("%08lX %08lX %04X:%08X %s\r\n", Word(frame.AddrFrame.Offset), Word(frame.AddrPC.Offset),
                     static_cast<unsigned>(section), static_cast<unsigned>(offset),
                     GetFileNamePart(module).c_str());
    }
    text += Format("Params: %08lX %08lX %08lX %08lX\r\n", Word(frame.Params[0]), Word(frame.Params[1]),
                   Word(frame.Params[2]), Word(frame.Params[3]));
    text += "\r\n";
  }
  return text;
}

std::string GetSystemInfoText() {
  OSVERSIONINFOA version{};
  // GetVersionExA tells from this size which version of the struct it was given, so it must be set
  // before the call.
  version.dwOSVersionInfoSize = sizeof(version);
  GetVersionExA(&version);
  std::string text = "Windows Ver: ";
  text += version.dwPlatformId == VER_PLATFORM_WIN32_NT ? "NT " : "9x ";
  text += Format("%d.%d", static_cast<int>(version.dwMajorVersion), static_cast<int>(version.dwMinorVersion));
  text += " ";
  text += version.szCSDVersion;
  text += " Build " + std::to_string(version.dwBuildNumber) + "\r\n";
  // Reading the versions needs the application object; without one these lines are left out.
  if (gKivoApp != nullptr) {
    for (auto [library, label] :
         {std::pair{"ddraw.dll", "DDraw Ver: "}, std::pair{"dsound.dll", "DSound Ver: "}}) {
      // Loaded to find out which file the system picks for this name. A library that cannot be
      // loaded is skipped.
      HMODULE module = LoadLibraryA(library);
      if (module == nullptr) {
        continue;
      }
      char path[MAX_PATH] = "";
      GetModuleFileNameA(module, path, sizeof(path));
      text += label + gKivoApp->GetProductVersion(path) + "\r\n";
      FreeLibrary(module);
    }
  }
  return text;
}

// Any character that is not a hex digit gives false and a value of 0; "1A" gives 26. Empty text
// counts as 0 and succeeds. More than eight digits would not fit, and the callers cut their fields
// to eight at most.
bool ParseHexText(const std::string& text, DWORD& value) {
  value = 0;
  for (char c : text) {
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                       : -1;
    if (digit < 0) {
      value = 0;
      return false;
    }
    value = value * 16 + static_cast<DWORD>(digit);
  }
  return true;
}

// Replaces the section:offset addresses in the report with names and source lines, using the first
// *.map file found in the current directory. Without such a file the report stays as it is.
void LookupMapFileLines(std::string& report) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA("*.map", &found);
  if (search == INVALID_HANDLE_VALUE) {
    return;
  }
  std::string mapName = found.cFileName;
  FindClose(search);
  std::FILE* file = KivoFileOpen(mapName.c_str(), "r");
  if (file == nullptr) {
    return;
  }
  using Key = std::pair<DWORD, DWORD>;
  std::map<Key, std::string> symbols;
  std::map<Key, std::pair<std::string, int>> lines;
  std::string sourceFile;
  char buffer[4096];
  while (std::fgets(buffer, sizeof(buffer), file) != nullptr) {
    std::string line = buffer;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
      line.pop_back();
    }
    DWORD section = 0;
    DWORD offset = 0;
    // A symbol line has the section in columns 1 to 4, a colon, the offset in columns 6 to 13 and
    // the name from column 21 up to the next blank. Columns count from 0.
    if (line.size() > 22 && line[5] == ':' && ParseHexText(line.substr(1, 4), section) &&
        ParseHexText(line.substr(6, 8), offset) && line[20] == ' ') {
      std::size_t end = line.find(' ', 21);
      if (end != std::string::npos) {
        symbols[{section, offset}] = line.substr(21, end - 21);
      }
    }
    // Such a heading names the source file in brackets, and the line numbers that follow belong to
    // it until the next heading.
    if (line.compare(0, 12, "Line numbers") == 0) {
      std::size_t open = line.find('(');
      std::size_t close = line.rfind(')');
      if (open != std::string::npos) {
        sourceFile = line.substr(open + 1, close == std::string::npos || close < open ? std::string::npos
                                                                                      : close - open - 1);
      }
    } else if (!sourceFile.empty() && line.size() == 80) {
      // A full line holds four entries of 20 columns: the line number in the first six, the
      // section at 7 and the offset at 12. Fields that are not hex are passed over.
      for (std::size_t start = 0; start < 80; start += 20) {
        int number = std::atoi(line.substr(start, 6).c_str());
        if (ParseHexText(line.substr(start + 7, 4), section) &&
            ParseHexText(line.substr(start + 12, 8), offset)) {
          lines[{section, offset}] = {sourceFile, number};
        }
      }
    }
  }
  std::fclose(file);

  // Starts at 4 because four section digits must stand before the colon; the test below makes sure
  // that eight offset digits can follow.
  for (std::size_t p = 4; p < report.size(); ++p) {
    if (report[p] != ':' || p + 9 > report.size()) {
      continue;
    }
    DWORD section = 0;
    DWORD offset = 0;
    if (!ParseHexText(report.substr(p - 4, 4), section) || !ParseHexText(report.substr(p + 1, 8), offset)) {
      continue;
    }
    // The symbol wanted is the last one at or below the address, one step before upper_bound. With
    // symbols at 0001:00000100 and 0001:00000300, address 0001:00000234 finds the first and prints
    // +0x134. A hit in another section does not count.
    auto symbol = symbols.upper_bound({section, offset});
    if (symbol == symbols.begin() || (--symbol)->first.first != section) {
      continue;
    }
    char name[4096];
    std::string text = symbol->second;
    // Without the library's entry the name is shown as the map file spells it.
    if (gDebugHelp.unDecorateSymbolName != nullptr &&
        gDebugHelp.unDecorateSymbolName(symbol->second.c_str(), name, sizeof(name), 0x388) != 0) {
      text = name;
    }
    if (offset != symbol->first.second) {
      text += Format("+0x%X", static_cast<unsigned>(offset - symbol->first.second));
    }
    // The same search one step back from upper_bound finds the source line that the address falls
    // into; without one the symbol name stands alone.
    auto entry = lines.upper_bound({section, offset});
    if (entry != lines.begin() && (--entry)->first.first == section) {
      text += Format("\r\n    %s line %d +0x%X", entry->second.first.c_str(), entry->second.second,
                     static_cast<unsigned>(offset - entry->first.second));
    }
    // 13 characters are the four section digits, the colon and the eight offset digits.
    report.replace(p - 4, 13, text);
  }
}

void WriteCrashFile(const std::string& report) {
  // Binary, so the report's own line breaks reach the file unchanged.
  std::FILE* file = KivoFileOpen("crash.txt", "wb");
  // A file that cannot be opened is passed over, so the crash window still appears.
  if (file == nullptr) {
    return;
  }
  std::fwrite(report.data(), 1, report.size(), file);
  std::fputc('\n', file);
  std::fclose(file);
}

// Both the exception record and the context must be present. errorTitle may be null when no title
// is wanted.
std::string ComposeCrashReport(EXCEPTION_POINTERS* pointers, bool withDebugHelp, std::string* errorTitle) {
  const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
  const CONTEXT& context = *pointers->ContextRecord;
  std::string report;
  const char* name = nullptr;
  for (const ExceptionName* row = kExceptionNameTable; row->code != 0xFFFFFFFF; ++row) {
    if (row->code == record.ExceptionCode) {
      name = row->name;
      break;
    }
  }
  const unsigned long address = reinterpret_cast<std::uintptr_t>(record.ExceptionAddress);
  const unsigned thread = static_cast<unsigned>(GetCurrentThreadId());
  if (name != nullptr) {
    report += Format("Exception: %s (code 0x%x) at address %08lX in thread %X\r\n", name,
                     static_cast<unsigned>(record.ExceptionCode), address, thread);
  } else {
    report += Format("Unknown exception: (code 0x%x) at address %08lX in thread %X\r\n",
                     static_cast<unsigned>(record.ExceptionCode), address, thread);
  }

  char module[2048] = "";
  DWORD section = 0;
  DWORD offset = 0;
  // If this fails, the module name may be empty and the address reads 0000:00000000.
  GetLogicalAddress(record.ExceptionAddress, module, sizeof(module), section, offset);
  report += "Module: " + GetFileNamePart(module) + "\r\n";
  std::string logical = Format("%04X:%08X", static_cast<unsigned>(section), static_cast<unsigned>(offset));
  report += "Logical Address: " + logical + "\r\n\r\n";
  if (errorTitle != nullptr) {
    *errorTitle = "Exception at " + logical;
  }

  std::string stack = withDebugHelp ? WalkStackWithDebugHelp(context) : std::string();
  // The text is empty without the library, or when its walk stops on a zero address at the first
  // frame.
  report += stack.empty() ? WalkFramePointers(context) : stack;
  report += "\r\n";

  report +=
      Format("EAX:%08lX EBX:%08lX ECX:%08lX EDX:%08lX ESI:%08lX EDI:%08lX\r\n", Word(context.Eax),
             Word(context.Ebx), Word(context.Ecx), Word(context.Edx), Word(context.Esi), Word(context.Edi));
  report +=
      Format("EIP:%08lX ESP:%08lX  EBP:%08lX\r\n", Word(context.Eip), Word(context.Esp), Word(context.Ebp));
  report += Format("CS:%04X SS:%04X DS:%04X ES:%04X FS:%04X GS:%04X\r\n", context.SegCs, context.SegSs,
                   context.SegDs, context.SegEs, context.SegFs, context.SegGs);
  report += Format("Flags:%08lX\r\n", Word(context.EFlags));
  report += "\r\n";
  report += GetSystemInfoText();
  return report;
}

void BuildCrashReport(EXCEPTION_POINTERS* pointers) {
  bool debugHelp = LoadDebugHelp();
  std::string errorTitle;
  std::string report = ComposeCrashReport(pointers, debugHelp, &errorTitle);
  KivoAppBase* app = gKivoApp;
  if (app != nullptr) {
    std::string appText = app->GetCrashInfoText();
    if (!appText.empty()) {
      report += "\r\n" + appText;
    }
    // Copied before the map lookup, so the clipboard keeps the raw addresses while crash.txt and
    // the window get the names.
    app->PutTextOnClipboard(report);
  }
  if (debugHelp) {
    LookupMapFileLines(report);
  }
  // Written before the demo saver and the window run, so the file does not depend on them.
  WriteCrashFile(report);
  if (app != nullptr) {
    CrashAttachmentWanted = false;
    if (app->recordingDemo) {
      if (gCrashDemoSaver != nullptr) {
        gCrashDemoSaver(*app);
      }
      // Only a recording that reached its file can travel with the report.
      if (!app->demoFileName.empty() && _access(app->demoFileName.c_str(), 0) == 0) {
        CrashAttachmentName = app->demoFileName;
        CrashAttachmentWanted = true;
      }
    }
    std::string uploadFile = app->GetCrashUploadFileName();
    // There is room for one attachment, and the application's own file replaces the demo.
    if (!uploadFile.empty()) {
      CrashAttachmentName = uploadFile;
      CrashAttachmentWanted = true;
    }
    // Cleared after the block above, which needs to know whether a recording was running, and
    // before the window opens.
    app->recordingDemo = false;
    app->playingDemo = false;
  }
  ShowCrashWindow(report, errorTitle);
  // Also releases a library that loaded but did not offer every entry.
  FreeDebugHelp();
}

} // namespace Kivo
