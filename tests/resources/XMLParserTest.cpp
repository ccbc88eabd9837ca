/*
 * Feeds small documents to the XML parser and compares what comes out with short text lines. Most
 * tests go through Parse, which writes the bytes to a folder named after the test, reads elements
 * until the parser stops, and returns them with the final error and line. Describe turns an
 * element into one string, so that a whole document can be compared as a list. Further tests reuse
 * one parser, copy elements, read from a mounted pack, and try other encodings and inputs beyond
 * the size limits.
 */
#include "resources/XMLParser.h"

#include "resources/PakInterface.h"
#include "tests/resources/PakTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Kivo::XMLElement;
using Kivo::XMLElementKind;
using Kivo::XMLParser;

// One element as a line: kind letter, section, value, attributes in document order, instruction.
std::string Describe(const XMLElement& element) {
  std::string text;
  switch (element.kind) {
  case XMLElementKind::StartTag:
    text = "S";
    break;
  case XMLElementKind::EndTag:
    text = "E";
    break;
  case XMLElementKind::Text:
    text = "T";
    break;
  case XMLElementKind::Instruction:
    text = "P";
    break;
  default:
    text = "?";
    break;
  }
  // The section is the path at the time of the element. A start tag shows only its parents, while
  // an end tag still includes itself: "S[a]b" is closed by "E[a/b]b".
  text += "[" + element.section + "]" + element.value;
  if (!element.attributeOrder.empty()) {
    text += " {";
    // The items point at entries of the attributes map, so a name that occurs twice is printed
    // twice, both times with its last value.
    for (const auto& item : element.attributeOrder) {
      text += item->first + "=" + item->second + ";";
    }
    text += "}";
  }
  if (!element.instruction.empty()) {
    text += " |" + element.instruction + "|";
  }
  return text;
}

// The two vectors run in parallel, one entry per element. After a failure they hold what was read
// before the error, and line is where the parser stopped.
struct Outcome {
  std::vector<std::string> elements;
  std::vector<XMLElement> records;
  bool failed = false;
  std::string error;
  int line = 0;
};

class XMLParserTest : public ::testing::Test {
protected:
  void SetUp() override {
    mRoot = fs::path(std::getenv("HOME")) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Files left by an earlier run are removed first, so a test sees only what it wrote itself.
    fs::remove_all(mRoot);
    fs::create_directories(mRoot);
  }

