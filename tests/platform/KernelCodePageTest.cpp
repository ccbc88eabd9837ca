/*
 * Checks conversion between byte strings and wide strings through the Win32 code page calls, and
 * between UTF-16 bytes and wide strings through KivoUtf16. Round trips go through ToWide and
 * ToBytes, which measure, allocate and then convert. Tests of lengths, flags and failures call the
 * API directly, because they look at the returned count and the last error.
 */
#include "platform/win32/kernel/Utf16.h"
#include "platform/win32/Windows.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Asks for the length with a null buffer, then converts into a string of exactly that size and
// expects the same count again. A result of 0, from empty input or a failure, gives an empty
// string. The byte count is explicit, so no terminator ends up in the result.
std::wstring ToWide(UINT codePage, const std::string& bytes, DWORD flags = 0) {
  const int needed =
      MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(needed > 0 ? needed : 0), L'\0');
  if (needed > 0) {
    EXPECT_EQ(MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                                  needed),
              needed);
  }
  return wide;
}

// The reverse of ToWide, with the same two calls. usedDefault goes to both, so after a conversion
// it holds what the second call reported.
std::string ToBytes(UINT codePage, const std::wstring& wide, BOOL* usedDefault = nullptr) {
  const int needed = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, usedDefault);
  std::string bytes(static_cast<std::size_t>(needed > 0 ? needed : 0), '\0');
  if (needed > 0) {
    EXPECT_EQ(WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(),
                                  needed, nullptr, usedDefault),
              needed);
  }
  return bytes;
}

TEST(KernelCodePages, SingleBytePagesMapTheirSpecialCharacters) {
  const struct {
    UINT codePage;
    unsigned char byte;
    // Bytes 0x81 in 1252 and 0x98 in 1251 have no character of their own; they map to the control
    // code of the same value, so they too survive the way back.
    wchar_t character;
  } cases[] = {
      {1252, 0x80, 0x20AC}, {1252, 0x8A, 0x0160}, {1252, 0x99, 0x2122},   {1252, 0x9F, 0x0178},
      {1252, 0x81, 0x0081}, {1252, 0xE9, 0x00E9}, {CP_ACP, 0x80, 0x20AC}, {1251, 0x80, 0x0402},
      {1251, 0x88, 0x20AC}, {1251, 0xA8, 0x0401}, {1251, 0xB9, 0x2116},   {1251, 0xC0, 0x0410},
      {1251, 0xFF, 0x044F}, {1251, 0x98, 0x0098}, {1251, 0x41, L'A'},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testing::Message() << testCase.codePage << " byte " << int(testCase.byte));
    EXPECT_EQ(ToWide(testCase.codePage, std::string(1, static_cast<char>(testCase.byte))),
              std::wstring(1, testCase.character));
    EXPECT_EQ(ToBytes(testCase.codePage, std::wstring(1, testCase.character)),
              std::string(1, static_cast<char>(testCase.byte)));
  }
  // Ties the CP_ACP row above to page 1252.
  EXPECT_EQ(GetACP(), 1252u);
}

TEST(KernelCodePages, EveryByteRoundTripsAndCyrillicTextConverts) {
  for (UINT codePage : {1251u, 1252u}) {
    std::string all;
    for (int byte = 1; byte < 256; ++byte) {
      all += static_cast<char>(byte);
    }
    const std::wstring wide = ToWide(codePage, all);
    // One wide character per byte: 255 in, 255 out.
    ASSERT_EQ(wide.size(), all.size());
    // Starts as TRUE so that the check below shows the call clears it.
    BOOL usedDefault = TRUE;
    EXPECT_EQ(ToBytes(codePage, wide, &usedDefault), all) << codePage;
    EXPECT_FALSE(usedDefault);
  }
  const std::string privet = "\xCF\xF0\xE8\xE2\xE5\xF2";
  EXPECT_EQ(ToWide(1251, privet), L"\u041F\u0440\u0438\u0432\u0435\u0442");
  EXPECT_EQ(ToBytes(1251, L"\u041F\u0440\u0438\u0432\u0435\u0442"), privet);
}

TEST(KernelCodePages, UnmappableCharactersBecomeTheDefault) {
  BOOL usedDefault = FALSE;
  // Neither U+0436 nor U+4E2D exists in 1252; each turns into one question mark and the letters
  // around them stay.
  EXPECT_EQ(ToBytes(1252, L"a\u0436b\u4E2D", &usedDefault), "a?b?");
  EXPECT_TRUE(usedDefault);
  EXPECT_EQ(ToBytes(1251, L"\u00E9"), "?");
  char out[4] = {};
  // The caller's "#" takes the place of the question mark. Two characters with an explicit length
  // give two bytes and no terminator, so the string below is built from a count.
  EXPECT_EQ(WideCharToMultiByte(1251, 0, L"x\u00E9", 2, out, sizeof(out), "#", &usedDefault), 2);
  EXPECT_EQ(std::string(out, 2), "x#");
}

