/*
 * Holds the rules for key names and paths, and converts the registry tree to text and back.
 * Serialize writes a header line, then a bracketed line for each key followed by its values as
 * name=kind:data, escaping the bytes that serve as structure. Parse reads the same form line by
 * line, checks paths and limits, and adds keys through AddKeyWithAncestors so that parents exist
 * as well. The tree's maps order names through NoCaseLess, so names that differ only in ASCII case
 * are one entry.
 */
#include "platform/win32/registry/RegistryTree.h"

#include <algorithm>
#include <cstdio>

namespace KivoRegistry {

namespace {

constexpr const char* kHeader = "kivo-registry 1";
constexpr const char* kRoots[] = {"HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};

// Returns an unsigned byte so that bytes from 0x80 up sort after ASCII whether or not char is
// signed. Only A to Z change: 'A' (65) becomes 'a' (97).
unsigned char Lower(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + 32) : u;
}

// Bytes that would break the line structure, or that we do not want to see raw, are escaped.
bool NeedsEscape(unsigned char c, bool inPath) {
  if (c <= 0x20 || c >= 0x7F) {
    return true;
  }
  switch (c) {
  case '%':
  case '=':
  case '[':
  case ']':
  case ':':
    return true;
  // In a key path the backslash separates levels and stays raw; in value names and texts it is
  // ordinary data and is escaped.
  case '\\':
    return !inPath;
  default:
    return false;
  }
}

// A space becomes "%20" and an equals sign "%3D", so in a value line the first raw '=' ends the
// name and the first raw ':' after it ends the kind.
void AppendEscaped(std::string& out, const void* data, std::size_t size, bool inPath = false) {
  static const char kHex[] = "0123456789ABCDEF";
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    if (NeedsEscape(bytes[i], inPath)) {
      out.push_back('%');
      out.push_back(kHex[bytes[i] >> 4]);
      out.push_back(kHex[bytes[i] & 15]);
    } else {
      out.push_back(static_cast<char>(bytes[i]));
    }
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  return -1;
}

// Reverses AppendEscaped and must be given the same inPath. A raw byte that should have been
// escaped is an error, which also rejects stray carriage returns and spaces.
bool Unescape(const std::string& text, std::string& out, bool inPath = false) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      // Both digits must be there: "%4" has size 2, and 0 + 2 >= 2 fails, while "%41" passes and
      // gives 'A'.
      if (i + 2 >= text.size()) {
        return false;
      }
      const int high = HexDigit(text[i + 1]);
      const int low = HexDigit(text[i + 2]);
      if (high < 0 || low < 0) {
        return false;
      }
      out.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else if (NeedsEscape(static_cast<unsigned char>(c), inPath)) {
      return false;
    } else {
      out.push_back(c);
    }
  }
  return true;
}

bool ParseHex(const std::string& text, std::vector<std::uint8_t>& out) {
  if (text.size() % 2 != 0) {
    return false;
  }
  out.clear();
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = HexDigit(text[i]);
    const int low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) {
      return false;
    }
    out.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return true;
}

// The root must match a known name in exact case; the levels below it only have to be non-empty.
bool ValidKeyPath(const std::string& path) {
  const std::size_t first = path.find('\\');
  if (!IsRootName(path.substr(0, first))) {
    return false;
  }
  if (first == std::string::npos) {
    return true;
  }
  // No empty components, no separator at the end.
  std::size_t start = first + 1;
  while (true) {
    const std::size_t next = path.find('\\', start);
    // next == start is an empty level, as in "A\\B" with two separators; start at or past the end
    // means the path ended in a separator.
    if (next == start || start >= path.size()) {
      return false;
    }
    if (next == std::string::npos) {
      return true;
    }
    start = next + 1;
  }
}

} // namespace

bool NoCaseLess::operator()(const std::string& a, const std::string& b) const {
  const std::size_t common = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < common; ++i) {
    const unsigned char x = Lower(a[i]);
    const unsigned char y = Lower(b[i]);
    if (x != y) {
      return x < y;
    }
  }
  // With an equal common part the shorter name sorts first, so a key comes before the keys below
  // it. Two names are equivalent only when their sizes match as well.
  return a.size() < b.size();
}

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) {
      return false;
    }
  }
  return true;
}

