// The clipboard round trip through global blocks and the host's UTF-8 text.
#include "UserTestSupport.h"

#include <cstring>

using namespace UserTest;

namespace {

// Copies exactly the given bytes into a movable global block and returns it unlocked, ready for
// SetClipboardData. Passing sizeof a string literal's array includes its terminator. The caller
// owns the block until the clipboard accepts it.
HGLOBAL Block(const void* data, std::size_t bytes) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes);
  void* p = GlobalLock(block);
  std::memcpy(p, data, bytes);
  GlobalUnlock(block);
  return block;
}

class Clipboard : public WindowTest {};

TEST_F(Clipboard, TextPutOnTheClipboardComesBackInBothFormats) {
  HWND hwnd = MakeWindow();
  const char narrow[] = "Crash at 0x1234: caf\xE9"; // Windows-1252
  const wchar_t wide[] = L"Crash at 0x1234: caf\u00E9";
  ASSERT_TRUE(OpenClipboard(hwnd));
  ASSERT_TRUE(EmptyClipboard());
  // Once accepted, a block belongs to the clipboard, so the test does not free it.
  EXPECT_NE(SetClipboardData(CF_TEXT, Block(narrow, sizeof narrow)), nullptr);
  EXPECT_NE(SetClipboardData(CF_UNICODETEXT, Block(wide, sizeof wide)), nullptr);
  ASSERT_TRUE(CloseClipboard());

  std::string host;
  // Read after CloseClipboard. The host holds UTF-8, so the single byte E9 has become the pair C3
  // A9.
  ASSERT_TRUE(mHost->GetClipboardText(host));
  EXPECT_EQ(host, "Crash at 0x1234: caf\xC3\xA9");

  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE text = GetClipboardData(CF_TEXT);
  ASSERT_NE(text, nullptr);
  // The clipboard hands out a handle to a block it keeps; the test locks it to read and unlocks
  // it, but does not free it.
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(text)), narrow);
  GlobalUnlock(text);
  HANDLE unicode = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(unicode, nullptr);
  EXPECT_STREQ(static_cast<const wchar_t*>(GlobalLock(unicode)), wide);
  GlobalUnlock(unicode);
  CloseClipboard();
}

TEST_F(Clipboard, OtherProgramsTextIsConverted) {
  // The literal is split because a hex escape takes in every hex digit that follows, so the "e"
  // would otherwise join \x9F.
  mHost->SetClipboardText("Gr\xC3\xBC\xC3\x9F"
                          "e \xE2\x82\xAC \xE4\xB8\xAD");
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  // In Windows-1252 the two umlaut-range letters become FC and DF and the euro sign 80, while the
  // Chinese character has no code there and turns into "?". The wide format below keeps all of
  // them.
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(GetClipboardData(CF_TEXT))), "Gr\xFC\xDF"
                                                                                "e \x80 ?");
  EXPECT_STREQ(static_cast<const wchar_t*>(GlobalLock(GetClipboardData(CF_UNICODETEXT))),
               L"Gr\u00FC\u00DFe \u20AC \u4E2D");
  CloseClipboard();
}

TEST_F(Clipboard, NarrowTextAloneIsEnough) {
  const char narrow[] = "only \xE9";
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // CF_UNICODETEXT is not set, so the host's text has to be converted from the narrow block.
  SetClipboardData(CF_TEXT, Block(narrow, sizeof narrow));
  CloseClipboard();
  std::string host;
  mHost->GetClipboardText(host);
  EXPECT_EQ(host, "only \xC3\xA9");
}

TEST_F(Clipboard, BlocksWithoutTerminatorAreReadOnlyToTheirEnd) {
  // Five bytes with no zero after them: the length must come from the block's size, not from a
  // search for a terminator.
  const char unterminated[5] = {'a', 'b', 'c', 'd', 'e'};
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  SetClipboardData(CF_TEXT, Block(unterminated, sizeof unterminated));
  CloseClipboard();
  std::string host;
  mHost->GetClipboardText(host);
  EXPECT_EQ(host, "abcde");
}

TEST_F(Clipboard, CallsNeedAnOpenClipboard) {
  const char text[] = "x";
  HGLOBAL block = Block(text, sizeof text);
  // A refused block stays with the caller, which is why this test frees it at the end.
  EXPECT_EQ(SetClipboardData(CF_TEXT, block), nullptr);
  EXPECT_FALSE(EmptyClipboard());
  EXPECT_FALSE(CloseClipboard());
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_FALSE(OpenClipboard(nullptr)) << "already open";
  EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr);
  CloseClipboard();
  GlobalFree(block);
}

TEST(GlobalMemory, MovableBlocksLockAndFree) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(block), SIZE_T{16});
  char* p = static_cast<char*>(GlobalLock(block));
  ASSERT_NE(p, nullptr);
  // The second lock returns the same address and raises the count to two, so two unlocks are
  // needed.
  EXPECT_EQ(GlobalLock(block), p);
  EXPECT_TRUE(GlobalUnlock(block)) << "still locked once";
  // FALSE here means that the count has reached zero, not that the call went wrong.
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_EQ(GlobalFree(block), nullptr);
  EXPECT_EQ(GlobalLock(block), nullptr) << "freed";
  // GlobalFree returns null on success and the handle itself on failure, as for this block that is
  // already freed.
  EXPECT_EQ(GlobalFree(block), block);
  // GPTR asks for fixed, zero-filled memory, hence the check of the last byte.
  HGLOBAL fixed = GlobalAlloc(GPTR, 4);
  EXPECT_EQ(GlobalLock(fixed), fixed) << "a fixed block is its own address";
  EXPECT_EQ(static_cast<char*>(fixed)[3], 0);
  GlobalFree(fixed);
}

} // namespace
