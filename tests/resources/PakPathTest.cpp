/*
 * Pins the exact key that NormalizePakPath makes from a path, comparing whole strings over a table
 * of separator, dot and letter-case forms and then over bytes outside ASCII.
 */
#include "resources/PakPath.h"

#include <gtest/gtest.h>

// A ".." cancels the component before it, but one that opens the path stays, and a lone "." is not
// folded.
TEST(NormalizePakPath, UpperCasesFoldsSeparatorsAndDotDot) {
  const struct {
    const char* path;
    const char* key;
  } cases[] = {
      {"data/images/Back.png", "DATA\\IMAGES\\BACK.PNG"},
      {"data//images/../images/back.png", "DATA\\IMAGES\\BACK.PNG"},
      {"data\\/\\images\\x.png", "DATA\\IMAGES\\X.PNG"},
      {"a/b/../../c", "C"},
      {"a/b/../../../c", "C"},
      {"/lead/x", "\\LEAD\\X"},
      {"../up/x", "..\\UP\\X"},
      {"a/./b", "A\\.\\B"},
      {"a..b/c", "A..B\\C"},
      {"a/b/", "A\\B\\"},
      {"", ""},
      {"c:\\Elsewhere\\x", "C:\\ELSEWHERE\\X"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NormalizePakPath(c.path), c.key) << c.path;
  }
}

TEST(NormalizePakPath, BytesAboveAsciiAreKept) {
  // Each hex escape here must be followed by a character that is not a hex digit; a B directly
  // after \xff would be read as part of the escape.
  EXPECT_EQ(NormalizePakPath("\xe0\xff/b"), "\xe0\xff\\B");
}
