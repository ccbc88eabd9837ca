// The code pages the game's text and files use: Windows-1252, Windows-1251 and UTF-8.
#include "platform/win32/Kernel.h"

#include <cstring>
#include <cwchar>
#include <string>

namespace {

// Characters of the bytes 0x80 to 0xFF. The five bytes 1252 leaves undefined (and 0x98 of 1251)
// stand for the control characters of the same number, as the system's tables have them.
constexpr char16_t kWindows1252[128] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152,
    0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
    0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0,
    0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD,
    0x00CE, 0x00CF, 0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA,
    0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4,
    0x00F5, 0x00F6, 0x00F7, 0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};

// Indexed by the byte minus 0x80, so 0xC0 takes entry 64, which is U+0410. ByteOf searches the
// same table for the way back, so the position of an entry is its byte.
constexpr char16_t kWindows1251[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410,
    0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A,
    0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444,
    0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// Stands in for input that cannot be converted to or from UTF-8; EncodeUtf8 writes it as EF BF BD.
constexpr wchar_t kReplacement = 0xFFFD;

enum class Page { Utf8, SingleByte, Unsupported };

// The default is Unsupported, which both conversions refuse before they look at the table. The
// table pointer is set only for SingleByte and stays null for UTF-8.
struct CodePage {
  Page page = Page::Unsupported;
  const char16_t* high = nullptr;
};

CodePage Resolve(UINT codePage) {
  switch (codePage) {
  // The two symbolic pages mean 1252 here and have to agree with what GetACP reports.
  case CP_ACP:
  case CP_THREAD_ACP:
  case 1252:
    return {Page::SingleByte, kWindows1252};
  case 1251:
    return {Page::SingleByte, kWindows1251};
  case CP_UTF8:
    return {Page::Utf8, nullptr};
  default:
    return {};
  }
}

// Decodes UTF-8 as the system does since Vista: each maximal ill-formed part becomes one U+FFFD.
bool DecodeUtf8(const unsigned char* text, std::size_t length, std::wstring& out) {
  bool valid = true;
  std::size_t i = 0;
  while (i < length) {
    const unsigned char lead = text[i];
    if (lead < 0x80) {
      out += static_cast<wchar_t>(lead);
      ++i;
      continue;
    }
    int trail = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    std::uint32_t value = 0;
    // C0 and C1 could only begin overlong forms, and F5 and above would pass U+10FFFF. They end in
    // the last branch together with trail bytes that have no lead.
    if (lead >= 0xC2 && lead <= 0xDF) {
      trail = 1;
      value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      trail = 2;
      value = lead & 0x0F;
      // After E0 a trail below A0 would be an overlong form, and after ED one above 9F would give
      // a surrogate.
      low = lead == 0xE0 ? 0xA0 : 0x80;
      high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      trail = 3;
      value = lead & 0x07;
      // After F0 a trail below 90 would be overlong, and after F4 one above 8F would exceed
      // U+10FFFF.
      low = lead == 0xF0 ? 0x90 : 0x80;
      high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
      out += kReplacement;
      valid = false;
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool complete = true;
    for (int k = 0; k < trail; ++k, ++j) {
      // The byte that breaks a sequence is not consumed; j stays on it and the outer loop reads it
      // as a new lead. E2 82 41 thus gives one U+FFFD and then the letter A.
      if (j >= length || text[j] < low || text[j] > high) {
        complete = false;
        break;
      }
      // Each trail byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
      value = (value << 6) | (text[j] & 0x3F);
      // The narrowed range holds for the first trail byte only; later ones may be anything from 80
      // to BF.
      low = 0x80;
      high = 0xBF;
    }
    if (!complete) {
      out += kReplacement;
      valid = false;
    } else {
      // One wchar_t takes the whole code point, also above U+FFFF, which relies on the 32-bit
      // wchar_t of the host.
      out += static_cast<wchar_t>(value);
    }
    i = j;
  }
  return valid;
}

// Writes complete output even for bad input and returns false if anything was replaced, so the
// caller decides whether that is an error.
bool EncodeUtf8(const wchar_t* text, std::size_t length, std::string& out) {
  bool valid = true;
  for (std::size_t i = 0; i < length; ++i) {
    std::uint32_t value = static_cast<std::uint32_t>(text[i]);
    // Surrogates are not joined, since a wchar_t holds a full code point; a UTF-16 pair becomes
    // two U+FFFD.
    if ((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) {
      value = kReplacement;
      valid = false;
    }
    if (value < 0x80) {
      out += static_cast<char>(value);
    } else if (value < 0x800) {
      // U+00E9 becomes C3 A9: 0xE9 >> 6 is 3, and the low six bits are 0x29.
      out += static_cast<char>(0xC0 | (value >> 6));
      out += static_cast<char>(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
      out += static_cast<char>(0xE0 | (value >> 12));
      out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (value & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (value >> 18));
      out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (value & 0x3F));
    }
  }
  return valid;
}

// The byte of a character in a single-byte page, or -1 when the page has none.
int ByteOf(const char16_t* high, wchar_t character) {
  const std::uint32_t value = static_cast<std::uint32_t>(character);
  if (value < 0x80) {
    return static_cast<int>(value);
  }
  // Table entries are all 0x80 or higher, so they cannot clash with the ASCII case above. U+20AC
  // is entry 0 of 1252 and entry 8 of 1251, which gives the bytes 0x80 and 0x88.
  for (int i = 0; i < 128; ++i) {
    if (high[i] == value) {
      return 0x80 + i;
    }
  }
  return -1;
}

} // namespace

UINT GetACP() {
  return 1252;
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int multiByteLength, LPWSTR wide,
                        int wideSize) {
  const CodePage page = Resolve(codePage);
  if (page.page == Page::Unsupported || multiByte == nullptr || multiByteLength == 0 ||
      multiByteLength < -1 || wideSize < 0 || (wide == nullptr && wideSize > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const DWORD allowed = page.page == Page::Utf8
                            ? MB_ERR_INVALID_CHARS
                            : (MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS);
  // UTF-8 takes only the strict flag, and precomposed and composite exclude each other.
  if ((flags & ~allowed) != 0 || ((flags & MB_PRECOMPOSED) != 0 && (flags & MB_COMPOSITE) != 0)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  // With -1 the terminator counts as input, so "abc" converts to four characters and the output
  // ends in zero. With an explicit length, zeros inside the text are converted like other bytes
  // and no terminator is added.
  const std::size_t length =
      multiByteLength == -1 ? std::strlen(multiByte) + 1 : static_cast<std::size_t>(multiByteLength);
  const auto* bytes = reinterpret_cast<const unsigned char*>(multiByte);
  std::wstring result;
  result.reserve(length);
  if (page.page == Page::Utf8) {
    // The text is decoded in full before the caller's buffer is touched, so a strict failure
    // leaves that buffer as it was.
    if (!DecodeUtf8(bytes, length, result) && (flags & MB_ERR_INVALID_CHARS) != 0) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
  } else {
    for (std::size_t i = 0; i < length; ++i) {
      result +=
          bytes[i] < 0x80 ? static_cast<wchar_t>(bytes[i]) : static_cast<wchar_t>(page.high[bytes[i] - 0x80]);
    }
  }
  // The return value is an int, so a longer result could not be reported.
  if (result.size() > 0x7FFFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const int needed = static_cast<int>(result.size());
  // A size of 0 asks for the length needed and writes nothing; only then may the buffer be null.
  if (wideSize == 0) {
    return needed;
  }
  if (needed > wideSize) {
    // A buffer that is too small is filled with what fits, but the return value is still 0.
    std::wmemcpy(wide, result.data(), static_cast<std::size_t>(wideSize));
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::wmemcpy(wide, result.data(), result.size());
  return needed;
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR multiByte,
                        int multiByteSize, LPCSTR defaultChar, LPBOOL usedDefault) {
  const CodePage page = Resolve(codePage);
  if (page.page == Page::Unsupported || wide == nullptr || wideLength == 0 || wideLength < -1 ||
      multiByteSize < 0 || (multiByte == nullptr && multiByteSize > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (page.page == Page::Utf8) {
    if ((flags & ~WC_ERR_INVALID_CHARS) != 0) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
    // There is no default character in UTF-8, where bad input becomes U+FFFD, so both parameters
    // must be null.
    if (defaultChar != nullptr || usedDefault != nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
  } else if ((flags & ~(WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR |
                        WC_NO_BEST_FIT_CHARS)) != 0) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  const std::size_t length = wideLength == -1 ? std::wcslen(wide) + 1 : static_cast<std::size_t>(wideLength);
  std::string result;
  result.reserve(length);
  bool defaulted = false;
  if (page.page == Page::Utf8) {
    if (!EncodeUtf8(wide, length, result) && (flags & WC_ERR_INVALID_CHARS) != 0) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
  } else {
    // Only the first byte of the default string is used.
    const char fallback = defaultChar != nullptr ? defaultChar[0] : '?';
    for (std::size_t i = 0; i < length; ++i) {
      const int byte = ByteOf(page.high, wide[i]);
      // No similar character is tried: what has no exact entry in the page becomes the fallback. A
      // question mark in the input has its own byte and does not count as defaulted.
      if (byte < 0) {
        result += fallback;
        defaulted = true;
      } else {
        result += static_cast<char>(byte);
      }
    }
  }
  // Set before the size checks, so a length query or a short buffer reports it too.
  if (usedDefault != nullptr) {
    *usedDefault = defaulted ? TRUE : FALSE;
  }
  if (result.size() > 0x7FFFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const int needed = static_cast<int>(result.size());
  if (multiByteSize == 0) {
    return needed;
  }
  if (needed > multiByteSize) {
    // The cut is made by bytes and may fall inside a UTF-8 sequence.
    std::memcpy(multiByte, result.data(), static_cast<std::size_t>(multiByteSize));
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(multiByte, result.data(), result.size());
  return needed;
}
