/*
 * Checks the display object from its set-up to the pixels in the window. A set-up derives mode,
 * buffer size, presentation rectangle, refresh rate and colour tables from the desktop and the
 * application's settings; drawing goes through Graphics into the screen image, Redraw presents it,
 * and ShownIn reads back what the window got. The first fixture makes its display on demand, so a
 * test can drop it and start anew with other settings. A second fixture runs Direct3D and compares
 * quads, fills, text, clips and tiled textures with the expected pixels.
 */
#include "DisplayTestSupport.h"

#include "render/D3DInterface.h"
#include "render/Graphics.h"
#include "render/SysFont.h"
#include "render/TextureTiles.h"
#include "render/Vertex3D.h"
#include "scene/sQuad.h"

namespace Kivo::test {
namespace {

class DisplayTest : public ::testing::Test {
protected:
  void SetUp() override { SetDesktop(1920, 1080, 32); }
  void TearDown() override {
    display.reset();
    for (HWND w : windows) {
      DestroyWindow(w);
    }
  }
  HWND Window(int x = 100, int y = 80, int w = 640, int h = 480) {
    windows.push_back(MakeWindow(x, y, w, h));
    return windows.back();
  }
  // Creates the display on first use. After display.reset() the next call gives a fresh object
  // without state from the case before, so what the set-up reads, such as mIs3D, has to be set
  // again before InitDisplay.
  DDInterface& Display() {
    if (!display) {
      display = std::make_unique<DDInterface>(&app);
    }
    return *display;
  }
  void FillScreen(const Color& color) {
    Graphics g(Display().GetScreenImage());
    g.SetColor(color);
    g.FillRect(0, 0, Display().mBufferWidth, Display().mBufferHeight);
  }

