// Text conversion between UTF-16 and the single-byte code page the game's texts belong to, through
// the platform's code-page functions (never the C library's locale).
#pragma once

#include "platform/win32/Kernel.h"

#include <cstddef>
#include <cstdint>
#include <string>

// UTF-16 little-endian units to wide characters: surrogate pairs become one character, a lone
// surrogate is kept as it is (the code page then has no byte for it).
std::wstring WideFromUtf16Le(const std::uint8_t* bytes, std::size_t units);
// Wide characters to UTF-16 little-endian bytes; false when a character lies beyond U+10FFFF.
bool Utf16LeFromWide(const std::wstring& wide, std::string& out);

// Wide text to bytes of the code page; characters the page lacks become '?'. False with the system
// error (ERROR_INVALID_PARAMETER for a code page the platform does not know).
bool WideToCodePage(const std::wstring& wide, UINT codePage, std::string& out, DWORD& error);
// The name of a conversion error as the system spells it; empty for any other error.
const char* ConversionErrorName(DWORD error);