bool IsRootName(const std::string& name) {
  for (const char* root : kRoots) {
    if (name == root) {
      return true;
    }
  }
  return false;
}

// Counts and measures only the levels after the first separator; the root's own length is not
// checked here. A path with 32 levels below the root passes and one with 33 fails.
bool KeyPathWithinLimits(const std::string& path) {
  std::size_t depth = 0;
  std::size_t start = path.find('\\');
  while (start != std::string::npos) {
    const std::size_t next = path.find('\\', start + 1);
    // For "R\AB" the separator is at 1 and the size is 4, so the length is 4 - 1 - 1 = 2.
    const std::size_t length = (next == std::string::npos ? path.size() : next) - start - 1;
    if (length > kMaxKeyNameLength || ++depth > kMaxKeyDepth) {
      return false;
    }
    start = next;
  }
  return true;
}

// An existing key is found without regard to case and keeps the spelling it was first added with.
bool AddKeyWithAncestors(Tree& tree, const std::string& path, Key** added) {
  auto found = tree.find(path);
  if (found == tree.end()) {
    // The missing levels, deepest first; the walk stops at the first level that exists, since
    // every level above an existing key exists too.
    std::vector<std::string> missing{path};
    for (std::size_t cut = path.rfind('\\'); cut != std::string::npos && cut > 0;
         cut = path.rfind('\\', cut - 1)) {
      std::string ancestor = path.substr(0, cut);
      if (tree.count(ancestor) > 0) {
        break;
      }
      missing.push_back(std::move(ancestor));
    }
    // Checked before anything is inserted, so a refusal leaves the tree as it was. Adding a root
    // with two levels below it to an empty tree counts as three keys.
    if (tree.size() + missing.size() > kMaxKeys) {
      return false;
    }
    // Runs from the topmost missing level down, so the last insertion is the requested key and
    // found ends up pointing at it.
    for (auto level = missing.rbegin(); level != missing.rend(); ++level) {
      found = tree.emplace(std::move(*level), Key()).first;
    }
  }
  if (added != nullptr) {
    *added = &found->second;
  }
  return true;
}

std::string Serialize(const Tree& tree) {
  std::string out = kHeader;
  out.push_back('\n');
  // A key without values still gets its line, so empty keys survive a save.
  for (const auto& [path, key] : tree) {
    out.push_back('[');
    AppendEscaped(out, path.data(), path.size(), true);
    out += "]\n";
    for (const auto& [name, value] : key.values) {
      AppendEscaped(out, name.data(), name.size());
      out.push_back('=');
      // The short text form is used only when the data has exactly one zero byte and it is the
      // last one, since Parse always adds that byte back. Other type 1 data, such as text without
      // a terminator, falls through to "hex(1):".
      if (value.type == 1 && !value.data.empty() && value.data.back() == 0 &&
          std::find(value.data.begin(), value.data.end() - 1, 0) == value.data.end() - 1) {
        out += "sz:";
        AppendEscaped(out, value.data.data(), value.data.size() - 1);
      } else if (value.type == 4 && value.data.size() == 4) {
        char number[16];
        // The data is little-endian: bytes 78 56 34 12 are written as "dword:12345678". The top
        // byte is widened to unsigned first so that the shift cannot run into the sign bit of int.
        const std::uint32_t dword = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) |
                                    (static_cast<std::uint32_t>(value.data[3]) << 24);
        std::snprintf(number, sizeof number, "dword:%08X", dword);
        out += number;
      } else {
        char prefix[32];
        std::snprintf(prefix, sizeof prefix, "hex(%u):", value.type);
        out += value.type == 3 ? std::string("binary:") : std::string(prefix);
        static const char kHex[] = "0123456789ABCDEF";
        for (std::uint8_t byte : value.data) {
          out.push_back(kHex[byte >> 4]);
          out.push_back(kHex[byte & 15]);
        }
      }
      out.push_back('\n');
    }
  }
  return out;
}

