// Cursors: shared system cursors, monochrome cursors from AND/XOR masks, SetCursor and the
// ShowCursor display counter.
#include "UserTestSupport.h"

using namespace UserTest;

namespace {

class Cursors : public WindowTest {
protected:
  // ShowCursor moves the counter by one and returns the new value, so the counter is brought to a
  // known value step by step. From 3, the first loop stops at 4, the second counts down to -1, and
  // the last call leaves 0. Without this, a test's leftover count would hide or show the cursor in
  // the next.
  void TearDown() override {
    while (ShowCursor(TRUE) < 0) {
    }
    while (ShowCursor(FALSE) >= 0) {
    }
    ShowCursor(TRUE);
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    WindowTest::TearDown();
  }

  // Looks up the cursor the host is showing now, so tests can check what SetCursor passed on and
  // not just the handle it was given.
  const Kivo::HeadlessHost::Cursor* HostCursor() { return mHost->FindCursor(mHost->CurrentCursor()); }
};

TEST_F(Cursors, SystemCursorsAreSharedAndMapToTheirShapes) {
  struct Case {
    LPCSTR id;
    Kivo::HostSystemCursor shape;
  };
  using S = Kivo::HostSystemCursor;
  const Case cases[] = {{IDC_ARROW, S::Arrow},       {IDC_HAND, S::Hand},
                        {IDC_IBEAM, S::IBeam},       {IDC_NO, S::No},
                        {IDC_SIZEALL, S::SizeAll},   {IDC_SIZE, S::SizeAll},
                        {IDC_SIZENESW, S::SizeNESW}, {IDC_SIZENS, S::SizeNS},
                        {IDC_SIZENWSE, S::SizeNWSE}, {IDC_SIZEWE, S::SizeWE},
                        {IDC_WAIT, S::Wait},         {IDC_APPSTARTING, S::AppStarting}};
  // IDC_SIZE and IDC_SIZEALL both expect SizeAll and, as checked after the loop, even share one
  // handle.
  for (const Case& c : cases) {
    HCURSOR cursor = LoadCursorA(nullptr, c.id);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(LoadCursorA(nullptr, c.id), cursor) << "shared";
    SetCursor(cursor);
    ASSERT_NE(HostCursor(), nullptr);
    EXPECT_TRUE(HostCursor()->system);
    EXPECT_EQ(HostCursor()->shape, c.shape);
    // Destroying a shared cursor reports success but has no effect, unlike the created cursor in
    // the next test.
    EXPECT_TRUE(DestroyCursor(cursor));
    EXPECT_EQ(LoadCursorA(nullptr, c.id), cursor) << "a shared cursor survives DestroyCursor";
  }
  EXPECT_EQ(LoadCursorA(nullptr, IDC_SIZE), LoadCursorA(nullptr, IDC_SIZEALL));
  EXPECT_EQ(LoadCursorA(nullptr, "IDC_CUSTOM"), nullptr) << "no cursor resources";
}

TEST_F(Cursors, MonochromeMasksBecomeTransparentBlackAndWhite) {
  // One bit per pixel: 32 pixels take 4 bytes a row, and 32 rows make 128 bytes.
  BYTE andMask[128];
  BYTE xorMask[128];
  // AND 1 with XOR 0 leaves the screen as it is, so the cursor starts fully transparent and only
  // the bits changed below show.
  std::fill(std::begin(andMask), std::end(andMask), BYTE{0xFF});
  std::fill(std::begin(xorMask), std::end(xorMask), BYTE{0x00});
  // Row 0: pixel 0 black (AND 0, XOR 0), pixel 1 white (AND 0, XOR 1), pixel 2 inverted (AND 1, XOR 1).
  andMask[0] = 0x3F;
  // The leftmost pixel is the highest bit. 0x3F is 00111111, which clears AND for pixels 0 and 1;
  // 0x60 is 01100000, which sets XOR for pixels 1 and 2.
  xorMask[0] = 0x60;
  // Row 31, pixel 31: black.
  andMask[31 * 4 + 3] = 0xFE;
  HCURSOR cursor = CreateCursor(nullptr, 11, 4, 32, 32, andMask, xorMask);
  ASSERT_NE(cursor, nullptr);
  SetCursor(cursor);
  const Kivo::HeadlessHost::Cursor* host = HostCursor();
  ASSERT_NE(host, nullptr);
  ASSERT_FALSE(host->system);
  const Kivo::HostCursorImage& image = host->image;
  EXPECT_EQ(image.width, 32);
  EXPECT_EQ(image.hotX, 11);
  EXPECT_EQ(image.hotY, 4);
  EXPECT_EQ(image.pixels[0], 0xFF000000u);
  EXPECT_EQ(image.pixels[1], 0xFFFFFFFFu);
  // The host image holds fixed colours and cannot invert what lies beneath, so an inverting pixel
  // becomes opaque black.
  EXPECT_EQ(image.pixels[2], 0xFF000000u);
  EXPECT_EQ(image.pixels[3] >> 24, 0u) << "transparent";
  // Index 1023 is row 31, pixel 31, the bit cleared by 0xFE; its left neighbour stays transparent.
  EXPECT_EQ(image.pixels[32 * 32 - 1], 0xFF000000u);
  EXPECT_EQ(image.pixels[32 * 32 - 2] >> 24, 0u);

  EXPECT_TRUE(DestroyCursor(cursor));
  EXPECT_EQ(GetCursor(), nullptr) << "the destroyed cursor is no longer current";
  // A created cursor can be destroyed only once, and a missing mask makes creation fail.
  EXPECT_FALSE(DestroyCursor(cursor));
  EXPECT_EQ(CreateCursor(nullptr, 0, 0, 32, 32, nullptr, xorMask), nullptr);
}

TEST_F(Cursors, ShowCursorCountsAndSetCursorNullHides) {
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  EXPECT_TRUE(mHost->CursorVisible());
  // The counter starts at 0 and the cursor shows while it is 0 or more, so after two hides it
  // takes two shows to bring it back.
  EXPECT_EQ(ShowCursor(FALSE), -1);
  EXPECT_FALSE(mHost->CursorVisible());
  EXPECT_EQ(ShowCursor(FALSE), -2);
  EXPECT_EQ(ShowCursor(TRUE), -1);
  EXPECT_FALSE(mHost->CursorVisible());
  EXPECT_EQ(ShowCursor(TRUE), 0);
  EXPECT_TRUE(mHost->CursorVisible());
  EXPECT_EQ(ShowCursor(TRUE), 1);
  // SetCursor returns the cursor it replaces. With null the pointer is hidden although the counter
  // stands at 1.
  HCURSOR arrow = SetCursor(nullptr);
  EXPECT_EQ(arrow, LoadCursorA(nullptr, IDC_ARROW));
  EXPECT_FALSE(mHost->CursorVisible());
  SetCursor(arrow);
  EXPECT_TRUE(mHost->CursorVisible());
  // Takes the counter from 1 back to 0.
  ShowCursor(FALSE);
}

TEST_F(Cursors, DefaultProcessingUsesTheClassCursor) {
  WNDCLASSA cls{};
  cls.lpfnWndProc = RecordingProc;
  cls.lpszClassName = "TestWithCursor";
  cls.hCursor = LoadCursorA(nullptr, IDC_IBEAM);
  RegisterClassA(&cls);
  HWND hwnd = MakeWindow("TestWithCursor");
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  // The arrow set just before must give way to the class cursor once the mouse moves over the
  // window.
  Mouse(hwnd, Kivo::HostEventType::MouseMove, 5, 5);
  Pump();
  EXPECT_EQ(GetCursor(), cls.hCursor);
  // TestPlain has no class cursor, so the hand set by the program must survive the same kind of
  // move.
  HWND plain = MakeWindow("TestPlain");
  SetCursor(LoadCursorA(nullptr, IDC_HAND));
  Mouse(plain, Kivo::HostEventType::MouseMove, 6, 6);
  Pump();
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_HAND)) << "no class cursor: the program's stays";
}

} // namespace
