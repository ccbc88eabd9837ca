/*
 * Converts text between UTF-16 bytes, wide strings and the bytes of a Windows code page. Wide
 * strings are the middle form: stored UTF-16 is decoded into them, and they are encoded either as
 * UTF-16 again or through WideCharToMultiByte. The functions share no state, so each can be called
 * by itself.
 */
#include "scene/CodePageText.h"

#include <climits>

std::wstring WideFromUtf16Le(const std::uint8_t* bytes, std::size_t units) {
  std::wstring wide;
  wide.reserve(units);
  for (std::size_t i = 0; i < units; ++i) {
    const std::uint32_t unit = bytes[2 * i] | (static_cast<std::uint32_t>(bytes[2 * i + 1]) << 8);
    // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A high surrogate in the last
    // unit fails the i + 1 test, so the next unit is read only when there is one.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
      const std::uint32_t next = bytes[2 * i + 2] | (static_cast<std::uint32_t>(bytes[2 * i + 3]) << 8);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        wide += static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
        ++i;
        continue;
      }
    }
    wide += static_cast<wchar_t>(unit);
  }
  return wide;
}

// Appends to `out` without clearing it, so on false the characters before the refused one remain
// there.
bool Utf16LeFromWide(const std::wstring& wide, std::string& out) {
  auto put = [&out](std::uint32_t unit) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
  };
  for (wchar_t c : wide) {
    const std::uint32_t value = static_cast<std::uint32_t>(c);
    if (value > 0x10FFFF) {
      return false;
    }
    if (value >= 0x10000) {
      put(0xD800 + ((value - 0x10000) >> 10));
      put(0xDC00 + ((value - 0x10000) & 0x3FF));
    } else {
      put(value);
    }
  }
  return true;
}

bool WideToCodePage(const std::wstring& wide, UINT codePage, std::string& out, DWORD& error) {
  out.clear();
  error = ERROR_SUCCESS;
  // WideCharToMultiByte fails for a length of 0, so empty text succeeds here without a call.
  if (wide.empty()) {
    return true;
  }
  if (wide.size() > static_cast<std::size_t>(INT_MAX)) {
    error = ERROR_INVALID_PARAMETER;
    return false;
  }
  const int length = static_cast<int>(wide.size());
  // Sized by a first call, so pages that need more than a byte a character fit as well.
  const int needed = WideCharToMultiByte(codePage, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) {
    error = GetLastError();
    return false;
  }
  out.resize(static_cast<std::size_t>(needed));
  const int written =
      WideCharToMultiByte(codePage, 0, wide.data(), length, out.data(), needed, nullptr, nullptr);
  if (written <= 0) {
    error = GetLastError();
    out.clear();
    return false;
  }
  out.resize(static_cast<std::size_t>(written));
  return true;
}

const char* ConversionErrorName(DWORD error) {
  switch (error) {
  case ERROR_INSUFFICIENT_BUFFER:
    return "ERROR_INSUFFICIENT_BUFFER";
  case ERROR_INVALID_FLAGS:
    return "ERROR_INVALID_FLAGS";
  case ERROR_INVALID_PARAMETER:
    return "ERROR_INVALID_PARAMETER";
  default:
    return "";
  }
}
