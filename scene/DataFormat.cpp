/*
 * Fills integers into format strings that come from data, where a wrong conversion would make
 * snprintf read arguments that aren't there. CountIntegerConversions decides what is acceptable,
 * and the other two functions fall back to plain text when its count doesn't fit.
 */
#include "scene/DataFormat.h"

#include <cstdio>
#include <vector>

int CountIntegerConversions(const std::string& format) {
  int count = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      continue;
    }
    ++i;
    if (i < format.size() && format[i] == '%') {
      continue;
    }
    // A blank is a flag, so "50% done" counts as one conversion, "% d".
    while (i < format.size() && (format[i] == '-' || format[i] == '+' || format[i] == ' ' ||
                                 format[i] == '0' || format[i] == '#')) {
      ++i;
    }
    // Widths up to two digits; no '*', precision or length modifiers.
    for (int digits = 0; digits < 2 && i < format.size() && format[i] >= '0' && format[i] <= '9'; ++digits) {
      ++i;
    }
    if (i >= format.size()) {
      return -1;
    }
    const char conversion = format[i];
    if (conversion != 'd' && conversion != 'i' && conversion != 'u' && conversion != 'x' &&
        conversion != 'X') {
      return -1;
    }
    ++count;
  }
  return count;
}

std::string FormatDataText(const std::string& format, const std::vector<int>& values, std::size_t bound) {
  // The format comes back as written, uncut by `bound`. A count of -1 never equals a size, so
  // unsupported conversions end here too.
  if (bound == 0 || values.size() > 3 || CountIntegerConversions(format) != static_cast<int>(values.size())) {
    return format;
  }
  std::vector<char> buffer(bound, '\0');
  const int a = values.size() > 0 ? values[0] : 0;
  const int b = values.size() > 1 ? values[1] : 0;
  const int c = values.size() > 2 ? values[2] : 0;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
  // Unused trailing arguments are harmless; the format was checked to take exactly `values`.
  std::snprintf(buffer.data(), bound, format.c_str(), a, b, c);
#pragma GCC diagnostic pop
  // `bound` includes the NUL: 12345 through "%d" with bound 4 gives "123".
  return std::string(buffer.data());
}

// Doubling each '%' makes printf print the text as it stands: "50%" becomes "50%%".
std::string OneIntegerFormat(const std::string& format) {
  if (CountIntegerConversions(format) == 1) {
    return format;
  }
  std::string literal;
  for (const char c : format) {
    literal += c;
    if (c == '%') {
      literal += '%';
    }
  }
  return literal;
}
