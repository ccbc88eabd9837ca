// The crash report: built when any thread raises an exception nothing handles, put on the
// clipboard, written to "crash.txt" and shown in the crash window.
#pragma once

#include "platform/win32/Windows.h"

#include <string>

namespace Kivo {

class KivoAppBase;

// The exception filter of the process; installed before the entry point, removed after it.
void InstallCrashHandler();
void RemoveCrashHandler();
LONG CrashFilter(EXCEPTION_POINTERS* pointers);

// Composes, stores and shows the report; returns when the crash window has been closed.
void BuildCrashReport(EXCEPTION_POINTERS* pointers);
// The report's text up to the application's lines, and its error title ("Exception at ...").
std::string ComposeCrashReport(EXCEPTION_POINTERS* pointers, bool withDebugHelp, std::string* errorTitle);

bool LoadDebugHelp();
void FreeDebugHelp();
std::string WalkStackWithDebugHelp(const CONTEXT& context);
std::string WalkFramePointers(const CONTEXT& context);

// The image holding the address, the 1-based index of its section that holds it and the offset
// into that section; false when no loaded image holds it.
bool GetLogicalAddress(const void* address, char* modulePath, DWORD pathSize, DWORD& section, DWORD& offset);
// The part of a path after its last "\" or "/".
std::string GetFileNamePart(const std::string& path);
std::string GetSystemInfoText();
// Rewrites the logical addresses in the report with the names and lines of the first "*.map"
// file of the current folder.
void LookupMapFileLines(std::string& report);
// Hexadecimal digits only (the empty text is 0).
bool ParseHexText(const std::string& text, DWORD& value);
void WriteCrashFile(const std::string& report);

// Demo recording sets this: it closes and writes the recording when a report is built.
extern void (*gCrashDemoSaver)(KivoAppBase& app);

} // namespace Kivo
