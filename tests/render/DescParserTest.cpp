/*
 * Checks how descriptor text is cut into commands and how their elements are read. A parser
 * subclass records what it is asked to execute, so the tests can compare words, starting line and
 * text without real commands. The file tests write a small descriptor to disk, the token tests
 * pass one command as a string, and the conversion test tokenizes a list and asks for its elements
 * as strings, numbers or lists. A failed parse is judged by its error text and by what had been
 * recorded until then.
 */
#include "render/DescParser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

struct Executed {
  // The elements as text, the command's name first; a nested list is one entry, such as "(1, 2)".
  std::vector<std::string> words;
  int line;
  std::string text;
};

class RecordingParser : public Kivo::DescParser {
public:
  std::vector<Executed> executed;
  bool ExecuteCommand(Kivo::ListDataElement& command) override {
    // commandLine and commandText describe the command in progress and are reset after a file, so
    // they are copied during the call.
    Executed record{{}, commandLine, commandText};
    for (const auto& element : command.elements) {
      record.words.push_back(ElementToText(element.get()));
    }
    executed.push_back(record);
    if (record.words[0] == "FAIL") {
      return ReportError("boom");
    }
    return true;
  }
};

std::string WriteFile(const std::string& name, const std::string& contents) {
  // HOME is private to each test process.
  const char* home = std::getenv("HOME");
  std::filesystem::path path = std::filesystem::path(home != nullptr ? home : "/tmp") / name;
  // Binary mode keeps "\r\n" as written. The temporary stream dies at the end of the statement, so
  // the file is complete and closed before the parser opens it.
  std::ofstream(path, std::ios::binary) << contents;
  return path.string();
}

std::vector<std::string> Words(std::initializer_list<const char*> words) {
  return {words.begin(), words.end()};
}

TEST(DescParserFile, SemicolonsLinesCommentsAndIndentationCutCommands) {
  struct Case {
    const char* name;
    const char* contents;
    std::vector<std::vector<std::string>> commands;
    std::vector<int> lines;
  } cases[] = {
      {"no semicolon", "A 1\nB 2\n", {Words({"A", "1", "B", "2"})}, {1}},
      {"two commands", "A 1; B 2;", {Words({"A", "1"}), Words({"B", "2"})}, {1, 1}},
      {"first character's line", "\n\n   \n\tA\n  1\n2;", {Words({"A", "1", "2"})}, {4}},
      {"comment line inside",
       "A 1\n# skipped; really\n  2;\nB;",
       {Words({"A", "1", "2"}), Words({"B"})},
       {1, 4}},
      {"hash inside a line", "A #1;", {Words({"A", "#1"})}, {1}},
      {"semicolon in quotes", "A 'x;y' \"p;q\";", {Words({"A", "'x;y'", "\"p;q\""})}, {1}},
      {"carriage returns", "A\r\n1;\r\nB;", {Words({"A", "1"}), Words({"B"})}, {1, 3}},
      {"only comments", "# one\n\n   # two\n", {}, {}},
  };
  for (const Case& c : cases) {
    RecordingParser parser;
    ASSERT_TRUE(parser.ParseDescriptorFile(WriteFile("desc_cut.txt", c.contents))) << c.name;
    ASSERT_EQ(parser.executed.size(), c.commands.size()) << c.name;
    for (std::size_t i = 0; i < c.commands.size(); ++i) {
      EXPECT_EQ(parser.executed[i].words, c.commands[i]) << c.name;
      EXPECT_EQ(parser.executed[i].line, c.lines[i]) << c.name;
    }
    EXPECT_EQ(parser.commandLine, 0);
    EXPECT_TRUE(parser.commandText.empty());
  }
}

TEST(DescParserFile, CommandTextKeepsLineFeedsButNotIndentation) {
  RecordingParser parser;
  ASSERT_TRUE(parser.ParseDescriptorFile(WriteFile("desc_text.txt", "\n  A 1\n    2;")));
  ASSERT_EQ(parser.executed.size(), 1u);
  // The two blanks before A and the four before 2 are gone, while the line feed between the words
  // stays.
  EXPECT_EQ(parser.executed[0].text, "A 1\n2");
  EXPECT_EQ(parser.executed[0].line, 2);
}

