// Text helpers used all over the engine. Strings are byte strings unless called wide; case
// changes and character classes follow the "C" locale.
#pragma once

#include <cstdarg>
#include <string>

namespace Kivo {

std::string ToUpper(const std::string& text);
std::string ToLower(const std::string& text);

// The game's texts are in code page 1252 or 1251; 0 is the process's page (1252).
constexpr unsigned kDefaultCodePage = 0;

// Every byte becomes the character the code page gives it.
std::wstring NarrowToWide(const std::string& text, unsigned codePage = kDefaultCodePage);
// Every character becomes its byte in the code page; empty when any character has none. The
// controls U+0080..U+009F keep their own byte, as readers that widen bytes one to one give them.
std::string WideToNarrow(const std::wstring& text, unsigned codePage = kDefaultCodePage);

std::string TrimString(const std::string& text);

// Decimal, or hexadecimal after "0x"; false with 0 for anything else. 32-bit wrap-around.
bool StringToInteger(const std::string& text, int& value);
// Digits with an optional '-' and '.', no exponent; false with 0.0 for anything else.
bool StringToDouble(const std::string& text, double& value);

// 1234567 gives "1,234,567"; negative numbers give "".
std::string ThousandsSeparated(int value);

std::string DecodeXmlEntities(const std::string& text);
std::wstring DecodeXmlEntitiesWide(const std::wstring& text);

// Index of the first case-insensitive occurrence, -1 when none.
int FindNoCase(const char* text, const char* needle);

// Case-insensitive comparison like _stricmp: negative, zero or positive.
int CompareNoCase(const std::string& a, const std::string& b);

// The ordering of maps keyed by case-insensitive names.
struct CaseInsensitiveLess {
  bool operator()(const std::string& a, const std::string& b) const { return CompareNoCase(a, b) < 0; }
};

std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatStringV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// The formatted text goes to the debugger output.
void DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace Kivo
