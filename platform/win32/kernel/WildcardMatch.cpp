/*
 * Matches a name with a backtracking glob and, if that fails and the name has no dot, tries again
 * with the pattern's trailing ".*" or "." cut off.
 */
#include "platform/win32/kernel/WildcardMatch.h"

namespace {

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Iterative glob: on a mismatch, retry from the last '*' one character further.
bool Glob(std::string_view pattern, std::string_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t starPattern = std::string_view::npos;
  std::size_t starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // The star first takes no characters; its place is remembered so that it can take more
      // later.
      starPattern = p++;
      starName = n;
    } else if (starPattern != std::string_view::npos) {
      p = starPattern + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  // Stars left over at the end match nothing, so "run*" accepts "run".
  while (p < pattern.size() && pattern[p] == '*') {
    ++p;
  }
  return p == pattern.size();
}

} // namespace

namespace KivoKernel {

bool HasWildcards(std::string_view pattern) {
  return pattern.find_first_of("*?") != std::string_view::npos;
}

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  if (Glob(pattern, name)) {
    return true;
  }
  const bool hasDot = name.find('.') != std::string_view::npos;
  // "*.*" fails on "README" for want of a dot, then matches as "*".
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" && !hasDot) {
    return Glob(pattern.substr(0, pattern.size() - 2), name);
  }
  if (!pattern.empty() && pattern.back() == '.' && !hasDot) {
    return Glob(pattern.substr(0, pattern.size() - 1), name);
  }
  return false;
}

} // namespace KivoKernel