  FakeApp app;
  std::unique_ptr<DDInterface> display;
  std::vector<HWND> windows;
};

TEST_F(DisplayTest, FullScreenLetterboxOnlyWith3D) {
  // On a wide desktop, 3D keeps the desktop's mode and scales the picture: 4:3 at height 1080 is
  // 1440 wide, and (1920 - 1440) / 2 = 240 is the left border. With widening, the buffer itself
  // becomes 480 * 16 / 9 = 853 wide and fills the mode. Without 3D, or on the 5:4 desktop, the
  // mode is 640 x 480.
  struct Case {
    bool is3D;
    bool widen;
    int desktopW, desktopH;
    int modeW, modeH;
    Rect present;
    int bufferW;
    Ratio bufferAspect;
  } cases[] = {
      {false, false, 1920, 1080, 640, 480, Rect(0, 0, 640, 480), 640, Ratio(4, 3)},
      {true, false, 1920, 1080, 1920, 1080, Rect(240, 0, 1440, 1080), 640, Ratio(4, 3)},
      {true, true, 1920, 1080, 1920, 1080, Rect(0, 0, 1920, 1080), 853, Ratio(16, 9)},
      // 5:4 is not wider than 4:3.
      {true, false, 1280, 1024, 640, 480, Rect(0, 0, 640, 480), 640, Ratio(4, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modeW + c.present.mX);
    SetDesktop(c.desktopW, c.desktopH, 32);
    display.reset();
    app.settings.widenToAspect = c.widen;
    Display().mIs3D = c.is3D;
    const int code = Display().InitDisplay(Window(0, 0), false);
    // RESULT_UNKNOWN from a 3D set-up is taken to mean that Direct3D is not usable here. The skip
    // leaves the whole test, so the remaining cases do not run either.
    if (c.is3D && code == DDInterface::RESULT_UNKNOWN) {
      GTEST_SKIP() << "Direct3D did not bind: " << Display().mErrorText;
    }
    ASSERT_EQ(code, DDInterface::RESULT_OK) << Display().mErrorText;
    EXPECT_EQ(Display().mPresentRect, c.present);
    EXPECT_EQ(app.presentRect, c.present);
    EXPECT_EQ(Display().mBufferWidth, c.bufferW);
    EXPECT_EQ(Display().mBufferAspect, c.bufferAspect);
    // The flag is also expected for the widened picture, which fills the mode but is not 640 wide.
    EXPECT_EQ(Display().mBorders, c.present.mWidth != 640);
    DDSURFACEDESC2 mode{};
    mode.dwSize = sizeof(mode);
    ASSERT_EQ(Display().mDirectDraw7->GetDisplayMode(&mode), DD_OK);
    EXPECT_EQ(mode.dwWidth, static_cast<DWORD>(c.modeW));
    EXPECT_EQ(mode.dwHeight, static_cast<DWORD>(c.modeH));
    EXPECT_EQ(HeadlessHost::Active()->DesktopMode().width, c.desktopW) << "the monitor keeps its mode";
  }
}

TEST_F(DisplayTest, WindowAspectCorrectionGrowsTheWindow) {
  app.settings.useHackAspect = true;
  app.settings.hackAspect = Ratio(16, 9);
  HWND window = Window(300, 200);
  ASSERT_EQ(Display().InitDisplay(window, true), DDInterface::RESULT_OK) << Display().mErrorText;
  EXPECT_TRUE(Display().mBorders);
  // 480 * 16 / 9 = 853, which leaves (853 - 640) / 2 = 106 columns on the left and 107 on the
  // right.
  EXPECT_EQ(Display().mDisplayWidth, 853);
  EXPECT_EQ(Display().mPresentRect, Rect(106, 0, 640, 480));
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ(client.right - client.left, 853);
  EXPECT_EQ(client.bottom - client.top, 480);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  // The window moves left by the border's width, so the picture itself stays where it was on the
  // desktop.
  EXPECT_EQ(origin.x, 300 - 106);
  EXPECT_EQ(origin.y, 200);

  // The whole buffer lands in the presentation rectangle, even when a part is asked for.
  FillScreen(Color(0, 0, 255));
  const Rect part(0, 0, 10, 10);
  ASSERT_TRUE(Display().Redraw(&part));
  Shown shown = ShownIn(window);
  ASSERT_EQ(shown.width, 853);
  // The picture takes columns 106 to 745; the columns next to it on either side stay black.
  EXPECT_EQ(shown.At(105, 240), 0u);
  EXPECT_EQ(shown.At(106, 240), 0x0000FFu);
  EXPECT_EQ(shown.At(745, 479), 0x0000FFu);
  EXPECT_EQ(shown.At(746, 0), 0u);
}

TEST_F(DisplayTest, RefreshRates) {
  // The monitor rates 0 and 59 are raised to 60 and 120 is cut to 100, and these count as guessed.
  // The period is 1000 / rate without the fraction: 1000 / 72 = 13.9 gives 13, and 1000 / 85 =
  // 11.8 gives 11.
  struct Case {
    int monitor;
    int rate;
    int period;
    bool guessed;
  } cases[] = {{0, 60, 16, true},   {59, 60, 16, true},  {60, 60, 16, false},
               {72, 72, 13, false}, {85, 85, 11, false}, {120, 100, 10, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.monitor);
    SetDesktop(1920, 1080, 32, c.monitor);
    display.reset();
    // The flag belongs to the application, which outlives the display, so each case starts by
    // clearing it.
    app.refreshGuessed = false;
    ASSERT_EQ(Display().InitDisplay(Window(), true), DDInterface::RESULT_OK);
    EXPECT_EQ(Display().mRefreshRate, c.rate);
    EXPECT_EQ(Display().mRefreshPeriod, c.period);
    EXPECT_EQ(app.refreshGuessed, c.guessed);
  }
}

TEST_F(DisplayTest, ColourDepths) {
  struct Case {
    int bits;
    int code;
    std::uint32_t green;
    bool descending;
  } cases[] = {{16, DDInterface::RESULT_OK, 0x07E0, true},
               {24, DDInterface::RESULT_INVALID_COLORDEPTH, 0, false},
               {32, DDInterface::RESULT_OK, 0xFF00, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    SetDesktop(1920, 1080, c.bits);
    display.reset();
    const int code = Display().InitDisplay(Window(), true);
    EXPECT_EQ(code, c.code);
    if (code != DDInterface::RESULT_OK) {
      EXPECT_EQ(DDInterface::ResultCodeName(code), "RESULT_INVALID_COLORDEPTH");
      EXPECT_FALSE(Display().Redraw(nullptr)) << "a failed set-up presents nothing";
      continue;
    }
    EXPECT_EQ(Display().mBitsPerPixel, c.bits);
    EXPECT_EQ(Display().mGreenMask, c.green);
    EXPECT_EQ(ScreenMasksDescending, c.descending);
    if (c.bits == 16) {
      EXPECT_EQ(Display().mRedShift, 11);
      EXPECT_EQ(Display().mGreenBits, 6);
      // A level is the channel scaled from 255 to 31, cut to an integer and shifted by 11: 128 *
      // 31 / 255 gives 15, and 15 << 11 = 0x7800. For 8 the quotient is below 1, so the level is
      // 0.
      EXPECT_EQ(Display().mRedLevels[255], 0xF800);
      EXPECT_EQ(Display().mRedLevels[128], 0x7800);
      EXPECT_EQ(Display().mRedLevels[8], 0);
      // The table covers the sum of two 5-bit values, 0 to 31 + 31 = 62, which makes 63 entries; a
      // sum of 40 is held at 31. With eight bits per channel the largest sum is 510, hence the 511
      // entries below.
      EXPECT_EQ(Display().mRedClamp.size(), 63u);
      EXPECT_EQ(Display().mRedClamp[40], 31);
    } else {
      EXPECT_EQ(Display().mRedLevels[1], 0x10000);
      EXPECT_EQ(Display().mBlueClamp.size(), 511u);
    }
  }
}

TEST_F(DisplayTest, ResultNamesAndErrors) {
  EXPECT_EQ(DDInterface::ResultCodeName(0), "RESULT_OK");
  EXPECT_EQ(DDInterface::ResultCodeName(5), "RESULT_DISPCHANGE_FAIL");
  EXPECT_EQ(DDInterface::ResultCodeName(7), "RESULT_UNKNOWN");
  EXPECT_EQ(DDInterface::ResultCodeName(42), "RESULT_UNKNOWN");
  // CheckDXResult returns true for a failure, and then leaves the step and the error's name in
  // mErrorText.
  EXPECT_FALSE(Display().CheckDXResult("Step", DD_OK));
  EXPECT_TRUE(Display().mErrorText.empty());
  EXPECT_TRUE(Display().CheckDXResult("Step", DDERR_INVALIDRECT));
  EXPECT_EQ(Display().mErrorText, "Step: DDERR_INVALIDRECT");
  EXPECT_FALSE(Display().Redraw(nullptr)) << "nothing to present before a set-up";

  // Without the entry points DirectDraw cannot be made.
  const auto savedEx = DirectDrawCreateExEntry;
  // The entry points are global pointers and must be put back before the test ends, or later tests
  // in this process could not make a display. The checks in between are non-fatal, so the
  // restoring lines are reached even after a mismatch.
  const auto saved = DirectDrawCreateEntry;
  DirectDrawCreateExEntry = nullptr;
  DirectDrawCreateEntry = nullptr;
  EXPECT_EQ(Display().InitDisplay(Window(), true), DDInterface::RESULT_DD_CREATE_FAIL);
  // The version-1 entry alone is enough.
  DirectDrawCreateEntry = saved;
  EXPECT_EQ(Display().InitDisplay(Window(), true), DDInterface::RESULT_OK) << Display().mErrorText;
  // IDirectDraw7 needs the Ex entry, so it is absent here although the set-up succeeded.
  EXPECT_EQ(Display().mDirectDraw7, nullptr);
  DirectDrawCreateExEntry = savedEx;
  EXPECT_EQ(Display().InitDisplay(Window(), true), DDInterface::RESULT_OK);
  // Three set-ups were asked for on this display; the one that failed is not counted.
  EXPECT_EQ(Display().mInitCount, 2);

  DDImage stranger(nullptr);
  const auto before = Display().mImages;
  Display().UnregisterImage(&stranger);
  EXPECT_EQ(Display().mImages, before);
}

TEST_F(DisplayTest, HardwareTestRunsOnceAndDecides3D) {
  struct Case {
    std::string failure;
    std::string warning;
    bool newVerdict;
    bool startWith3D;
    bool is3D;
  } cases[] = {
      {"", "", false, false, true},          // a clean verdict turns 3D on
      {"no card", "", false, true, false},   // a failure turns it off
      {"", "old driver", false, true, true}, // a stored choice survives a known warning
      {"", "old driver", true, true, false}, // but not a new one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failure + c.warning);
    display.reset();
    app.makeTester = true;
    app.testerFailure = c.failure;
    app.testerWarning = c.warning;
    app.testerNewVerdict = c.newVerdict;
    app.testerRuns = 0;
    app.hookCalls = 0;
    Display().mIs3D = c.startWith3D;
    // The result says whether the test ran, not whether the card passed: it is true for the
    // failing card too.
    EXPECT_TRUE(Display().RunHardwareTest(nullptr));
    EXPECT_EQ(Display().mIs3D, c.is3D);
    EXPECT_FALSE(Display().RunHardwareTest(nullptr)) << "the test runs at most once";
    EXPECT_EQ(app.testerRuns, 1);
  }
  // Through the set-up: the second set-up does not test again, and a new verdict calls the hook.
  display.reset();
  // The once-only rule is kept per display object, so the fresh one tests again, while the
  // application's counters have to be reset by hand. makeTester is still true from the loop.
  app.testerFailure = "no card";
  app.testerNewVerdict = true;
  app.testerRuns = 0;
  app.hookCalls = 0;
  HWND window = Window();
  ASSERT_EQ(Display().InitDisplay(window, true), DDInterface::RESULT_OK);
  ASSERT_EQ(Display().InitDisplay(window, true), DDInterface::RESULT_OK);
  EXPECT_EQ(app.testerRuns, 1);
  EXPECT_EQ(app.hookCalls, 1);
  EXPECT_FALSE(Display().mIs3D);
}

TEST_F(DisplayTest, PresentsInAWindowAndInFullScreen) {
  HWND window = Window(50, 60);
  ASSERT_EQ(Display().InitDisplay(window, true), DDInterface::RESULT_OK) << Display().mErrorText;
  FillScreen(Color(255, 0, 0));
  {
    Graphics g(Display().GetScreenImage());
    g.SetColor(Color(0, 255, 0));
    // One pixel in the last column and row shows that the present reaches the far corner and is
    // not cut short by one.
    g.FillRect(639, 479, 1, 1);
  }
  ASSERT_TRUE(Display().Redraw(nullptr));
  Shown shown = ShownIn(window);
  ASSERT_EQ(shown.width, 640);
  ASSERT_EQ(shown.height, 480);
  EXPECT_EQ(shown.At(0, 0), 0xFF0000u);
  EXPECT_EQ(shown.At(639, 479), 0x00FF00u);

  // Full screen by flip, with the window at the origin as the application makes it: the whole
  // mode reaches the window, which the host scales.
  window = Window(0, 0);
  ASSERT_EQ(Display().InitDisplay(window, false), DDInterface::RESULT_OK) << Display().mErrorText;
  EXPECT_TRUE(IsWindowFullScreen(window));
  FillScreen(Color(0, 0, 255));
  ASSERT_TRUE(Display().Redraw(nullptr));
  shown = ShownIn(window);
  ASSERT_EQ(shown.width, 640);
  EXPECT_EQ(shown.At(320, 240), 0x0000FFu);
  // Under a popup the present is a blit onto the primary.
  app.popup = true;
  FillScreen(Color(255, 255, 0));
  ASSERT_TRUE(Display().Redraw(nullptr));
  EXPECT_EQ(ShownIn(window).At(10, 10), 0xFFFF00u);
  // Leaving full screen gives the window back.
  ASSERT_EQ(Display().InitDisplay(window, true), DDInterface::RESULT_OK);
  EXPECT_FALSE(IsWindowFullScreen(window));
}

TEST_F(DisplayTest, ScreenImageAndSurfaces) {
  HWND window = Window();
  ASSERT_EQ(Display().InitDisplay(window, true), DDInterface::RESULT_OK);
  DDImage* screen = Display().GetScreenImage();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->mSurface, Display().mDrawSurface);
  EXPECT_TRUE(screen->mSurfaceGiven);
  EXPECT_EQ(screen->GetWidth(), 640);
  EXPECT_EQ(Display().mImages.count(screen), 1u);
  EXPECT_NE(Display().mBackSurface, nullptr) << "a window gets a video-memory surface of the buffer's size";

  Display().UseVideoMemoryDrawSurface(true);
  screen = Display().GetScreenImage();
  EXPECT_EQ(screen->mSurface, Display().mBackSurface);
  EXPECT_TRUE(screen->mNoReadBack);
  EXPECT_EQ(screen->GetBits(), nullptr) << "a video-memory screen is never read back";
  Display().UseVideoMemoryDrawSurface(false);

  // A cleared surface is all zero bytes.
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  desc.dwWidth = 3;
  desc.dwHeight = 2;
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
  IDirectDrawSurface* surface = nullptr;
  ASSERT_EQ(Display().CreateDisplaySurface(&desc, &surface), DD_OK);
  DDBLTFX fx{};
  fx.dwSize = sizeof(fx);
  // Every bit is set first, so zeros found later come from ClearSurface and not from fresh memory.
  fx.dwFillColor = 0xFFFFFFFF;
  surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx);
  Display().ClearSurface(surface);
  DDSURFACEDESC locked{};
  locked.dwSize = sizeof(locked);
  ASSERT_EQ(surface->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DD_OK);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(static_cast<std::uint32_t*>(locked.lpSurface)[y * locked.lPitch / 4 + x], 0u);
    }
  }
  surface->Unlock(nullptr);
  surface->Release();
  Display().ReleaseDisplayObjects();
  EXPECT_EQ(Display().GetScreenImage(), nullptr);
  EXPECT_EQ(Display().mPrimary, nullptr);
  EXPECT_FALSE(Display().Redraw(nullptr));
}

} // namespace
} // namespace Kivo::test

