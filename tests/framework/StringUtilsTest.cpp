/*
 * Checks the text helpers through tables of inputs and expected results: case and code page
 * conversion, trimming, number parsing, XML entities, searching, ordering and formatting. The
 * parsers return success separately from the value, so their tests preload the value with a number
 * that must be overwritten. Most other helpers signal failure through the result itself, such as
 * an empty string or -1.
 */
#include "framework/StringUtils.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace Kivo;

TEST(StringUtils, CaseAndWidthConversions) {
  // Only ASCII letters change case; the byte 0xE9 passes through although it is a letter in code
  // page 1252.
  EXPECT_EQ(ToUpper("abc-XyZ 09\xE9"), "ABC-XYZ 09\xE9");
  EXPECT_EQ(ToLower("ABC-XyZ 09\xC9"), "abc-xyz 09\xC9");
  EXPECT_EQ(NarrowToWide("a\xE9\xFF"), (std::wstring{L'a', wchar_t(0xE9), wchar_t(0xFF)}));
  EXPECT_EQ(WideToNarrow(L"plain text"), "plain text");
  EXPECT_EQ(WideToNarrow(L"Caf\u00E9"), "Caf\xE9");
  // Neither code page has this character.
  EXPECT_EQ(WideToNarrow(std::wstring(L"ok") + wchar_t(0x4E2D)), "");
  const std::wstring longText(20000, L'w');
  EXPECT_EQ(WideToNarrow(longText), std::string(20000, 'w'));
}

TEST(StringUtils, BytesAbove127RoundTripThroughTheirCodePage) {
  std::string high;
  for (int b = 128; b < 256; ++b) {
    high.push_back(static_cast<char>(b));
  }
  struct Case {
    unsigned codePage;
    unsigned char byte;
    wchar_t character;
  } cases[] = {{1252, 0x80, 0x20AC}, {1252, 0x93, 0x201C}, {1252, 0xE9, 0x00E9},
               {1251, 0xC0, 0x0410}, {1251, 0xFF, 0x044F}, {1251, 0xB9, 0x2116}};
  for (const Case& c : cases) {
    EXPECT_EQ(NarrowToWide(std::string(1, static_cast<char>(c.byte)), c.codePage),
              std::wstring(1, c.character))
        << c.codePage << " byte " << int(c.byte);
  }
  for (unsigned codePage : {1252u, 1251u}) {
    SCOPED_TRACE(codePage);
    const std::wstring wide = NarrowToWide(high, codePage);
    // Some of these bytes have no character assigned in their page, yet each still has to give one
    // wide character and come back as the same byte.
    ASSERT_EQ(wide.size(), 128u);
    EXPECT_EQ(WideToNarrow(wide, codePage), high);
  }
  EXPECT_EQ(NarrowToWide(high), NarrowToWide(high, 1252)) << "the default page is 1252";
  // A reader that widens bytes one to one gives the controls 0x80..0x9F: they keep their byte.
  std::wstring widened;
  // The loop variable is unsigned because a signed char above 127 would be widened as a negative
  // number.
  for (unsigned char b : high) {
    widened.push_back(static_cast<wchar_t>(b));
  }
  EXPECT_EQ(WideToNarrow(widened), high);
  EXPECT_EQ(WideToNarrow(std::wstring(1, wchar_t(0x0410)), 1252), "") << "Cyrillic has no byte in 1252";
  EXPECT_EQ(WideToNarrow(std::wstring(1, wchar_t(0x00E9)), 1251), "") << "nor e-acute in 1251";
}

TEST(StringUtils, TrimString) {
  EXPECT_EQ(TrimString("  \t a b \r\n"), "a b");
  EXPECT_EQ(TrimString(" \t\n "), "");
  EXPECT_EQ(TrimString(""), "");
  EXPECT_EQ(TrimString("x"), "x");
}

