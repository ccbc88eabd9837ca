/*
 * Tests the tool that turns text descriptions into the game's archive and back. ParseDescription
 * reads text into a description, several files if wanted, WriteArchive turns that into bytes, and
 * DumpArchive gives text again. The tests cover refusals with their file and line, the exact
 * position of each stored field, damaged input, and code pages. The main rule is the round trip: a
 * dump compiled again must give the same bytes, so an archive can be edited as text without loss.
 */
#include "ArchiveFixture.h"
#include "scene/DataArchiveFormat.h"
#include "tools/scenec/SceneDescription.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The refusals of one description, or none when it compiles.
std::vector<std::string> Refusals(const std::string& text) {
  scenec::SceneDescription description;
  std::vector<std::string> errors;
  std::vector<std::uint8_t> bytes;
  // Bytes are written only after a successful parse. Both stages add to the same list, so
  // errors[0] is the first refusal of whichever stage failed.
  if (scenec::ParseDescription(text, "menu.scene", description, errors)) {
    scenec::WriteArchive(description, bytes, errors);
  }
  return errors;
}

// Uses EXPECT_TRUE because ASSERT_TRUE cannot be used in a function that returns a value; a failed
// dump is noted and the text comes back as it is.
std::string Dump(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  std::string error;
  EXPECT_TRUE(scenec::DumpArchive(bytes.data(), bytes.size(), text, error)) << error;
  return text;
}

// Collects values that are easy to lose on the way to text and back: negative zero, the largest
// float, the smallest one above zero, a stored NUL, bytes above 0x7f, a repeated key and names
// with blanks. It is a raw string, so the backslashes reach the parser unchanged. Level_1_1_1 has
// to remain the last layout for the test of a damaged archive.
const char* const kRich = R"(layout mnMain
object root object
  quad -0 0.1 800.25 -1e-07 3.4028235e+38 600 1e-45 600
  prop _sTitle "Quote \" backslash \\ tab \t line \r\n end"
  prop _sCut "kept\0after the NUL"
  prop "\xc8\xe3\xf0\xe0" "\xff\x01"
  prop path data\images\bg.png
  prop _empty ""
  prop _dup 1
  prop _dup 2
  object panel sprite
    quad 1 2 3 4 5 6 7 8
    object inner button
    end
    object "with blank" text
    end
  end
  object last camera
  end
end
layout Level_1_1_1
object level gamesprite
end
resource
  prop key bg
  prop path data\images\bg.png
  prop preload 1
end
resource
  prop key "b g"
  prop path "data\\images\\b g.jpg"
  prop column 3
end
)";

} // namespace

