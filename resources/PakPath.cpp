/*
 * Turns a path into a pack key in two steps. The first cuts the current folder off a drive-letter
 * path, comparing the text as given, before any separator is unified. The second copies the
 * remainder character by character, with one flag for "a separator came just before" and one for
 * "a component was just folded away". It works on text alone, so the path need not exist.
 */
#include "resources/PakPath.h"

#include "platform/win32/Windows.h"

#include <cctype>

namespace {

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix) {
  if (text.size() < prefix.size()) {
    return false;
  }
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) !=
        std::toupper(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

} // namespace

std::string NormalizePakPath(const std::string& path) {
  std::string rest = path;
  if (rest.size() >= 2 && std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':') {
    char folder[256] = {};
    DWORD length = GetCurrentDirectoryA(sizeof(folder), folder);
    // When the buffer is too small, GetCurrentDirectoryA returns the size it needs instead of a
    // copied length; the path then stays absolute.
    if (length > 0 && length < sizeof(folder)) {
      std::string prefix = std::string(folder, length) + "\\";
      if (StartsWithIgnoringCase(rest, prefix)) {
        rest.erase(0, prefix.size());
      }
    }
  }

  std::string out;
  out.reserve(rest.size());
  bool afterSeparator = false;
  bool dropSeparators = false;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    if (IsSeparator(c)) {
      if (!afterSeparator && !dropSeparators) {
        out += '\\';
      }
      afterSeparator = true;
      continue;
    }
    if (afterSeparator && c == '.' && i + 1 < rest.size() && rest[i + 1] == '.') {
      // Back to just after the separator before the last component written.
      std::size_t end = out.size();
      if (end > 0 && out[end - 1] == '\\') {
        --end;
      }
      const std::size_t separator = out.rfind('\\', end == 0 ? std::string::npos : end - 1);
      out.resize(separator == std::string::npos || end == 0 ? 0 : separator + 1);
      ++i;
      afterSeparator = false;
      // After a fold the output is empty or already ends in a separator, so the next one is
      // dropped: "a/b/../c" shrinks to "A\" and ends as "A\C", while "a/../c" ends as "C", not
      // "\C".
      dropSeparators = true;
      continue;
    }
    afterSeparator = false;
    dropSeparators = false;
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}
