// The end of a replay: whatever stops it (its last event, damage, a cut, a loading thread that is
// never noticed) and whatever the watcher pressed (fast-forward to a point, to the end, for ever,
// one step), the program keeps reading its window, so closing the window ends it.
#include "DemoSession.h"

#include "framework/DemoFile.h"
#include "framework/KivoAppBase.h"
#include "program/testscreen/TestApp.h"
#include "program/testscreen/TestScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string DemoPath(const char* name) {
  return std::string(std::getenv("XDG_DATA_HOME")) + "/" + name;
}

// Clicks the button, presses a key and moves about; the run is stopped (not closed) later, so the
// recording ends with its last input rather than with a close.
void ShortSession(TestApp& app, int update) {
  const Kivo::Rect& button = TestScreen::kButtonRect;
  if (update == 10) {
    DemoTest::PostClick(app.hwnd, button.mX + button.mWidth / 2, button.mY + button.mHeight / 2);
  } else if (update == 40) {
    DemoTest::PostKey(app.hwnd, 'A', 'a');
  } else if (update == 60) {
    PostMessageA(app.hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(300, 200));
  }
}

struct Watched {
  bool initialized = false;
  int updates = 0;
  std::vector<std::uint32_t> randoms;
  bool closedByWindow = false; // the close came from the window's queue
  bool hung = false;           // the loop went round without reading the window
};

// Plays a demo: posts `keys` as characters at update `keyUpdate` (0: before the first), and a window close
// once the replay stands still. A loop that goes on without an update and without reading that close is a
// hang: it is stopped and reported.
class WatchedPlayer : public TestApp {
public:
  std::string keys;
  int keyUpdate = 2;
  std::vector<std::uint32_t> randoms;
  bool hung = false;

  void UpdateOnce() override {
    TestApp::UpdateOnce();
    randoms.push_back(Kivo::gRandom.Next());
    if (updateCount == keyUpdate) {
      for (char key : keys) {
        PostMessageA(hwnd, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(key)), 1);
      }
    }
  }
  bool TimingStep(bool allowSleep) override {
    if (updateCount != mLastCount) {
      mLastCount = updateCount;
      mStill = 0;
    } else if (++mStill == 20 && !mClosePosted) {
      PostMessageA(hwnd, WM_CLOSE, 0, 0);
      mClosePosted = true;
    } else if (mStill > 200000) {
      hung = true;
      ShutdownApp();
    }
    return TestApp::TimingStep(allowSleep);
  }

private:
  int mLastCount = -1;
  int mStill = 0;
  bool mClosePosted = false;
};

Watched Play(const std::string& file, const std::string& keys = "", int keyUpdate = 2) {
  std::string demo = "-demofile=" + file;
  char name[] = "kivo";
  char play[] = "-play";
  char* argv[] = {name, play, demo.data(), nullptr};
  KivoSetCommandLine(3, argv);
  Watched watched;
  {
    WatchedPlayer app;
    app.keys = keys;
    app.keyUpdate = keyUpdate;
    app.InitApp();
    watched.initialized = app.initialized;
    if (keyUpdate == 0) {
      for (char key : keys) {
        PostMessageA(app.hwnd, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(key)), 1);
      }
    }
    if (app.initialized) {
      app.StartApp();
    }
    watched.updates = app.updateCount;
    watched.randoms = app.randoms;
    watched.closedByWindow = app.demoClosing;
    watched.hung = app.hung;
  }
  char* plain[] = {name, nullptr};
  KivoSetCommandLine(1, plain);
  return watched;
}

// The recording with its total of updates moved on by `extra`, so that the keys that aim a
// number of seconds before the end aim beyond the last event.
void AddToTotal(const std::string& file, int extra) {
  std::vector<std::uint8_t> bytes;
  {
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  Kivo::DemoFileContents contents;
  std::string error;
  ASSERT_TRUE(Kivo::ParseDemoFile(bytes.data(), bytes.size(), "", contents, error)) << error;
  Kivo::Buffer stream;
  stream.PutBytes(contents.stream.data(), static_cast<int>(contents.stream.size()));
  std::vector<std::uint8_t> out =
      Kivo::WriteDemoFile(contents.seed, contents.productVersion, {}, contents.totalUpdates + extra, stream);
  std::ofstream write(file, std::ios::binary | std::ios::trunc);
  write.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
}

class ReplayEnd : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    sFile = new std::string(DemoPath("short.dmo"));
    sRecorded = new DemoTest::Outcome(DemoTest::DemoSession<TestApp>::Record(*sFile, ShortSession, 120));
  }
  static void TearDownTestSuite() {
    delete sFile;
    delete sRecorded;
  }
  static std::string* sFile;
  static DemoTest::Outcome* sRecorded;
};
std::string* ReplayEnd::sFile = nullptr;
DemoTest::Outcome* ReplayEnd::sRecorded = nullptr;