TEST(SceneCompiler, RefusesWhatTheArchiveCannotHoldWithFileAndLine) {
  struct Case {
    std::string text;
    std::string refusal;
  };
  const std::string name24(24, 'n');
  // Each refusal is only the start of the expected message, so wording after it may change. The
  // text before it gives the line: a fault on the third line of the description must name
  // menu.scene:3.
  const Case cases[] = {
      {"layout " + name24 + "\nobject a object\nend\n",
       "menu.scene:1: layout name \"" + name24 + "\" has 24"},
      {"layout a\nobject " + name24 + " object\nend\n",
       "menu.scene:2: object name \"" + name24 + "\" has 24"},
      {"layout a\nobject a object\n  prop " + std::string(128, 'k') + " v\nend\n", "menu.scene:3: key \"kkk"},
      {"layout a\nobject a object\n  prop k " + std::string(128, 'v') + "\nend\n",
       "menu.scene:3: the value of \"k\" has 128 bytes"},
      {"layout a\nobject a object\n  object b spirte\n  end\nend\n",
       "menu.scene:3: unknown object kind \"spirte\""},
      {"layout a\nobject a 2\nend\n", "menu.scene:2: unknown object kind \"2\""},
      {"layout a\nobject a object\nend\n\nlayout a\nobject b object\nend\n",
       "menu.scene:5: layout \"a\" is already described at menu.scene:1"},
      {"layout a\nobject \"a\\0b\" object\nend\n", "menu.scene:2: object name \"a...\" holds a NUL byte"},
      {"layout a\nobject a object\n  quad 1 2 3\nend\n", "menu.scene:3: quad takes eight numbers"},
      {"layout a\nobject a object\n  quad 1 2 3 4 5 6 7 x\nend\n", "menu.scene:3: \"x\" is not a number"},
      {"layout a\nobject a object\n  prop k \"open\nend\n",
       "menu.scene:3: a quoted word has no closing quote"},
      {"layout a\nobject a object\n", "menu.scene:2: object \"a\" has no end"},
      {"# only a comment\n", "no layout is described"},
      {"layout a\nobject a object\nend\nend\n", "menu.scene:4: end without an object or resource"},
      {"layout a\nobject a object\nend\nresource\n  prop key a\nend\nresource\n  prop key b\n  prop row "
       "1\nend\n",
       "menu.scene:7: a resource with 2 properties; every resource needs as many as the first (1, at "
       "menu.scene:4)"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> errors = Refusals(c.text);
    // Stops here when nothing was refused, as errors[0] of an empty list would be undefined.
    ASSERT_FALSE(errors.empty()) << c.text;
    EXPECT_EQ(errors[0].substr(0, c.refusal.size()), c.refusal) << errors[0];
  }
  std::string deep = "layout deep\n";
  for (int i = 0; i < 1001; ++i) {
    deep += "object o object\n";
  }
  const std::vector<std::string> deepErrors = Refusals(deep);
  ASSERT_FALSE(deepErrors.empty());
  EXPECT_EQ(deepErrors[0], "menu.scene:1002: objects nest deeper than 1000 levels");
  // The other side of the limits: 23 bytes for names and 127 for keys and values still compile.
  EXPECT_TRUE(Refusals("layout " + std::string(23, 'n') + "\nobject " + std::string(23, 'o') +
                       " object\n  prop " + std::string(127, 'k') + " " + std::string(127, 'v') + "\nend\n")
                  .empty());
}

TEST(SceneCompiler, RefusesAcrossFilesNamingBoth) {
  scenec::SceneDescription description;
  std::vector<std::string> errors;
  ASSERT_TRUE(scenec::ParseDescription("layout a\nobject a object\nend\n", "one.scene", description, errors));
  ASSERT_TRUE(
      scenec::ParseDescription("\n\nlayout a\nobject a object\nend\n", "two.scene", description, errors));
  std::vector<std::uint8_t> bytes;
  EXPECT_FALSE(scenec::WriteArchive(description, bytes, errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "two.scene:3: layout \"a\" is already described at one.scene:1");
}

TEST(SceneCompiler, WritesTheArchiveLayout) {
  const std::vector<std::uint8_t> bytes =
      CompileDescription("layout ab\nobject o sprite\n  quad 1 2 3 4 5 6 7 8\n  prop k vv\nend\n");
  const DataArchiveHeader header = ParseArchiveHeader(bytes.data());
  EXPECT_EQ(header.words[0], 0u);
  // The name table follows the 28 header bytes. One entry of 32 bytes puts the resource list at
  // 60, and its 64 bytes, taken even with no resource described, put the first layout at 124.
  EXPECT_EQ(header.NameTableOffset(), 28u);
  EXPECT_EQ(header.EntryCount(), 1u);
  EXPECT_EQ(header.ResourceListOffset(), 60u);
  EXPECT_EQ(header.ResourceListSize(), 64u);
  const std::uint8_t* entry = bytes.data() + 28;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry)), "ab");
  EXPECT_EQ(ReadU32(entry + 24), 124u);
  // The size of the layout: 64 fixed bytes, 4 for the two lengths, 1 for the key "k" and 2 for the
  // value "vv", 71 in all.
  EXPECT_EQ(ReadU32(entry + 28), 64u + 4 + 1 + 2);
  const std::uint8_t* record = bytes.data() + 124;
  EXPECT_EQ(record[0], 'o');
  EXPECT_EQ(record[1], 0);
  // Eight floats follow the 24-byte name, so the last one is at 24 + 7 * 4 = 52.
  EXPECT_EQ(ReadF32(record + 24), 1.0f);
  EXPECT_EQ(ReadF32(record + 52), 8.0f);
  // The kind sprite is stored as its code, 3.
  EXPECT_EQ(ReadU32(record + 56), 3u);
  EXPECT_EQ(ReadU16(record + 60), 1u);
  EXPECT_EQ(ReadU16(record + 62), 0u);
  // The lengths of key and value come first, and then both texts one after the other with no NUL
  // between or after them. A reader has only the lengths to tell "k" from "vv".
  EXPECT_EQ(ReadU16(record + 64), 1u);
  EXPECT_EQ(ReadU16(record + 66), 2u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record + 68), 3), "kvv");
  // Nothing follows the last layout: 195 bytes in total.
  EXPECT_EQ(bytes.size(), 124u + 71u);
}

