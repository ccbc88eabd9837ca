// Saves that survive a kill: a child process writes demo files (over one name) or screenshots
// (under new numbers) as fast as it can and is killed with SIGKILL at a random moment, again and
// again. After every kill the demo file is a whole recording (never empty, never torn) and every
// screenshot is a whole picture. KIVO_KILL_ROUNDS sets the rounds of each kind (default 12).
#include "DevToolsFixture.h"

#include "framework/DemoFile.h"
#include "resources/ImageLib.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace Kivo::test {
namespace {

namespace fs = std::filesystem;

// The recording a child saves as its n-th: its seed, update count and stream all tell n.
Kivo::Buffer StreamOf(std::uint32_t n) {
  Kivo::Buffer stream;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n % 7 + 1) * 64 * 1024,
                                  static_cast<std::uint8_t>(n));
  stream.PutBytes(bytes.data(), static_cast<int>(bytes.size()));
  return stream;
}

fs::path Ready(const fs::path& folder) {
  return folder / "ready";
}

// The child's body: runs only when the parent starts it.
TEST(SaveKillChild, DISABLED_SavesUntilKilled) {
  const char* kind = std::getenv("KIVO_SAVE_CHILD");
  const char* where = std::getenv("KIVO_SAVE_FOLDER");
  if (kind == nullptr || where == nullptr) {
    GTEST_SKIP() << "started by the kill loop only";
  }
  const fs::path folder = where;
  if (std::string(kind) == "demo") {
    Kivo::KivoAppBase app;
    app.demoFileName = (folder / "run.dmo").string();
    for (std::uint32_t n = 1;; ++n) {
      app.recordingDemo = true;
      app.randomSeed = n;
      app.updateCount = static_cast<int>(n);
      app.demoBuffer = StreamOf(n);
      app.SaveDemoFile();
      if (n == 1) {
        std::ofstream(Ready(folder)) << "1";
      }
    }
  }
  // The pictures go to the parent's pictures folder, which it checks.
  if (const char* home = std::getenv("KIVO_SAVE_HOME")) {
    setenv("HOME", home, 1);
  }
  Headless().SetDesktopMode({1024, 768, 32, 60});
  DevApp app;
  app.InitApp();
  ASSERT_TRUE(app.initialized);
  app.DrawNow();
  for (int n = 1;; ++n) {
    app.SaveScreenshot();
    if (n == 1) {
      std::ofstream(Ready(folder)) << "1";
    }
  }
}

// Starts the child, waits for its first whole save, lets it run a random while, and kills it.
void RunAndKill(const std::string& kind, const fs::path& folder, std::mt19937& random) {
  fs::remove(Ready(folder));
  pid_t child = fork();
  if (child == 0) {
    setenv("KIVO_SAVE_CHILD", kind.c_str(), 1);
    setenv("KIVO_SAVE_FOLDER", folder.c_str(), 1);
    setenv("KIVO_SAVE_HOME", std::getenv("HOME"), 1);
    execl("/proc/self/exe", "test_devtools", "--gtest_also_run_disabled_tests",
          "--gtest_filter=SaveKillChild.DISABLED_SavesUntilKilled", static_cast<char*>(nullptr));
    _exit(91);
  }
  ASSERT_GT(child, 0);
  for (int waited = 0; !fs::exists(Ready(folder)) && waited < 20000; ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::this_thread::sleep_for(
      std::chrono::microseconds(std::uniform_int_distribution<int>(0, 30000)(random)));
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << status;
}

int Rounds() {
  const char* rounds = std::getenv("KIVO_KILL_ROUNDS");
  return rounds != nullptr && std::atoi(rounds) > 0 ? std::atoi(rounds) : 12;
}

TEST(SaveKill, ADemoFileKilledWhileSavingIsStillAWholeRecording) {
  const fs::path folder = fs::path(std::getenv("HOME")) / "kill-demo";
  fs::create_directories(folder);
  std::mt19937 random(35);
  for (int round = 0; round < Rounds(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    RunAndKill("demo", folder, random);
    std::ifstream in(folder / "run.dmo", std::ios::binary);
    ASSERT_TRUE(in) << "the recording is lost";
    const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    Kivo::DemoFileContents contents;
    std::string error;
    Kivo::ParseDemoFile(bytes.data(), bytes.size(), "", contents, error); // for the version it holds
    const std::string version = contents.productVersion;
    contents = {};
    ASSERT_TRUE(Kivo::ParseDemoFile(bytes.data(), bytes.size(), version, contents, error)) << error;
    const Kivo::Buffer whole = StreamOf(contents.seed);
    EXPECT_EQ(contents.totalUpdates, static_cast<int>(contents.seed));
    ASSERT_EQ(contents.stream.size(), static_cast<std::size_t>(whole.ByteLength())) << "a torn recording";
    EXPECT_TRUE(std::equal(contents.stream.begin(), contents.stream.end(), whole.Data()));
  }
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "run.dmo" || name == "run.dmo.tmp" || name == "ready") << name;
  }
}

TEST(SaveKill, AScreenshotKilledWhileSavingLeavesOnlyWholePictures) {
  const fs::path folder = fs::path(std::getenv("HOME")) / "kill-shots";
  fs::create_directories(folder);
  fs::remove_all(DevApp::PicturesFolder());
  std::mt19937 random(35);
  std::size_t whole = 0;
  for (int round = 0; round < Rounds(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    RunAndKill("screenshot", folder, random);
    std::size_t pictures = 0;
    for (const auto& entry : fs::directory_iterator(DevApp::ScreenshotFolder())) {
      if (entry.path().extension() != ".png") {
        continue;
      }
      ++pictures;
      std::unique_ptr<ImageLib::Image> png = ImageLib::LoadPngImage(entry.path().string());
      ASSERT_NE(png, nullptr) << entry.path() << " is broken";
      EXPECT_EQ(png->GetWidth(), 800);
      EXPECT_EQ(png->GetHeight(), 600);
    }
    EXPECT_GT(pictures, whole) << "each round adds its first picture at least";
    whole = pictures;
  }
}

} // namespace
} // namespace Kivo::test
