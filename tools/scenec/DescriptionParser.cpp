// The description text: one statement per line, words separated by blanks, a word in double
// quotes when it holds blanks, quotes or bytes that are hard to type (escapes \\ \" \n \r \t \0 and
// \xHH). A line whose first word starts with '#' is a comment. Bytes are taken as written, unless
// the file starts with "codepage 1251" (or another page): then it is UTF-8 and every character
// becomes that page's byte, while \xHH still gives the byte itself.
//
//   layout mnMain
//   object background sprite
//     quad 0 0 800 0 800 600 0 600
//     prop _keyImg bg_main
//     object play button
//       prop _sText "Play now"
//     end
//   end
//   resource
//     prop key bg_main
//     prop path data\images\bg_main.png
//   end
#include "framework/StringUtils.h"
#include "scene/ObjectFactory.h"
#include "tools/scenec/CodePageMap.h"
#include "tools/scenec/SceneDescription.h"

#include <charconv>
#include <optional>

namespace scenec {

namespace {

// -1 for anything else, which the \x escape uses to detect a missing digit as well.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// Appends the character at line[i]: with a code page, a UTF-8 sequence becomes the page's byte.
bool TakeCharacter(const std::string& line, std::size_t& i, std::string& word, const CodePageMap* page,
                   std::string& reason) {
  // ASCII is the same with or without a page. On success `i` has moved past the whole sequence,
  // which may be several bytes for the one added to the word.
  const auto byte = static_cast<unsigned char>(line[i]);
  if (page == nullptr || byte < 0x80) {
    word += line[i++];
    return true;
  }
  char32_t character = 0;
  if (!DecodeUtf8(line, i, character)) {
    reason = "broken UTF-8 (a byte of the code page itself is written \\xHH)";
    return false;
  }
  std::uint8_t mapped = 0;
  if (!page->ByteFor(character, mapped)) {
    reason = "code page " + std::to_string(page->CodePage()) + " has no character U+" +
             Kivo::FormatString("%04X", static_cast<unsigned>(character));
    return false;
  }
  word += static_cast<char>(mapped);
  return true;
}

// Splits a line into words; false with a reason for a broken quote or escape.
bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& reason,
                const CodePageMap* page) {
  words.clear();
  std::size_t i = 0;
  while (true) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) {
      ++i;
    }
    if (i >= line.size()) {
      return true;
    }
    std::string word;
    // A bare word runs to the next blank and knows no escapes, so data\images\bg_main.png needs no
    // doubled backslashes. A quote in the middle of it is an ordinary character.
    if (line[i] != '"') {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
        if (!TakeCharacter(line, i, word, page, reason)) {
          return false;
        }
      }
      words.push_back(std::move(word));
      continue;
    }
    ++i;
    bool closed = false;
    while (i < line.size()) {
      // The index does not move yet, because TakeCharacter has to see the first byte of a UTF-8
      // sequence.
      const char c = line[i];
      if (c == '"') {
        ++i;
        closed = true;
        break;
      }
      if (c != '\\') {
        if (!TakeCharacter(line, i, word, page, reason)) {
          return false;
        }
        continue;
      }
      ++i;
      // A backslash at the very end of the line leaves `closed` false and is reported as a missing
      // closing quote.
      if (i >= line.size()) {
        break;
      }
      const char e = line[i++];
      switch (e) {
      case '\\':
        word += '\\';
        break;
      case '"':
        word += '"';
        break;
      case 'n':
        word += '\n';
        break;
      case 'r':
        word += '\r';
        break;
      case 't':
        word += '\t';
        break;
      case '0':
        word += '\0';
        break;
      case 'x': {
        // Both digits are looked up before either is consumed, each with its own bounds check.
        // \xcf gives 12 * 16 + 15 = 207, which goes into the word as that byte whatever the page.
        const int high = i < line.size() ? HexDigit(line[i]) : -1;
        const int low = i + 1 < line.size() ? HexDigit(line[i + 1]) : -1;
        if (high < 0 || low < 0) {
          reason = "\\x needs two hexadecimal digits";
          return false;
        }
        word += static_cast<char>(high * 16 + low);
        i += 2;
        break;
      }
      default:
        reason = std::string("unknown escape \\") + e;
        return false;
      }
    }
    if (!closed) {
      reason = "a quoted word has no closing quote";
      return false;
    }
    // Without this test "a"b would quietly become two words.
    if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
      reason = "a quoted word runs into the next one";
      return false;
    }
    words.push_back(std::move(word));
  }
}

// The whole word has to be a number: "12px", an empty word or a value out of a float's range gives
// nothing. std::from_chars ignores the locale, so the decimal sign is a point everywhere.
std::optional<float> ParseFloat(const std::string& word) {
  float value = 0.0f;
  const char* end = word.data() + word.size();
  const auto [stop, code] = std::from_chars(word.data(), end, value);
  if (code != std::errc() || stop != end) {
    return std::nullopt;
  }
  return value;
}

