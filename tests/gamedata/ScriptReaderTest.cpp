/*
 * Checks the stages a script goes through: its text is split into lines, a line is run as a
 * command or merely named, jumps move the current line, and a command's arguments are scanned by a
 * format string. Most tests build a program from text in memory with Split; the last two load
 * files to check the reset of the program and the reports of unknown commands. The test commands
 * do nothing but append to the shared list gCalls, which shows what ran, in which order and with
 * what text.
 */
#include "scene/ScriptReader.h"

#include "GameDataTestSupport.h"
#include "platform/win32/kernel/DebugOutput.h"
#include "scene/FileHelpers.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// A command is a plain function that gets just its argument text, so the calls are recorded in a
// global, which a test has to clear before it counts them.
std::vector<std::string> gCalls;

void Say(const char* arguments) {
  gCalls.push_back("say|"s + arguments);
}
void SayAgain(const char* arguments) {
  gCalls.push_back("again|"s + arguments);
}
void Wait(const char* arguments) {
  gCalls.push_back("wait|"s + arguments);
}

// "say" stands here twice with different functions, so gCalls shows which row was taken. The row
// of null pointers ends the table.
const ScriptCommand kCommands[] = {{"say", Say}, {"wait", Wait}, {"say", SayAgain}, {nullptr, nullptr}};

ScriptProgram Split(const std::string& bytes) {
  ScriptProgram program;
  // The size is passed along, so zeros inside the text reach the splitter instead of ending it.
  SplitScriptLines(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), program);
  return program;
}

TEST(ScriptReader, LinesAreTrimmedAndEmptyOnesDropped) {
  EXPECT_EQ(Split("cmd(1)\r\n \t lbl:  \r\n\r\nwait_time=2.5").lines,
            (std::vector<std::string>{"cmd(1)", "lbl:", "wait_time=2.5"}));
  // CR and NUL never reach a line; a TAB inside one stays; trailing TABs are no blanks.
  EXPECT_EQ(Split("\0\0a\tb\0c\r\rd\t\n   \n\t\n"s).lines, (std::vector<std::string>{"a\tbcd\t"}));
  EXPECT_TRUE(Split("").lines.empty());
}

TEST(ScriptReader, CommandsAreDispatchedByExactNameWithTheirWholeTail) {
  gCalls.clear();
  ScriptProgram program;
  program.commands = kCommands;
  struct Case {
    const char* line;
    const char* name;
  };
  for (const Case& c :
       {Case{"say(\"x\", 5) tail", "say"}, Case{"wait()", "wait"}, Case{"sa(1)", "sa"}, Case{"say=1", "say"},
        Case{"say:", "say"}, Case{"say", "say"}, Case{"(odd)", ""}, Case{"Say(1)", "Say"}}) {
    // The name comes back whether or not a command ran: "sa" and "Say" are returned but match no
    // row. A command gets what follows "(", including the ")", so "wait()" passes on ")".
    EXPECT_EQ(RunScriptLine(c.line, program), c.name) << c.line;
  }
  // The first row of a name wins; settings, labels and bare names are only named.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"say|\"x\", 5) tail", "wait|)"}));
  EXPECT_FALSE(DispatchScriptCommand("missing", "", program));
  // A program without a table has no commands; the dispatch answers false.
  program.commands = nullptr;
  EXPECT_FALSE(DispatchScriptCommand("say", "", program));
  EXPECT_EQ(gCalls.size(), 2u);
}

TEST(ScriptReader, SplitKeyValueSplitsOnlyAtTheFirstSeparator) {
  struct Case {
    const char* line;
    char separator;
    const char* name;
    const char* value;
  };
  const Case cases[] = {
      {"wait_time=2.5", '=', "wait_time", "2.5"},
      {"play(a=b)", '=', "", "unchanged"},
      {"name =v", '=', "name ", "v"},
      {"key=", '=', "key", ""},
      {"=v", '=', "", "v"},
      {"label:", ':', "label", ""},
      {"plain", '=', "", "unchanged"},
  };
  for (const Case& c : cases) {
    // The marker shows whether the value was written. "=v" and "plain" both give an empty name, so
    // only the value tells an empty name from a line that was not split. "play(a=b)" is not split
    // either, as its "(" comes before the "=".
    std::string value = "unchanged";
    EXPECT_EQ(SplitKeyValue(c.line, c.separator, value), c.name) << c.line;
    EXPECT_EQ(value, c.value) << c.line;
  }
}

