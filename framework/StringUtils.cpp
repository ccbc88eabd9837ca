/*
 * Converts, parses, compares and formats text for the rest of the engine. The functions keep no
 * state between calls and return new strings or fill a caller's variable. Case-insensitive work
 * goes through one byte-wise lowering helper, both entity decoders share one template, and all
 * formatted output passes through FormatStringV. Most failures show as an empty string, false or
 * -1, so callers must test for these.
 */
#include "framework/StringUtils.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <vector>

#include "platform/win32/Windows.h"

namespace Kivo {

namespace {

// Makes one pass and does not look at its own output again, so "&amp;lt;" becomes "&lt;" and not
// "<". An unknown name is replaced by a bare '&': "&foo;x" gives "&x".
template <typename Char> std::basic_string<Char> DecodeEntities(const std::basic_string<Char>& text) {
  struct Entity {
    const char* name;
    Char character;
  };
  static const Entity kEntities[] = {{"lt", '<'},    {"amp", '&'},  {"gt", '>'}, {"quot", '"'},
                                     {"apos", '\''}, {"nbsp", ' '}, {"cr", '\n'}};
  std::basic_string<Char> result;
  result.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '&') {
      result.push_back(text[i++]);
      continue;
    }
    const std::size_t end = text.find(static_cast<Char>(';'), i + 1);
    // Without a closing semicolon no further entity can follow, so the rest is copied as it
    // stands.
    if (end == std::basic_string<Char>::npos) {
      result.append(text, i, std::basic_string<Char>::npos);
      break;
    }
    const std::basic_string<Char> name = text.substr(i + 1, end - i - 1);
    Char replacement = '&';
    for (const Entity& entity : kEntities) {
      if (name.size() == std::char_traits<char>::length(entity.name) &&
          std::equal(name.begin(), name.end(), entity.name)) {
        replacement = entity.character;
        break;
      }
    }
    result.push_back(replacement);
    i = end + 1;
  }
  return result;
}

// The cast comes first because std::tolower is undefined for negative values, which bytes above
// 0x7F have where char is signed.
unsigned char Lower(char c) {
  return static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)));
}

} // namespace

std::string ToUpper(const std::string& text) {
  std::string result = text;
  for (char& c : result) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return result;
}

std::string ToLower(const std::string& text) {
  std::string result = text;
  for (char& c : result) {
    c = static_cast<char>(Lower(c));
  }
  return result;
}

// The first call only measures, the second converts. Passing the length explicitly keeps embedded
// zero characters and adds no terminator; empty text returns early because the API rejects a
// length of 0.
std::wstring NarrowToWide(const std::string& text, unsigned codePage) {
  if (text.empty()) {
    return {};
  }
  const int length = static_cast<int>(text.size());
  const int needed = MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
  if (needed <= 0) {
    return {};
  }
  std::wstring result(static_cast<std::size_t>(needed), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), length, result.data(), needed);
  return result;
}

std::string WideToNarrow(const std::wstring& text, unsigned codePage) {
  std::string result;
  result.reserve(text.size());
  for (wchar_t c : text) {
    if (c < 0x80) {
      result.push_back(static_cast<char>(c));
      continue;
    }
    char byte = 0;
    BOOL defaulted = FALSE;
    // Characters go one at a time so that a substituted default can be noticed and refused for
    // each.
    if (WideCharToMultiByte(codePage, 0, &c, 1, &byte, 1, nullptr, &defaulted) == 1 && !defaulted) {
      result.push_back(byte);
    } else if (c <= 0x9F) {
      result.push_back(static_cast<char>(c));
    } else {
      return {};
    }
  }
  return result;
}

std::string TrimString(const std::string& text) {
  std::size_t first = 0;
  while (first < text.size() && std::isspace(static_cast<unsigned char>(text[first]))) {
    ++first;
  }
  // The end never passes the start, so text of nothing but spaces gives an empty string.
  std::size_t last = text.size();
  while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) {
    --last;
  }
  return text.substr(first, last - first);
}

