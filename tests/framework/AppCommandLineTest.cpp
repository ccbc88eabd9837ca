// The command line: splitting into options, each option's effect, and the bad-option exit.
#include "framework/Common.h"
#include "framework/KivoAppBase.h"
#include "platform/dsound/AudioMixer.h"
#include "platform/host/headless/HeadlessHost.h"
#include "platform/win32/Windows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Checks how command line text becomes options and what each option does to the application
// object. SplitCommandLine cuts the text into name and value pairs and hands each in turn to
// ApplyCommandLineOption, which this subclass overrides to record them; the tests of effects use
// the plain KivoAppBase. The shared data folder is process-wide state that decides where demo
// files are looked for, so tests that set it put it back to empty. The last two tests end the
// program and therefore run in child processes.
class RecordingApp : public Kivo::KivoAppBase {
public:
  std::vector<std::pair<std::string, std::string>> options;
  // The base method is not called, so no option takes effect, and an unknown token is stored where
  // the base class would end the program.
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
  // Only an equals sign joins a value to its name, so "-recnum 3" gives two options. Quotes keep
  // blanks inside a value, and one left open runs to the end of the text. Runs of blanks produce
  // no empty options.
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
    // The pointers refer to strings owned by the case, which outlive the call. The name with a
    // blank shows that the whole first argument is skipped, not just its first word.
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
  app.SplitCommandLine("-screensaver -changedir=elsewhere -changedir=there");
  EXPECT_TRUE(app.screenSaverMode);
  EXPECT_EQ(app.changeDirectory, "there");

  struct Case {
    const char* value;
    const char* expected;
  } names[] = {{"C:\\x.dmo", "C:\\x.dmo"}, {"..\\x.dmo", "..\\x.dmo"}, {"x.dmo", "/data/x.dmo"}};
  // A name with a drive or a leading parent step is kept as it is; a bare name is put directly
  // behind the shared folder, which therefore carries its own trailing slash.
  for (const Case& c : names) {
    app.ApplyCommandLineOption("-demofile", c.value);
    EXPECT_EQ(app.demoFileName, c.expected);
  }
  // Naming a demo file starts neither playback nor recording by itself.
  EXPECT_FALSE(app.playingDemo);
  EXPECT_FALSE(app.recordingDemo);
  Kivo::SetSharedDataFolder("");
}

