/*
 * Checks the software cursor that the display draws over its own picture. The fixture opens a 640
 * x 480 window with a plain background and prepares an 8 x 8 red cursor picture; the tests then
 * set the position or present a frame and compare the pixels that reached the window. The picture
 * is centred on the position, so at (200, 200) it covers 196 to 203 in both directions. A
 * recording screen put in front of the host lets one test inspect the frames in between.
 */
#include "DisplayTestSupport.h"

#include "platform/ddraw/DDScreen.h"
#include "render/Graphics.h"

namespace Kivo::test {
namespace {

// Passes every picture on to the host and keeps a copy of each.
class RecordingScreen : public DDScreen {
public:
  // The current screen is fetched before this one replaces it; the other way round, mHost would
  // refer to this object and Present would call itself without end.
  RecordingScreen() : mHost(GetDDScreen()) { SetDDScreen(this); }
  // Takes the object out before it dies, so that calls made by the display in TearDown do not
  // reach it.
  ~RecordingScreen() override { SetDDScreen(nullptr); }
  HostDisplayMode Desktop() override { return mHost.Desktop(); }
  bool ClientArea(HWND window, RECT& area) override { return mHost.ClientArea(window, area); }
  void Present(HWND window, const HostFrame& frame) override {
    Shown s;
    s.width = frame.width;
    s.height = frame.height;
    for (int y = 0; y < frame.height; ++y) {
      // pitch counts bytes, not pixels, so the row address is worked out on a byte pointer. The
      // copy holds the rows without padding.
      const auto* row = reinterpret_cast<const std::uint32_t*>(
          reinterpret_cast<const std::uint8_t*>(frame.pixels) + static_cast<std::ptrdiff_t>(y) * frame.pitch);
      s.pixels.insert(s.pixels.end(), row, row + frame.width);
    }
    frames.push_back(std::move(s));
    mHost.Present(window, frame);
  }
  void SetFullScreen(HWND window, bool on) override { mHost.SetFullScreen(window, on); }