namespace Kivo::test {
namespace {

TEST(DisplayLifetime, ImagesThatOutliveTheDisplayDrawInMemory) {
  SetDesktop(1920, 1080, 32);
  FakeApp app;
  auto display = std::make_unique<DDInterface>(&app);
  HWND window = MakeWindow(0, 0, 640, 480);
  ASSERT_EQ(display->InitDisplay(window, true), DDInterface::RESULT_OK);
  DDImage image(display.get());
  std::vector<std::uint32_t> bits(4, 0xFF000000);
  image.SetBits(bits.data(), 2, 2, true);
  // Gives the image a surface made through the display, so that there is something to lose when
  // the display goes.
  ASSERT_TRUE(image.CreateSurfaceFromBits());
  display.reset();
  // The dying display clears the pointer in an image that still refers to it; otherwise the
  // FillRect below could reach for a destroyed object.
  EXPECT_EQ(image.mDisplay, nullptr);
  image.FillRect(Rect(0, 0, 1, 1), Color(255, 0, 0), 0);
  ASSERT_NE(image.GetBits(), nullptr);
  EXPECT_EQ(image.GetBits()[0], 0xFFFF0000u);
  DestroyWindow(window);
}

} // namespace
} // namespace Kivo::test

namespace Kivo::test {
namespace {

TEST(Display3D, PresentsWhatDirect3DDrewAndFallsBackAfterAnError) {
  SetDesktop(1920, 1080, 32);
  FakeApp app;
  DDInterface display(&app);
  HWND window = MakeWindow(40, 40, 640, 480);
  display.mIs3D = true;
  const int code = display.InitDisplay(window, true);
  if (code == DDInterface::RESULT_UNKNOWN) {
    GTEST_SKIP() << display.mErrorText;
  }
  ASSERT_EQ(code, DDInterface::RESULT_OK) << display.mErrorText;
  DDImage* screen = display.GetScreenImage();
  EXPECT_TRUE(screen->UsesD3D());
  EXPECT_TRUE(DDImage::ImageUsesD3D(screen));
  EXPECT_FALSE(screen->LockPixels()) << "a Direct3D target is not locked by the software loops";
  {
    Graphics g(screen);
    g.SetColor(Color(0, 255, 0));
    g.FillRect(0, 0, 640, 480);
  }
  ASSERT_TRUE(display.Redraw(nullptr)) << display.mErrorText;
  EXPECT_EQ(ShownIn(window).At(320, 240), 0x00FF00u);

  // A Direct3D failure during the frame turns 3D off at the present.
  D3DErrorText = "DrawPrimitive: D3DERR_INVALIDCALL";
  // The text set above plays a failed draw call. Redraw notices it, returns false and clears
  // mIs3D.
  EXPECT_FALSE(display.Redraw(nullptr));
  EXPECT_FALSE(display.mIs3D);
  // The text is global, so a later test's present would find it and fail.
  D3DErrorText.clear();
  DestroyWindow(window);
}

// A 640 x 480 window whose display runs Direct3D; skipped where Direct3D does not start.
class Direct3DScreen : public ::testing::Test {
protected:
  void SetUp() override {
    SetDesktop(1920, 1080, 32);
    window = MakeWindow(40, 40, 640, 480);
    display = std::make_unique<DDInterface>(&app);
    display->mIs3D = true;
    const int code = display->InitDisplay(window, true);
    // A skip in SetUp keeps the test body from running, but TearDown still follows.
    if (code == DDInterface::RESULT_UNKNOWN) {
      GTEST_SKIP() << display->mErrorText;
    }
    ASSERT_EQ(code, DDInterface::RESULT_OK) << display->mErrorText;
  }
  void TearDown() override {
    // The images go before the display they were created for, and the window goes last.
    images.clear();
    display.reset();
    DestroyWindow(window);
  }
  // Makes a picture of one colour. images owns it until TearDown, and the returned pointer stays
  // good while the vector grows, since only the unique_ptrs move.
  DDImage* Solid(int w, int h, std::uint32_t argb) {
    images.push_back(std::make_unique<DDImage>(display.get()));
    std::vector<std::uint32_t> bits(static_cast<std::size_t>(w * h), argb);
    images.back()->SetBits(bits.data(), w, h, true);
    return images.back().get();
  }
  // The game's projection: the centred 3D space onto the screen pixel for pixel.
  static void Begin3D(Graphics& g) {
    D3DMATRIX identity{};
    identity._11 = identity._22 = identity._33 = identity._44 = 1;
    D3DMATRIX projection{};
    // 2 / 640 maps -320..320 to -1..1, and 2 / 480 does the same for the height. There are no
    // perspective terms, so w stays 1 and depth does not change the size.
    projection._11 = 2.0f / 640.0f;
    projection._22 = 2.0f / 480.0f;
    projection._33 = 0.5f;
    projection._44 = 1;
    g.Begin3DTransforms(identity, projection, identity);
  }
  static sQuad Square(float x, float y, float size) {
    sQuad q;
    q.corners[0] = {x, y};
    q.corners[1] = {x + size, y};
    q.corners[2] = {x + size, y + size};
    q.corners[3] = {x, y + size};
    return q;
  }
  Shown Present() {
    EXPECT_TRUE(display->Redraw(nullptr)) << D3DErrorText;
    return ShownIn(window);
  }