TEST(DescParserFile, FirstFailingCommandStopsTheFile) {
  RecordingParser parser;
  EXPECT_FALSE(parser.ParseDescriptorFile(WriteFile("desc_fail.txt", "A 1;\nFAIL;\nB 2;")));
  // The recorder stores a command before refusing it, so A and FAIL are both present and B was
  // never reached.
  ASSERT_EQ(parser.executed.size(), 2u);
  EXPECT_EQ(parser.executed[1].line, 2);
  EXPECT_EQ(parser.errorText, "boom");
  EXPECT_EQ(parser.commandLine, 0);
}

TEST(DescParserFile, PathsAreMappedLikeTheDataWritesThem) {
  std::string path = WriteFile("MixedCase.txt", "A 1;");
  // Only the file name changes to upper case. On disk it is MixedCase.txt, so the parser has to
  // find it without regard to case.
  std::string upper = path.substr(0, path.size() - std::string("MixedCase.txt").size()) + "MIXEDCASE.TXT";
  RecordingParser parser;
  EXPECT_TRUE(parser.ParseDescriptorFile(upper));
  EXPECT_EQ(parser.executed.size(), 1u);
}

TEST(DescParserFile, MissingFileFailsWithoutAReport) {
  RecordingParser parser;
  // A leftover text shows that the call clears errorText even when the file cannot be opened.
  parser.errorText = "old";
  EXPECT_FALSE(parser.ParseDescriptorFile("/nonexistent/dir/font.txt"));
  EXPECT_TRUE(parser.errorText.empty());
  EXPECT_TRUE(parser.executed.empty());
}

TEST(DescParserTokens, ListsWordsAndEscapes) {
  RecordingParser parser;
  // Blanks and commas both separate elements, and ElementToText writes a list back with a comma
  // and a blank, so (3 4) reads (3, 4). A closing parenthesis ends its element by itself, as in
  // (a)b. A backslash makes the next character plain, which keeps a,b one word.
  struct Case {
    const char* text;
    std::vector<std::string> words;
  } cases[] = {
      {"X (1, 2,(3 4))", Words({"X", "(1, 2, (3, 4))"})},
      {"X (a)b", Words({"X", "(a)", "b"})},
      {"X a\\,b c", Words({"X", "a,b", "c"})},
      {"X 'a b' \"c,d\"", Words({"X", "'a b'", "\"c,d\""})},
      {"X 'it\\'s'", Words({"X", "'it's'"})},
      {"X ()", Words({"X", "()"})},
  };
  for (const Case& c : cases) {
    parser.executed.clear();
    ASSERT_TRUE(parser.ParseDescriptorCommand(c.text)) << c.text;
    ASSERT_EQ(parser.executed.size(), 1u);
    EXPECT_EQ(parser.executed[0].words, c.words) << c.text;
  }
}

TEST(DescParserTokens, ErrorsAreReportedWithTheirTexts) {
  // The quote that opened the token decides the message: in '"abc the double quote is an ordinary
  // character, so the single quotes are reported.
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"X a(b)", "Unexpected List Start"},
      {"X )", "Unexpected List End"},
      {"X (1 2", "Unterminated List"},
      {"X 'abc", "Unterminated Single Quotes"},
      {"X \"abc", "Unterminated Double Quotes"},
      {"X '\"abc", "Unterminated Single Quotes"},
      {"(a b) c", "Missing Command"},
  };
  for (const Case& c : cases) {
    RecordingParser parser;
    EXPECT_FALSE(parser.ParseDescriptorCommand(c.text)) << c.text;
    EXPECT_EQ(parser.errorText, c.error) << c.text;
    EXPECT_TRUE(parser.executed.empty()) << c.text;
  }
  RecordingParser parser;
  // Blank text succeeds with nothing to execute; it is not a missing command.
  EXPECT_TRUE(parser.ParseDescriptorCommand("   \n "));
  EXPECT_TRUE(parser.executed.empty());
}