// Fast-forward dispatches the events that fall due on the way, and at the end of the events it
// hands the loop back to the window: to the end, to a time past the last event, for ever, or
// one step at a time.
TEST_F(ReplayEnd, EveryFastForwardKeyReplaysTheRunAndThenTheWindowClosesIt) {
  ASSERT_TRUE(sRecorded->initialized);
  ASSERT_EQ(sRecorded->updates, 120);
  const std::string file = DemoPath("fast.dmo");
  std::filesystem::copy_file(*sFile, file, std::filesystem::copy_options::overwrite_existing);
  // 120 s before the end is the last event; 90 s to 5 s lie beyond it.
  AddToTotal(file, 12000);
  const struct {
    const char* keys;
    int at;
  } cases[] = {{"0", 2}, {"4", 2}, {"6", 5}, {"9", 2}, {"m", 2}, {"m", 70}, {"nnnnn", 8}, {"p0", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("keys ") + c.keys + " at update " + std::to_string(c.at));
    Watched played = Play(file, c.keys, c.at);
    ASSERT_TRUE(played.initialized);
    EXPECT_FALSE(played.hung) << "the loop went round without reading the window";
    EXPECT_TRUE(played.closedByWindow);
    // Up to its last event, which is the scripted move or later, the replay is the recorded run.
    EXPECT_GE(played.updates, 60);
    ASSERT_LE(played.randoms.size(), sRecorded->randoms.size());
    EXPECT_TRUE(std::equal(played.randoms.begin(), played.randoms.end(), sRecorded->randoms.begin()));
  }
}

// Recordings that end before their close (damaged, cut in their stream, only the display event,
// a run that crashed early, a run cut short): the message, then the
// window still closes the program.
TEST_F(ReplayEnd, ARecordingThatStopsEarlyStillClosesFromTheWindow) {
  ASSERT_TRUE(sRecorded->initialized);
  // The found files, made by the game, carry this program's version instead.
  const std::string version = Kivo::KivoAppBase().productVersion;
  std::vector<std::string> files;
  for (const char* name :
       {"damaged.dmo", "trunc-early.dmo", "trunc-mid.dmo", "crash-early.dmo", "only-display.dmo"}) {
    std::vector<std::uint8_t> bytes;
    std::ifstream in(std::string(KIVO_DEMO_CORPUS) + "/" + name, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    Kivo::DemoFileContents contents;
    std::string error;
    Kivo::ParseDemoFile(bytes.data(), bytes.size(), "", contents, error);
    const std::string own = contents.productVersion;
    contents = {};
    ASSERT_TRUE(Kivo::ParseDemoFile(bytes.data(), bytes.size(), own, contents, error))
        << name << ": " << error;
    Kivo::Buffer stream;
    stream.PutBytes(contents.stream.data(), static_cast<int>(contents.stream.size()));
    std::vector<std::uint8_t> out =
        Kivo::WriteDemoFile(contents.seed, version, contents.markers, contents.totalUpdates, stream);
    files.push_back(DemoPath(name));
    std::ofstream write(files.back(), std::ios::binary | std::ios::trunc);
    write.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  }
  // The short run cut inside its stream, a quarter of the way in.
  std::string cut;
  {
    std::vector<std::uint8_t> bytes;
    std::ifstream in(*sFile, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    Kivo::DemoFileContents contents;
    std::string error;
    ASSERT_TRUE(Kivo::ParseDemoFile(bytes.data(), bytes.size(), "", contents, error)) << error;
    Kivo::Buffer stream;
    stream.PutBytes(contents.stream.data(), static_cast<int>(contents.stream.size()) / 4);
    std::vector<std::uint8_t> out =
        Kivo::WriteDemoFile(contents.seed, contents.productVersion, {}, contents.totalUpdates, stream);
    files.push_back(DemoPath("cut.dmo"));
    cut = files.back();
    std::ofstream write(files.back(), std::ios::binary | std::ios::trunc);
    write.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  }
  for (const std::string& file : files) {
    for (const char* keys : {"", "0", "m"}) {
      SCOPED_TRACE(file + ", keys '" + keys + "'");
      Watched played = Play(file, keys, 0);
      ASSERT_TRUE(played.initialized);
      EXPECT_FALSE(played.hung) << "the loop went round without reading the window";
      EXPECT_TRUE(played.closedByWindow);
      if (file == cut) {
        EXPECT_LT(played.updates, sRecorded->updates);
      }
    }
  }
}

} // namespace