  std::string Write(const std::string& bytes, const std::string& name = "doc.xml") {
    const fs::path path = mRoot / name;
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the path is returned. Binary mode keeps carriage returns and zero bytes as given.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  Outcome Parse(const std::string& bytes) {
    Outcome outcome;
    XMLParser parser;
    // Parse returns a value, which rules out ASSERT_TRUE here; a failed open is recorded and the
    // reading loop then ends at once.
    EXPECT_TRUE(parser.OpenFile(Write(bytes)));
    XMLElement element;
    // The bound only keeps a broken parser from hanging the test.
    for (int i = 0; i < 100000 && parser.ReadElement(element); ++i) {
      outcome.elements.push_back(Describe(element));
      outcome.records.push_back(element);
    }
    // The state is taken after the loop, since reading returns false both at a normal end and at
    // an error, and only HasFailed tells them apart.
    outcome.failed = parser.HasFailed();
    outcome.error = parser.GetErrorText();
    outcome.line = parser.GetCurrentLine();
    return outcome;
  }

  fs::path mRoot;
};

struct DocumentCase {
  const char* name;
  std::string document;
  std::vector<std::string> elements;
};

TEST_F(XMLParserTest, DocumentsGiveTheirElements) {
  // The expected lists also fix what is left out: comments and white space between tags yield no
  // line, while a self-closing tag yields a start and an end. Unknown entities such as "&foo;"
  // disappear from the text, but a lone "&" stays.
  const DocumentCase cases[] = {
      {"nested tags, text collapsed and trimmed",
       "<a x=\"1\" y=\"2\">  hi   there\r\n\t world  <b>t</b></a>",
       {"S[]a {x=1;y=2;}", "T[a]hi there world", "S[a]b", "T[a/b]t", "E[a/b]b", "E[a]a"}},
      {"white space alone between tags is no element",
       "<a>\n  <b/>\n\t</a>\n",
       {"S[]a", "S[a]b", "E[a/b]b", "E[a]a"}},
      {"self-closing after a quoted value",
       "<Image path=\"a.png\"/>",
       {"S[]Image {path=a.png;}", "E[Image]Image"}},
      {"self-closing with a space before the slash",
       "<Image path=\"a.png\" />",
       {"S[]Image {path=a.png;}", "E[Image]Image"}},
      {"self-closing bare tag", "<a/><b />", {"S[]a", "E[a]a", "S[]b", "E[b]b"}},
      {"self-closing after an unquoted value", "<a rows=2/>", {"S[]a {rows=2;}", "E[a]a"}},
      {"a bare flag before the slash keeps it and does not close",
       "<Image nopal/></Image>",
       {"S[]Image {nopal/=;}", "E[Image]Image"}},
      {"unquoted values and spaces around the equals sign",
       "<a rows=2 cols = \"3\" flag other=x></a>",
       {"S[]a {rows=2;cols=3;flag=;other=x;}", "E[a]a"}},
      {"quoted values keep spaces, brackets, slashes and equals signs",
       "<a t=\" <x> / \" u=\"k=v\" empty=\"\" z=1></a>",
       {"S[]a {t= <x> / ;u=k=v;empty=;z=1;}", "E[a]a"}},
      {"a repeated name keeps the last value and is listed again",
       "<a k=\"1\" j=\"2\" k=\"3\"/>",
       {"S[]a {k=3;j=2;k=3;}", "E[a]a"}},
      {"entities in text and attributes",
       "<a v=\"&quot;x&gt;&amp;\">1 &lt; 2 &foo; &amp;&apos;&nbsp;3 & 4</a>",
       {"S[]a {v=\"x>&;}", "T[a]1 < 2 & &' 3 & 4", "E[a]a"}},
      {"comments with a blank after the opening are skipped",
       "<!-- a <b> \"c -- d\" --><a><!--\n-->x</a>",
       {"S[]a", "T[a]x", "E[a]a"}},
      {"a comment without the blank is a start tag", "<!--x-->", {"S[]!--x--"}},
      {"processing instructions",
       "<?xml version=\"1.0\"?>\n<?go?><a/>",
       {"P[]xml | version=\"1.0\"|", "P[]go", "S[]a", "E[a]a"}},
      {"quotes in text are ordinary characters", "<a>say \"hi\"</a>", {"S[]a", "T[a]say \"hi\"", "E[a]a"}},
      {"white space inside tags", "<a\n  b = 1\t></a >", {"S[]a {b=1;}", "E[a]a"}},
      {"bytes above ASCII pass unchanged", "<a>\xE9t\xE9</a>", {"S[]a", "T[a]\xE9t\xE9", "E[a]a"}},
      {"empty file", "", {}},
  };
  for (const DocumentCase& test : cases) {
    SCOPED_TRACE(test.name);
    const Outcome outcome = Parse(test.document);
    EXPECT_EQ(outcome.elements, test.elements);
    // The empty file passes here as well: no elements, and no error either.
    EXPECT_FALSE(outcome.failed) << outcome.error;
    EXPECT_EQ(outcome.error, "");
  }
}

// With a space before it, the closing slash is read as an attribute named "/" with an empty value.
// It stays in the map but is taken out of the order list, so Describe does not print it.
TEST_F(XMLParserTest, SelfClosingSlashAttributeStaysInTheMapOnly) {
  const Outcome spaced = Parse("<Image path=\"a.png\" />");
  ASSERT_EQ(spaced.records.size(), 2u);
  const XMLElement& start = spaced.records[0];
  // The two entries are "path" and "/".
  EXPECT_EQ(start.attributes.size(), 2u);
  ASSERT_EQ(start.attributes.count("/"), 1u);
  EXPECT_EQ(start.attributes.at("/"), "");
  EXPECT_EQ(start.attributeOrder.size(), 1u);

  const Outcome tight = Parse("<Image path=\"a.png\"/>");
  ASSERT_EQ(tight.records.size(), 2u);
  // Comparing the whole map shows that no "/" entry is left behind when the slash follows the
  // quote directly.
  EXPECT_EQ(tight.records[0].attributes, (Kivo::XMLAttributeMap{{"path", "a.png"}}));
}

// The elements are those delivered before the error, and the line is the one the parser had
// reached when it stopped.
struct ErrorCase {
  const char* name;
  std::string document;
  std::string error;
  int line;
  std::vector<std::string> elements;
};

TEST_F(XMLParserTest, BadDocumentsStopWithTheirErrorAndLine) {
  const ErrorCase cases[] = {
      {"text at the end of the file", "<a>\ntext", "Unexpected End of File", 2, {"S[]a"}},
      {"unterminated tag", "<a\n\n", "Unexpected End of File", 3, {}},
      {"unterminated quote", "<a x=\"1>\n</a>", "Unexpected End of File", 2, {}},
      {"unterminated comment", "<!-- never\nends -", "Unexpected End of File", 2, {}},
      {"unterminated instruction", "<?xml ?", "Unexpected End of File", 1, {}},
      {"mismatched end tag",
       "<a>\n<c/>\n</b>",
       "End 'b' Doesn't Match Start 'a'",
       3,
       {"S[]a", "S[a]c", "E[a/c]c"}},
      {"end tag at top level", "<a/>\n\n</a>", "Unexpected End", 3, {"S[]a", "E[a]a"}},
      {"less-than inside a tag", "<a <b>", "Unexpected '<'", 1, {}},
      {"less-than inside an end tag", "<a></a<>", "Unexpected '<'", 1, {"S[]a"}},
      {"greater-than in text", "<a>\nx > y</a>", "Unexpected '>'", 2, {"S[]a"}},
      {"greater-than before any element", ">", "Unexpected '>'", 1, {}},
      {"control character in text", "<a>\x01</a>", "Illegal Character", 1, {"S[]a"}},
      {"control character in a tag", "<a\x7f\x02>", "Illegal Character", 1, {}},
      {"zero byte between elements", std::string("<a/>\0<b/>", 9), "Illegal Character", 1, {"S[]a", "E[a]a"}},
      {"binary garbage", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "Illegal Character", 2, {}},
  };
  for (const ErrorCase& test : cases) {
    SCOPED_TRACE(test.name);
    const Outcome outcome = Parse(test.document);
    EXPECT_TRUE(outcome.failed);
    EXPECT_EQ(outcome.error, test.error);
    EXPECT_EQ(outcome.line, test.line);
    // Complete elements ahead of the damage must still arrive; the text cut off by the end of the
    // file must not.
    EXPECT_EQ(outcome.elements, test.elements);
  }
}

TEST_F(XMLParserTest, LineNumberAfterTheLastElementCountsLineFeedsPlusOne) {
  const Outcome outcome = Parse("<a>\r\n<b x=\"1\n2\"/>\n<!--\n-->\n</a>\n\n");
  EXPECT_FALSE(outcome.failed);
  // There are seven line feeds, including the one inside the quoted value and the one inside the
  // comment, which gives 7 + 1 = 8.
  EXPECT_EQ(outcome.line, 8);
  // A start and an end for each of "a" and "b"; the comment adds nothing.
  EXPECT_EQ(outcome.records.size(), 4u);
}

TEST_F(XMLParserTest, ReadingAfterAnErrorKeepsFailing) {
  XMLParser parser;
  ASSERT_TRUE(parser.OpenFile(Write("</a><b/>")));
  XMLElement element;
  EXPECT_FALSE(parser.ReadElement(element));
  // The "<b/>" behind the bad end tag is still unread, but an error is final until the next
  // OpenFile, and its text stays the same.
  EXPECT_FALSE(parser.ReadElement(element));
  EXPECT_TRUE(parser.HasFailed());
  EXPECT_EQ(parser.GetErrorText(), "Unexpected End");
}

TEST_F(XMLParserTest, MissingFileFailsToOpenWithLineZero) {
  XMLParser parser;
  const std::string name = (mRoot / "missing.xml").string();
  EXPECT_FALSE(parser.OpenFile(name));
  EXPECT_TRUE(parser.HasFailed());
  EXPECT_EQ(parser.GetErrorText(), "Unable to open file " + name);
  EXPECT_EQ(parser.GetCurrentLine(), 0);
  XMLElement element;
  EXPECT_FALSE(parser.ReadElement(element));
}

TEST_F(XMLParserTest, OpenResetsStateAndReadsAgain) {
  XMLParser parser;
  ASSERT_TRUE(parser.OpenFile(Write("<a>\n</b>", "bad.xml")));
  XMLElement element;
  // Reads up to the mismatched end tag, so that the parser is reused while it holds an error and a
  // section path.
  while (parser.ReadElement(element)) {
  }
  ASSERT_TRUE(parser.HasFailed());
  const std::string good = Write("<c/>", "good.xml");
  ASSERT_TRUE(parser.OpenFile(good));
  EXPECT_FALSE(parser.HasFailed());
  EXPECT_EQ(parser.GetErrorText(), "");
  EXPECT_EQ(parser.GetCurrentLine(), 1);
  EXPECT_EQ(parser.GetFileName(), good);
  ASSERT_TRUE(parser.ReadElement(element));
  // The section path of the first file is gone.
  EXPECT_EQ(Describe(element), "S[]c");
}

// The order list holds iterators into the element's own map. Copying them as they are would leave
// the copy pointing into the map of the source, so copying has to build them anew for the new map.
TEST_F(XMLParserTest, CopiedElementKeepsItsOwnAttributeOrder) {
  XMLElement copy;
  {
    const Outcome outcome = Parse("<a b=\"1\" c=\"2\" b=\"3\"/>");
    ASSERT_FALSE(outcome.records.empty());
    XMLElement original = outcome.records[0];
    copy = original;
    // Emptying the source, which is then destroyed at the end of the block, makes any iterator
    // still tied to it useless before the copy is checked.
    original.attributes.clear();
    original.attributeOrder.clear();
  }
  EXPECT_EQ(Describe(copy), "S[]a {b=3;c=2;b=3;}");
  for (const auto& item : copy.attributeOrder) {
    // Compares addresses, not values: each item must be the very entry found in the copy's map.
    // Both items for "b" therefore point to the same entry.
    EXPECT_EQ(&*item, &*copy.attributes.find(item->first));
  }
}

// The parser reads files through the engine's path mapping, so Windows-style names work.
TEST_F(XMLParserTest, OpensNamesWithBackslashesAndOtherCase) {
  Write("<a/>", "Data.XML");
  XMLParser parser;
  // The file on disk is "Data.XML"; the name differs both in its separator and in its case.
  ASSERT_TRUE(parser.OpenFile(mRoot.string() + "\\data.xml"));
  XMLElement element;
  ASSERT_TRUE(parser.ReadElement(element));
  EXPECT_EQ(Describe(element), "S[]a");
}

// The manifest may come from the mounted pack, which wins over a folder file of the same name.
TEST_F(XMLParserTest, ReadsTheManifestFromTheMountedPack) {
  ASSERT_NE(gPakInterface, nullptr);
  const fs::path pak = mRoot / "manifest.pak";
  // The record name uses a backslash while the test opens it with a forward slash, so the lookup
  // has to treat the two alike.
  WritePak(pak, {{"data\\data.xml",
                  "\xEF\xBB\xBF<ResourceManifest>\n<Resources id=\"Game\"/>\n</ResourceManifest>"}});
  ASSERT_TRUE(gPakInterface->MountPak(pak.string()));
  fs::create_directories(mRoot / "data");
  // A decoy with other content: if the folder won over the pack, the first element would be
  // "Other".
  Write("<Other/>", "data/data.xml");
  const fs::path previous = fs::current_path();
  // The relative name must fit both the pack record and the folder file, which needs the test
  // folder as working folder.
  fs::current_path(mRoot);

  XMLParser parser;
  // The result is kept and asserted only after the working folder is restored, because a failing
  // ASSERT would leave the test at once and later tests would run in the wrong folder.
  const bool opened = parser.OpenFile("data/data.xml");
  std::vector<std::string> elements;
  XMLElement element;
  while (opened && parser.ReadElement(element)) {
    elements.push_back(Describe(element));
  }
  fs::current_path(previous);
  ASSERT_TRUE(opened);
  EXPECT_FALSE(parser.HasFailed()) << parser.GetErrorText();
  EXPECT_EQ(elements, (std::vector<std::string>{
                          "S[]ResourceManifest", "S[ResourceManifest]Resources {id=Game;}",
                          "E[ResourceManifest/Resources]Resources", "E[ResourceManifest]ResourceManifest"}));
  // Two line feeds plus one; the UTF-8 signature at the front counts for nothing.
  EXPECT_EQ(parser.GetCurrentLine(), 3);
}

TEST_F(XMLParserTest, DocumentsWithCarriageReturnsParseAlikeFromThePackAndTheFolder) {
  ASSERT_NE(gPakInterface, nullptr);
  // Most of these put carriage returns among the first few bytes, where a signature would stand.
  // The last one starts with 0xEF, the first byte of the UTF-8 signature, but does not go on as
  // one.
  const std::string documents[] = {"<\r\na>t</a>", "\r\n<a/>", "<a>\r\n</a>", "x\r\r<b/>", "\xEF\r\n<c/>"};
  std::vector<PakRecord> records;
  for (std::size_t i = 0; i < std::size(documents); ++i) {
    records.push_back({"crlf\\doc" + std::to_string(i) + ".xml", documents[i]});
  }
  const fs::path pak = mRoot / "crlf.pak";
  WritePak(pak, records);
  ASSERT_TRUE(gPakInterface->MountPak(pak.string()));
  auto read = [](const std::string& path) {
    XMLParser parser;
    std::vector<std::string> seen;
    if (!parser.OpenFile(path)) {
      // A failed open returns an empty list, while an opened file gives at least its status and
      // its line, so the caller can tell the two apart.
      return seen;
    }
    XMLElement element;
    while (parser.ReadElement(element)) {
      seen.push_back(Describe(element));
    }
    seen.push_back(parser.HasFailed() ? "failed: " + parser.GetErrorText() : "ok");
    seen.push_back("line " + std::to_string(parser.GetCurrentLine()));
    return seen;
  };
  for (std::size_t i = 0; i < std::size(documents); ++i) {
    // The folder copy is opened by its full path and the pack copy by its record name, so the same
    // bytes reach the parser by two routes.
    const std::string folderPath = Write(documents[i], "doc" + std::to_string(i) + ".xml");
    const std::vector<std::string> fromFolder = read(folderPath);
    ASSERT_FALSE(fromFolder.empty());
    EXPECT_EQ(read("crlf/doc" + std::to_string(i) + ".xml"), fromFolder) << "document " << i;
  }
  EXPECT_EQ(read(mRoot.string() + "/doc0.xml"),
            (std::vector<std::string>{"S[]a", "T[a]t", "E[a]a", "ok", "line 2"}));
}

// ---- Encodings ---------------------------------------------------------------------------------

std::string Utf16(const std::u16string& text, bool bigEndian, bool bom = true) {
  // The signature is added as an ordinary unit, so it gets the same byte order as the text: FF FE
  // for little-endian, FE FF for big-endian.
  std::u16string units = bom ? u"\xFEFF" + text : text;
  std::string bytes;
  for (char16_t unit : units) {
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>(unit >> 8);
    // For the unit 0x20AC, big-endian order gives the bytes 20 AC and little-endian order AC 20.
    bytes += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

TEST_F(XMLParserTest, UnicodeFilesWithASignatureParseLikeTheirAsciiText) {
  const std::string ascii = "<?xml version=\"1.0\"?>\n<a x=\"1\">\n t &lt; u\n<b/></a>\n";
  // Widening byte by byte is right only because the text is pure ASCII, where each byte equals its
  // UTF-16 unit.
  const std::u16string wide(ascii.begin(), ascii.end());
  const Outcome expected = Parse(ascii);
  ASSERT_FALSE(expected.failed);
  // The instruction, the start of "a", its text, the start and end of "b", and the end of "a".
  ASSERT_EQ(expected.elements.size(), 6u);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"UTF-8 with BOM", "\xEF\xBB\xBF" + ascii},
      {"UTF-16 little-endian", Utf16(wide, false)},
      {"UTF-16 big-endian", Utf16(wide, true)},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const Outcome outcome = Parse(test.bytes);
    EXPECT_FALSE(outcome.failed) << outcome.error;
    EXPECT_EQ(outcome.elements, expected.elements);
    EXPECT_EQ(outcome.line, expected.line);
  }
}

TEST_F(XMLParserTest, UnicodeCharactersKeepTheirLowByteInNamesAndTexts) {
  // Decoded characters are cut to their low byte: 0x20AC becomes 0xAC, and a second signature,
  // 0xFEFF, becomes 0xFF. Characters beyond 16 bits are replaced by 0xFFFD first, which leaves
  // 0xFD.
  const struct {
    const char* name;
    std::string bytes;
    std::string text;
  } cases[] = {
      // Without a signature every byte is a character of its own.
      {"UTF-8 without BOM", "<a>\xC3\xA9</a>", "\xC3\xA9"},
      {"UTF-8 two bytes", "\xEF\xBB\xBF<a>\xC3\xA9</a>", "\xE9"},
      {"UTF-8 three bytes", "\xEF\xBB\xBF<a>\xE2\x82\xAC</a>", "\xAC"},
      {"UTF-8 four bytes become one replacement character", "\xEF\xBB\xBF<a>\xF0\x9F\x98\x80!</a>", "\xFD!"},
      {"a later UTF-8 signature is a character", "\xEF\xBB\xBF<a>\xEF\xBB\xBF</a>", "\xFF"},
      {"UTF-16 surrogate pair becomes one replacement character", Utf16(u"<a>\xD83D\xDE00!</a>", false),
       "\xFD!"},
      {"UTF-16 big-endian", Utf16(u"<a>\x20AC</a>", true), "\xAC"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const Outcome outcome = Parse(test.bytes);
    EXPECT_FALSE(outcome.failed) << outcome.error;
    EXPECT_EQ(outcome.elements, (std::vector<std::string>{"S[]a", "T[a]" + test.text, "E[a]a"}));
  }
}

TEST_F(XMLParserTest, IllegalUnicodeSequencesAreReported) {
  // Each document starts with a good "<a/>", so the error must come from the bytes behind it. The
  // overlong forms spell small values with too many bytes: E0 81 81 would decode to 0x41, a plain
  // "A". ED A0 80 would give the surrogate 0xD800.
  const struct {
    const char* name;
    std::string bytes;
    std::string error;
  } cases[] = {
      {"UTF-8 continuation byte as lead", "\xEF\xBB\xBF<a/>\x80", "Illegal Character"},
      {"UTF-8 lead byte above 0xFB", "\xEF\xBB\xBF<a/>\xFE", "Illegal Character"},
      {"UTF-8 overlong two bytes", "\xEF\xBB\xBF<a/>\xC0\x80", "Illegal Character"},
      {"UTF-8 overlong three bytes", "\xEF\xBB\xBF<a/>\xE0\x81\x81", "Illegal Character"},
      {"UTF-8 surrogate value", "\xEF\xBB\xBF<a/>\xED\xA0\x80", "Illegal Character"},
      {"UTF-8 value FFFE", "\xEF\xBB\xBF<a/>\xEF\xBF\xBE", "Illegal Character"},
      {"UTF-8 truncated sequence", "\xEF\xBB\xBF<a/>\xE2\x82", "Illegal Character"},
      {"UTF-8 bad continuation", "\xEF\xBB\xBF<a/>\xE2\x41\x41", "Illegal Character"},
      {"UTF-16 lead surrogate without trail", Utf16(u"<a/>\xD800<b/>", false), "Illegal Character"},
      {"UTF-16 lead surrogate at the end", Utf16(u"<a/>\xD800", false), "Illegal Character"},
      // Inside an element the end of the readable text wins.
      {"UTF-8 illegal inside an element", "\xEF\xBB\xBF<a/><b \xC0\x80/>", "Unexpected End of File"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const Outcome outcome = Parse(test.bytes);
    EXPECT_TRUE(outcome.failed);
    EXPECT_EQ(outcome.error, test.error);
    // The valid element ahead of the bad bytes is still delivered, so illegal input is found while
    // reading and not when the file is opened.
    EXPECT_EQ(outcome.elements, (std::vector<std::string>{"S[]a", "E[a]a"}));
  }
}

// ---- Hostile sizes -------------------------------------------------------------------------------

std::string Repeat(const std::string& piece, std::size_t count) {
  std::string text;
  text.reserve(piece.size() * count);
  for (std::size_t i = 0; i < count; ++i) {
    text += piece;
  }
  return text;
}

TEST_F(XMLParserTest, OversizedInputStopsWithAnError) {
  const std::size_t huge = XMLParser::kMaxElementChars + 10;
  // Each case is meant to reach its own limit before another one. The long path uses 70 names of
  // 1000 characters, about 70,000 in all, so that neither the single name nor the depth is refused
  // first.
  const struct {
    const char* name;
    std::string document;
    std::string error;
  } cases[] = {
      {"huge attribute value", "<a v=\"" + std::string(huge, 'x') + "\"/>", "Element Too Long"},
      {"huge text", "<a>" + std::string(huge, 'x') + "</a>", "Element Too Long"},
      {"huge tag name", "<" + std::string(huge, 'x') + "/>", "Element Too Long"},
      {"comment that never ends", "<!-- " + std::string(huge, '-'), "Element Too Long"},
      {"too many attributes", "<a" + Repeat(" b", XMLParser::kMaxAttributes + 1) + "/>",
       "Too Many Attributes"},
      {"deep nesting", Repeat("<a>", XMLParser::kMaxDepth + 1), "Nesting Too Deep"},
      {"long section path", Repeat("<" + std::string(1000, 'n') + ">", 70), "Section Path Too Long"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const Outcome outcome = Parse(test.document);
    EXPECT_TRUE(outcome.failed);
    // Only the error is compared, since the deep documents deliver many elements before they stop.
    EXPECT_EQ(outcome.error, test.error);
  }
}

TEST_F(XMLParserTest, NestingUpToTheLimitIsAccepted) {
  // The counterpart of the deep nesting case: exactly kMaxDepth open elements pass, one more
  // fails.
  const std::string document = Repeat("<a>", XMLParser::kMaxDepth) + Repeat("</a>", XMLParser::kMaxDepth);
  const Outcome outcome = Parse(document);
  EXPECT_FALSE(outcome.failed) << outcome.error;
  // Each level gives one start and one end.
  EXPECT_EQ(outcome.elements.size(), 2 * XMLParser::kMaxDepth);
}

} // namespace
