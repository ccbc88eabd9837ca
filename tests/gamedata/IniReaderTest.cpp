/*
 * Checks lookups of text and integers in INI files, using small files written byte for byte into a
 * folder made fresh for the running test. Most lookups go through the fixture's Read, which pairs
 * the result code with the text left in the buffer; the integer test calls ReadIniInt directly.
 * The reader keeps the last loaded file cached between calls, so a file changed on disk is not
 * noticed until another one has been asked for. Two tests also capture the debug output to check
 * the reports about malformed lines.
 */
#include "scene/IniReader.h"

#include "GameDataTestSupport.h"
#include "platform/win32/kernel/DebugOutput.h"

#include <cstring>
#include <string>

namespace {

// Read here hides the base class's Read: it looks up a key through the reader instead of returning
// a file's bytes.
class IniReader : public GameDataFolderTest {
protected:
  void TearDown() override {
    // The cache outlives a single call, so it is dropped before the folder goes; otherwise the
    // text of this test's file could still be held when the next test begins.
    ReleaseIniCache();
    GameDataFolderTest::TearDown();
  }

  std::string File(const std::string& name) const { return Path(name).string(); }

  // The result and the buffer's text.
  std::pair<int, std::string> Read(const std::string& file, const char* section, const char* key,
                                   std::size_t size = 64) {
    // The buffer starts full of '#', so a zero found afterwards must have been written by the
    // reader.
    std::string buffer(size, '#');
    const int result = ReadIniString(file.c_str(), section, key, buffer.data(), size);
    // Whatever the result, the buffer holds a terminated text (zeros when nothing was copied).
    EXPECT_NE(std::memchr(buffer.data(), '\0', size), nullptr);
    // c_str() ends the text at the first zero, so a buffer of zeros compares as an empty string.
    return {result, std::string(buffer.c_str())};
  }
};

TEST_F(IniReader, FindsValuesByExactSectionAndKey) {
  // CRLF and LF line ends are mixed and the last line has no line break, so the exact comparisons
  // also show that no '\r' is left on a value.
  Write("settings.ini", "[main]\r\n"
                        "code_page=  1251  \r\n"
                        "  indented=yes\r\n"
                        "spaced =no\r\n"
                        "inner=a b\tc\r\n"
                        "[ music_levels]\r\n"
                        "1_1_1=music1\r\n"
                        "[other]\r\n"
                        "only_here=1\r\n"
                        "[last]\n"
                        "end=no line break");
  const std::string file = File("settings.ini");
  struct Case {
    const char* section;
    const char* key;
    int result;
    const char* value;
  };
  const Case cases[] = {
      // Blanks after "=" are skipped; inner and trailing ones stay.
      {"main", "code_page", kIniFound, "1251  "},
      {"main", "indented", kIniFound, "yes"},
      {"main", "inner", kIniFound, "a b\tc"},
      // A blank before "=" or inside the brackets makes no match.
      {"main", "spaced", kIniNoKey, ""},
      {"music_levels", "1_1_1", kIniNoSection, ""},
      // Names compare with case.
      {"Main", "code_page", kIniNoSection, ""},
      {"main", "CODE_PAGE", kIniNoKey, ""},
      // The key search stops at the next section.
      {"main", "only_here", kIniNoKey, ""},
      {"other", "only_here", kIniFound, "1"},
      {"last", "end", kIniFound, "no line break"},
      {"missing", "end", kIniNoSection, ""},
  };
  for (const Case& c : cases) {
    const auto [result, value] = Read(file, c.section, c.key);
    EXPECT_EQ(result, c.result) << c.section << "/" << c.key;
    EXPECT_EQ(value, c.value) << c.section << "/" << c.key;
  }
}

TEST_F(IniReader, KeysOfAStageAreReadInOrderUntilTheFirstMissingOne) {
  Write("map.ini",
        "[stage0]\nloc0=forest\nloc1=lake\nloc2=secret\nfinal=0\n[stage1]\nloc0=castle\nfinal=1\n");
  const std::string file = File("map.ini");
  std::vector<std::string> locations;
  // The loop has no bound of its own. loc0 to loc2 are found, and loc3 ends it with kIniNoKey; the
  // search must not run on into [stage1], which has a loc0 too.
  for (int i = 0;; ++i) {
    const auto [result, value] = Read(file, "stage0", ("loc" + std::to_string(i)).c_str());
    if (result != kIniFound) {
      EXPECT_EQ(result, kIniNoKey);
      break;
    }
    locations.push_back(value);
  }
  EXPECT_EQ(locations, (std::vector<std::string>{"forest", "lake", "secret"}));
  EXPECT_EQ(Read(file, "stage2", "loc0").first, kIniNoSection);
}

TEST_F(IniReader, ReadIniIntAnswersFalseWhenItRead) {
  Write("settings.ini", "[main]\n"
                        "code_page=  1251  \n"
                        "nine=123456789\n"
                        "ten=1234567890\n"
                        "eleven=12345678901\n"
                        "word=abc\n");
  const std::string file = File("settings.ini");
  int value = 7;
  // False means the number was read. The two blanks on either side of 1251 do no harm.
  EXPECT_FALSE(ReadIniInt(file.c_str(), "main", "code_page", value));
  EXPECT_EQ(value, 1251);
  EXPECT_FALSE(ReadIniInt(file.c_str(), "main", "nine", value));
  EXPECT_EQ(value, 123456789);
  // A value that does not fit ten characters with its terminator is not read.
  for (const char* key : {"ten", "eleven", "missing"}) {
    // The marker is set again for each key, because a failed read must leave the caller's variable
    // as it was.
    value = 7;
    EXPECT_TRUE(ReadIniInt(file.c_str(), "main", key, value)) << key;
    EXPECT_EQ(value, 7) << key;
  }
  // A text that is no number still counts as read and gives 0, so the caller cannot tell it from a
  // real 0.
  EXPECT_FALSE(ReadIniInt(file.c_str(), "main", "word", value));
  EXPECT_EQ(value, 0);
  value = 7;
  EXPECT_TRUE(ReadIniInt(File("none.ini").c_str(), "main", "code_page", value));
  EXPECT_EQ(value, 7);
}

TEST_F(IniReader, AValueLongerThanTheBufferLeavesOnlyZeros) {
  Write("a.ini", "[s]\nk=12345\n");
  // "12345" needs 6 bytes with its terminator. One byte less gives kIniNoKey, the same result as
  // for a key that does not exist.
  EXPECT_EQ(Read(File("a.ini"), "s", "k", 6), std::make_pair(kIniFound, std::string("12345")));
  EXPECT_EQ(Read(File("a.ini"), "s", "k", 5), std::make_pair(kIniNoKey, std::string()));
  EXPECT_EQ(Read(File("a.ini"), "s", "k", 1), std::make_pair(kIniNoKey, std::string()));
}

TEST_F(IniReader, OneFileIsCachedUntilAnotherIsAskedFor) {
  Write("a.ini", "[s]\nk=first\n");
  Write("b.ini", "[s]\nk=other\n");
  EXPECT_EQ(Read(File("a.ini"), "s", "k").second, "first");
  Write("a.ini", "[s]\nk=second\n");
  // a.ini has changed on disk, but the cached text still answers. Asking for b.ini replaces the
  // cache, so the next request for a.ini loads it again.
  EXPECT_EQ(Read(File("a.ini"), "s", "k").second, "first");
  EXPECT_EQ(Read(File("b.ini"), "s", "k").second, "other");
  EXPECT_EQ(Read(File("a.ini"), "s", "k").second, "second");

  // A missing file is tried again at the next request.
  EXPECT_EQ(Read(File("late.ini"), "s", "k").first, kIniNoFile);
  Write("late.ini", "[s]\nk=now\n");
  EXPECT_EQ(Read(File("late.ini"), "s", "k"), std::make_pair(kIniFound, std::string("now")));
}

TEST_F(IniReader, LinesWithoutEqualsAreReportedWithTheirFile) {
  Write("settings.ini", "[main]\ncode_page 1251\n\n   \nmusic=1\n");
  KivoDebugOutput::Capture capture;
  EXPECT_EQ(Read(File("settings.ini"), "main", "code_page").first, kIniNoKey);
  EXPECT_EQ(Read(File("settings.ini"), "main", "music").second, "1");
  const std::string text = capture.Text();
  EXPECT_NE(text.find(File("settings.ini") + ": line 2"), std::string::npos) << text;
  EXPECT_NE(text.find("code_page 1251"), std::string::npos) << text;
  // Reported once per load, and blank lines are no fault.
  EXPECT_EQ(text.find("line", text.find("line 2") + 1), std::string::npos) << text;
}

TEST_F(IniReader, AnUnclosedSectionHeaderIsReported) {
  Write("map.ini", "[stage0]\nloc0=forest\n[stage1\nloc0=lake\n[stage2]\nloc0=hill\n");
  KivoDebugOutput::Capture capture;
  EXPECT_EQ(Read(File("map.ini"), "stage1", "loc0").first, kIniNoSection);
  const std::string text = capture.Text();
  EXPECT_NE(text.find(File("map.ini") + ": line 3 opens a section without closing it: \"[stage1\""),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("line 2"), std::string::npos) << text;
}

TEST_F(IniReader, BracketsInsideAValueCountAsASection) {
  Write("a.ini", "[s]\nk=[t] x\nafter=1\n[t]\nafter=2\n");
  EXPECT_EQ(Read(File("a.ini"), "s", "k").second, "[t] x");
  // The key search of [s] stops at the value's "[", and [t] is found inside that value.
  EXPECT_EQ(Read(File("a.ini"), "s", "after").first, kIniNoKey);
  // The search for "[t]" first matches inside k's value, and the key search going on from there
  // meets after=1 before the real [t] with after=2.
  EXPECT_EQ(Read(File("a.ini"), "t", "after").second, "1");
}

} // namespace
