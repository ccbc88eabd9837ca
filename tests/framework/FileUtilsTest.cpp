/*
 * Exercises the file helpers against the real file system: creating and deleting directory trees,
 * reading modification times and replacing a file in one step. Each test works in a folder of its
 * own under HOME, which SetUp empties beforehand, so the tests share no files. Paths are passed
 * with forward and backward slashes mixed, because the helpers accept both on a system that only
 * knows the first. The outcome is then checked through std::filesystem, independently of the
 * helpers.
 */
#include "framework/FileUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utime.h>

namespace {

namespace fs = std::filesystem;

class FileUtilsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // HOME must be set, since a path cannot be built from a null pointer. Whatever already sits
    // under the test's name there is deleted.
    mRoot = fs::path(std::getenv("HOME")) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(mRoot);
    fs::create_directories(mRoot);
  }

  // The temporary stream closes at the end of the statement, so the file is complete on return.
  // The parent folder must exist; otherwise no file appears and no error is raised.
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
    // The mask drops the set-id and sticky bits, which a folder can inherit from its parent, and
    // leaves the nine access bits: 0700.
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
  // Only the named folder goes; its parent stays.
  EXPECT_TRUE(fs::exists(mRoot));
}

TEST_F(FileUtilsTest, DeleteDirectoryTreeNeverFollowsLinks) {
  fs::create_directories(mRoot / "victim");
  Touch(mRoot / "victim" / "precious");
  fs::create_directories(mRoot / "dump");
  // One link leads to a folder and one to a file. Both must be removed as links, leaving what they
  // point to alone.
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

// Each refusal is reported as false: an empty path, the root and a folder that does not exist.
TEST_F(FileUtilsTest, DeleteDirectoryTreeRefusesShortAndMissingPaths) {
  EXPECT_FALSE(Kivo::DeleteDirectoryTree(""));
  EXPECT_FALSE(Kivo::DeleteDirectoryTree("/"));
  EXPECT_FALSE(Kivo::DeleteDirectoryTree((mRoot / "missing").string()));
}

TEST_F(FileUtilsTest, ModificationTimeInSecondsSince1970) {
  Touch(mRoot / "dated.txt");
  // The first value is the access time and the second the modification time; they differ so that a
  // mix-up would show.
  const utimbuf times{1600000000, 1234567890};
  ASSERT_EQ(utime((mRoot / "dated.txt").c_str(), &times), 0);
  EXPECT_EQ(Kivo::GetFileModificationTime((mRoot / "dated.txt").string()), 1234567890);
  // A pattern works in place of a name and ignores case, so "*.TXT" finds dated.txt. A missing
  // file or a pattern without a match gives 0.
  EXPECT_EQ(Kivo::GetFileModificationTime(mRoot.string() + "\\*.TXT"), 1234567890);
  EXPECT_EQ(Kivo::GetFileModificationTime((mRoot / "none.txt").string()), 0);
  EXPECT_EQ(Kivo::GetFileModificationTime(mRoot.string() + "/*.png"), 0);
}

} // namespace

namespace {

// A file that cannot be opened reads as an empty string.
std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A replacement that fails at any step leaves the old file whole and no temporary file behind;
// one that succeeds leaves only the new file.
TEST_F(FileUtilsTest, AReplacedFileIsTheOldOneUntilTheNewOneIsWhole) {
  const fs::path file = mRoot / "saved.dat";
  std::ofstream(file, std::ios::binary) << "old bytes";
  // Both cases write the same bytes, so only the writer's return value decides whether the
  // replacement happens.
  const struct {
    const char* name;
    bool writes;   // the writer reports every write as done
    bool replaced; // the new bytes are the file's afterwards
  } cases[] = {{"a write fails half way", false, false}, {"every write goes", true, true}};
  for (const auto& c : cases) {
    // Restores the old content so that each case starts from the same file.
    std::ofstream(file, std::ios::binary) << "old bytes";
    const bool done = Kivo::ReplaceFileWith(file.string(), [&](const std::string& temporary) {
      std::ofstream(temporary, std::ios::binary) << "new by"; // the partial file a failure leaves
      return c.writes;
    });
    EXPECT_EQ(done, c.replaced) << c.name;
    EXPECT_EQ(Contents(file), c.replaced ? "new by" : "old bytes") << c.name;
    EXPECT_FALSE(fs::exists(file.string() + ".tmp")) << c.name;
  }
  EXPECT_TRUE(Kivo::ReplaceFileWithBytes(file.string(), "abc", 3));
  EXPECT_EQ(Contents(file), "abc");
  // A missing folder makes the replacement fail; it is not created along the way.
  EXPECT_FALSE(Kivo::ReplaceFileWithBytes((mRoot / "no-folder" / "x.dat").string(), "abc", 3));
  EXPECT_FALSE(fs::exists(mRoot / "no-folder"));
}

} // namespace