TEST(DescParserTokens, UnquoteAndLiterals) {
  // Within the outer quotes, a doubled quote of the same kind becomes one: 'abc''' loses its outer
  // pair, which leaves abc'' and then abc'. The other kind of quote stays as it is.
  struct Case {
    const char* word;
    const char* unquoted;
  } cases[] = {{"'it''s'", "it's"}, {"'abc'''", "abc'"}, {"\"say \"\"hi\"\"\"", "say \"hi\""},
               {"plain", "plain"},  {"''", ""},          {"\"a'b\"", "a'b"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Kivo::DescParser::UnquoteToken(c.word), c.unquoted) << c.word;
  }
  // A literal need not be a valid number: -x counts as one, while _1 and the empty word do not.
  for (const char* literal : {"1", "-x", "+2", "'q'", "\"q\""}) {
    EXPECT_TRUE(Kivo::DescParser::IsLiteralToken(literal)) << literal;
  }
  for (const char* name : {"abc", "", "_1", "#"}) {
    EXPECT_FALSE(Kivo::DescParser::IsLiteralToken(name)) << name;
  }
}

TEST(DescParserConversions, DefinesAreResolvedByTheConversions) {
  RecordingParser parser;
  // The names are stored in upper case, and the lower-case words below still find them.
  parser.defines["NAME"] = std::make_unique<Kivo::SingleDataElement>("'Sheet.png'");
  auto numbers = std::make_unique<Kivo::ListDataElement>();
  numbers->elements.push_back(std::make_unique<Kivo::SingleDataElement>("1"));
  numbers->elements.push_back(std::make_unique<Kivo::SingleDataElement>("0x10"));
  parser.defines["NUMS"] = std::move(numbers);

  Kivo::ListDataElement command;
  ASSERT_TRUE(parser.TokenizeList("name nums (nums 3 'a') (1.5 -2) undefined (x)", command, false));
  const auto& e = command.elements;
  std::string text;
  EXPECT_TRUE(parser.ElementToString(e[0].get(), text));
  EXPECT_EQ(text, "Sheet.png");
  EXPECT_FALSE(parser.ElementToString(e[1].get(), text)); // a list define is no string
  EXPECT_FALSE(parser.ElementToString(e[2].get(), text));
  // ElementToString gives a word without a define back as itself, whereas ElementToStringList
  // below reports it as an error.
  EXPECT_TRUE(parser.ElementToString(e[4].get(), text));
  EXPECT_EQ(text, "undefined");

  std::vector<int> ints;
  EXPECT_TRUE(parser.ElementToIntList(e[1].get(), ints));
  EXPECT_EQ(ints, (std::vector<int>{1, 16}));
  EXPECT_FALSE(parser.ElementToIntList(e[2].get(), ints)); // holds a nested list
  std::vector<double> reals;
  EXPECT_TRUE(parser.ElementToRealList(e[3].get(), reals));
  EXPECT_EQ(reals, (std::vector<double>{1.5, -2.0}));

  Kivo::ListDataElement resolved;
  ASSERT_TRUE(parser.ElementToList(e[2].get(), resolved));
  // The define is replaced by its value and stays a nested list, 'a' loses its quotes, and 0x10
  // remains text because nothing is converted to a number here.
  EXPECT_EQ(parser.ElementToText(&resolved), "((1, 0x10), 3, a)");
  Kivo::ListDataElement copied;
  ASSERT_TRUE(parser.ElementToList(e[1].get(), copied));
  EXPECT_EQ(parser.ElementToText(&copied), "(1, 0x10)");
  EXPECT_FALSE(parser.ElementToList(e[0].get(), copied));

  std::vector<std::string> strings;
  parser.errorText.clear();
  EXPECT_FALSE(parser.ElementToStringList(e[4].get(), strings));
  EXPECT_EQ(parser.errorText, "Unable to Dereference \"undefined\"");
  EXPECT_FALSE(parser.ElementToStringList(e[5].get(), strings));
  EXPECT_EQ(parser.errorText, "Unable to Dereference \"x\"");
  EXPECT_FALSE(parser.ElementToStringList(e[0].get(), strings)); // a word define is no list
}

} // namespace