TEST(ScriptReader, JumpsGoToTheFirstLabelOfAName) {
  ScriptProgram program = Split("start:\nsay(1)\nloop:\nsay(2)\nloop:\nend:x\n");
  GotoScriptLabel("loop", program);
  EXPECT_EQ(program.current, 2);
  GotoScriptLabel("nowhere", program);
  // An unknown label leaves the current line where it was.
  EXPECT_EQ(program.current, 2);
  GotoScriptLabel("end", program);
  // "end:x" is a label too, although text follows its colon.
  EXPECT_EQ(program.current, 5);
  GotoScriptLabel("start", program);
  EXPECT_EQ(program.current, 0);

  ScriptProgram unlabelled = Split("say(1)\nx=1\n");
  unlabelled.current = 1;
  GotoScriptLabel("say", unlabelled);
  EXPECT_EQ(unlabelled.current, 1);
}

// Starts with markers that differ from the scanned values, so a target the scan left alone can be
// recognised.
struct Scanned {
  char* text = nullptr;
  int number = -1;
  float real = -1.0f;
  // The scan hands over the text in a buffer of its own, which the caller has to free with
  // DataFree.
  ~Scanned() { DataFree(text); }
  std::string Text() const { return text != nullptr ? text : "(none)"; }
};

TEST(ScriptReader, ArgumentsAreScannedByTheirFormat) {
  struct Case {
    const char* text;
    const char* format;
    const char* expectedText;
    int expectedNumber;
    float expectedReal;
  };
  // A number is stored when "," or ")" follows it, so the bare "5" gives nothing, while a lone ")"
  // gives 0. Text must be quoted and closed. Numbers too large end at the limit of their type:
  // 99999999999 becomes INT_MAX and -1e300 negative infinity.
  const Case cases[] = {
      {"\"x\", 5,2.5)", "sif", "x", 5, 2.5f},
      {",5)", "ii", "(none)", -1, -1.0f},
      {"\"a b\" , 7 )", "si", "a b", 7, -1.0f},
      {")", "i", "(none)", 0, -1.0f},
      {"1 ,2)", "i", "(none)", 1, -1.0f},
      // A closing ")" ends the scan, so later letters store nothing.
      {"\"x\") 5", "si", "x", -1, -1.0f},
      {"\"unclosed, 5)", "si", "(none)", -1, -1.0f},
      {"5", "i", "(none)", -1, -1.0f},
      {"3,\"late\"", "is", "late", 3, -1.0f},
      {"4, no quote)", "is", "(none)", 4, -1.0f},
      {"\"\", 1.5e2)", "sf", "", -1, 150.0f},
      {"99999999999, -1e300)", "if", "(none)", INT_MAX, -HUGE_VALF},
      {"abc,x)", "if", "(none)", 0, 0.0f},
  };
  for (const Case& c : cases) {
    Scanned out;
    std::vector<ScriptArgTarget> targets;
    // Builds one target of the fitting type per letter. A repeated letter, as in "ii", gets the
    // same variable twice.
    for (const char* letter = c.format; *letter != '\0'; ++letter) {
      if (*letter == 's') {
        targets.emplace_back(&out.text);
      } else if (*letter == 'i') {
        targets.emplace_back(&out.number);
      } else {
        targets.emplace_back(&out.real);
      }
    }
    // The targets are separate arguments of the call, so each possible number of them needs its
    // own call.
    if (targets.size() == 1) {
      ScanScriptArgs(c.text, c.format, targets[0]);
    } else if (targets.size() == 2) {
      ScanScriptArgs(c.text, c.format, targets[0], targets[1]);
    } else {
      ScanScriptArgs(c.text, c.format, targets[0], targets[1], targets[2]);
    }
    EXPECT_EQ(out.Text(), c.expectedText) << c.text << " / " << c.format;
    EXPECT_EQ(out.number, c.expectedNumber) << c.text << " / " << c.format;
    EXPECT_EQ(out.real, c.expectedReal) << c.text << " / " << c.format;
  }
}

