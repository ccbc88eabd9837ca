// The command line: splitting into options, each option's effect, and the bad-option exit.
#include "framework/Common.h"
#include "framework/KivoAppBase.h"
#include "platform/win32/Windows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

class RecordingApp : public Kivo::KivoAppBase {
public:
  std::vector<std::pair<std::string, std::string>> options;
  void ApplyCommandLineOption(const std::string& name, const std::string& value) override {
    options.emplace_back(name, value);
  }
};

using Options = std::vector<std::pair<std::string, std::string>>;

TEST(CommandLine, SplitsTokensWithQuotesAndValues) {
  struct Case {
    const char* text;
    Options expected;
  } cases[] = {
      {"-play", {{"-play", ""}}},
      {"-recnum 3", {{"-recnum", ""}, {"3", ""}}},
      {"-recnum=3", {{"-recnum", "3"}}},
      {"-demofile=\"my demos\\run.dmo\"", {{"-demofile", "my demos\\run.dmo"}}},
      {"-demofile=\"a=b.dmo\"", {{"-demofile", "ab.dmo"}}},
      {"-play    -record ", {{"-play", ""}, {"-record", ""}}},
      {"-changedir=\"unclosed value", {{"-changedir", "unclosed value"}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    RecordingApp app;
    app.SplitCommandLine(c.text);
    EXPECT_EQ(app.options, c.expected) << c.text;
  }
}

TEST(CommandLine, ReadSkipsTheProgramNameQuotedOrNot) {
  struct Case {
    std::vector<std::string> argv;
    Options expected;
  } cases[] = {
      {{"kivo", "-play", "-changedir=x"}, {{"-play", ""}, {"-changedir", "x"}}},
      {{"my game", "-record"}, {{"-record", ""}}},
      {{"kivo"}, {}},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv;
    for (const std::string& arg : c.argv) {
      argv.push_back(const_cast<char*>(arg.c_str()));
    }
    KivoSetCommandLine(static_cast<int>(argv.size()), argv.data());
    RecordingApp app;
    app.ReadCommandLine();
    EXPECT_TRUE(app.commandLineRead);
    EXPECT_EQ(app.options, c.expected) << GetCommandLineA();
  }
}

TEST(CommandLine, OptionsApplyInOrderAndLaterOnesWin) {
  Kivo::SetSharedDataFolder("/data/");
  Kivo::KivoAppBase app;
  app.SplitCommandLine("-play -record -screensaver -changedir=elsewhere");
  EXPECT_TRUE(app.recordingDemo);
  EXPECT_FALSE(app.playingDemo);
  EXPECT_TRUE(app.screenSaverMode);
  EXPECT_EQ(app.changeDirectory, "elsewhere");

  struct Case {
    const char* value;
    const char* expected;
  } names[] = {{"C:\\x.dmo", "C:\\x.dmo"}, {"..\\x.dmo", "..\\x.dmo"}, {"x.dmo", "/data/x.dmo"}};
  for (const Case& c : names) {
    app.ApplyCommandLineOption("-demofile", c.value);
    EXPECT_EQ(app.demoFileName, c.expected);
  }
  Kivo::SetSharedDataFolder("");
}

TEST(CommandLine, NumberedDemosRingInTheSharedFolder) {
  std::string folder = std::string(getenv("XDG_DATA_HOME")) + "/demos/";
  _mkdir(folder.c_str());
  Kivo::SetSharedDataFolder(folder);
  for (int n : {2, 3, 4}) {
    std::FILE* file = KivoFileOpen((folder + "kivoapp" + std::to_string(n) + ".dmo").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
  }
  Kivo::KivoAppBase app;
  app.ApplyCommandLineOption("-recnum", "3");
  EXPECT_EQ(app.demoFileName, folder + "kivoapp5.dmo");
  EXPECT_TRUE(app.recordingDemo);
  EXPECT_NE(_access((folder + "kivoapp2.dmo").c_str(), 0), 0) << "the oldest of three is deleted";

  for (const char* value : {"1", "0", "-4", ""}) {
    app.ApplyCommandLineOption("-playnum", value);
    EXPECT_EQ(app.demoFileName, folder + "kivoapp4.dmo") << value;
    EXPECT_TRUE(app.playingDemo);
  }
  app.ApplyCommandLineOption("-playnum", "2");
  EXPECT_EQ(app.demoFileName, folder + "kivoapp3.dmo");
  Kivo::SetSharedDataFolder("");
}

TEST(CommandLineDeathTest, AnUnknownOptionEndsTheProgramWithItsName) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Kivo::KivoAppBase app;
        app.SplitCommandLine("-play -Play -record");
      },
      ::testing::ExitedWithCode(0), "Invalid command line parameter: -Play");
}

} // namespace