TEST(KernelCodePages, Utf8BothWaysWithReplacementForBadInput) {
  const std::wstring text = L"\u00E9\u20AC\U0001F600z";
  // The characters take 2, 3, 4 and 1 bytes, 10 in all.
  const std::string utf8 = "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";
  EXPECT_EQ(ToBytes(CP_UTF8, text), utf8);
  EXPECT_EQ(ToWide(CP_UTF8, utf8), text);
  const struct {
    const char* bytes;
    const wchar_t* text;
  } bad[] = {
      {"a\xFF"
       "b",
       L"a\uFFFDb"},       // never a lead byte
      {"\xC3", L"\uFFFD"}, // cut short
      {"\xE2\x82"
       "x",
       L"\uFFFDx"},                            // one replacement for the whole cut sequence
      {"\xC0\xAF", L"\uFFFD\uFFFD"},           // overlong
      {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"}, // an encoded surrogate
  };
  for (const auto& testCase : bad) {
    SCOPED_TRACE(testCase.bytes);
    EXPECT_EQ(ToWide(CP_UTF8, testCase.bytes), testCase.text);
    SetLastError(0);
    // The same input that is repaired without the flag must fail as a whole with it, even when
    // only a length is asked for.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, testCase.bytes, -1, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
  }
  // A lone surrogate has no UTF-8 form; the three bytes are the encoding of U+FFFD.
  EXPECT_EQ(ToBytes(CP_UTF8, std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");
}

TEST(KernelCodePages, LengthConventions) {
  // -1: terminated input; the count includes the terminator, which is written too.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, "abc", -1, nullptr, 0), 4);
  wchar_t wide[8];
  // The filler makes it visible which elements a call has written.
  std::fill(std::begin(wide), std::end(wide), L'X');
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, "abc", -1, wide, 8), 4);
  // The explicit length keeps the terminator in the comparison; without it the string would end
  // after "abc".
  EXPECT_EQ(std::wstring(wide, 4), std::wstring(L"abc\0", 4));
  // An explicit length writes no terminator.
  std::fill(std::begin(wide), std::end(wide), L'X');
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 3, wide, 8), 3);
  EXPECT_EQ(wide[3], L'X');
  // Three bytes for the euro sign and one for the terminator.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"\u20AC", -1, nullptr, 0, nullptr, nullptr), 4);
  EXPECT_EQ(WideCharToMultiByte(1251, 0, L"\u0416\u0416", 2, nullptr, 0, nullptr, nullptr), 2);

  char narrow[2];
  const struct {
    const char* what;
    // Held as a function so that the call runs in the loop below, after the last error is cleared,
    // and not while the table is built.
    std::function<int()> call;
    LONG error;
  } failures[] = {
      {"short wide buffer", [&] { return MultiByteToWideChar(CP_ACP, 0, "abc", -1, wide, 3); },
       ERROR_INSUFFICIENT_BUFFER},
      {"short narrow buffer",
       [&] { return WideCharToMultiByte(1252, 0, L"abcd", 4, narrow, 2, nullptr, nullptr); },
       ERROR_INSUFFICIENT_BUFFER},
      {"empty input", [&] { return MultiByteToWideChar(CP_ACP, 0, "abc", 0, wide, 8); },
       ERROR_INVALID_PARAMETER},
      {"null input", [&] { return MultiByteToWideChar(CP_ACP, 0, nullptr, 3, wide, 8); },
       ERROR_INVALID_PARAMETER},
      {"null output", [&] { return MultiByteToWideChar(CP_ACP, 0, "abc", 3, nullptr, 8); },
       ERROR_INVALID_PARAMETER},
      {"unknown page", [&] { return MultiByteToWideChar(936, 0, "abc", 3, wide, 8); },
       ERROR_INVALID_PARAMETER},
      {"UTF-8 with a default",
       [&] { return WideCharToMultiByte(CP_UTF8, 0, L"abc", 3, nullptr, 0, "?", nullptr); },
       ERROR_INVALID_PARAMETER},
      {"UTF-8 with precomposed",
       [&] { return MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "abc", 3, wide, 8); }, ERROR_INVALID_FLAGS},
      {"precomposed and composite",
       [&] { return MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED | MB_COMPOSITE, "a", 1, wide, 8); },
       ERROR_INVALID_FLAGS},
  };
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.what);
    SetLastError(0);
    EXPECT_EQ(failure.call(), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(failure.error));
  }
}

TEST(KernelUtf16, DecodesPairsAndKeepsLoneSurrogatesThroughARoundTrip) {
  // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The unit D800 is followed
  // by 'x', not by a low surrogate, and so stands alone. That makes 12 bytes of units and one left
  // over.
  const std::vector<std::uint8_t> little = {'H',  0,    0x16, 0x04, 0x3D, 0xD8, 0x00,
                                            0xDE, 0x00, 0xD8, 'x',  0,    0x7F};
  const std::wstring text = KivoUtf16::Decode(little.data(), little.size());
  EXPECT_EQ(text, std::wstring(L"H\u0416\U0001F600") + static_cast<wchar_t>(0xD800) + L"x");
  // The odd last byte is dropped; everything else comes back byte for byte.
  EXPECT_EQ(KivoUtf16::Encode(text), std::vector<std::uint8_t>(little.begin(), little.end() - 1));

  // The high byte comes first here: 04 16 is U+0416.
  const std::vector<std::uint8_t> big = {0x04, 0x16, 0xD8, 0x3D, 0xDE, 0x00};
  EXPECT_EQ(KivoUtf16::Decode(big.data(), big.size(), KivoUtf16::ByteOrder::BigEndian), L"\u0416\U0001F600");
  EXPECT_EQ(KivoUtf16::Encode(L"\u0416\U0001F600", KivoUtf16::ByteOrder::BigEndian), big);
}

} // namespace