// A failed parse sets the value to 0. A lone "-" or "0x" counts as 0, "x" works without its
// leading zero, and "4294967295" wraps around 32 bits to -1.
TEST(StringUtils, StringToInteger) {
  const struct {
    const char* text;
    bool ok;
    int value;
  } cases[] = {
      {"-42", true, -42},       {"0x1A", true, 26},
      {"0X1f", true, 31},       {"-x1F", true, -31},
      {"1x2", false, 0},        {"12a", false, 0},
      {"", false, 0},           {"-", true, 0},
      {"0x", true, 0},          {"007", true, 7},
      {"0xg", false, 0},        {"1 ", false, 0},
      {"4294967295", true, -1}, {"0x7FFFFFFF", true, 2147483647},
  };
  for (const auto& c : cases) {
    int value = 12345;
    EXPECT_EQ(StringToInteger(c.text, value), c.ok) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

// Digits with at most one point and an optional minus are accepted; an exponent or a plus sign is
// refused.
TEST(StringUtils, StringToDouble) {
  const struct {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"3.25", true, 3.25},  {"-0.5", true, -0.5}, {"1e3", false, 0.0}, {"", false, 0.0},   {"7", true, 7.0},
      {"1.2.3", false, 0.0}, {".5", true, 0.5},    {"12.", true, 12.0}, {"+1", false, 0.0},
  };
  for (const auto& c : cases) {
    double value = 99.0;
    EXPECT_EQ(StringToDouble(c.text, value), c.ok) << c.text;
    EXPECT_DOUBLE_EQ(value, c.value) << c.text;
  }
}

TEST(StringUtils, ThousandsSeparated) {
  EXPECT_EQ(ThousandsSeparated(0), "0");
  EXPECT_EQ(ThousandsSeparated(999), "999");
  EXPECT_EQ(ThousandsSeparated(1000), "1,000");
  EXPECT_EQ(ThousandsSeparated(123456), "123,456");
  EXPECT_EQ(ThousandsSeparated(1234567), "1,234,567");
  EXPECT_EQ(ThousandsSeparated(2147483647), "2,147,483,647");
  // A negative number gives an empty string, not a formatted one.
  EXPECT_EQ(ThousandsSeparated(-5), "");
}

TEST(StringUtils, DecodeXmlEntities) {
  EXPECT_EQ(DecodeXmlEntities("x&lt;y&gt;z"), "x<y>z");
  EXPECT_EQ(DecodeXmlEntities("&amp;&quot;&apos;&nbsp;&cr;"), "&\"' \n");
  // Everything from "&" to the next ";" is taken as an entity, and an unknown one shrinks to "&".
  // That is why "a & b;c" below loses its " b". Without a ";" the text stays as it is.
  EXPECT_EQ(DecodeXmlEntities("a&foo;b"), "a&b");
  EXPECT_EQ(DecodeXmlEntities("&LT;"), "&");
  EXPECT_EQ(DecodeXmlEntities("tail & no end"), "tail & no end");
  EXPECT_EQ(DecodeXmlEntities("a & b;c"), "a &c");
  EXPECT_EQ(DecodeXmlEntitiesWide(L"x&lt;y&amp;&bad;&"), L"x<y&&&");
}

TEST(StringUtils, FindNoCase) {
  EXPECT_EQ(FindNoCase("Hello World", "WORLD"), 6);
  EXPECT_EQ(FindNoCase("abc", "cd"), -1);
  EXPECT_EQ(FindNoCase("abc", ""), 0);
  // An empty search text is found at 0, except in an empty string, where the answer is -1.
  EXPECT_EQ(FindNoCase("", ""), -1);
  EXPECT_EQ(FindNoCase("aaAB", "ab"), 2);
}

TEST(StringUtils, CaseInsensitiveOrdering) {
  CaseInsensitiveLess less;
  EXPECT_FALSE(less("ABC", "abc"));
  EXPECT_FALSE(less("abc", "ABC"));
  EXPECT_TRUE(less("abc", "ABD"));
  EXPECT_TRUE(less("ab", "abc"));
  // Letters compare as lower case, so '_' (0x5F) sorts before 'Z'.
  EXPECT_TRUE(less("_", "Z"));
  std::map<std::string, int, CaseInsensitiveLess> map;
  map["Image"] = 1;
  // Both spellings are the same key, so this overwrites the first entry instead of adding one.
  map["IMAGE"] = 2;
  EXPECT_EQ(map.size(), 1u);
  EXPECT_EQ(map["image"], 2);
}

TEST(StringUtils, FormatStringAtEverySizeBoundary) {
  EXPECT_EQ(FormatString("%d-%s-%.2f", 7, "x", 1.5), "7-x-1.50");
  // The lengths sit on and around 160 and its double, 320, where a buffer is exactly full or one
  // character short.
  for (std::size_t length : {159u, 160u, 161u, 320u, 321u, 5000u}) {
    const std::string text(length, 'k');
    EXPECT_EQ(FormatString("%s", text.c_str()), text) << length;
  }
  // Arguments survive the retry: the second formatting sees the same values.
  const std::string filler(300, 'f');
  // An argument list that has been read once cannot be read again, so a second pass needs a fresh
  // copy of it.
  EXPECT_EQ(FormatString("%s|%d|%s", filler.c_str(), 42, "end"), filler + "|42|end");
  // The largest text is 1,310,720 characters.
  const std::string huge(1400000, 'h');
  // Longer text is cut at the limit, which is 160 doubled 13 times; it is not rejected.
  EXPECT_EQ(FormatString("%s", huge.c_str()).size(), 1310720u);
}

} // namespace
