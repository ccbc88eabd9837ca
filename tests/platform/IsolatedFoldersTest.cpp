// The test programs' own folders: one root per run, which holds the folders of the processes
// that death tests start as well, so that none is left behind in the temporary folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(IsolatedFoldersDeathTest, AChildProcessKeepsItsFoldersInsideTheRunsRoot) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* root = std::getenv("KIVO_TEST_ROOT");
  ASSERT_NE(root, nullptr);
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "TMPDIR"}) {
    const std::string folder = std::getenv(name);
    EXPECT_EQ(folder.rfind(std::string(root) + "/", 0), 0u) << name << " " << folder;
  }
  // The child ends through exit(), as the program's fatal paths do.
  EXPECT_EXIT(
      {
        std::fprintf(stderr, "home=%s|\n", std::getenv("HOME"));
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "home=" + std::string(root) + "/child-[^/|]+/HOME\\|");
  // A child that ends through exit() takes its folders with it.
  for (const auto& entry : fs::directory_iterator(root)) {
    EXPECT_NE(entry.path().filename().string().rfind("child-", 0), 0u) << entry.path();
  }
}

} // namespace
