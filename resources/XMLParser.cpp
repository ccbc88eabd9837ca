/*
 * Turns the bytes of a PakFile into a sequence of XMLElement records. OpenFile picks one of three
 * character readers from the byte order mark and resets the state; after that each ReadElement
 * call pulls characters through NextChar, which empties mPushBack before it touches the file.
 * ReadElement is a state machine whose state is element.kind: it moves from None to a tag, text,
 * instruction or comment, and the closing character completes the record. mSection outlives the
 * single read: start tags extend it and end tags must match its last name and shorten it. The
 * first error sets mHasFailed, and ReadElement then returns false until another file is opened
 * successfully.
 */
#include "resources/XMLParser.h"

#include "framework/Common.h"
#include "resources/PakFile.h"

#include <cstdint>
#include <type_traits>
#include <utility>

namespace Kivo {

namespace {

// Stands in for a character that does not fit in one char16_t, so such input costs one placeholder
// instead of failing the read.
constexpr char16_t kReplacementChar = 0xFFFD;

bool IsWhiteSpace(char16_t c) {
  return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}

// Tag names, texts and instruction parts keep the low byte of each character.
std::string LowBytes(const std::u16string& text) {
  std::string result(text.size(), '\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    result[i] = static_cast<char>(text[i] & 0xFF);
  }
  return result;
}

// Attribute names and values are decoded while still wide and narrowed last, whereas tag names and
// texts are cut to low bytes first.
std::string AttributeText(const std::wstring& text) {
  return WideToNarrow(DecodeXmlEntitiesWide(text));
}

bool EndsWith(const std::u16string& text, const char* suffix) {
  const std::size_t length = std::char_traits<char>::length(suffix);
  if (text.size() < length) {
    return false;
  }
  for (std::size_t i = 0; i < length; ++i) {
    // The cast to unsigned char keeps a suffix byte above 0x7F from being sign-extended before it
    // is compared with a 16-bit character.
    if (text[text.size() - length + i] != static_cast<unsigned char>(suffix[i])) {
      return false;
    }
  }
  return true;
}

// Gives the nesting depth of a section path: "a/b/c" has two slashes and so three components,
// while an empty path has none.
std::size_t CountComponents(const std::string& section) {
  if (section.empty()) {
    return 0;
  }
  std::size_t count = 1;
  for (char c : section) {
    count += c == '/' ? 1 : 0;
  }
  return count;
}

} // namespace

XMLElement::XMLElement(const XMLElement& other)
    : kind(other.kind), section(other.section), value(other.value), instruction(other.instruction),
      attributes(other.attributes) {
  // The order list points into the map, so a copy must point into its own map.
  attributeOrder.reserve(other.attributeOrder.size());
  for (const auto& item : other.attributeOrder) {
    attributeOrder.push_back(attributes.find(item->first));
  }
}

XMLElement& XMLElement::operator=(const XMLElement& other) {
  if (this != &other) {
    // The copy constructor rebuilds attributeOrder for the new map, and moving a std::map keeps
    // iterators to its items valid, so the order list still points into the right map after the
    // move.
    XMLElement copy(other);
    *this = std::move(copy);
  }
  return *this;
}

XMLParser::XMLParser() = default;

XMLParser::~XMLParser() {
  CloseFile();
}

void XMLParser::CloseFile() {
  if (mFile != nullptr) {
    PakFileClose(mFile);
    mFile = nullptr;
  }
}

void XMLParser::SetError(const std::string& text) {
  mHasFailed = true;
  mErrorText = text;
}

// Leaves mPushBack and mFile alone; OpenFile clears the first and sets the second itself before it
// calls this.
void XMLParser::ResetState() {
  mSection.clear();
  mLineNumber = 1;
  mHasFailed = false;
  mErrorText.clear();
  mExpectBom = true;
  mByteSwap = false;
}

void XMLParser::AddAttribute(XMLElement& element, const std::string& name, const std::string& value) {
  // A repeated name overwrites the earlier value, so both of its entries in attributeOrder lead to
  // the same item and show the last value.
  auto item = element.attributes.insert_or_assign(name, value).first;
  if (name != "/") {
    element.attributeOrder.push_back(item);
  }
}

// Any file opened before is closed first, even if the new one can't be opened. On failure mFile
// stays null, which makes ReadElement return false, and mFileName keeps its former value.
bool XMLParser::OpenFile(const std::string& fileName) {
  CloseFile();
  mPushBack.clear();
  mFile = PakFileOpen(fileName.c_str(), "r");
  if (mFile == nullptr) {
    mLineNumber = 0;
    SetError("Unable to open file " + fileName);
    return false;
  }

  PakFileSeek(mFile, 0, SEEK_END);
  const long size = PakFileTell(mFile);
  PakFileSeek(mFile, 0, SEEK_SET);

  mReader = CharReader::Bytes;
  // The size checks make sure that the bytes looked at exist, so no end-of-file result is pushed
  // back into the stream.
  if (size >= 2) {
    const int first = PakFileGetChar(mFile);
    const int second = PakFileGetChar(mFile);
    if ((first == 0xFF && second == 0xFE) || (first == 0xFE && second == 0xFF)) {
      mReader = CharReader::Utf16;
    }
    // Pushed back in reverse, so that the next read returns the first byte again. The mark itself
    // therefore stays in the stream, and the chosen reader has to consume it.
    PakFileUngetChar(mFile, second);
    PakFileUngetChar(mFile, first);
  }
  if (mReader != CharReader::Utf16 && size >= 3) {
    const int first = PakFileGetChar(mFile);
    const int second = PakFileGetChar(mFile);
    const int third = PakFileGetChar(mFile);
    if (first == 0xEF && second == 0xBB && third == 0xBF) {
      mReader = CharReader::Utf8;
    }
    PakFileUngetChar(mFile, third);
    PakFileUngetChar(mFile, second);
    PakFileUngetChar(mFile, first);
  }

  mFileName = fileName;
  ResetState();
  return true;
}

// Without a mark each byte becomes one character from 0 to 255. A false return with illegal unset
// means the end of the file, a convention that the other two readers share.
bool XMLParser::ReadByteChar(char16_t& character, bool& illegal) {
  illegal = false;
  unsigned char byte = 0;
  if (PakFileRead(&byte, 1, 1, mFile) != 1) {
    return false;
  }
  character = byte;
  return true;
}

// Returns false with illegal set for malformed input, and with illegal clear only when the file
// ends before a lead byte. The loop exists for the byte order mark, which is swallowed before the
// next character is read.
bool XMLParser::ReadUtf8Char(char16_t& character, bool& illegal) {
  static constexpr unsigned kMasks[] = {0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
  for (;;) {
    illegal = false;
    unsigned char lead = 0;
    if (PakFileRead(&lead, 1, 1, mFile) != 1) {
      return false;
    }
    if (lead < 0x80) {
      character = lead;
      return true;
    }
    // Set in advance, so that each early return below reports bad data; it is cleared once the
    // whole sequence has passed the checks.
    illegal = true;
    // Bytes 0x80 to 0xBF can only continue a sequence, so they are refused as a lead.
    if ((lead & 0xC0) != 0xC0) {
      return false;
    }
    int length = 0;
    unsigned mask = 0;
    for (int i = 1; i <= 4; ++i) {
      // Finds the number of continuation bytes from the leading one bits. For 0xE2, i = 1 compares
      // 0xE0 with 0xC0 and fails, then i = 2 compares 0xE0 with 0xE0 and matches, so two bytes
      // follow.
      if ((lead & kMasks[i]) == ((kMasks[i] << 1) & kMasks[i])) {
        length = i;
        mask = kMasks[i];
        break;
      }
    }
    if (length == 0) {
      return false;
    }
    // Keeps the payload bits of the lead. For E2 82 AC this is 0x02, and the loop then makes it
    // 0x82 and finally 0x20AC.
    std::uint32_t value = lead & ~mask & 0xFF;
    unsigned char second = 0;
    for (int i = 0; i < length; ++i) {
      unsigned char next = 0;
      if (PakFileRead(&next, 1, 1, mFile) != 1 || (next & 0xC0) != 0x80) {
        return false;
      }
      if (i == 0) {
        second = next;
      }
      value = (value << 6) | (next & 0x3F);
    }
    // Refuses values written with more bytes than they need. C1 BF would give 0x7F, which fits in
    // one byte, and 0xC1 & 0x3E is 0, so it is caught by the first test.
    const bool overlong = (length == 1 && (lead & 0x3E) == 0) ||
                          (length == 2 && (lead & 0x1F) == 0 && (second & 0x20) == 0) ||
                          (length == 3 && (lead & 0x0F) == 0 && (second & 0x30) == 0) ||
                          (length == 4 && (lead & 0x07) == 0 && (second & 0x38) == 0);
    if (overlong || (value >= 0xD800 && value <= 0xDFFF) || value == 0xFFFE || value == 0xFFFF) {
      return false;
    }
    illegal = false;
    if (value == 0xFEFF && mExpectBom) {
      mExpectBom = false;
      continue;
    }
    // Beyond 16 bits there is no room in a character; the manifests in use are ASCII.
    character = value > 0xFFFF ? kReplacementChar : static_cast<char16_t>(value);
    return true;
  }
}

bool XMLParser::ReadUtf16Char(char16_t& character, bool& illegal) {
  auto readUnit = [this](char16_t& unit) {
    unsigned char bytes[2] = {};
    if (PakFileRead(bytes, 1, 2, mFile) != 2) {
      return false;
    }
    // The low byte comes first unless mByteSwap is set. A file that starts with FE FF therefore
    // yields 0xFFFE for its mark, and that value is what turns swapping on.
    unit = static_cast<char16_t>(mByteSwap ? (bytes[0] << 8) | bytes[1] : (bytes[1] << 8) | bytes[0]);
    return true;
  };
  illegal = false;
  char16_t unit = 0;
  if (!readUnit(unit)) {
    return false;
  }
  if (mExpectBom) {
    mExpectBom = false;
    if (unit == 0xFEFF || unit == 0xFFFE) {
      mByteSwap = unit == 0xFFFE;
      if (!readUnit(unit)) {
        return false;
      }
    }
  }
  // A surrogate pair takes two units but yields a single replacement character.
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    char16_t trail = 0;
    // A broken pair is bad data, not the end of the file: reading on quietly would drop the rest.
    if (!readUnit(trail) || trail < 0xDC00 || trail > 0xDFFF) {
      illegal = true;
      return false;
    }
    character = kReplacementChar;
    return true;
  }
  character = unit;
  return true;
}

bool XMLParser::ReadChar(char16_t& character, bool& illegal) {
  switch (mReader) {
  case CharReader::Utf8:
    return ReadUtf8Char(character, illegal);
  case CharReader::Utf16:
    return ReadUtf16Char(character, illegal);
  case CharReader::Bytes:
    break;
  }
  return ReadByteChar(character, illegal);
}

// Line counting happens here and not in the readers, so mLineNumber follows what the parser has
// consumed and not what a reader has looked at.
bool XMLParser::NextChar(char16_t& character, bool& illegal) {
  illegal = false;
  if (!mPushBack.empty()) {
    character = mPushBack.back();
    mPushBack.pop_back();
  } else if (!ReadChar(character, illegal)) {
    return false;
  }
  if (character == '\n') {
    ++mLineNumber;
  }
  return true;
}

bool XMLParser::ReadElement(XMLElement& element) {
  if (mFile == nullptr || mHasFailed) {
    return false;
  }

  // Collected in 16-bit characters and narrowed when the element is complete.
  std::u16string value;
  std::u16string instruction;
  std::wstring attributeName;
  std::wstring attributeValue;
  std::size_t storedChars = 0;
  std::size_t attributeCount = 0;
  bool pendingSpace = false;
  bool inQuotes = false;
  bool quoteClosed = false;
  bool inAttributes = false;
  bool afterEquals = false;

  // Takes the section before the tag changes mSection, which is why a start tag's record lacks its
  // own name. It also runs after a skipped comment, so every local flag has to be cleared here.
  auto resetElement = [&]() {
    element.kind = XMLElementKind::None;
    element.section = mSection;
    element.value.clear();
    element.instruction.clear();
    element.attributes.clear();
    element.attributeOrder.clear();
    value.clear();
    instruction.clear();
    attributeName.clear();
    attributeValue.clear();
    storedChars = 0;
    attributeCount = 0;
    pendingSpace = inQuotes = quoteClosed = inAttributes = afterEquals = false;
  };

  // One counter covers all the buffers of an element, so the limit applies to name, attributes and
  // text together. The cast fits the character to whichever string is passed.
  auto store = [&](auto& text, char16_t c) {
    if (++storedChars > kMaxElementChars) {
      SetError("Element Too Long");
      return false;
    }
    text.push_back(static_cast<typename std::decay_t<decltype(text)>::value_type>(c));
    return true;
  };

  // Repeated names count towards the limit too, since the counter rises per attribute read and not
  // per map item.
  auto addPendingAttribute = [&]() {
    if (++attributeCount > kMaxAttributes) {
      SetError("Too Many Attributes");
      return false;
    }
    AddAttribute(element, AttributeText(attributeName), AttributeText(attributeValue));
    attributeName.clear();
    attributeValue.clear();
    return true;
  };

  resetElement();
  for (;;) {
    char16_t c = 0;
    bool illegal = false;
    if (!NextChar(c, illegal)) {
      if (illegal) {
        SetError("Illegal Character");
      }
      // Ending while kind is None is the normal end of the file. White space after the last tag
      // leaves kind at None, so it does not count as an unfinished element.
      if (element.kind != XMLElementKind::None) {
        SetError("Unexpected End of File");
      }
      return false;
    }

    bool complete = false;
    if (element.kind == XMLElementKind::Comment) {
      // Comment text is collected only to recognise the closing "-->" and to stay under the size
      // limit; it is dropped afterwards.
      if (!store(instruction, c)) {
        return false;
      }
      if (c == '>' && EndsWith(instruction, "-->")) {
        instruction.erase(instruction.size() - 3);
        complete = true;
      }
    } else if (element.kind == XMLElementKind::Instruction) {
      // Characters go to value up to the first white space and to instruction from there on, that
      // space included: <?xml a?> gives "xml" and " a".
      std::u16string& target = (!instruction.empty() || IsWhiteSpace(c)) ? instruction : value;
      if (!store(target, c)) {
        return false;
      }
      if (c == '>' && EndsWith(target, "?>")) {
        target.erase(target.size() - 2);
        complete = true;
      }
    } else {
      bool ordinary = false;
      const bool inTag = element.kind == XMLElementKind::StartTag || element.kind == XMLElementKind::EndTag;
      if (c == '"') {
        // Quotes are dropped inside tags but kept in text. In both, characters between them skip
        // the tests for '<', '>' and white space below, so spaces in a quoted value stay as
        // written.
        inQuotes = !inQuotes;
        if (!inQuotes) {
          quoteClosed = true;
        }
        if (inTag) {
          continue;
        }
        ordinary = true;
      } else if (inQuotes) {
        ordinary = true;
      } else if (c == '<') {
        if (element.kind == XMLElementKind::Text) {
          // This '<' belongs to the next tag, so it is handed back for the next call. A pending
          // space is not stored, which trims white space from the end of the text.
          mPushBack.push_back(c);
          complete = true;
        } else if (element.kind == XMLElementKind::None) {
          element.kind = XMLElementKind::StartTag;
        } else {
          SetError("Unexpected '<'");
          return false;
        }
      } else if (c == '>') {
        if (element.kind == XMLElementKind::StartTag) {
          bool selfClosing = false;
          // In <a b="c" /> the space ends attribute b, and the slash is then collected as a name
          // of its own.
          if (attributeName == L"/") {
            selfClosing = true;
          } else if (!attributeName.empty()) {
            // Read before addPendingAttribute, which clears attributeName.
            const std::string name = AttributeText(attributeName);
            const bool slashEnded = !attributeValue.empty() && attributeValue.back() == L'/';
            if (!addPendingAttribute()) {
              return false;
            }
            if (slashEnded) {
              std::string& stored = element.attributes[name];
              if (!stored.empty() && stored.back() == '/') {
                stored.pop_back();
              }
              selfClosing = true;
            }
          } else if (!value.empty() && value.back() == '/') {
            // In <a/> nothing separates the slash from the tag name, so it was collected into
            // value.
            value.pop_back();
            selfClosing = true;
          }
          const std::string name = LowBytes(value);
          const std::string section = mSection.empty() ? name : mSection + "/" + name;
          if (CountComponents(section) > kMaxDepth) {
            SetError("Nesting Too Deep");
            return false;
          }
          if (section.size() > kMaxSectionLength) {
            SetError("Section Path Too Long");
            return false;
          }
          // Queues the missing end tag so that the next call reports it like a written one. The
          // buffer is read from its back: for "ab" it receives > b a / < and delivers </ab>.
          if (selfClosing) {
            mPushBack.push_back('>');
            mPushBack.insert(mPushBack.end(), value.rbegin(), value.rend());
            mPushBack.push_back('/');
            mPushBack.push_back('<');
          }
          mSection = section;
          complete = true;
        } else if (element.kind == XMLElementKind::EndTag) {
          const std::string name = LowBytes(value);
          if (mSection.empty()) {
            SetError("Unexpected End");
            return false;
          }
          const std::size_t slash = mSection.rfind('/');
          // For section "a/b" the end tag must be named "b", and the section then becomes "a".
          const std::string last = slash == std::string::npos ? mSection : mSection.substr(slash + 1);
          if (last != name) {
            SetError("End '" + name + "' Doesn't Match Start '" + last + "'");
            return false;
          }
          mSection.resize(slash == std::string::npos ? 0 : slash);
          complete = true;
        } else {
          SetError("Unexpected '>'");
          return false;
        }
      } else if (c == '/' && element.kind == XMLElementKind::StartTag && value.empty()) {
        element.kind = XMLElementKind::EndTag;
      } else if (c == '?' && element.kind == XMLElementKind::StartTag && value.empty()) {
        element.kind = XMLElementKind::Instruction;
      } else if (IsWhiteSpace(c)) {
        // White space before the first character of a value is skipped; later runs are only
        // remembered, and become one space or an attribute boundary when more characters follow.
        if (!value.empty()) {
          pendingSpace = true;
        }
        // A comment is recognised at the first white space after "!--", because until then it is
        // read like a tag name.
        if (element.kind == XMLElementKind::StartTag && value == u"!--") {
          element.kind = XMLElementKind::Comment;
        }
      } else if (c < 0x20) {
        SetError("Illegal Character");
        return false;
      } else {
        ordinary = true;
      }

      if (ordinary) {
        if (element.kind == XMLElementKind::None) {
          element.kind = XMLElementKind::Text;
        }
        if (element.kind == XMLElementKind::StartTag) {
          // A space alone doesn't end an attribute; the next character decides. In b = "c" the '='
          // continues b, in b d="1" the d closes b without a value, and in b="" d="1" only
          // quoteClosed shows that b already has its empty value.
          if (pendingSpace) {
            bool add = false;
            if (!inAttributes) {
              inAttributes = true;
              afterEquals = false;
            } else if (!afterEquals) {
              add = c != '=' || inQuotes;
            } else {
              add = !attributeValue.empty() || quoteClosed;
            }
            if (add) {
              if (!addPendingAttribute()) {
                return false;
              }
              afterEquals = false;
            }
            pendingSpace = false;
          }
          bool stored = true;
          if (!inAttributes) {
            stored = store(value, c);
          } else if (c == '=' && !inQuotes) {
            afterEquals = true;
            // Forgets quotes closed earlier, so that a space between '=' and the value is not
            // taken for the end of an empty value.
            quoteClosed = false;
          } else if (afterEquals) {
            stored = store(attributeValue, c);
          } else {
            stored = store(attributeName, c);
          }
          if (!stored) {
            return false;
          }
        } else {
          if (pendingSpace) {
            pendingSpace = false;
            if (!store(value, ' ')) {
              return false;
            }
          }
          if (!store(value, c)) {
            return false;
          }
        }
      }
    }

    if (complete) {
      // Start tags have already added their last ordinary attribute at this point; what can remain
      // is the lone "/", which goes into the map but not into the order list.
      if (!attributeName.empty() && !addPendingAttribute()) {
        return false;
      }
      if (element.kind == XMLElementKind::Comment) {
        resetElement();
        continue;
      }
      element.value = DecodeXmlEntities(LowBytes(value));
      element.instruction = LowBytes(instruction);
      return true;
    }
  }
}

} // namespace Kivo