TEST(CommandLine, NumberedDemoFilesAreFoundInTheSharedFolder) {
  std::string folder = std::string(getenv("XDG_DATA_HOME")) + "/demos/";
  _mkdir(folder.c_str());
  Kivo::SetSharedDataFolder(folder);
  // The last name has a letter where the number belongs, so it does not count as a numbered file.
  for (const char* name : {"kivoapp2.dmo", "kivoapp3.dmo", "kivoapp4.dmo", "kivoappx.dmo"}) {
    std::FILE* file = KivoFileOpen((folder + name).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
  }
  Kivo::KivoAppBase app;
  EXPECT_EQ(app.PickDemoFileNumber("kivoapp", 5, true), 4);
  EXPECT_EQ(_access((folder + "kivoapp2.dmo").c_str(), 0), 0) << "fewer files than kept: none deleted";
  // With three files present and three to keep, the lowest number is deleted to make room for a
  // new one; the highest number is returned as before.
  EXPECT_EQ(app.PickDemoFileNumber("kivoapp", 3, true), 4);
  EXPECT_NE(_access((folder + "kivoapp2.dmo").c_str(), 0), 0) << "the oldest of three is deleted";
  EXPECT_EQ(app.PickDemoFileNumber("other", 3, false), 0);
  Kivo::SetSharedDataFolder("");
}

TEST(CommandLine, DemoOptionsChooseRecordingOrPlaybackAndTheNumberedFile) {
  std::string folder = std::string(getenv("XDG_DATA_HOME")) + "/numbered/";
  _mkdir(folder.c_str());
  Kivo::SetSharedDataFolder(folder);
  auto exists = [&](int n) {
    return _access((folder + "kivoapp" + std::to_string(n) + ".dmo").c_str(), 0) == 0;
  };

  Kivo::KivoAppBase empty;
  empty.SplitCommandLine("-playnum");
  EXPECT_TRUE(empty.playingDemo);
  EXPECT_EQ(empty.demoFileName, folder + "kivoapp0.dmo") << "no numbered file: number 0";
  std::string error;
  EXPECT_FALSE(empty.LoadDemoFile(error));
  EXPECT_EQ(error, "Demo file not found: " + folder + "kivoapp0.dmo");

  for (int n : {4, 5, 6}) {
    std::FILE* file = KivoFileOpen((folder + "kivoapp" + std::to_string(n) + ".dmo").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
  }
  Kivo::KivoAppBase app;
  // The highest number on disk is 6, so recording takes 7. Keeping three means files 5 and 6 plus
  // the new one, and 4 is deleted.
  app.SplitCommandLine("-recnum=3");
  EXPECT_TRUE(app.recordingDemo);
  EXPECT_FALSE(app.playingDemo);
  // File 7 must not reach the disk: the cases below expect 6 to be the newest.
  app.recordingDemo = false;
  EXPECT_EQ(app.demoFileName, folder + "kivoapp7.dmo");
  EXPECT_FALSE(exists(4)) << "three kept: the oldest goes";
  EXPECT_TRUE(exists(5) && exists(6));

  struct Case {
    const char* line;
    bool playing;
    bool recording;
    std::string file;
  } cases[] = {
      {"-playnum=1", true, false, folder + "kivoapp6.dmo"},
      {"-playnum=2", true, false, folder + "kivoapp5.dmo"},
      {"-playnum=0", true, false, folder + "kivoapp6.dmo"},
      {"-playnum=-7", true, false, folder + "kivoapp6.dmo"},
      {"-playnum=-2147483648", true, false, folder + "kivoapp6.dmo"},
      {"-playnum=-99999999999", true, false, folder + "kivoapp6.dmo"},
      {"-playnum=2147483647", true, false, folder + "kivoapp-2147483640.dmo"},
      {"-play -record", false, true, "kivoapp.dmo"},
      {"-record -play", true, false, "kivoapp.dmo"},
      {"-recnum -demofile=x.dmo", false, true, folder + "x.dmo"},
  };
  // With 6 as the newest, -playnum=n picks 7 - n: 1 gives 6 and 2 gives 5. Zero and negative
  // values count as 1, even those beyond the range of int, while the largest int gives 7 -
  // 2147483647 = -2147483640. Between -play and -record the later one wins and turns the other
  // off.
  for (const Case& c : cases) {
    Kivo::KivoAppBase run;
    run.SplitCommandLine(c.line);
    EXPECT_EQ(run.playingDemo, c.playing) << c.line;
    EXPECT_EQ(run.recordingDemo, c.recording) << c.line;
    EXPECT_EQ(run.demoFileName, c.file) << c.line;
    run.recordingDemo = false; // nothing was recorded to write
  }
  EXPECT_TRUE(exists(5)) << "-recnum without a value keeps five";
  Kivo::SetSharedDataFolder("");
}

TEST(CommandLineDeathTest, AnUnknownOptionEndsTheProgramWithItsName) {
  // This style starts the test program afresh for the child, so it does not inherit the state of
  // threads already running here.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The first option is accepted. The second differs from a known one only by its capital letter,
  // which ends the program with code 0 and its name on the error stream.
  EXPECT_EXIT(
      {
        Kivo::KivoAppBase app;
        app.SplitCommandLine("-changedir=x -Play -play");
      },
      ::testing::ExitedWithCode(0), "Invalid command line parameter: -Play");
}

// A sound still mixing when the program ends after a fatal box: the process-wide objects it
// reaches are destroyed at exit, so the mixer must be stopped before then.
struct CountingSource : Kivo::AudioSource {
  std::atomic<int> mixes{0};
  void MixInto(float*, int) override { ++mixes; }
};
// The exit handler is a plain function without captures, so it reaches the source and the count
// through globals.
CountingSource* gExitSource = nullptr;
int gMixesAtExit = 0;

TEST(CommandLineDeathTest, TheHardExitStopsTheMixerBeforeTheProgramEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Kivo::HeadlessHost* host = Kivo::HeadlessHost::Active();
        if (host == nullptr) {
          // _exit skips exit handlers, so codes 2 and 3 report a failed setup and cannot be
          // mistaken for the handler's 7 or 8.
          _exit(2);
        }
        host->SetAudioAutoConsume(false);
        static CountingSource source;
        gExitSource = &source;
        Kivo::AudioMixer::Instance().AcquireOutput();
        Kivo::AudioMixer::Instance().Attach(&source);
        std::vector<std::int16_t> out;
        host->PullAudio(out, 256);
        if (source.mixes == 0) {
          _exit(3); // the source was not mixed to begin with
        }
        std::atexit([] {
          // Handlers run in reverse order of registration, so statics constructed before this one
          // was registered are still alive here.
          gMixesAtExit = gExitSource->mixes;
          std::vector<std::int16_t> later;
          Kivo::HeadlessHost::Active()->PullAudio(later, 256);
          // 256 frames of two channels need 512 samples, whatever size the pull left behind. Mix
          // is then called directly, so the check does not depend on the host alone.
          later.resize(256 * 2);
          Kivo::AudioMixer::Instance().Mix(later.data(), 256);
          // An unchanged count gives 7, one more mix gives 8. An exit that skipped the handlers
          // would end with another code and fail the test as well.
          _exit(gExitSource->mixes == gMixesAtExit ? 7 : 8);
        });
        Kivo::KivoAppBase app;
        app.HardExit(0);
      },
      ::testing::ExitedWithCode(7), "");
}

} // namespace
