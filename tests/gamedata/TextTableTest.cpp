/*
 * Checks text tables from both sides: parsing UTF-16 bytes into key and text pairs in a chosen
 * code page, loading two tables from a data folder, and compiling UTF-8 source into the same
 * binary form. The parser cases build bytes with Utf16Table and look the results up with FindText.
 * The loader cases write real files first and then read the global tables gTexts and gDialogTexts,
 * which a load empties before filling. The writer case with valid source feeds the compiled bytes
 * back into the parser, which holds both sides to one format.
 */
#include "scene/TextTable.h"

#include "GameDataTestSupport.h"
#include "platform/host/headless/HeadlessHost.h"
#include "platform/win32/kernel/DebugOutput.h"
#include "tools/texttable/TextTableSource.h"

#include <string>

namespace {

using namespace std::string_literals;

// A failed parse is recorded but does not stop the caller, which then gets whatever the parser
// left in the table. The size goes along with the pointer because UTF-16 text is full of zero
// bytes.
TextTable Parse(const std::string& bytes, UINT codePage = 1251) {
  TextTable table;
  EXPECT_TRUE(ParseTextTable(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), codePage,
                             "test.txt", "caption", table));
  return table;
}

TEST(TextTable, LinesSplitAtTabAndCrWithLineBreaksExpanded) {
  const TextTable table = Parse(Utf16Table(u"TITLE\tFirst\\nSecond\r\n"
                                           u"EMPTY\t\r\n"
                                           u"TITLE\tLater\r\n"
                                           u"SKIP\tafter a lone CR\rXNEXT\tnext\r\n"
                                           u"LAST\tno line end"));
  // Six pairs go in and five come out: both TITLE rows are kept, the lone CR splits SKIP from
  // NEXT, and LAST is dropped because no CR ends it.
  ASSERT_EQ(table.size(), 5u);
  EXPECT_EQ(table[0].key, "TITLE");
  // The escape becomes LF followed by CR, the reverse of the usual order.
  EXPECT_EQ(table[0].text, "First\n\rSecond");
  EXPECT_EQ(table[1].key, "EMPTY");
  EXPECT_EQ(table[1].text, "");
  // The byte after a CR is skipped whatever it is.
  EXPECT_EQ(table[3].text, "after a lone CR");
  EXPECT_EQ(table[4].key, "NEXT");
  EXPECT_EQ(table[4].text, "next");
  // The first pair of a key wins; a missing key and the dropped last line give "".
  EXPECT_EQ(FindText(table, "TITLE"), "First\n\rSecond");
  EXPECT_EQ(FindText(table, "LAST"), "");
  // Keys are compared with case, so this spelling counts as missing.
  EXPECT_EQ(FindText(table, "title"), "");

  // The converted text ends at a NUL, as the C string it is.
  const TextTable cut = Parse(Utf16Table(u"A\ta\r\n"s + u'\0' + u"B\tb\r\n"));
  // The NUL sits between two complete rows, so only the A row before it survives.
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0].key, "A");
}

TEST(TextTable, ConvertsWithTheGivenCodePage) {
  const std::string file = Utf16Table(u"RU\t\u041F\u0440\u0438\u0432\u0435\u0442\r\n"
                                      u"FR\tCaf\u00E9 \u20AC\r\n"
                                      u"FAR\t\U0001F600!\r\n");
  const TextTable cyrillic = Parse(file, 1251);
  EXPECT_EQ(FindText(cyrillic, "RU"), "\xCF\xF0\xE8\xE2\xE5\xF2");
  // Code page 1251 has no e-acute, hence the '?', but it does have the euro sign, at 0x88.
  EXPECT_EQ(FindText(cyrillic, "FR"), "Caf? \x88");
  // A surrogate pair is one character, so one '?'.
  EXPECT_EQ(FindText(cyrillic, "FAR"), "?!");
  const TextTable western = Parse(file, 1252);
  EXPECT_EQ(FindText(western, "RU"), "??????");
  // Code page 1252 holds both characters, with the euro sign at 0x80 instead.
  EXPECT_EQ(FindText(western, "FR"), "Caf\xE9 \x80");
}

TEST(TextTable, DamagedFilesAreRefusedAndNamed) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* reported;
  };
  // The big-endian case passes its length of 4 because the string would otherwise end at the NUL
  // in its middle.
  const Case cases[] = {
      {"no mark", Utf16Table(u"KEY\ttext\r\n", false), "byte-order mark"},
      {"big-endian mark", std::string("\xFE\xFF\0K", 4), "byte-order mark"},
      {"one byte", "\xFF", "byte-order mark"},
      {"odd count", Utf16Table(u"KEY\ttext\r\n") + "x", "odd byte count"},
  };
  for (const Case& c : cases) {
    KivoDebugOutput::Capture capture;
    // Starts with an entry, so the emptiness check proves that a refused file clears old rows.
    TextTable table{{"old", "entry"}};
    EXPECT_FALSE(ParseTextTable(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size(), 1251,
                                "data\\broken.txt", "caption", table))
        << c.what;
    EXPECT_TRUE(table.empty()) << c.what;
    EXPECT_NE(capture.Text().find("data\\broken.txt"), std::string::npos) << c.what;
    EXPECT_NE(capture.Text().find(c.reported), std::string::npos) << c.what << ": " << capture.Text();
  }
  // Only the mark: a valid, empty table.
  EXPECT_TRUE(Parse("\xFF\xFE").empty());
}

