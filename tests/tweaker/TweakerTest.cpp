// The value tweaker on the headless host: marked constants register themselves when they first
// run; a reparse reads their source file, the running code gets the values written there, a
// changed file is noticed by its time, and a damaged or missing file is reported and left as it is.
// The table is the process's own, so every test takes its files out of it again.
#include "framework/Tweaker.h"

#include "platform/host/headless/HeadlessHost.h"
#include "platform/host/Host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace Kivo::test {
namespace {

// GetHost is called for its effect alone, so that Active has a host to find. Anything but a
// headless host ends the program, since the function returns a reference and has no way to say
// there is none.
HeadlessHost& Headless() {
  GetHost();
  HeadlessHost* host = HeadlessHost::Active();
  if (host == nullptr) {
    std::abort();
  }
  return *host;
}

// A source file of marked constants in the test's own folder, out of the table again at the end.
class TweakFile {
public:
  // HOME must be set, as getenv's result goes straight into the path. mPath is declared before
  // mName, which is what lets mName be built from it; swapping the two members would read an
  // unbuilt path.
  explicit TweakFile(const std::string& name)
      : mPath(std::filesystem::path(std::getenv("HOME")) / name), mName(mPath.string()) {}
  // The table is keyed by file name, so one erase takes out the sites registered under it. They
  // refer to TweakSite locals of the test, and an entry left behind would send a later reparse to
  // sites that are gone and a file that is deleted.
  ~TweakFile() {
    TweakFileTable().erase(mName);
    std::filesystem::remove(mPath);
  }

  const std::string& Name() const { return mName; }
  // Joins the prefix, file, sequence and line: Marker(2, 5) ends in ",2,5". The tests keep the
  // returned string in a named local for as long as the site built from its c_str().
  std::string Marker(int sequence, int line) const {
    return "KIVOMODVAL" + mName + "," + std::to_string(sequence) + "," + std::to_string(line);
  }
  // Writes the text and dates it `seconds` from now, so that each write is newer than the last.
  void Write(const std::string& text, int seconds) const {
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // time is set. Dating the file first would be undone by the write.
    std::ofstream(mPath, std::ios::binary) << text;
    std::filesystem::last_write_time(mPath, std::filesystem::file_time_type::clock::now() +
                                                std::chrono::seconds(seconds));
  }
  std::filesystem::file_time_type WriteTime() const { return std::filesystem::last_write_time(mPath); }
  std::string Read() const {
    std::ifstream in(mPath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

private:
  std::filesystem::path mPath;
  std::string mName;
};

// The host's list of boxes outlives a single test, so Count is measured from the size at
// construction. Last looks at the whole list: with a Count of zero it would show an earlier test's
// box or read an empty list, hence the ASSERT on Count before it.
struct Boxes {
  std::size_t start = Headless().ShownMessageBoxes().size();
  std::size_t Count() const { return Headless().ShownMessageBoxes().size() - start; }
  HeadlessHost::ShownMessageBox Last() const { return Headless().ShownMessageBoxes().back(); }
};

// First in this program: no constant has registered yet.
TEST(Tweaker, WithoutMarkedConstantsTheReparseWarnsWithNone) {
  Boxes boxes;
  EXPECT_FALSE(ReparseTweakableValues());
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Last().caption, "MODVAL WARNING!");
  EXPECT_EQ(boxes.Last().text, "WARNING: No file changes detected.  Files parsed: \r\n  none");
  EXPECT_EQ(boxes.Last().icon, HostMessageBoxIcon::Warning);
}

int MarkedAnswer() {
  return KIVO_TWEAK(42);
}

TEST(Tweaker, AMarkedConstantRegistersItsFileAndLineWhenItFirstRuns) {
  // The marked constant sits four lines above this one, so adding or removing a line between them
  // breaks the check of the registered line.
  const int line = __LINE__ - 4;
  EXPECT_EQ(TweakFileTable().count(__FILE__), 0u);
  EXPECT_EQ(MarkedAnswer(), 42);
  ASSERT_EQ(TweakFileTable().count(__FILE__), 1u);
  const TweakFileEntry& entry = TweakFileTable().at(__FILE__);
  EXPECT_TRUE(entry.reparse);
  ASSERT_EQ(entry.sites.size(), 1u);
  EXPECT_EQ(entry.sites.begin()->second.line, line);
  EXPECT_FALSE(entry.sites.begin()->second.site->pending);
  EXPECT_EQ(MarkedAnswer(), 42) << "its own literal until a reparse gives it another";
  // No TweakFile owns this entry, so it is erased by hand; otherwise the reparses of later tests
  // would read this source file too.
  TweakFileTable().erase(__FILE__);
}

TEST(Tweaker, TheReparseReadsChangesAndWritesBackTheMarkedValues) {
  TweakFile file("speeds.cpp");
  const std::string markerA = file.Marker(1, 2);
  const std::string markerB = file.Marker(2, 2);
  const std::string markerC = file.Marker(3, 5);
  TweakSite a{true, nullptr, markerA.c_str()};
  TweakSite b{true, nullptr, markerB.c_str()};
  TweakSite c{true, nullptr, markerC.c_str()};
  // The first use registers the site and gives back the literal passed in. The int, double and
  // string calls cover the three kinds of value a site can take.
  EXPECT_EQ(TweakedValue(a, 5), 5);
  EXPECT_EQ(TweakedValue(b, 1.5), 1.5);
  EXPECT_STREQ(TweakedValue(c, "slow"), "slow");

  // M, M1 and M9 are marks. The 99, 98, 1 and 97 stand in comments or a string and must be passed
  // over, or the sites would get the wrong values.
  const std::string source = "// tweakable values\n"
                             "int a = M(7) + M1(2.25f);\n"
                             "/* a comment with M(99) inside\n"
                             "   and an M(98) on its second line */ const char* s = \"M(1) in a string\";\n"
                             "const char* t = M9(\"fast\\tlane\"); // M(97)\n";
  file.Write(source, 1000);
  Boxes boxes;
  EXPECT_TRUE(ReparseTweakableValues());
  EXPECT_EQ(boxes.Count(), 0u);
  EXPECT_EQ(TweakedValue(a, 5), 7);
  EXPECT_EQ(TweakedValue(b, 1.5), 2.25);
  EXPECT_STREQ(TweakedValue(c, "slow"), "fast\tlane");
  // LiteralParsers shows that "5)" suits both number parsers, so this checks that an integer
  // literal is stored as an integer alone. 2.25 is the opposite case and leaves the integer 0.
  EXPECT_EQ(a.value->floatValue, 0.0) << "an integer literal leaves the float 0";
  EXPECT_EQ(b.value->intValue, 0);

  std::string changed = source;
  changed.replace(changed.find("M(7)"), 4, "M(-8)");
  file.Write(changed, 2000);
  EXPECT_TRUE(ReparseTweakableValues());
  EXPECT_EQ(TweakedValue(a, 5), -8);

  // Nothing newer: the values are written again, and the warning names the file.
  EXPECT_FALSE(ReparseTweakableValues());
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Last().text, "WARNING: No file changes detected.  Files parsed: \r\n  " + file.Name());
  EXPECT_EQ(TweakedValue(a, 5), -8);

