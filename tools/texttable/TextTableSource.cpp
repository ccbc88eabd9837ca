/*
 * Turns UTF-8 "key TAB text" lines into a UTF-16 table in one pass, checking each entry before
 * adding it to a shared wide buffer. A faulty line is recorded and skipped, so one run reports
 * problems from many lines, at most one per line. The table is built after the loop, and only if
 * no problem was recorded.
 */
#include "tools/texttable/TextTableSource.h"

#include "scene/CodePageText.h"

#include <climits>
#include <cstdio>
#include <set>

namespace {

// Converts in two calls: the first measures, the second fills. Empty input succeeds early because
// MultiByteToWideChar rejects a zero length, and sizes above INT_MAX would not fit its int
// parameter.
bool DecodeUtf8(const std::string& text, std::wstring& wide) {
  wide.clear();
  if (text.empty()) {
    return true;
  }
  if (text.size() > static_cast<std::size_t>(INT_MAX)) {
    return false;
  }
  const int length = static_cast<int>(text.size());
  const int needed = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
  if (needed <= 0) {
    return false;
  }
  wide.resize(static_cast<std::size_t>(needed));
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, wide.data(), needed) ==
         needed;
}

// The first character of the text the code page has no byte for, or 0.
wchar_t FirstUnmappable(const std::wstring& text, UINT codePage) {
  // WideCharToMultiByte fails for CP_UTF8 when given a used-default pointer, so the loop below
  // would report every character.
  if (codePage == CP_UTF8) {
    return 0;
  }
  // Units are tested singly, so a character stored as a surrogate pair is reported by its first
  // half.
  for (wchar_t c : text) {
    char byte[8];
    BOOL usedDefault = FALSE;
    if (WideCharToMultiByte(codePage, 0, &c, 1, byte, sizeof byte, nullptr, &usedDefault) <= 0 ||
        usedDefault) {
      return c;
    }
  }
  return 0;
}

std::string CharacterName(wchar_t c) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
  return name;
}

} // namespace

bool CompileTextTable(const std::string& source, UINT codePage, std::string& table,
                      std::vector<TextTableProblem>& problems) {
  table.clear();
  problems.clear();
  {
    const wchar_t probe = L'A';
    char byte[8];
    if (WideCharToMultiByte(codePage, 0, &probe, 1, byte, sizeof byte, nullptr, nullptr) <= 0) {
      problems.push_back({0, "code page " + std::to_string(codePage) + " is not known"});
      return false;
    }
  }
  std::wstring all;
  std::set<std::wstring> keys;
  std::size_t position = source.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  int lineNumber = 0;
  while (position < source.size()) {
    std::size_t end = source.find('\n', position);
    if (end == std::string::npos) {
      end = source.size();
    }
    std::string line = source.substr(position, end - position);
    position = end + 1;
    // Counted before any skip, so comments and blank lines keep reported numbers matching the
    // source.
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if (line.empty() || line[0] == '#') {
      continue;
    }
    auto problem = [&](const std::string& reason) { problems.push_back({lineNumber, reason}); };
    if (line.find('\0') != std::string::npos) {
      problem("holds a NUL byte");
      continue;
    }
    if (line.find('\r') != std::string::npos) {
      problem("holds a CR inside the line");
      continue;
    }
    std::wstring wide;
    if (!DecodeUtf8(line, wide)) {
      problem("is not valid UTF-8");
      continue;
    }
    const std::size_t tab = wide.find(L'\t');
    if (tab == std::wstring::npos) {
      problem("has no TAB between key and text");
      continue;
    }
    const std::wstring key = wide.substr(0, tab);
    if (key.empty()) {
      problem("has an empty key");
      continue;
    }
    // The key is recorded even if the line fails the next check, so a later repeat is still
    // reported.
    if (!keys.insert(key).second) {
      problem("repeats the key of an earlier line (the game reads only the first)");
      continue;
    }
    if (const wchar_t c = FirstUnmappable(wide, codePage); c != 0) {
      problem("holds " + CharacterName(c) + ", which code page " + std::to_string(codePage) + " cannot hold");
      continue;
    }
    all += wide;
    all += L"\r\n";
  }
  if (!problems.empty()) {
    return false;
  }
  table = "\xFF\xFE";
  if (!Utf16LeFromWide(all, table)) {
    table.clear();
    problems.push_back({0, "a character lies beyond U+10FFFF"});
    return false;
  }
  return true;
}
