/*
 * A table file passes through three stages: its bytes are read, checked as UTF-16 and converted to
 * the code page, and the result is cut into key and text pairs. Failures go to the debug output
 * and return false with the table empty. Lookups then scan the pairs in file order, so the tables
 * must be loaded before texts are asked for.
 */
#include "scene/TextTable.h"

#include "platform/win32/User.h"
#include "scene/CodePageText.h"
#include "scene/FileHelpers.h"

#include <algorithm>

TextTable gTexts;
TextTable gDialogTexts;

namespace {

void Report(const char* name, const std::string& what) {
  const std::string line = std::string("Text table ") + name + ": " + what + "\n";
  OutputDebugStringA(line.c_str());
}

// "\" followed by "n" stands for a line break, stored as LF, CR.
std::string ExpandLineBreaks(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash at the very end, or before another letter, is copied unchanged.
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out += "\n\r";
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

} // namespace

void SplitTextLines(const std::string& text, TextTable& table) {
  // The converted text ends at its first NUL, as a C string would.
  const std::size_t end = std::min(text.find('\0'), text.size());
  std::size_t position = 0;
  while (position < end) {
    const std::size_t tab = text.find('\t', position);
    // A pair needs both its tab and its CR before the end; the first one missing stops the split
    // and keeps the pairs found so far.
    if (tab == std::string::npos || tab >= end) {
      break;
    }
    const std::size_t cr = text.find('\r', tab + 1);
    if (cr == std::string::npos || cr >= end) {
      break;
    }
    TextEntry entry;
    entry.key = text.substr(position, tab - position);
    // Expansion comes after the cut, so the CR it inserts cannot be taken for the end of a pair.
    // For "ok", tab, "Yes", CR, LF the tab is at 2 and the CR at 6, and the next key starts at 8.
    entry.text = ExpandLineBreaks(text.substr(tab + 1, cr - tab - 1));
    table.push_back(std::move(entry));
    // The byte after the CR is skipped whatever it is.
    position = cr + 2;
  }
}

bool ParseTextTable(const std::uint8_t* bytes, std::size_t size, UINT codePage, const char* name,
                    const char* caption, TextTable& table) {
  table.clear();
  // The size is tested first, so the two mark bytes are read only when they exist.
  if (size < 2 || bytes[0] != 0xFF || bytes[1] != 0xFE) {
    Report(name, "no UTF-16 byte-order mark");
    return false;
  }
  if (size % 2 != 0) {
    Report(name, "odd byte count " + std::to_string(size) + ", not UTF-16");
    return false;
  }
  const std::size_t units = (size - 2) / 2;
  // A file holding nothing but the mark is a valid, empty table.
  if (units == 0) {
    return true;
  }
  std::string converted;
  DWORD error = ERROR_SUCCESS;
  if (!WideToCodePage(WideFromUtf16Le(bytes + 2, units), codePage, converted, error)) {
    Report(name, "cannot be converted to code page " + std::to_string(codePage));
    const char* errorName = ConversionErrorName(error);
    // An error without a name is reported only in the debug output.
    if (errorName[0] != '\0') {
      MessageBoxA(nullptr, errorName, caption, MB_OK);
    }
    return false;
  }
  SplitTextLines(converted, table);
  return true;
}

bool LoadTextTable(const char* path, UINT codePage, const char* caption, TextTable& table) {
  // Cleared here too, because a failed read returns before ParseTextTable can do it.
  table.clear();
  FileBuffer file;
  if (!file.SetPath(path) || !LoadFileBuffer(file)) {
    Report(path, "cannot be read");
    return false;
  }
  return ParseTextTable(file.data, file.size, codePage, path, caption, table);
}

bool LoadTexts(UINT codePage) {
  return LoadTextTable(kTextsPath, codePage, "Error load textes", gTexts);
}

bool LoadDialogTexts(UINT codePage) {
  return LoadTextTable(kDialogTextsPath, codePage, "Error load dialog textes", gDialogTexts);
}

std::string FindText(const TextTable& table, const std::string& key) {
  for (const TextEntry& entry : table) {
    if (entry.key == key) {
      return entry.text;
    }
  }
  // A missing key and a key with an empty text give the same result.
  return {};
}

std::string GetText(const std::string& key) {
  return FindText(gTexts, key);
}

std::string GetDialogText(const std::string& key) {
  return FindText(gDialogTexts, key);
}
