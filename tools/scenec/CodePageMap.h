// The upper half of a single-byte code page, for descriptions written in UTF-8 whose names and
// values the archive holds in the game's code page.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace scenec {

class CodePageMap {
public:
  // False for a code page the platform does not convert.
  bool Load(unsigned codePage);
  unsigned CodePage() const { return mCodePage; }

  // The page's byte for a character; false when the page has none.
  bool ByteFor(char32_t character, std::uint8_t& byte) const;
  // The UTF-8 of a byte 0x80..0xFF; empty when the page leaves the byte undefined.
  std::string Utf8For(std::uint8_t byte) const;

private:
  unsigned mCodePage = 0;
  char32_t mCharacters[128] = {};
  std::map<char32_t, std::uint8_t> mBytes;
};

// One UTF-8 sequence from text[at]; false for a broken one. `at` moves past it.
bool DecodeUtf8(const std::string& text, std::size_t& at, char32_t& character);

} // namespace scenec