// The word of a kind is tried first, then its number; a number is accepted only if a kind with
// that type code exists.
std::optional<std::int32_t> ParseKind(const std::string& word) {
  if (const ObjectKind* kind = FindObjectKindByWord(word)) {
    return kind->typeCode;
  }
  std::int32_t code = 0;
  const char* end = word.data() + word.size();
  const auto [stop, error] = std::from_chars(word.data(), end, code);
  if (error == std::errc() && stop == end && FindObjectKind(code) != nullptr) {
    return code;
  }
  return std::nullopt;
}

// Counts the objects open at once, the layout's root included: the 1000th level still opens, the
// 1001st is refused.
constexpr std::size_t kMaxDepth = 1000;

// Builds the description from one statement at a time. At any moment at most one of three states
// holds: a layout waiting for its root object (mLayoutOpen), one or more open objects (mOpen), or
// an open resource (mResource). Busy guards the way into a new layout or resource, and errors are
// collected so that parsing goes on after them.
class Parser {
public:
  Parser(const std::string& fileName, SceneDescription& into, std::vector<std::string>& errors)
      : mFile(fileName), mInto(into), mErrors(errors) {}

  void Line(int number, const std::vector<std::string>& words) {
    // Set before anything else, since Place and Refuse take the line from here. The words must not
    // be empty.
    mLine = number;
    const std::string& verb = words[0];
    if (verb == "layout") {
      Layout(words);
    } else if (verb == "object") {
      Object(words);
    } else if (verb == "quad") {
      Quad(words);
    } else if (verb == "prop") {
      Property(words);
    } else if (verb == "resource") {
      Resource(words);
    } else if (verb == "end") {
      End(words);
    } else {
      Refuse("unknown statement \"" + verb + "\"");
    }
  }

  // Called once after the last line. An unclosed object is reported at the line where the
  // innermost open one began; the other cases are reported at the last line.
  void Finish(int lastLine) {
    mLine = lastLine;
    if (!mOpen.empty()) {
      mLine = mOpen.back()->place.line;
      Refuse("object \"" + mOpen.back()->name + "\" has no end");
    } else if (mLayoutOpen) {
      Refuse("layout \"" + mInto.layouts.back().name + "\" has no object");
    } else if (mResource != nullptr) {
      Refuse("a resource has no end");
    }
  }

  void Refuse(const std::string& reason) { mErrors.push_back(Place().Describe() + ": " + reason); }

private:
  SourcePlace Place() const { return SourcePlace{mFile, mLine}; }

  // Besides reporting the mistake, this keeps the layout and resource lists from growing while
  // mOpen or mResource points into them.
  bool Busy() {
    if (!mOpen.empty() || mLayoutOpen || mResource != nullptr) {
      Refuse("a layout or resource starts before the previous one ends");
      return true;
    }
    return false;
  }

  void Layout(const std::vector<std::string>& words) {
    if (words.size() != 2) {
      Refuse("layout takes one name");
      return;
    }
    if (Busy()) {
      return;
    }
    mInto.layouts.push_back(DescribedLayout{words[1], {}, Place()});
    // Stays set only until the root object arrives. A layout has no end of its own: the root's end
    // finishes it, and a second object after that is outside a layout.
    mLayoutOpen = true;
  }

  void Object(const std::vector<std::string>& words) {
    if (words.size() != 3) {
      Refuse("object takes a name and a kind");
      return;
    }
    const std::optional<std::int32_t> kind = ParseKind(words[2]);
    if (!kind) {
      Refuse("unknown object kind \"" + words[2] + "\"");
    }
    if (mOpen.size() >= kMaxDepth) {
      // The tree is walked recursively when it is written.
      Refuse("objects nest deeper than " + std::to_string(kMaxDepth) + " levels");
      return;
    }
    DescribedObject object;
    object.name = words[1];
    // After an unknown kind the object is opened all the same, with a stand-by type code, so that
    // its properties, children and end do not cause a trail of further errors. The recorded error
    // already makes the parse fail.
    object.typeCode = kind.value_or(1);
    object.place = Place();
    if (!mOpen.empty()) {
      // Growing this vector can move the siblings, but those are closed by now and mOpen holds no
      // pointer to them. Its pointers lead to ancestors, whose own lists do not change meanwhile.
      mOpen.back()->children.push_back(std::move(object));
      mOpen.push_back(&mOpen.back()->children.back());
    } else if (mLayoutOpen) {
      mInto.layouts.back().root = std::move(object);
      // The pointer has to be taken after the move, to the object where it now lives in the
      // layout.
      mOpen.push_back(&mInto.layouts.back().root);
      mLayoutOpen = false;
    } else {
      Refuse("an object outside a layout");
    }
  }