// On failure the tree is left empty and error names the line and the reason; nothing read before
// the bad line is kept.
bool Parse(const std::string& text, Tree& tree, std::string& error) {
  tree.clear();
  std::size_t lineStart = 0;
  int lineNumber = 0;
  // Points into the tree. Map nodes do not move, so it stays valid while other keys are added.
  Key* current = nullptr;
  auto fail = [&](const char* reason) {
    error = "line " + std::to_string(lineNumber) + ": " + reason;
    tree.clear();
    return false;
  };
  while (lineStart < text.size()) {
    std::size_t lineEnd = text.find('\n', lineStart);
    // Serialize ends every line with a newline, so a last line without one means the text was cut
    // short.
    if (lineEnd == std::string::npos) {
      ++lineNumber;
      return fail("the last line is cut off");
    }
    const std::string line = text.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 1;
    ++lineNumber;
    if (lineNumber == 1) {
      if (line != kHeader) {
        return fail("not a registry file");
      }
      continue;
    }
    if (!line.empty() && line.front() == '[') {
      // A line holding only "[" fails here too, so size() - 2 below cannot go under zero.
      if (line.back() != ']') {
        return fail("bad key line");
      }
      std::string path;
      if (!Unescape(line.substr(1, line.size() - 2), path, true) || !ValidKeyPath(path)) {
        return fail("bad key name");
      }
      if (!KeyPathWithinLimits(path)) {
        return fail("key nested too deep or named too long");
      }
      if (!AddKeyWithAncestors(tree, path, &current)) {
        return fail("too many keys");
      }
      continue;
    }
    if (current == nullptr) {
      return fail("value outside a key");
    }
    const std::size_t equals = line.find('=');
    // The colon is searched for after the equals sign. In "Volume=dword:0000000A" equals is 6 and
    // colon is 12, which gives the kind "dword" and an eight-digit payload.
    const std::size_t colon = equals == std::string::npos ? equals : line.find(':', equals);
    if (colon == std::string::npos) {
      return fail("bad value line");
    }
    std::string name;
    if (!Unescape(line.substr(0, equals), name) || name.size() > kMaxValueNameLength) {
      return fail("bad value name");
    }
    // Hex takes two characters a byte, an escape three: anything longer holds too much.
    if (line.size() - colon - 1 > 3 * kMaxValueSize) {
      return fail("value too large");
    }
    const std::string kind = line.substr(equals + 1, colon - equals - 1);
    const std::string payload = line.substr(colon + 1);
    Value value;
    if (kind == "sz") {
      std::string textValue;
      // A zero byte inside the text is refused, because Serialize writes such data in the hex
      // form.
      if (!Unescape(payload, textValue) || textValue.find('\0') != std::string::npos) {
        return fail("bad string value");
      }
      value.type = 1;
      value.data.assign(textValue.begin(), textValue.end());
      value.data.push_back(0);
    } else if (kind == "dword") {
      std::vector<std::uint8_t> bytes;
      if (payload.size() != 8 || !ParseHex(payload, bytes)) {
        return fail("bad dword value");
      }
      value.type = 4;
      // The text has the highest byte first and the data the lowest, so the order is reversed.
      value.data = {bytes[3], bytes[2], bytes[1], bytes[0]};
    } else if (kind == "binary" ||
               (kind.size() > 5 && kind.compare(0, 4, "hex(") == 0 && kind.back() == ')')) {
      if (kind == "binary") {
        value.type = 3;
      } else {
        // Drops "hex(" and ")": "hex(7)" has size 6, so one character is taken from position 4.
        const std::string number = kind.substr(4, kind.size() - 5);
        // At most ten digits keeps stoull within range; a ten-digit number can still exceed 32
        // bits, which the next check catches.
        if (number.empty() || number.size() > 10 ||
            number.find_first_not_of("0123456789") != std::string::npos) {
          return fail("bad value type");
        }
        const unsigned long long type = std::stoull(number);
        if (type > 0xFFFFFFFFull) {
          return fail("bad value type");
        }
        value.type = static_cast<std::uint32_t>(type);
      }
      if (!ParseHex(payload, value.data)) {
        return fail("bad binary value");
      }
    } else {
      return fail("unknown value kind");
    }
    // The earlier check only bounds the payload's length. Unescaped text takes one character a
    // byte, so the decoded size must be checked as well, including the terminator added to
    // strings.
    if (value.data.size() > kMaxValueSize) {
      return fail("value too large");
    }
    // When a name occurs twice in a key, in whatever case, the later line's value wins.
    current->values[name] = std::move(value);
  }
  if (lineNumber == 0) {
    return fail("empty file");
  }
  return true;
}

} // namespace KivoRegistry
