/*
 * Lets constants marked in the source be changed while the program runs. Each site registers when
 * it is first reached: it gets a value record and, if its marker can be read, an entry under its
 * source file. A reparse then reads those files again, walks the text with a small scanner that
 * skips strings and comments, and matches the marks it finds to the registered sites by line. The
 * new literals are written into the records the sites already point to. The tables are shared and
 * have no lock here.
 */
#include "framework/Tweaker.h"

#include "framework/FileUtils.h"
#include "framework/StringUtils.h"
#include "platform/win32/Windows.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Kivo {

namespace {

constexpr const char kMarker[] = "KIVOMODVAL";
// Leaves out the terminator, so the marker can be compared as a prefix.
constexpr std::size_t kMarkerLength = sizeof kMarker - 1;
// ParseTweakText cuts longer lines here, so marks beyond this point are not seen.
constexpr std::size_t kMaxLine = 8191;

// The newest modification time seen so far; 0 until the first reparse.
std::int64_t gBaseline = 0;

// Value records live as long as the process, at stable addresses.
std::deque<TweakValue>& TweakValues() {
  // Appending to a deque does not move its elements, so pointers held by earlier sites stay valid.
  static std::deque<TweakValue> values;
  return values;
}

bool IsLetter(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool EndsWithBackslash(const std::string& line) {
  std::size_t end = line.size();
  // A carriage return left from a CRLF line end would otherwise hide the backslash.
  if (end > 0 && line[end - 1] == '\r') {
    --end;
  }
  return end > 0 && line[end - 1] == '\\';
}

bool ReadWholeFile(const std::string& name, std::string& text) {
  std::FILE* file = KivoFileOpen(name.c_str(), "r");
  if (file == nullptr) {
    return false;
  }
  char buffer[65536];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    text.append(buffer, got);
  }
  std::fclose(file);
  return true;
}

} // namespace

std::map<std::string, TweakFileEntry>& TweakFileTable() {
  // Built on the first call, so it is ready even for a site that registers during static
  // initialisation.
  static std::map<std::string, TweakFileEntry> table;
  return table;
}

// Names that ParseTweakInteger accepts in place of a number.
std::map<std::string, int>& TweakConstantTable() {
  static std::map<std::string, int> table;
  return table;
}

bool SplitMarkerText(const std::string& text, std::string& fileName, int& sequence, int& line) {
  // From the end: digits, one comma, digits; the character before them separates the name.
  std::size_t i = text.size();
  while (i > 0 && IsDigit(text[i - 1])) {
    --i;
  }
  if (i > 0 && text[i - 1] == ',') {
    --i;
    while (i > 0 && IsDigit(text[i - 1])) {
      --i;
    }
  }
  if (i == 0 || i >= text.size()) {
    return false;
  }
  const std::size_t comma = i - 1;
  // Refuses an empty name and a text with only one number, such as "a.cpp,120".
  if (comma == 0 || text[comma] != ',' || comma + 1 >= text.size()) {
    return false;
  }
  int a = 0;
  int b = 0;
  if (std::sscanf(text.c_str() + comma + 1, "%d,%d", &a, &b) != 2) {
    return false;
  }
  fileName = text.substr(0, comma);
  sequence = a;
  line = b;
  return true;
}

// Returns the existing record on later calls. A site without a readable marker still gets a
// record, but no file entry, so a reparse does not reach it. The table keeps the site's address,
// so the site must outlive it.
TweakValue* RegisterTweakSite(TweakSite& site) {
  if (!site.pending) {
    return site.value;
  }
  std::string fileName;
  int sequence = 0;
  int line = 0;
  const char* marker = site.marker != nullptr ? site.marker : "";
  const bool marked = std::strncmp(marker, kMarker, kMarkerLength) == 0 &&
                      SplitMarkerText(marker + kMarkerLength, fileName, sequence, line);
  TweakValues().emplace_back();
  site.value = &TweakValues().back();
  site.pending = false;
  if (marked) {
    TweakFileEntry& entry = TweakFileTable()[fileName];
    entry.reparse = true;
    entry.sites[sequence] = TweakSiteEntry{&site, line};
  }
  return site.value;
}

// Reads up to the closing quote and ignores what follows, as in "abc") + 1. The value is written
// only once that quote is found; an escape other than the four below makes the parse fail.
bool ParseTweakString(const std::string& text, std::string& value) {
  if (text.empty() || text[0] != '"') {
    return false;
  }
  std::string result;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      value = result;
      return true;
    }
    if (c != '\\') {
      result.push_back(c);
      continue;
    }
    if (++i >= text.size()) {
      return false;
    }
    switch (text[i]) {
    case '"':
      result.push_back('"');
      break;
    case '\\':
      result.push_back('\\');
      break;
    case 'n':
      result.push_back('\n');
      break;
    case 't':
      result.push_back('\t');
      break;
    default:
      return false;
    }
  }
  return false;
}