  // A line inserted above moves the sites off their marked lines: they are skipped quietly.
  file.Write("\n" + changed.replace(changed.find("M(-8)"), 5, "M(9)"), 3000);
  EXPECT_TRUE(ReparseTweakableValues());
  EXPECT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(TweakedValue(a, 5), -8);
}

TEST(Tweaker, ADamagedFileIsReportedAndLeftAsItIs) {
  TweakFile file("damaged.cpp");
  const std::string marker = file.Marker(1, 1);
  TweakSite site{true, nullptr, marker.c_str()};
  EXPECT_EQ(TweakedValue(site, 3), 3);
  const std::string damaged = "int x = M(4);\nconst char* s = \"never closed;\nint y = 0;\n";
  file.Write(damaged, 4000);
  const auto written = file.WriteTime();
  Boxes boxes;
  EXPECT_FALSE(ReparseTweakableValues());
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Last().caption, "MODVAL ERROR");
  EXPECT_EQ(boxes.Last().text, "ERROR in " + file.Name() + " on line 2: Error parsing quotes");
  EXPECT_EQ(boxes.Last().icon, HostMessageBoxIcon::Error);
  EXPECT_EQ(file.Read(), damaged);
  EXPECT_EQ(file.WriteTime(), written);
}

TEST(Tweaker, AMissingFileStopsTheReparseWithTheOpenError) {
  TweakFile file("missing.cpp");
  const std::string marker = file.Marker(1, 1);
  TweakSite site{true, nullptr, marker.c_str()};
  // Registers the site, which puts the file in the table although it was never written. The
  // destructor copes with that, because removing a path that does not exist is not an error.
  TweakedValue(site, 0);
  Boxes boxes;
  EXPECT_FALSE(ReparseTweakableValues());
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Last().caption, "MODVAL ERROR!");
  EXPECT_EQ(boxes.Last().text, "ERROR: Unable to open " + file.Name() + " for reparsing.");
}