// "0x1F" reads 0, switches to base 16 at the x, then gives 1 * 16 + 15 = 31. The x counts only at
// index 1, so "-0x10" is refused. "4294967295" wraps to -1.
bool StringToInteger(const std::string& text, int& value) {
  value = 0;
  if (text.empty()) {
    return false;
  }
  std::size_t i = 0;
  const bool negative = text[0] == '-';
  if (negative) {
    i = 1;
  }
  std::uint32_t number = 0;
  std::uint32_t base = 10;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int digit = -1;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    }
    if (digit >= 0) {
      number = number * base + static_cast<std::uint32_t>(digit);
    } else if ((c == 'x' || c == 'X') && i == 1 && number == 0) {
      base = 16;
    } else {
      return false;
    }
  }
  if (negative) {
    number = 0u - number;
  }
  value = static_cast<int>(number);
  return true;
}

bool StringToDouble(const std::string& text, double& value) {
  value = 0.0;
  if (text.empty()) {
    return false;
  }
  std::size_t i = 0;
  const bool negative = text[0] == '-';
  if (negative) {
    i = 1;
  }
  double number = 0.0;
  for (; i < text.size() && text[i] != '.'; ++i) {
    if (text[i] < '0' || text[i] > '9') {
      return false;
    }
    number = number * 10 + (text[i] - '0');
  }
  if (i < text.size()) {
    // Each further digit weighs a tenth of the one before: "1.25" is 1 + 2 * 0.1 + 5 * 0.01.
    double scale = 0.1;
    for (++i; i < text.size(); ++i) {
      if (text[i] < '0' || text[i] > '9') {
        return false;
      }
      number += (text[i] - '0') * scale;
      scale /= 10;
    }
  }
  value = negative ? -number : number;
  return true;
}

std::string ThousandsSeparated(int value) {
  if (value < 0) {
    return {};
  }
  const std::string digits = std::to_string(value);
  std::string result;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever the digits left are a multiple of three: 1234567 gets one at index
    // 1 with six left and at index 4 with three left.
    if (i > 0 && (digits.size() - i) % 3 == 0) {
      result.push_back(',');
    }
    result.push_back(digits[i]);
  }
  return result;
}

std::string DecodeXmlEntities(const std::string& text) {
  return DecodeEntities(text);
}

std::wstring DecodeXmlEntitiesWide(const std::wstring& text) {
  return DecodeEntities(text);
}

int FindNoCase(const char* text, const char* needle) {
  for (int start = 0; text[start] != '\0'; ++start) {
    int i = 0;
    // The end of the text is tested before the comparison, so nothing past its terminator is read.
    // An empty needle is found at 0, except in empty text, which gives -1.
    while (needle[i] != '\0' && text[start + i] != '\0' && Lower(text[start + i]) == Lower(needle[i])) {
      ++i;
    }
    if (needle[i] == '\0') {
      return start;
    }
  }
  return -1;
}

int CompareNoCase(const std::string& a, const std::string& b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    // Bytes compare as unsigned values, so those above 0x7F sort after ASCII. When one string is
    // the beginning of the other, the shorter comes first.
    const int difference = Lower(a[i]) - Lower(b[i]);
    if (difference != 0) {
      return difference;
    }
  }
  if (a.size() == b.size()) {
    return 0;
  }
  return a.size() < b.size() ? -1 : 1;
}

// Tries a stack buffer first and formats a second time only when that is too small. Formatting
// uses up a va_list, so each pass works on its own copy and the caller's list stays unread.
std::string FormatStringV(const char* format, va_list args) {
  constexpr int kFirstSize = 160;
  constexpr int kSizeLimit = 1000000;
  char small[kFirstSize];
  va_list copy;
  va_copy(copy, args);
  const int needed = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (needed < 0) {
    return {};
  }
  // The terminator needs a place too, so 159 characters fit and 160 do not.
  if (needed < kFirstSize) {
    return std::string(small, needed);
  }
  // Grow by doubling, as far as the largest size the engine allows.
  int size = kFirstSize;
  // 500 characters lead to sizes 320 and then 640. Doubling stops at 1310720, the first size past
  // the limit, and longer text is cut there.
  do {
    size *= 2;
  } while (size < needed && size < kSizeLimit);
  std::vector<char> large(static_cast<std::size_t>(size) + 1);
  va_copy(copy, args);
  std::vsnprintf(large.data(), large.size(), format, copy);
  va_end(copy);
  return std::string(large.data(), std::min(needed, size));
}

std::string FormatString(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string result = FormatStringV(format, args);
  va_end(args);
  return result;
}

void DebugPrint(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = FormatStringV(format, args);
  va_end(args);
  OutputDebugStringA(text.c_str());
}

} // namespace Kivo