  std::vector<Shown> frames;

private:
  DDScreen& mHost;
};

constexpr std::uint32_t kBackground = 0x000040;
constexpr std::uint32_t kRed = 0xFF0000;

// An opaque picture of `rows` cells of 8 x 8, cell k of colour colours[k].
void MakePicture(MemoryImage& image, const std::vector<std::uint32_t>& colours) {
  const int rows = static_cast<int>(colours.size());
  std::vector<std::uint32_t> bits(static_cast<std::size_t>(8 * 8 * rows));
  for (int y = 0; y < 8 * rows; ++y) {
    for (int x = 0; x < 8; ++x) {
      // y / 8 picks the cell: with four colours the picture is 8 x 32, and row 17 belongs to cell
      // 2.
      bits[static_cast<std::size_t>(y * 8 + x)] = 0xFF000000u | colours[static_cast<std::size_t>(y / 8)];
    }
  }
  image.SetBits(bits.data(), 8, 8 * rows, true);
  image.mCelRows = rows;
}

class CursorTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetDesktop(1920, 1080, 32);
    window = MakeWindow(100, 80, 640, 480);
    display = std::make_unique<DDInterface>(&app);
    ASSERT_EQ(display->InitDisplay(window, true), DDInterface::RESULT_OK) << display->mErrorText;
    Graphics g(display->GetScreenImage());
    g.SetColor(Color(kBackground));
    g.FillRect(0, 0, 640, 480);
    ASSERT_TRUE(display->Redraw(nullptr));
    MakePicture(picture, {kRed});
  }
  void TearDown() override {
    display.reset();
    DestroyWindow(window);
  }
  // Reads one pixel of the surface that keeps what lies under the cursor. lPitch is in bytes,
  // hence the division by 4, and the mask drops the top byte, which holds no colour.
  std::uint32_t SavedAt(int x, int y) {
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    EXPECT_EQ(display->mCursorSaved->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
    const std::uint32_t v = static_cast<std::uint32_t*>(desc.lpSurface)[y * desc.lPitch / 4 + x] & 0xFFFFFF;
    display->mCursorSaved->Unlock(nullptr);
    return v;
  }

  FakeApp app;
  HWND window = nullptr;
  std::unique_ptr<DDInterface> display;
  MemoryImage picture{nullptr};
};

TEST_F(CursorTest, PictureChangesAreReported) {
  EXPECT_TRUE(display->SetSoftwareCursorImage(&picture));
  // The result tells whether the picture changed, so setting the same one again gives false.
  EXPECT_FALSE(display->SetSoftwareCursorImage(&picture));
  EXPECT_TRUE(display->SetSoftwareCursorImage(nullptr));
  display->SetSoftwareCursorPos(10, 10);
  EXPECT_FALSE(display->mCursorShown) << "without a picture there is no software cursor";
}

TEST_F(CursorTest, CursorAtTheCornerSavesTheVisibleQuarter) {
  display->SetSoftwareCursorImage(&picture);
  display->SetSoftwareCursorPos(0, 0);
  EXPECT_TRUE(display->mCursorShown);
  const Shown shown = ShownIn(window);
  // Centred on (0, 0), the picture covers -4 to 3, so only 4 x 4 of its pixels are visible.
  EXPECT_EQ(shown.At(0, 0), kRed);
  EXPECT_EQ(shown.At(3, 3), kRed);
  EXPECT_EQ(shown.At(4, 4), kBackground);
  // The visible quarter sits at (32, 32) inside the saved area.
  EXPECT_EQ(SavedAt(32, 32), kBackground);
  EXPECT_EQ(SavedAt(63, 63), kBackground);
  // This place belongs to screen pixel (-1, -1), which does not exist, so nothing was saved there.
  EXPECT_EQ(SavedAt(31, 31), 0u);
}

TEST_F(CursorTest, MovesWithoutFlicker) {
  RecordingScreen screen;
  display->SetSoftwareCursorImage(&picture);
  display->SetSoftwareCursorPos(200, 200);
  ASSERT_TRUE(display->mCursorShown);
  screen.frames.clear();

  display->SetSoftwareCursorPos(201, 200);
  ASSERT_FALSE(screen.frames.empty());
  for (const Shown& frame : screen.frames) {
    // The picture's middle belongs to both positions: no frame shows the background there.
    EXPECT_EQ(frame.At(200, 200), kRed);
    EXPECT_EQ(frame.At(198, 197), kRed);
  }
  Shown last = screen.frames.back();
  EXPECT_EQ(last.At(196, 200), kBackground) << "the old left column is restored";
  EXPECT_EQ(last.At(197, 200), kRed);
  EXPECT_EQ(last.At(204, 200), kRed) << "the new right column is drawn";
  EXPECT_EQ(last.At(205, 200), kBackground);

  // Far away: the old area is all background again, the new one shows the cursor.
  display->SetSoftwareCursorPos(500, 400);
  last = screen.frames.back();
  for (int y = 196; y < 204; ++y) {
    for (int x = 197; x < 205; ++x) {
      ASSERT_EQ(last.At(x, y), kBackground) << x << "," << y;
    }
  }
  EXPECT_EQ(last.At(500, 400), kRed);
  EXPECT_EQ(display->mCursorX, 500);

  // A present draws the cursor into the frame and leaves the draw buffer clean.
  display->mCursorWantX = 300;
  display->mCursorWantY = 300;
  ASSERT_TRUE(display->Redraw(nullptr));
  last = ShownIn(window);
  EXPECT_EQ(last.At(300, 300), kRed);
  EXPECT_EQ(last.At(500, 400), kBackground);
  EXPECT_TRUE(display->mCursorShown);
  std::uint32_t* bits = display->GetScreenImage()->GetBits();
  ASSERT_NE(bits, nullptr);
  EXPECT_EQ(bits[300 * 640 + 300] & 0xFFFFFF, kBackground);
}

TEST_F(CursorTest, AnimatedCellsAdvanceAtEachPresent) {
  const std::vector<std::uint32_t> colours = {0x110000, 0x220000, 0x330000, 0x440000};
  MemoryImage animated(nullptr);
  MakePicture(animated, colours);
  display->SetSoftwareCursorImage(&animated);
  display->mCursorWantX = 320;
  display->mCursorWantY = 240;
  std::vector<int> cells;
  for (int i = 0; i < 14; ++i) {
    ASSERT_TRUE(display->Redraw(nullptr));
    const std::uint32_t shown = ShownIn(window).At(320, 240);
    const auto it = std::find(colours.begin(), colours.end(), shown);
    cells.push_back(it == colours.end() ? -1 : static_cast<int>(it - colours.begin()));
  }
  // The cells stay for 3, 3, 4 and 3 presents, and the fourteenth present starts again with cell
  // 0. A colour outside the list would appear as -1.
  EXPECT_EQ(cells, (std::vector<int>{0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 0}));
}

TEST_F(CursorTest, DuringAPresentOnlyTheWantedPositionIsStored) {
  display->SetSoftwareCursorImage(&picture);
  display->SetSoftwareCursorPos(50, 50);
  // Plays a move that arrives in the middle of a Redraw: the drawn position stays at 50, and the
  // new one waits in mCursorWantX and mCursorWantY until the next present.
  display->mRedrawing = true;
  display->SetSoftwareCursorPos(60, 70);
  EXPECT_EQ(display->mCursorX, 50);
  EXPECT_EQ(display->mCursorWantX, 60);
  EXPECT_EQ(display->mCursorWantY, 70);
  display->mRedrawing = false;
  ASSERT_TRUE(display->Redraw(nullptr));
  EXPECT_EQ(display->mCursorX, 60);
  EXPECT_EQ(ShownIn(window).At(60, 70), kRed);
}

} // namespace
} // namespace Kivo::test