// Takes a known constant name or a number. A number must be followed directly by ')', so "1.5)"
// and "2f)" fail here and are left to ParseTweakFloat. Large values wrap to 32 bits: "4294967295)"
// gives -1.
bool ParseTweakInteger(const std::string& text, int& value) {
  if (text.empty()) {
    return false;
  }
  if (IsLetter(text[0]) || text[0] == '_') {
    std::size_t end = 0;
    while (end < text.size() && (IsLetter(text[end]) || IsDigit(text[end]) || text[end] == '_')) {
      ++end;
    }
    const auto& names = TweakConstantTable();
    auto it = names.find(text.substr(0, end));
    if (it == names.end()) {
      return false;
    }
    value = it->second;
    return true;
  }
  std::size_t i = 0;
  const bool negative = text[0] == '-';
  if (negative) {
    ++i;
  }
  std::uint32_t result = 0;
  std::size_t digits = 0;
  // Hexadecimal is read only without a sign; in "-0x10)" the decimal branch stops at the x and the
  // parse fails.
  if (!negative && i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    i += 2;
    for (; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])) != 0; ++i, ++digits) {
      const char c = text[i];
      const std::uint32_t d = IsDigit(c) ? c - '0' : (std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
      result = result * 16 + d;
    }
  } else {
    for (; i < text.size() && IsDigit(text[i]); ++i, ++digits) {
      result = result * 10 + static_cast<std::uint32_t>(text[i] - '0');
    }
  }
  if (digits == 0 || i >= text.size() || text[i] != ')') {
    return false;
  }
  value = static_cast<int>(negative ? 0u - result : result);
  return true;
}

bool ParseTweakFloat(const std::string& text, double& value) {
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) {
    ++i;
  }
  double result = 0;
  std::size_t digits = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i, ++digits) {
    result = result * 10 + (text[i] - '0');
  }
  if (i < text.size() && text[i] == '.') {
    double scale = 0.1;
    // Digits on both sides of the point are counted together, so ".5)" is accepted and ".)" is
    // not. "-1.5f)" gives -1.5.
    for (++i; i < text.size() && IsDigit(text[i]); ++i, ++digits, scale *= 0.1) {
      result += (text[i] - '0') * scale;
    }
  }
  if (i < text.size() && text[i] == 'f') {
    ++i;
  }
  if (digits == 0 || i >= text.size() || text[i] != ')') {
    return false;
  }
  value = negative ? -result : result;
  return true;
}

