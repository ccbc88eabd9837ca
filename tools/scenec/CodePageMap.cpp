/*
 * Translates between the bytes 0x80 to 0xFF of a code page and Unicode, and between Unicode and
 * UTF-8. Load asks the platform about each byte once and fills two tables, one for each direction;
 * ByteFor and Utf8For then only look things up, so Load has to succeed first.
 */
#include "tools/scenec/CodePageMap.h"

#include "platform/win32/Kernel.h"

namespace scenec {

bool CodePageMap::Load(unsigned codePage) {
  // Cleared first and set again only at the end, so a failed Load leaves the page number at 0.
  mCodePage = 0;
  mBytes.clear();
  for (int i = 0; i < 128; ++i) {
    const char byte = static_cast<char>(0x80 + i);
    WCHAR wide[2] = {};
    const int count = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, &byte, 1, wide, 2);
    // Only this error means that the page itself is unknown; any other failure concerns the single
    // byte.
    if (count == 0 && GetLastError() == static_cast<DWORD>(ERROR_INVALID_PARAMETER)) {
      return false;
    }
    // Bytes the page leaves undefined have no character, come back as the replacement one or as
    // an invisible C1 control; those are written \xHH.
    mCharacters[i] = count == 1 && wide[0] != 0xfffd ? static_cast<char32_t>(wide[0]) : 0;
    if (mCharacters[i] >= 0xa0) {
      mBytes.emplace(mCharacters[i], static_cast<std::uint8_t>(0x80 + i));
    } else {
      mCharacters[i] = 0;
    }
  }
  mCodePage = codePage;
  return true;
}

bool CodePageMap::ByteFor(char32_t character, std::uint8_t& byte) const {
  const auto found = mBytes.find(character);
  if (found == mBytes.end()) {
    return false;
  }
  byte = found->second;
  return true;
}

std::string CodePageMap::Utf8For(std::uint8_t byte) const {
  if (byte < 0x80) {
    return std::string(1, static_cast<char>(byte));
  }
  const char32_t c = mCharacters[byte - 0x80];
  std::string out;
  if (c == 0) {
    return out;
  }
  // Load keeps nothing below U+00A0, so at least two bytes are needed. U+0416 gives 0xc0 | 0x10
  // and 0x80 | 0x16, so D0 96.
  if (c < 0x800) {
    out += static_cast<char>(0xc0 | (c >> 6));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xe0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
  }
  out += static_cast<char>(0x80 | (c & 0x3f));
  return out;
}

// `at` must lie inside the text, and stays where it was on failure.
bool DecodeUtf8(const std::string& text, std::size_t& at, char32_t& character) {
  const auto lead = static_cast<unsigned char>(text[at]);
  int extra = 0;
  char32_t c = 0;
  if (lead < 0x80) {
    c = lead;
  } else if (lead >= 0xc2 && lead < 0xe0) {
    extra = 1;
    c = lead & 0x1f;
  } else if (lead >= 0xe0 && lead < 0xf0) {
    extra = 2;
    c = lead & 0x0f;
  } else if (lead >= 0xf0 && lead < 0xf5) {
    extra = 3;
    c = lead & 0x07;
  } else {
    return false;
  }
  if (extra > 0 && at + extra >= text.size()) {
    return false;
  }
  for (int i = 1; i <= extra; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xc0) != 0x80) {
      return false;
    }
    c = (c << 6) | (next & 0x3f);
  }
  // Overlong forms, surrogates and values past U+10FFFF are no characters.
  if ((extra == 2 && c < 0x800) || (extra == 3 && (c < 0x10000 || c > 0x10ffff)) ||
      (c >= 0xd800 && c < 0xe000)) {
    return false;
  }
  at += 1 + extra;
  character = c;
  return true;
}

} // namespace scenec