  FakeApp app;
  HWND window = nullptr;
  std::unique_ptr<DDInterface> display;
  std::vector<std::unique_ptr<DDImage>> images;
};

// Each kind of draw in turn in one frame: none may leave a state that changes the next.
TEST_F(Direct3DScreen, DrawsOfEveryKindInOneFrameKeepTheirOwnColours) {
  DDImage* screen = display->GetScreenImage();
  DDImage* grey = Solid(64, 64, 0xFF808080);
  DDImage* green = Solid(64, 64, 0xFF00FF00);
  DDImage* red = Solid(64, 64, 0xFFFF0000);
  DDImage* yellow = Solid(32, 32, 0xFFFFFF00);
  SysFont font("Arial Unicode MS", 14);
  {
    Graphics g(screen);
    g.SetColor(Color(20, 20, 40));
    g.FillRect(0, 0, 640, 480);
    Begin3D(g);
    // Grey 0x80 times green alone would give 0x008000, so the expected 0x00FF00 shows that
    // mid-grey leaves the second texture's colour unchanged.
    g.DrawDualTextureQuad(grey, green, Square(10, 10, 64), 0, 0, 1, 1);
    g.DrawCellQuad(red, Square(100, 10, 64), 1, 1);
    g.SetColor(Color(0, 0, 255));
    g.FillRect(200, 10, 64, 64);
    g.DrawImage(yellow, 300, 10);
    // The dual-texture quad comes again, now after 2D draws, and is followed by a 3D fill without
    // a picture: a texture left bound would change the fill's blue.
    g.DrawDualTextureQuad(grey, green, Square(10, 100, 64), 0, 0, 1, 1);
    g.SetColor(Color(0, 0, 255));
    g.FillRect3D(100, 100, 64, 64);
    g.DrawCellQuad(red, Square(200, 100, 64), 1, 1);
    g.SetFont(&font);
    g.SetColor(Color(255, 255, 255));
    g.DrawString("WWWW", 300, 130);
    g.DrawCellQuad(red, Square(400, 100, 64), 1, 1);
    g.End3DTransforms();
  }
  const Shown shown = Present();
  // Shapes are sampled at their middle, away from the edges: a 64-pixel square at 10 has its
  // middle at 42. The background 0x141428 is Color(20, 20, 40).
  const struct {
    const char* what;
    int x, y;
    std::uint32_t rgb;
  } expected[] = {
      {"dual-texture quad", 42, 42, 0x00FF00},
      {"cel quad after it", 132, 42, 0xFF0000},
      {"2D fill", 232, 42, 0x0000FF},
      {"2D image", 316, 26, 0xFFFF00},
      {"second dual quad", 42, 132, 0x00FF00},
      {"3D fill after it", 132, 132, 0x0000FF},
      {"cel quad after the fill", 232, 132, 0xFF0000},
      {"cel quad after text", 432, 132, 0xFF0000},
      {"background", 600, 400, 0x141428},
  };
  for (const auto& e : expected) {
    EXPECT_EQ(shown.At(e.x, e.y), e.rgb) << e.what;
  }
  int ink = 0;
  for (int y = 110; y < 140; ++y) {
    for (int x = 300; x < 380; ++x) {
      // Counts the pixels that differ from the background; the limit of 10 is loose, so the exact
      // shapes of the letters do not matter.
      ink += shown.At(x, y) != 0x141428;
    }
  }
  EXPECT_GT(ink, 10) << "the text";
}

// Scene objects draw their quads inside the clip of a list box or a mini-game's view.
TEST_F(Direct3DScreen, QuadsStayInsideTheDrawingContextsClip) {
  DDImage* screen = display->GetScreenImage();
  DDImage* grey = Solid(64, 64, 0xFF808080);
  DDImage* green = Solid(64, 64, 0xFF00FF00);
  DDImage* red = Solid(64, 64, 0xFFFF0000);
  {
    Graphics g(screen);
    g.SetColor(Color(0, 0, 0));
    g.FillRect(0, 0, 640, 480);
    Begin3D(g);
    // The copy has a clip of its own, so narrowing it leaves g unclipped for the last quad.
    Graphics clipped(g);
    // Of the red square's columns and rows 0 to 63, only 20 to 49 remain.
    clipped.IntersectClip(20, 20, 30, 30);
    clipped.DrawCellQuad(red, Square(0, 0, 64), 1, 1);
    clipped.DrawDualTextureQuad(grey, green, Square(100, 0, 64), 0, 0, 1, 1);
    // IntersectClip only narrows: without clearing first, the second rectangle would have nothing
    // in common with the first.
    clipped.ClearClip();
    clipped.IntersectClip(300, 300, 10, 10);
    // The picture has one colour, so the texture offset cannot change a pixel, and the check is on
    // the clip alone: 300 to 309 out of 280 to 343.
    clipped.DrawQuadTextureOffset(red, Square(280, 280, 64), 0.25f, 0);
    // Outside any narrowed clip the next quad draws whole.
    g.DrawCellQuad(red, Square(400, 0, 64), 1, 1);
    g.End3DTransforms();
  }
  const Shown shown = Present();
  EXPECT_EQ(shown.At(20, 20), 0xFF0000u);
  EXPECT_EQ(shown.At(49, 49), 0xFF0000u);
  // The first four points lie one pixel outside each side of the clip; the last two are further
  // out but still inside the square.
  for (auto [x, y] : {std::pair{19, 30}, {50, 30}, {30, 19}, {30, 50}, {5, 5}, {60, 60}}) {
    EXPECT_EQ(shown.At(x, y), 0u) << x << "," << y;
  }
  EXPECT_EQ(shown.At(132, 32), 0u) << "the dual quad lies wholly outside the clip";
  EXPECT_EQ(shown.At(305, 305), 0xFF0000u);
  EXPECT_EQ(shown.At(290, 290), 0u);
  EXPECT_EQ(shown.At(315, 305), 0u);
  EXPECT_EQ(shown.At(401, 1), 0xFF0000u);
  EXPECT_EQ(shown.At(462, 62), 0xFF0000u);
}

// A 3D fill covers its rectangle, but a clip cuts it off.
TEST_F(Direct3DScreen, AThreeDimensionalFillNeverDrawsOutsideTheClip) {
  {
    Graphics g(display->GetScreenImage());
    g.SetColor(Color(0, 0, 0));
    g.FillRect(0, 0, 640, 480);
    Begin3D(g);
    g.SetColor(Color(0, 0, 255));
    Graphics clipped(g);
    // Leaves rows 100 to 119 of a fill that spans rows 90 to 153.
    clipped.IntersectClip(0, 100, 640, 20);
    clipped.FillRect3D(100, 90, 64, 64);
    g.FillRect3D(300, 100, 64, 20); // unclipped: where it always fell
    g.End3DTransforms();
  }
  const Shown shown = Present();
  // Both fills must show in rows 100 to 119 and not in the rows beside them, the first because of
  // the clip, the second by its own height.
  const struct {
    int x, y;
    std::uint32_t rgb;
  } expected[] = {
      {132, 99, 0}, {132, 100, 0x0000FF}, {132, 119, 0x0000FF}, {132, 120, 0}, {132, 130, 0},
      {332, 99, 0}, {332, 100, 0x0000FF}, {332, 119, 0x0000FF}, {332, 120, 0},
  };
  for (const auto& e : expected) {
    EXPECT_EQ(shown.At(e.x, e.y), e.rgb) << e.x << "," << e.y;
  }
}

} // namespace
} // namespace Kivo::test

