/*
 * Checks path handling done purely on text, with no file needing to exist: resolving a path
 * against a base, splitting off folder and stem, and adding or removing a final separator.
 */
#include "framework/PathUtils.h"

#include <gtest/gtest.h>

namespace {

using namespace Kivo;

TEST(PathUtils, ResolveRelativePath) {
  // A backslash in either input makes the whole result use backslashes. A rooted path keeps only
  // the base's drive, and ".." that cannot be resolved against a relative base is kept.
  const struct {
    const char* path;
    const char* base;
    const char* expected;
  } cases[] = {
      {"..\\fonts\\a.txt", "C:\\game\\data", "C:\\game\\fonts\\a.txt"},
      {"/x/y", "C:\\game", "C:\\x\\y"},
      {"..\\..\\x", "a\\b", "x"},
      {"a/b\\c", "", "a\\b\\c"},
      {"a/b/c", "", "a/b/c"},
      {"D:\\other", "C:\\game", "D:\\other"},
      {".\\images\\x.png", "data\\", "data\\images\\x.png"},
      {"../../up", "..", "../../../up"},
      {"../fonts/a.txt", "/opt/game/data", "/opt/game/fonts/a.txt"},
      {"/abs/file", "/opt/game", "/abs/file"},
      {"name.txt", "base", "base/name.txt"},
      // Above the root is the root.
      {"../../x", "/a", "/x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ResolveRelativePath(c.path, c.base), c.expected) << c.path << " on " << c.base;
  }
}

TEST(PathUtils, PartsOfAPathWithBothSeparators) {
  EXPECT_EQ(DirectoryOf("a/b\\c.txt"), "a/b");
  EXPECT_EQ(DirectoryOf("a\\b/c.txt"), "a\\b");
  EXPECT_EQ(DirectoryOf("file.txt"), "");
  // Only the last extension is dropped, and a dot in a folder name does not count.
  EXPECT_EQ(FileStemOf("a/b\\c.tar.gz"), "c.tar");
  EXPECT_EQ(FileStemOf("dir.x\\file"), "file");
  EXPECT_EQ(FileStemOf("dir.x/file"), "file");
  EXPECT_EQ(FileStemOf("plain"), "plain");
  EXPECT_EQ(FileStemOf("image.png"), "image");
  EXPECT_EQ(FileStemOf("data\\"), "");
}

TEST(PathUtils, TrailingSlashes) {
  EXPECT_EQ(RemoveTrailingSlash("C:\\"), "C:");
  EXPECT_EQ(RemoveTrailingSlash("a/b/"), "a/b");
  EXPECT_EQ(RemoveTrailingSlash("a/b"), "a/b");
  EXPECT_EQ(RemoveTrailingSlash(""), "");
  // An empty path stays empty; a separator would turn it into the root.
  EXPECT_EQ(AddTrailingSlash(""), "");
  EXPECT_EQ(AddTrailingSlash("a"), "a\\");
  EXPECT_EQ(AddTrailingSlash("a/"), "a/");
  EXPECT_EQ(AddTrailingSlash("a\\"), "a\\");
}

} // namespace
