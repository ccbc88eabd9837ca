// Text conversions at the edge of the user layer: narrow Win32 text is UTF-8, or Windows-1252
// where it is not valid UTF-8 (the code page the data was written in); wide text is wchar_t.
#pragma once

#include <string>

namespace Kivo::User {

bool IsValidUtf8(const std::string& text);
std::string NarrowToUtf8(const char* text);
std::string WideToUtf8(const wchar_t* text);
std::wstring Utf8ToWide(const std::string& text);
// Windows-1252 bytes for the text; characters it lacks become '?'.
std::string Utf8ToCodePage(const std::string& text);
// The Windows-1252 byte of a code point, or -1 when it has none.
int CodePageByte(char32_t codePoint);
// The code page of the bytes typed text arrives in (WM_CHAR): the system's ANSI page, 1252,
// until the game names the page its texts are in (1251 for Cyrillic). Pages the kernel layer
// cannot convert are refused and leave the setting as it was.
bool SetTypedTextCodePage(unsigned codePage);
unsigned TypedTextCodePage();
// The byte of a code point in the typed-text code page, or -1 when it has none.
int TypedTextByte(char32_t codePoint);
// Decodes UTF-8 into code points; invalid bytes are taken as Windows-1252.
std::u32string DecodeUtf8(const std::string& text);

} // namespace Kivo::User
