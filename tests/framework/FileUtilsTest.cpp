#include "framework/FileUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utime.h>

namespace {

namespace fs = std::filesystem;

class FileUtilsTest : public ::testing::Test {
protected:
  void SetUp() override {
    mRoot = fs::path(std::getenv("HOME")) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(mRoot);
    fs::create_directories(mRoot);
  }

  static void Touch(const fs::path& path) { std::ofstream(path) << "data"; }

  fs::path mRoot;
};

TEST_F(FileUtilsTest, MakeDirectoriesCreatesEveryLevelWithEitherSeparator) {
  Kivo::MakeDirectories(mRoot.string() + "\\one/two\\three");
  EXPECT_TRUE(fs::is_directory(mRoot / "one" / "two" / "three"));
  // Existing levels and a trailing separator are no error.
  Kivo::MakeDirectories(mRoot.string() + "/one/two/four/");
  EXPECT_TRUE(fs::is_directory(mRoot / "one" / "two" / "four"));
  // What the program keeps per user is for that user alone.
  for (const fs::path& made : {mRoot / "one", mRoot / "one" / "two" / "three"}) {
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all) << made;
  }
}

TEST_F(FileUtilsTest, DeleteDirectoryTreeRemovesEverything) {
  fs::create_directories(mRoot / "tree" / "sub" / "deeper");
  Touch(mRoot / "tree" / "a.txt");
  Touch(mRoot / "tree" / "sub" / "b");
  Touch(mRoot / "tree" / "sub" / "deeper" / "c.png");
  EXPECT_TRUE(Kivo::DeleteDirectoryTree(mRoot.string() + "\\tree"));
  EXPECT_FALSE(fs::exists(mRoot / "tree"));
  EXPECT_TRUE(fs::exists(mRoot));
}

TEST_F(FileUtilsTest, DeleteDirectoryTreeNeverFollowsLinks) {
  fs::create_directories(mRoot / "victim");
  Touch(mRoot / "victim" / "precious");
  fs::create_directories(mRoot / "dump");
  fs::create_directory_symlink(mRoot / "victim", mRoot / "dump" / "link");
  fs::create_symlink(mRoot / "victim" / "precious", mRoot / "dump" / "file-link");
  EXPECT_TRUE(Kivo::DeleteDirectoryTree((mRoot / "dump").string()));
  EXPECT_FALSE(fs::exists(mRoot / "dump"));
  EXPECT_TRUE(fs::exists(mRoot / "victim" / "precious"));

  // A link in place of the folder itself is refused.
  fs::create_directory_symlink(mRoot / "victim", mRoot / "planted");
  EXPECT_FALSE(Kivo::DeleteDirectoryTree((mRoot / "planted").string()));
  EXPECT_TRUE(fs::exists(mRoot / "victim" / "precious"));
}

TEST_F(FileUtilsTest, DeleteDirectoryTreeRefusesShortAndMissingPaths) {
  EXPECT_FALSE(Kivo::DeleteDirectoryTree(""));
  EXPECT_FALSE(Kivo::DeleteDirectoryTree("/"));
  EXPECT_FALSE(Kivo::DeleteDirectoryTree((mRoot / "missing").string()));
}

TEST_F(FileUtilsTest, ModificationTimeInSecondsSince1970) {
  Touch(mRoot / "dated.txt");
  const utimbuf times{1600000000, 1234567890};
  ASSERT_EQ(utime((mRoot / "dated.txt").c_str(), &times), 0);
  EXPECT_EQ(Kivo::GetFileModificationTime((mRoot / "dated.txt").string()), 1234567890);
  EXPECT_EQ(Kivo::GetFileModificationTime(mRoot.string() + "\\*.TXT"), 1234567890);
  EXPECT_EQ(Kivo::GetFileModificationTime((mRoot / "none.txt").string()), 0);
  EXPECT_EQ(Kivo::GetFileModificationTime(mRoot.string() + "/*.png"), 0);
}

} // namespace
