// Text helpers used all over the engine. Strings are byte strings unless called wide; case
// changes and character classes follow the "C" locale.
#pragma once

#include <cstdarg>
#include <string>

namespace Kivo {

std::string ToUpper(const std::string& text);
std::string ToLower(const std::string& text);

// One wide character per byte, zero-extended.
std::wstring NarrowToWide(const std::string& text);
// Through the C library's conversion; empty when any character cannot be converted.
std::string WideToNarrow(const std::wstring& text);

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