namespace Kivo::test {
namespace {

// A picture over several texture tiles, drawn as a 3D quad at its own size, shows its own pixels.
TEST_F(Direct3DScreen, ATiledPictureDrawnTexelForTexelShowsItsSource) {
  // The size needs more than one tile, which the tile count below confirms, and still fits into
  // the window when placed at (50, 40).
  const int w = 300, h = 130;
  images.push_back(std::make_unique<DDImage>(display.get()));
  DDImage* picture = images.back().get();
  std::vector<std::uint32_t> bits(static_cast<std::size_t>(w * h));
  std::uint32_t seed = 12345;
  for (std::uint32_t& p : bits) {
    // The fixed seed gives the same noise in each run, and unsigned overflow simply wraps.
    // Neighbouring pixels hardly ever match, so a shift by one texel or blending at a tile's edge
    // would show up as wrong pixels.
    seed = seed * 1664525u + 1013904223u;
    p = 0xFF000000u | (seed >> 8);
  }
  picture->SetBits(bits.data(), w, h, true);
  picture->mTextureFlags = 8; // a8r8g8b8: the pixels go into the textures unchanged
  {
    Graphics g(display->GetScreenImage());
    g.SetColor(Color(0, 0, 0));
    g.FillRect(0, 0, 640, 480);
    Begin3D(g);
    sQuad quad;
    quad.corners[0] = {50, 40};
    quad.corners[1] = {50.0f + w, 40};
    quad.corners[2] = {50.0f + w, 40.0f + h};
    quad.corners[3] = {50, 40.0f + h};
    g.DrawCellQuad(picture, quad, 1, 1);
    g.End3DTransforms();
  }
  ASSERT_NE(picture->mTextureTiles, nullptr);
  // With a single tile the test would say nothing about the seams. The tiles can be checked here
  // because the draw above has made them.
  EXPECT_GT(picture->mTextureTiles->mColumns * picture->mTextureTiles->mRows, 1);
  const Shown shown = Present();
  int wrong = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool bad = shown.At(50 + x, 40 + y) != (bits[static_cast<std::size_t>(y * w + x)] & 0xFFFFFF);
      // Counted, so that a broken picture gives one message instead of up to 39000.
      wrong += bad;
    }
  }
  EXPECT_EQ(wrong, 0) << "of " << w * h;
}

} // namespace
} // namespace Kivo::test