  void Quad(const std::vector<std::string>& words) {
    if (mOpen.empty()) {
      Refuse("quad outside an object");
      return;
    }
    if (words.size() != 9) {
      Refuse("quad takes eight numbers: left-up, right-up, right-down, left-down, x then y");
      return;
    }
    // Filled aside and assigned only when all eight numbers are good, so a refused line leaves the
    // object's quad unchanged. A second quad line replaces the first.
    sQuad quad;
    // Even positions are x and odd ones y: the sixth number, i = 5, goes to corners[2].y.
    for (int i = 0; i < 8; ++i) {
      const std::optional<float> value = ParseFloat(words[static_cast<std::size_t>(i + 1)]);
      if (!value) {
        Refuse("\"" + words[static_cast<std::size_t>(i + 1)] + "\" is not a number");
        return;
      }
      (i % 2 == 0 ? quad.corners[i / 2].x : quad.corners[i / 2].y) = *value;
    }
    mOpen.back()->quad = quad;
  }

  void Property(const std::vector<std::string>& words) {
    if (words.size() != 3) {
      Refuse("prop takes a key and a value (\"\" for an empty one)");
      return;
    }
    // Keeps its own place, so that WriteArchive can name the line of an overlong key or value.
    // Equal keys are all kept, in the order written.
    DescribedProperty property{words[1], words[2], Place()};
    if (!mOpen.empty()) {
      mOpen.back()->properties.push_back(std::move(property));
    } else if (mResource != nullptr) {
      mResource->properties.push_back(std::move(property));
    } else {
      Refuse("prop outside an object or resource");
    }
  }

  void Resource(const std::vector<std::string>& words) {
    if (words.size() != 1) {
      Refuse("resource takes nothing on its line; its properties follow");
      return;
    }
    if (Busy()) {
      return;
    }
    mInto.resources.push_back(DescribedResource{{}, Place()});
    // Stays valid until the matching end, because no resource can be added before that.
    mResource = &mInto.resources.back();
  }

  void End(const std::vector<std::string>& words) {
    if (words.size() != 1) {
      Refuse("end takes nothing");
      return;
    }
    // Closes the innermost object first; a resource is open only when no object is.
    if (!mOpen.empty()) {
      mOpen.pop_back();
    } else if (mResource != nullptr) {
      mResource = nullptr;
    } else {
      Refuse("end without an object or resource");
    }
  }

  // A copy, while the description and the error list are references to the caller's and have to
  // outlive the parser.
  std::string mFile;
  SceneDescription& mInto;
  std::vector<std::string>& mErrors;
  int mLine = 0;
  bool mLayoutOpen = false;
  // From the layout's root down to the innermost open object; the last one receives the
  // properties, quads and children.
  std::vector<DescribedObject*> mOpen;
  DescribedResource* mResource = nullptr;
};

} // namespace

// Adds to `into` without clearing it, and leaves what was parsed there even when it fails. The
// result depends only on errors added by this call.
bool ParseDescription(const std::string& text, const std::string& fileName, SceneDescription& into,
                      std::vector<std::string>& errors) {
  const std::size_t errorsBefore = errors.size();
  Parser parser(fileName, into, errors);
  int number = 0;
  std::size_t start = 0;
  std::vector<std::string> words;
  CodePageMap page;
  bool pageSet = false;
  bool statementsSeen = false;
  // The `<=` gives the text after the last newline its own turn, even if it is empty: "a\n" counts
  // as two lines and an empty text as one. The final step moves `start` past the size and ends the
  // loop.
  while (start <= text.size()) {
    std::size_t stop = text.find('\n', start);
    if (stop == std::string::npos) {
      stop = text.size();
    }
    ++number;
    const std::string line = text.substr(start, stop - start);
    const SourcePlace place{fileName, number};
    std::string reason;
    // Lines before the codepage statement are split without a page, byte for byte. A line that
    // cannot be split is reported and skipped, and the following ones are still read.
    if (!SplitWords(line, words, reason, pageSet ? &page : nullptr)) {
      errors.push_back(place.Describe() + ": " + reason);
    } else if (!words.empty() && words[0] == "codepage") {
      unsigned codePage = 0;
      const char* end = words.size() == 2 ? words[1].data() + words[1].size() : nullptr;
      const bool isNumber = end != nullptr && std::from_chars(words[1].data(), end, codePage).ptr == end;
      // A later change of page would leave names stored in two encodings. Comments and blank lines
      // may come before the statement, as they do not set statementsSeen.
      if (statementsSeen || pageSet) {
        errors.push_back(place.Describe() + ": codepage comes once, before the first layout or resource");
      } else if (!isNumber || !page.Load(codePage)) {
        errors.push_back(place.Describe() +
                         ": codepage takes a code page the game knows, such as 1251 or 1252");
      } else {
        pageSet = true;
      }
    } else if (!words.empty() && words[0][0] != '#') {
      // Set for unknown statements too. A first word written as "" also gets here, since its [0]
      // is the terminating NUL and not '#'.
      statementsSeen = true;
      parser.Line(number, words);
    }
    start = stop + 1;
  }
  parser.Finish(number);
  return errors.size() == errorsBefore;
}

} // namespace scenec
