/*
 * Converts text between UTF-8, Windows-1252, wide strings and code points. A strict decoder of one
 * sequence and an encoder of one code point carry the UTF-8 side, and a 32-entry table covers the
 * range where Windows-1252 differs from Latin-1. NarrowToUtf8 judges a string as a whole, while
 * DecodeUtf8 falls back byte by byte. The code page of typed text is the one shared setting, an
 * atomic that starts at 1252.
 */
#include "platform/win32/user/TextEncoding.h"

#include "platform/win32/Kernel.h"

#include <atomic>

namespace Kivo::User {

namespace {

// 0x80..0x9F of Windows-1252; the five unassigned bytes keep their C1 code points, as Windows does.
constexpr char32_t kHighControls[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t CodePageChar(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) {
    return kHighControls[byte - 0x80];
  }
  return byte;
}

// One UTF-8 sequence at text[i]; returns its length, 0 when it is not a valid sequence.
std::size_t DecodeOne(const std::string& text, std::size_t i, char32_t& out) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  if (lead < 0x80) {
    out = lead;
    return 1;
  }
  std::size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is refused before the loop can read past it.
  if (i + length > text.size()) {
    return 0;
  }
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      return 0;
    }
    // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    value = (value << 6) | (byte(i + k) & 0x3F);
  }
  // The minimum refuses overlong forms: C0 80 decodes to 0, below 0x80. `out` is written after
  // this test, so a failed call leaves it as it was.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return 0;
  }
  out = value;
  return length;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

} // namespace

bool IsValidUtf8(const std::string& text) {
  char32_t c = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = DecodeOne(text, i, c);
    if (n == 0) {
      return false;
    }
    i += n;
  }
  return true;
}

std::u32string DecodeUtf8(const std::string& text) {
  std::u32string out;
  char32_t c = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = DecodeOne(text, i, c);
    if (n == 0) {
      // One byte is consumed and decoding resumes at the next, so the bytes E9 74 C3 A9 give é, t,
      // é.
      out += CodePageChar(static_cast<unsigned char>(text[i]));
      ++i;
    } else {
      out += c;
      i += n;
    }
  }
  return out;
}

std::string NarrowToUtf8(const char* text) {
  if (text == nullptr) {
    return {};
  }
  std::string in(text);
  // One invalid byte turns the whole string into Windows-1252; a valid C3 A9 beside a stray E9
  // then becomes two characters.
  if (IsValidUtf8(in)) {
    return in;
  }
  std::string out;
  for (unsigned char b : in) {
    AppendUtf8(out, CodePageChar(b));
  }
  return out;
}

std::string WideToUtf8(const wchar_t* text) {
  std::string out;
  if (text == nullptr) {
    return out;
  }
  for (; *text != 0; ++text) {
    char32_t c = static_cast<char32_t>(*text);
    // Surrogates have no valid UTF-8 form, so each becomes U+FFFD and the output still passes
    // IsValidUtf8.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::wstring Utf8ToWide(const std::string& text) {
  std::wstring out;
  for (char32_t c : DecodeUtf8(text)) {
    out += static_cast<wchar_t>(c);
  }
  return out;
}

int CodePageByte(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
    return static_cast<int>(c);
  }
  // Of the code points 0x80..0x9F, the five the table keeps match themselves: 0x81 gives 0x81,
  // 0x80 gives -1, and 0x20AC gives 0x80.
  for (int i = 0; i < 32; ++i) {
    if (kHighControls[i] == c) {
      return 0x80 + i;
    }
  }
  return -1;
}

std::string Utf8ToCodePage(const std::string& text) {
  std::string out;
  for (char32_t c : DecodeUtf8(text)) {
    int b = CodePageByte(c);
    out += static_cast<char>(b < 0 ? '?' : b);
  }
  return out;
}

namespace {

std::atomic<unsigned>& TypedPage() {
  static std::atomic<unsigned> page{1252};
  return page;
}

} // namespace

bool SetTypedTextCodePage(unsigned codePage) {
  const wchar_t probe = L'A';
  char byte = 0;
  // The probe asks whether the page converts at all. 1252 skips it because CodePageByte serves
  // that page without the kernel layer.
  if (codePage != 1252 && WideCharToMultiByte(codePage, 0, &probe, 1, &byte, 1, nullptr, nullptr) != 1) {
    return false;
  }
  TypedPage() = codePage;
  return true;
}

unsigned TypedTextCodePage() {
  return TypedPage();
}

int TypedTextByte(char32_t c) {
  // Read once, so a change from another thread cannot switch pages in the middle of a call.
  const unsigned page = TypedPage();
  if (page == 1252) {
    return CodePageByte(c);
  }
  if (c < 0x80) {
    return static_cast<int>(c);
  }
  // Checked before the cast, which could otherwise cut the value to a different character.
  if (c > 0xFFFF) {
    return -1;
  }
  const wchar_t wide = static_cast<wchar_t>(c);
  char byte = 0;
  BOOL defaulted = FALSE;
  // `defaulted` catches a substituted character, and the one-byte buffer makes a character of
  // several bytes fail as well.
  if (WideCharToMultiByte(page, 0, &wide, 1, &byte, 1, nullptr, &defaulted) != 1 || defaulted) {
    return -1;
  }
  // The unsigned cast keeps byte 0xFF at 255; as a signed char it would read as the failure value
  // -1.
  return static_cast<unsigned char>(byte);
}

} // namespace Kivo::User