class TextTableFiles : public GameDataProgramFolderTest {};

TEST_F(TextTableFiles, LoadsBothTablesFromTheDataFolder) {
  // These names differ in case from the path the loader reports, so on a case-sensitive file
  // system the lookup has to ignore case.
  Write("Data/Data.txt", Utf16Table(u"PLAY\tPlay\r\n"));
  Write("Data/Dialog.TXT", Utf16Table(u"HELLO\t\u0414\u0430\r\n"));
  EXPECT_TRUE(LoadTexts(1251));
  EXPECT_TRUE(LoadDialogTexts(1251));
  EXPECT_EQ(GetText("PLAY"), "Play");
  EXPECT_EQ(GetDialogText("HELLO"), "\xC4\xE0");
  EXPECT_EQ(GetText("HELLO"), "");

  // A reload empties the table first, also when the file has gone.
  std::filesystem::remove(Path("Data/Data.txt"));
  KivoDebugOutput::Capture capture;
  EXPECT_FALSE(LoadTexts(1251));
  EXPECT_TRUE(gTexts.empty());
  EXPECT_EQ(GetText("PLAY"), "");
  EXPECT_NE(capture.Text().find("data\\data.txt"), std::string::npos);
}

TEST_F(TextTableFiles, AConversionFailureShowsItsErrorAndLeavesTheTableEmpty) {
  Kivo::HeadlessHost* host = Kivo::HeadlessHost::Active();
  ASSERT_NE(host, nullptr);
  Write("data/data.txt", Utf16Table(u"PLAY\tPlay\r\n"));
  Write("data/dialog.txt", Utf16Table(u"PLAY\tPlay\r\n"));
  // Boxes shown earlier stay in the list, so the checks index from this count.
  const std::size_t before = host->ShownMessageBoxes().size();
  // The platform knows no code page 1250.
  EXPECT_FALSE(LoadTexts(1250));
  EXPECT_FALSE(LoadDialogTexts(1250));
  EXPECT_TRUE(gTexts.empty());
  EXPECT_TRUE(gDialogTexts.empty());
  const auto boxes = host->ShownMessageBoxes();
  ASSERT_EQ(boxes.size(), before + 2);
  EXPECT_EQ(boxes[before].text, "ERROR_INVALID_PARAMETER");
  EXPECT_EQ(boxes[before].caption, "Error load textes");
  EXPECT_EQ(boxes[before + 1].caption, "Error load dialog textes");
}

TEST(TextTableWriter, WritesWhatTheReaderReadsBack) {
  // The UTF-8 mark, the # line and the blank line must not reach the table, and LF and CR LF both
  // end a line. Four pairs remain.
  const std::string source = "\xEF\xBB\xBF# interface texts\n"
                             "PLAY\tPlay\r\n"
                             "\n"
                             "HELLO\t\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\\n\xE2\x84\x96 1\n"
                             "TABS\ta\tb\n"
                             "LAST\tno line end";
  std::string table;
  std::vector<TextTableProblem> problems;
  ASSERT_TRUE(CompileTextTable(source, 1251, table, problems));
  // Twelve bytes are the two-byte mark and the five UTF-16 units of "PLAY" and its TAB.
  EXPECT_EQ(table.substr(0, 12), Utf16Table(u"PLAY\tPlay\r\n").substr(0, 12));
  const TextTable read = Parse(table, 1251);
  ASSERT_EQ(read.size(), 4u);
  EXPECT_EQ(FindText(read, "PLAY"), "Play");
  EXPECT_EQ(FindText(read, "HELLO"), "\xCF\xF0\xE8\xE2\xE5\xF2\n\r\xB9 1");
  // Only the first TAB separates key from text; the second belongs to the text.
  EXPECT_EQ(FindText(read, "TABS"), "a\tb");
  // Every line ends with CR LF, so the last one is not dropped.
  EXPECT_EQ(FindText(read, "LAST"), "no line end");
}

TEST(TextTableWriter, RefusesWhatTheGameWouldReadWrongly) {
  // The s suffix keeps the embedded NUL, which would otherwise end the source there and lose the
  // CR line.
  const std::string source = "OK\tfine\n"
                             "no tab here\n"
                             "\tempty key\n"
                             "OK\tagain\n"
                             "BAD\t\xC3\x28\n"
                             "GREEK\t\xCE\xA9\n"
                             "NUL\ta\0b\n"
                             "CR\ta\rb\n"s;
  std::string table = "stale";
  std::vector<TextTableProblem> problems;
  EXPECT_FALSE(CompileTextTable(source, 1251, table, problems));
  EXPECT_TRUE(table.empty());
  struct Expected {
    int line;
    const char* reason;
  };
  const Expected expected[] = {{2, "no TAB"}, {3, "empty key"}, {4, "repeats"}, {5, "UTF-8"},
                               {6, "U+03A9"}, {7, "NUL"},       {8, "CR"}};
  ASSERT_EQ(problems.size(), std::size(expected));
  for (std::size_t i = 0; i < problems.size(); ++i) {
    EXPECT_EQ(problems[i].line, expected[i].line);
    EXPECT_NE(problems[i].reason.find(expected[i].reason), std::string::npos) << problems[i].reason;
  }

  // The vector still holds seven problems, so a count of one proves that the call clears it first.
  EXPECT_FALSE(CompileTextTable("A\tb\n", 1250, table, problems));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].reason.find("1250"), std::string::npos);
}

} // namespace