TEST(SceneCompiler, DumpCompilesBackToTheSameBytes) {
  const std::vector<std::uint8_t> first = CompileDescription(kRich);
  const std::string text = Dump(first);
  const std::vector<std::uint8_t> second = CompileDescription(text);
  // Comparing bytes catches any value that the text form loses, and comparing the second dump
  // shows that the text is stable as well.
  EXPECT_EQ(first, second) << text;
  EXPECT_EQ(Dump(second), text);
  // What the dump shows of the stored bytes.
  EXPECT_NE(text.find("prop _sCut \"kept\\0after the NUL\""), std::string::npos) << text;
  // Outside quotes a backslash stands for itself and needs no doubling.
  EXPECT_NE(text.find("prop path data\\images\\bg.png"), std::string::npos) << text;
  EXPECT_NE(text.find("object \"with blank\" text"), std::string::npos) << text;
  EXPECT_NE(text.find("quad -0 0.1 800.25 -1e-07"), std::string::npos) << text;
}

TEST(SceneCompiler, DumpRefusesADamagedArchive) {
  std::vector<std::uint8_t> bytes = CompileDescription(kRich);
  std::string text;
  std::string error;
  // The missing byte belongs to the last layout, so the error has to name that one.
  bytes.resize(bytes.size() - 1);
  EXPECT_FALSE(scenec::DumpArchive(bytes.data(), bytes.size(), text, error));
  EXPECT_NE(error.find("Level_1_1_1"), std::string::npos) << error;
  // Ten bytes do not even hold the 28-byte header, which must be noticed before any field is read.
  EXPECT_FALSE(scenec::DumpArchive(bytes.data(), 10, text, error));
}

TEST(SceneCompiler, CodePageTurnsUtf8IntoThePagesBytes) {
  // "Выход" (exit) in code page 1251 is C2 FB F5 EE E4; \xHH still gives a byte as it is.
  const std::string description =
      "codepage 1251\nlayout dlgExit\nobject \"\xd0\x92\xd1\x8b\xd1\x85\xd0\xbe\xd0\xb4\" "
      "button\n  prop _sText \"\\x98 \xd0\x81\"\nend\n";
  const std::vector<std::uint8_t> bytes = CompileDescription(description);
  std::vector<ParsedObjectRecord> records;
  std::string error;
  // 28 is the start of the name table and 24 the place of the record offset within its first
  // entry.
  const std::size_t root = ReadU32(bytes.data() + 28 + 24);
  ASSERT_TRUE(ParseObjectTree(bytes.data() + root, bytes.size() - root, records, error)) << error;
  EXPECT_EQ(records[0].name, "\xc2\xfb\xf5\xee\xe4");
  // The escaped byte 98 passes through untouched, while U+0401, written in UTF-8, becomes the
  // single byte A8.
  EXPECT_EQ(records[0].properties[0].second, "\x98 \xa8");

  // Dumped in the page, it shows the same characters and compiles back to the same bytes; without
  // a page the bytes are escaped.
  std::string text;
  ASSERT_TRUE(scenec::DumpArchive(bytes.data(), bytes.size(), text, error, 1251)) << error;
  EXPECT_EQ(text.substr(0, 14), "codepage 1251\n");
  EXPECT_NE(text.find("object \xd0\x92\xd1\x8b\xd1\x85\xd0\xbe\xd0\xb4 button"), std::string::npos) << text;
  // Byte 98 has no character in page 1251, so it stays escaped even in a dump that uses the page.
  EXPECT_NE(text.find("prop _sText \"\\x98 \xd0\x81\""), std::string::npos) << text;
  EXPECT_EQ(CompileDescription(text), bytes);
  // A dump without a page needs no codepage line, because its escapes already give the stored
  // bytes.
  EXPECT_EQ(CompileDescription(Dump(bytes)), bytes);
  EXPECT_NE(Dump(bytes).find("object \"\\xc2\\xfb\\xf5\\xee\\xe4\" button"), std::string::npos);

  // A character that the page lacks is refused, not replaced, so no text changes silently.
  EXPECT_EQ(Refusals("codepage 1251\nlayout \xe4\xb8\xad\nobject a object\nend\n")[0],
            "menu.scene:2: code page 1251 has no character U+4E2D");
  // D0 opens a two-byte sequence, but a line end follows it.
  EXPECT_EQ(Refusals("codepage 1251\nlayout \xd0\nobject a object\nend\n")[0].substr(0, 27),
            "menu.scene:2: broken UTF-8 ");
  // A codepage after the first layout is refused, so one page holds for the whole description.
  EXPECT_EQ(Refusals("layout a\ncodepage 1251\nobject a object\nend\n")[0],
            "menu.scene:2: codepage comes once, before the first layout or resource");
  EXPECT_EQ(Refusals("codepage 437\nlayout a\nobject a object\nend\n")[0].substr(0, 26),
            "menu.scene:1: codepage tak");
}