TEST(ScriptReader, OtherLettersAreSkippedAndWrongTargetsEndTheScan) {
  int first = -1;
  int second = -1;
  // "-" and "x" use up no target, so the last "i" still gets &second.
  ScanScriptArgs("1,2)", "i-xi", &first, &second);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);

  KivoDebugOutput::Capture capture;
  first = -1;
  float real = -1.0f;
  // "f" meets a pointer to int. The scan stops there, so the second target keeps its marker as
  // well.
  ScanScriptArgs("1,2)", "fi", &first, &real);
  EXPECT_EQ(first, -1);
  EXPECT_EQ(real, -1.0f);
  // Three letters share one target: the first number is stored, then the scan ends for want of a
  // second target.
  ScanScriptArgs("1,2,3)", "iii", &first);
  EXPECT_EQ(first, 1);
  EXPECT_NE(capture.Text().find("Script arguments"), std::string::npos);
}

class ScriptFiles : public GameDataFolderTest {};

TEST_F(ScriptFiles, LoadReadsTheFileAndResetsTheProgram) {
  Write("data/tutorial/tut_1_1_1.txt", "say(\"hi\")\r\nlbl:\r\nwait(1)\r\n");
  ScriptProgram program;
  // Leftovers of an earlier script are put in, so the checks below show that loading clears them.
  program.name = "old";
  program.current = 5;
  program.labels["stale"] = 9;
  // Backslashes and other upper and lower case than on disk must still lead to the file.
  const std::string path = mRoot.string() + "\\DATA\\Tutorial\\tut_1_1_1.txt";
  ASSERT_TRUE(LoadScript(path.c_str(), program, kCommands));
  EXPECT_EQ(program.name, "");
  EXPECT_EQ(program.current, 0);
  EXPECT_TRUE(program.labels.empty());
  EXPECT_EQ(program.commands, kCommands);
  EXPECT_EQ(program.lines, (std::vector<std::string>{"say(\"hi\")", "lbl:", "wait(1)"}));

  EXPECT_FALSE(LoadScript(Path("missing.txt").string().c_str(), program, kCommands));
  EXPECT_TRUE(program.lines.empty());
  // A failed load does not keep the previous script: its lines and its command table are gone too.
  EXPECT_EQ(program.commands, nullptr);
  Write("empty.txt", "");
  // A file without content counts as a failed load.
  EXPECT_FALSE(LoadScript(Path("empty.txt").string().c_str(), program, kCommands));
}

TEST_F(ScriptFiles, UnknownCommandsAreReportedWithFileAndLine) {
  Write("dlg.dtxt", "say(1)\nhero_1=KEY\nfly(\"away\")\nlbl:\nsay(2)\njump()\n");
  const std::string path = Path("dlg.dtxt").string();
  KivoDebugOutput::Capture capture;
  ScriptProgram program;
  ASSERT_TRUE(LoadScript(path.c_str(), program, kCommands));
  const std::string text = capture.Text();
  EXPECT_NE(text.find(path + ": line 3: unknown command \"fly\""), std::string::npos) << text;
  EXPECT_NE(text.find(path + ": line 6: unknown command \"jump\""), std::string::npos) << text;
  EXPECT_EQ(text.find("say"), std::string::npos) << text;
  EXPECT_EQ(text.find("hero"), std::string::npos) << text;

  // Without a table (the animation files) nothing is a command, so nothing is reported.
  KivoDebugOutput::Capture quiet;
  ASSERT_TRUE(LoadScript(path.c_str(), program, nullptr));
  EXPECT_EQ(quiet.Text(), "");
}

} // namespace
