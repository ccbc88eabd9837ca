// Prints an archive as description text: layouts in name-table order, then the resource list.
// Keys and values are printed with every stored byte, so that the text compiles back to the
// same archive.
#include "scene/DataArchiveFormat.h"
#include "scene/ObjectFactory.h"
#include "tools/scenec/CodePageMap.h"
#include "tools/scenec/SceneDescription.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>

namespace scenec {

namespace {

// Whether the byte can be shown as a character: plain ASCII, or one of the page's (page may be null).
bool Shown(unsigned char c, const CodePageMap* page) {
  // Utf8For gives an empty string for a byte the page leaves undefined, so such a byte counts as
  // not shown.
  return c < 0x80 || (page != nullptr && !page->Utf8For(c).empty());
}

// Bytes as written, or the word as a bare or quoted description word.
std::string Word(const std::string& text, const CodePageMap* page) {
  // An empty word needs its quotes, or the parser would find no word there at all.
  bool plain = !text.empty() && text[0] != '"' && text[0] != '#';
  for (unsigned char c : text) {
    // A backslash does not force quotes, because the parser takes it literally in a bare word:
    // data\images\a.png is printed as it is.
    if (c <= 0x20 || c == 0x7f || c == '"' || !Shown(c, page)) {
      plain = false;
    }
  }
  if (plain) {
    std::string shown;
    for (unsigned char c : text) {
      // The page cannot be null for a high byte here: Shown has already refused such bytes without
      // one.
      shown += c < 0x80 ? std::string(1, static_cast<char>(c)) : page->Utf8For(c);
    }
    return shown;
  }
  static const char* const kHex = "0123456789abcdef";
  std::string quoted = "\"";
  for (unsigned char c : text) {
    switch (c) {
    case '\\':
      quoted += "\\\\";
      break;
    case '"':
      quoted += "\\\"";
      break;
    case '\n':
      quoted += "\\n";
      break;
    case '\r':
      quoted += "\\r";
      break;
    case '\t':
      quoted += "\\t";
      break;
    case '\0':
      quoted += "\\0";
      break;
    default:
      // The byte goes out as two hexadecimal digits, which the parser stores without passing them
      // through the page: 0xe9 gives kHex[14] and kHex[9], so \xe9.
      if (c < 0x20 || c == 0x7f || !Shown(c, page)) {
        quoted += "\\x";
        quoted += kHex[c >> 4];
        quoted += kHex[c & 15];
      } else if (c >= 0x80) {
        quoted += page->Utf8For(c);
      } else {
        quoted += static_cast<char>(c);
      }
    }
  }
  return quoted + "\"";
}

// The shortest text that reads back as the same float.
std::string Number(float value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// A type code without a known word is printed as its number, so the dump still shows it.
std::string Kind(std::int32_t typeCode) {
  const ObjectKind* kind = FindObjectKind(typeCode);
  return kind != nullptr ? kind->word : std::to_string(typeCode);
}

void Properties(std::string& text, const PropertyList& properties, const std::string& indent,
                const CodePageMap* page) {
  for (const auto& [key, value] : properties) {
    text += indent + "prop " + Word(key, page) + " " + Word(value, page) + "\n";
  }
}

} // namespace

// Checks each range against the file before parsing it, then appends to the text as it goes. After
// a failure the text may hold the part printed so far, so callers must look at the result first.
// Code page 0 means no page: bytes from 0x80 up are then printed as \xHH.
bool DumpArchive(const std::uint8_t* bytes, std::size_t size, std::string& text, std::string& error,
                 unsigned codePage) {
  text.clear();
  CodePageMap page;
  if (codePage != 0 && !page.Load(codePage)) {
    error = "code page " + std::to_string(codePage) + " is not one the game knows";
    return false;
  }
  const CodePageMap* shown = codePage != 0 ? &page : nullptr;
  if (size < kArchiveHeaderSize) {
    error = "shorter than the 28-byte header";
    return false;
  }
  const DataArchiveHeader header = ParseArchiveHeader(bytes);
  // The offset is compared first so that the subtraction cannot wrap, and the two are never added,
  // so they cannot overflow. In a file of 100 bytes, offset 90 with length 20 is refused because
  // 20 > 10, while offset 100 with length 0 passes.
  auto range = [&](std::uint64_t offset, std::uint64_t length, const std::string& what) {
    if (offset > size || length > size - offset) {
      error = what + " at byte " + std::to_string(offset) + ", " + std::to_string(length) +
              " bytes long, lies outside the file of " + std::to_string(size) + " bytes";
      return false;
    }
    return true;
  };

  // Widened before multiplying, so that a huge entry count reaches the range check with its real
  // length.
  const std::uint64_t tableLength = static_cast<std::uint64_t>(header.EntryCount()) * kArchiveEntrySize;
  std::vector<DataArchiveEntry> entries;
  if (!range(header.NameTableOffset(), tableLength, "the name table") ||
      !ParseNameTable(bytes + header.NameTableOffset(), static_cast<std::size_t>(tableLength),
                      header.EntryCount(), entries, error)) {
    return false;
  }
  // Has to come before every layout and resource: the parser refuses a codepage line after the
  // first statement.
  if (codePage != 0) {
    text += "codepage " + std::to_string(codePage) + "\n";
  }
  text += "# scene archive: " + std::to_string(entries.size()) + " layouts\n";
  for (const DataArchiveEntry& entry : entries) {
    std::vector<ParsedObjectRecord> records;
    if (!range(entry.offset, entry.size, "layout \"" + entry.name + "\"")) {
      return false;
    }
    if (!ParseObjectTree(bytes + entry.offset, entry.size, records, error, TextReading::AsStored)) {
      error = "layout \"" + entry.name + "\": " + error;
      return false;
    }
    text += "\nlayout " + Word(entry.name, shown) + "\n";
    // The records come as a flat pre-order list. This stack holds, for each object still open, how
    // many of its children are yet to come; its depth is also the indentation. A root with
    // children A and B pushes 2; A lowers it to 1 and B to 0, and then the root's end is printed.
    std::vector<int> childrenLeft;
    for (const ParsedObjectRecord& record : records) {
      const std::string indent(2 * childrenLeft.size(), ' ');
      text += indent + "object " + Word(record.name, shown) + " " + Kind(record.typeCode) + "\n";
      // An all-zero quad is what a description without a quad line compiles to.
      if (std::bit_cast<std::array<std::uint32_t, 8>>(record.quad) != std::array<std::uint32_t, 8>{}) {
        text += indent + "  quad";
        for (const sVector2& corner : record.quad.corners) {
          text += " " + Number(corner.x) + " " + Number(corner.y);
        }
        text += "\n";
      }
      Properties(text, record.properties, indent + "  ", shown);
      // Must happen before this record pushes its own count, or it would be taken off the wrong
      // object.
      if (!childrenLeft.empty()) {
        --childrenLeft.back();
      }
      if (record.childCount > 0) {
        // An object with children gets its end later, from the loop below, once the last
        // descendant is printed.
        childrenLeft.push_back(record.childCount);
        continue;
      }
      text += indent + "end\n";
      // One leaf can finish several ancestors at once. Popping first makes the indentation that of
      // the object being closed.
      while (!childrenLeft.empty() && childrenLeft.back() == 0) {
        childrenLeft.pop_back();
        text += std::string(2 * childrenLeft.size(), ' ') + "end\n";
      }
    }
  }

  std::vector<PropertyList> groups;
  if (!range(header.ResourceListOffset(), header.ResourceListSize(), "the resource list") ||
      !ParseResourceGroups(bytes + header.ResourceListOffset(), header.ResourceListSize(), groups, error,
                           TextReading::AsStored)) {
    return false;
  }
  if (!groups.empty()) {
    text += "\n# resources: " + std::to_string(groups.size()) + "\n";
  }
  for (const PropertyList& group : groups) {
    text += "resource\n";
    Properties(text, group, "  ", shown);
    text += "end\n";
  }
  return true;
}

} // namespace scenec