TEST(Tweaker, ParseErrorsNameTheirLine) {
  struct Case {
    const char* text;
    const char* error; // empty: parses
  } cases[] = {
      {"a /* open\n b\n", "ERROR in t.cpp on line 2: Error parsing c comment"},
      {"/*/ int a = M(1);\n", ""}, // "/*/" is a whole comment, else it would run to the end
      {"// a comment \\\n", "ERROR in t.cpp on line 1: Error parsing c++ comment"},
      {"// a comment \\\n M( 5) still a comment\nint a = M(1);\n", ""},
      {"\"a string \\\ngoes on\" M(1);\n", ""},
      {"\"a string \\\\\" M(1);\n", ""},
      {"int a = M( 5);\n", "ERROR in t.cpp on line 1.  Parsing Error."},
      {"int a = M(-0x1F);\n", "ERROR in t.cpp on line 1.  Parsing Error."},
      {"int a = M(1); int b = XM(2) + M(3);\n", ""},
  };
  TweakSite first{true, nullptr, "KIVOMODVALt.cpp,1,1"};
  TweakSite second{true, nullptr, "KIVOMODVALt.cpp,2,1"};
  TweakSite third{true, nullptr, "KIVOMODVALt.cpp,3,2"};
  RegisterTweakSite(first);
  RegisterTweakSite(second);
  RegisterTweakSite(third);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_EQ(ParseTweakText("t.cpp", c.text, error), *c.error == 0);
    EXPECT_EQ(error, c.error);
  }
  EXPECT_EQ(second.value->intValue, 3) << "XM( is no site: the second site of the line takes M(3)";
  TweakFileTable().erase("t.cpp");
}

TEST(Tweaker, LiteralParsers) {
  // Named constants are looked up in this shared table, so the entry is taken out again once the
  // numbers are done.
  TweakConstantTable()["SPEED"] = 12;
  struct Case {
    // The text starts at the literal and must reach the closing bracket with no space; what
    // follows the bracket is ignored. 4294967297 is 2^32 + 1, so the integer wraps to 1 while the
    // float keeps the full number.
    const char* text;
    bool isInteger;
    int integer;
    bool isFloat;
    double number;
  } numbers[] = {
      {"0x1F)", true, 31, false, 0},
      {"-5)", true, -5, true, -5},
      {"5)", true, 5, true, 5},
      {"2.5)", false, 0, true, 2.5},
      {"2.5f)", false, 0, true, 2.5},
      {"-0x1F)", false, 0, false, 0},
      {" 5)", false, 0, false, 0},
      {"5 )", false, 0, false, 0},
      {"SPEED) + 1", true, 12, false, 0},
      {"SLOW)", false, 0, false, 0},
      {"1e3)", false, 0, false, 0},
      {"0x)", false, 0, false, 0},
      {"4294967297)", true, 1, true, 4294967297.0},
  };
  for (const Case& c : numbers) {
    SCOPED_TRACE(c.text);
    int integer = -1;
    double number = -1;
    EXPECT_EQ(ParseTweakInteger(c.text, integer), c.isInteger);
    if (c.isInteger) {
      EXPECT_EQ(integer, c.integer);
    }
    EXPECT_EQ(ParseTweakFloat(c.text, number), c.isFloat);
    if (c.isFloat) {
      EXPECT_DOUBLE_EQ(number, c.number);
    }
  }
  TweakConstantTable().erase("SPEED");

  std::string text;
  EXPECT_TRUE(ParseTweakString("\"a\\\"b\\\\c\\nd\\te\") and more", text));
  EXPECT_EQ(text, "a\"b\\c\nd\te");
  EXPECT_FALSE(ParseTweakString("\"bad \\q escape\")", text));
  EXPECT_FALSE(ParseTweakString("\"never closed)", text));
  EXPECT_FALSE(ParseTweakString("5)", text));
}

TEST(Tweaker, MarkerTexts) {
  // The two numbers are taken from the right, so "a,b,3,17" gives the file "a,b". Fewer than three
  // parts, an empty file name or an empty number is refused.
  struct Case {
    const char* text;
    bool ok;
    const char* file;
    int sequence;
    int line;
  } cases[] = {
      {"/src/game/Speeds.cpp,3,17", true, "/src/game/Speeds.cpp", 3, 17},
      {"a,b,3,17", true, "a,b", 3, 17},
      {"3,17", false, "", 0, 0},
      {",3,17", false, "", 0, 0},
      {"file.cpp,3,", false, "", 0, 0},
      {"file.cpp,17", false, "", 0, 0},
      {"file.cpp", false, "", 0, 0},
      {"", false, "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string file;
    int sequence = 0;
    int line = 0;
    ASSERT_EQ(SplitMarkerText(c.text, file, sequence, line), c.ok);
    if (c.ok) {
      EXPECT_EQ(file, c.file);
      EXPECT_EQ(sequence, c.sequence);
      EXPECT_EQ(line, c.line);
    }
  }
}

} // namespace
} // namespace Kivo::test