// The mode carries over from line to line, so strings and comments can span them. A failure stops
// the scan at once, but values already taken from earlier marks stay changed.
bool ParseTweakText(const std::string& fileName, const std::string& text, std::string& error) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      end = text.size();
    }
    lines.push_back(text.substr(start, std::min(end - start, kMaxLine)));
    start = end + 1;
  }
  auto fail = [&](const char* format, int lineNumber) {
    error = FormatString(format, fileName.c_str(), lineNumber);
    return false;
  };

  auto& sites = TweakFileTable()[fileName].sites;
  // Sites are ordered by sequence number and the cursor only moves forward, so their line numbers
  // must not fall as the sequence rises.
  auto cursor = sites.begin();
  enum class Mode { Code, String, Block, LineComment } mode = Mode::Code;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    const int lineNumber = static_cast<int>(n) + 1;
    const bool last = n + 1 == lines.size();
    if (mode == Mode::LineComment) {
      // A comment continued from the line before takes this line too.
      if (EndsWithBackslash(line)) {
        if (last) {
          return fail("ERROR in %s on line %d: Error parsing c++ comment", lineNumber);
        }
        continue;
      }
      mode = Mode::Code;
      continue;
    }
    // Starts afresh on each line, so a slash ending one line does not pair with one starting the
    // next.
    char previous = 0;
    bool escaped = false;
    for (std::size_t i = 0; i < line.size() && mode != Mode::LineComment; ++i) {
      char c = line[i];
      switch (mode) {
      case Mode::Code:
        if (c == '"') {
          mode = Mode::String;
          escaped = false;
        } else if (c == '*' && previous == '/') {
          mode = Mode::Block; // the asterisk counts: "/*/" is a whole comment
        } else if (c == '/' && previous == '/') {
          mode = Mode::LineComment;
        } else if (c == '(') {
          // The character before the M must exist on the same line and not be a letter: "(M(5)"
          // counts, while "FORM(5)" and an M in the first column do not.
          const bool plain = i >= 2 && line[i - 1] == 'M' && !IsLetter(line[i - 2]);
          const bool numbered = i >= 3 && line[i - 1] >= '1' && line[i - 1] <= '9' && line[i - 2] == 'M' &&
                                !IsLetter(line[i - 3]);
          if (plain || numbered) {
            while (cursor != sites.end() && cursor->second.line < lineNumber) {
              ++cursor;
            }
            if (cursor != sites.end() && cursor->second.line == lineNumber) {
              TweakSite* site = cursor->second.site;
              ++cursor;
              const std::string rest = line.substr(i + 1);
              std::string textValue;
              int intValue = 0;
              double floatValue = 0.0;
              // The order matters: the float parser would also accept plain integers, so it comes
              // last. Exactly one kind holds on success, and the fields of the other two are
              // reset.
              const bool isString = ParseTweakString(rest, textValue);
              const bool isInteger = !isString && ParseTweakInteger(rest, intValue);
              const bool isFloat = !isString && !isInteger && ParseTweakFloat(rest, floatValue);
              if (!isString && !isInteger && !isFloat) {
                return fail("ERROR in %s on line %d.  Parsing Error.", lineNumber);
              }
              TweakValue* value = site->pending ? RegisterTweakSite(*site) : site->value;
              value->intValue = isInteger ? intValue : 0;
              value->floatValue = isFloat ? floatValue : 0.0;
              value->textValue = isString ? textValue : std::string();
              value->overridden = true;
            }
          }
        }
        break;
      case Mode::String:
        if (escaped) {
          escaped = false;
        } else if (c == '\\') {
          escaped = true;
        } else if (c == '"') {
          mode = Mode::Code;
          c = 0;
        }
        break;
      case Mode::Block:
        if (c == '/' && previous == '*') {
          mode = Mode::Code;
          c = 0; // "*/*" opens nothing
        }
        break;
      case Mode::LineComment:
        break;
      }
      previous = c;
    }
    // At the end of a line a string needs a backslash to go on, a block comment just continues and
    // a line comment ends unless a backslash extends it. None of them may run past the last line.
    switch (mode) {
    case Mode::String:
      if (!EndsWithBackslash(line) || last) {
        return fail("ERROR in %s on line %d: Error parsing quotes", lineNumber);
      }
      break;
    case Mode::Block:
      if (last) {
        return fail("ERROR in %s on line %d: Error parsing c comment", lineNumber);
      }
      break;
    case Mode::LineComment:
      if (!EndsWithBackslash(line)) {
        mode = Mode::Code;
      } else if (last) {
        return fail("ERROR in %s on line %d: Error parsing c++ comment", lineNumber);
      }
      break;
    case Mode::Code:
      break;
    }
  }
  return true;
}

// Parses every file flagged for it, changed or not, but returns true only if at least one is newer
// than the baseline. A file that cannot be read or parsed ends the run with a message.
bool ReparseTweakableValues() {
  if (gBaseline == 0) {
    // Every site registered itself when it first ran: there is nothing to look for in memory.
    char program[257] = {};
    GetModuleFileNameA(nullptr, program, 256);
    // The first baseline is the program file's own time, so a source file saved after the build
    // counts as changed.
    gBaseline = GetFileModificationTime(program);
  }
  bool changed = false;
  std::string parsed;
  for (auto& [name, entry] : TweakFileTable()) {
    if (!entry.reparse) {
      continue;
    }
    const std::int64_t time = GetFileModificationTime(name);
    // Raising the baseline inside the loop may hide a later file that is older than this one, but
    // by then the change is already noted.
    if (time > gBaseline) {
      gBaseline = time;
      changed = true;
    }
    if (!parsed.empty()) {
      parsed += "\r\n  ";
    }
    parsed += name;
    std::string text;
    if (!ReadWholeFile(name, text)) {
      MessageBoxA(nullptr, ("ERROR: Unable to open " + name + " for reparsing.").c_str(), "MODVAL ERROR!",
                  MB_ICONERROR);
      return false;
    }
    std::string error;
    if (!ParseTweakText(name, text, error)) {
      MessageBoxA(nullptr, error.c_str(), "MODVAL ERROR", MB_ICONERROR);
      return false;
    }
  }
  if (changed) {
    return true;
  }
  // Reached when all files parsed well but none was newer; the list shows which ones were looked
  // at.
  const std::string text = "WARNING: No file changes detected.  Files parsed: \r\n  " +
                           (parsed.empty() ? std::string("none") : parsed);
  MessageBoxA(nullptr, text.c_str(), "MODVAL WARNING!", MB_ICONWARNING);
  return false;
}

} // namespace Kivo
