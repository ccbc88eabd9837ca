/*
 * Drives a D3DInterface against a software Direct3D 7 device and checks two kinds of result: the
 * device calls that were recorded and the pixels that reached a 32-bit memory target. The fixture
 * binds the interface to a FakeHost; a test then draws MemoryImage pictures whose TextureTiles the
 * interface builds on first use, and reads back calls, vertices or the screen. Device faults,
 * D3DErrorText and TextureLimits are global state, so tests that change the device reset it around
 * their work. Calls are inspected after recording has been switched on, usually past the setup
 * draws.
 */
#include "render/D3DInterface.h"
#include "D3DTestDoubles.h"
#include "render/Matrix3x3.h"
#include "render/MemoryImage.h"
#include "render/TextureTiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

using namespace Kivo;

namespace {

// Teardown order matters: TearDown destroys the interface while the images and the host still
// exist, and the members then go in reverse order of declaration, with queryScope at the end. A
// new member that the interface refers to must be declared before d3d.
class D3DRenderer : public ::testing::Test {
protected:
  FakeSurfaceQueryScope queryScope; // first in, last out
  void SetUp() override {
    D3D7Test::Reset();
    D3DErrorText.clear();
    host = std::make_unique<FakeHost>(640, 200);
    d3d = std::make_unique<D3DInterface>();
    ASSERT_TRUE(d3d->BindToDisplay(host.get())) << D3DErrorText;
  }
  void TearDown() override {
    d3d.reset();
    D3D7Test::Reset();
  }

  // A fill of 0 asks for random opaque pixels, repeatable for the same seed; any other value
  // paints the whole picture with it, so a fully zero picture cannot be requested here. The
  // fixture keeps ownership and the returned pointer stays valid until the test ends.
  MemoryImage* MakeImage(int w, int h, unsigned seed, int flags = 0, std::uint32_t fill = 0) {
    auto image = std::make_unique<MemoryImage>(nullptr);
    image->Create(w, h);
    std::uint32_t* bits = image->GetBits();
    std::mt19937 rng(seed);
    for (int i = 0; i < w * h; ++i) {
      bits[i] = fill != 0 ? fill : (static_cast<std::uint32_t>(rng()) | 0xFF000000u);
    }
    // Noted after the pixels are written, so that the image's change state covers the final
    // contents before the first draw.
    image->NoteBitsChanged();
    image->mTextureFlags = flags;
    images.push_back(std::move(image));
    return images.back().get();
  }

  // Returns copies, so a result stays usable after ClearCalls, but a test must call Draws again to
  // see later calls.
  std::vector<D3D7Test::Call> Draws() {
    std::vector<D3D7Test::Call> draws;
    for (const auto& c : D3D7Test::Calls()) {
      if (c.name == "DrawPrimitive") {
        draws.push_back(c);
      }
    }
    return draws;
  }

  std::uint32_t Screen(int x, int y) { return host->target->Pixel32(x, y); }

  std::unique_ptr<FakeHost> host;
  std::vector<std::unique_ptr<MemoryImage>> images; // outlive the renderer's textures
  std::unique_ptr<D3DInterface> d3d;
};

const Color kWhite(255, 255, 255, 255);

} // namespace

TEST(D3DRendererLimits, DeviceCapsBecomeTextureLimits) {
  FakeSurfaceQueryScope queryScope;
  // Row one: a maximum of 2048 is capped at 1024 and an aspect of 0 becomes 65536, in effect no
  // limit. Row two: a minimum of 0 becomes 1. Row three: a maximum of 0 gives 64 for both limits
  // and aspect 1, whatever the other caps say. Row four: without alpha palettes, format bit 8
  // drops out, 15 - 8 = 7.
  struct Case {
    DWORD minW, maxW, aspect;
    bool alphaPalette;
    int expectMin, expectMax, expectAspect, expectFormats;
  };
  const Case cases[] = {
      {1, 2048, 0, true, 1, 1024, 65536, 15},
      {0, 512, 8, true, 1, 512, 8, 15},
      {16, 0, 8, true, 64, 64, 1, 15},
      {1, 1024, 8, false, 1, 1024, 8, 7},
  };
  for (const Case& c : cases) {
    D3D7Test::Reset();
    D3DDEVICEDESC7 caps = D3D7Test::DefaultCaps();
    caps.dwMinTextureWidth = caps.dwMinTextureHeight = c.minW;
    caps.dwMaxTextureWidth = caps.dwMaxTextureHeight = c.maxW;
    caps.dwMaxTextureAspectRatio = c.aspect;
    if (!c.alphaPalette) {
      caps.dpcTriCaps.dwTextureCaps &= ~D3DPTEXTURECAPS_ALPHAPALETTE;
    }
    D3D7Test::SetCaps(caps);
    // Declared before the interface so that it is destroyed after it.
    FakeHost host;
    D3DInterface d3d;
    ASSERT_TRUE(d3d.BindToDisplay(&host));
    EXPECT_EQ(TextureLimits.MinWidth, c.expectMin);
    EXPECT_EQ(TextureLimits.MinHeight, c.expectMin);
    EXPECT_EQ(TextureLimits.MaxWidth, c.expectMax);
    EXPECT_EQ(TextureLimits.MaxHeight, c.expectMax);
    EXPECT_EQ(TextureLimits.MaxAspect, c.expectAspect);
    EXPECT_EQ(TextureLimits.Formats, c.expectFormats);
  }
  D3D7Test::Reset();
}

TEST(D3DRendererLimits, BindingFailuresNameTheirStep) {
  FakeSurfaceQueryScope queryScope;
  // Each fault is the name of the device call to break, and the text is what the interface must
  // report. The GetCaps row expects no step name before the colon.
  const struct {
    const char* fault;
    const char* text;
  } cases[] = {
      {"QueryInterface IID_IDirect3D7", "QueryInterface IID_IDirect3D7: DDERR_INVALIDOBJECT"},
      {"CreateDevice", "CreateDevice IID_IDirect3DHALDevice: DDERR_INVALIDOBJECT"},
      {"GetCaps", ": DDERR_INVALIDOBJECT"},
  };
  for (const auto& c : cases) {
    D3D7Test::Reset();
    D3D7Test::FailCall(c.fault, DDERR_INVALIDOBJECT);
    FakeHost host;
    D3DInterface d3d;
    EXPECT_FALSE(d3d.BindToDisplay(&host));
    EXPECT_EQ(D3DErrorText, c.text);
    // One failure must reach the host exactly once, with the same text as D3DErrorText.
    ASSERT_EQ(host.runtimeErrors.size(), 1u);
    EXPECT_EQ(host.runtimeErrors[0], c.text);
  }
  D3D7Test::Reset();
  FakeHost host;
  // FakeHost answers E_NOINTERFACE here. The DirectSound name shares that numeric value, which is
  // why it can turn up for a surface query.
  host.failDrawSurface = true;
  D3DInterface d3d;
  EXPECT_FALSE(d3d.BindToDisplay(&host));
  EXPECT_EQ(D3DErrorText, "Query DrawSurface: DSERR_NOINTERFACE"); // the alias the name table lists first
  D3D7Test::Reset();
}

TEST_F(D3DRenderer, OneSceneOpensPerFrameWithTheFixedStates) {
  D3D7Test::SetRecording(true);
  // The two fills use different draw modes, so the counts below also show that a change of
  // blending does not open another scene.
  d3d->FillRect(Rect(0, 0, 4, 4), kWhite, 0);
  d3d->FillRect(Rect(4, 0, 4, 4), kWhite, 1);
  auto names = D3D7Test::CallNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), "BeginScene"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "SetRenderTarget"), 1);
  IDirect3DDevice7* dev = d3d->mDevice;
  DWORD v = 0;
  const struct {
    DWORD stage;
    D3DTEXTURESTAGESTATETYPE state;
    DWORD expected;
  } stages[] = {{0, D3DTSS_ALPHAOP, D3DTOP_MODULATE}, {0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP},
                {0, D3DTSS_MINFILTER, D3DTFN_LINEAR}, {0, D3DTSS_MAGFILTER, D3DTFG_LINEAR},
                {0, D3DTSS_MIPFILTER, D3DTFP_POINT},  {1, D3DTSS_COLOROP, D3DTOP_DISABLE},
                {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},  {1, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP},
                {1, D3DTSS_COLORARG2, D3DTA_CURRENT}, {1, D3DTSS_MINFILTER, D3DTFN_LINEAR}};
  for (const auto& s : stages) {
    dev->GetTextureStageState(s.stage, s.state, &v);
    EXPECT_EQ(v, s.expected) << s.stage << "/" << s.state;
  }
  dev->GetRenderState(D3DRENDERSTATE_CULLMODE, &v);
  EXPECT_EQ(v, static_cast<DWORD>(D3DCULL_NONE));
  dev->GetRenderState(D3DRENDERSTATE_LIGHTING, &v);
  EXPECT_EQ(v, static_cast<DWORD>(FALSE));
  // Mode 1 (and any other non-zero mode) adds.
  d3d->SetDrawModeBlend(2);
  dev->GetRenderState(D3DRENDERSTATE_DESTBLEND, &v);
  EXPECT_EQ(v, static_cast<DWORD>(D3DBLEND_ONE));
  // Going back to mode 0 must restore the destination factor, or everything drawn after an
  // additive picture would stay additive.
  d3d->SetDrawModeBlend(0);
  dev->GetRenderState(D3DRENDERSTATE_DESTBLEND, &v);
  EXPECT_EQ(v, static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
  // The present ends the scene; the next draw opens a new one.
  d3d->EndFrameScene();
  EXPECT_FALSE(d3d->mInScene);
  d3d->FillRect(Rect(0, 0, 1, 1), kWhite, 0);
  // The call list was not cleared, so the counts add up over the test: two scenes begun, one ended
  // and the second still open.
  names = D3D7Test::CallNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), "BeginScene"), 2);
  EXPECT_EQ(std::count(names.begin(), names.end(), "EndScene"), 1);
}

TEST_F(D3DRenderer, NoSceneWhileMinimisedOrWithoutTheRenderTarget) {
  host->minimized = true;
  EXPECT_FALSE(d3d->BeginFrameScene());
  // The fill has no scene to draw into, so the pixel keeps the opaque black the target starts
  // with.
  d3d->FillRect(Rect(0, 0, 8, 8), kWhite, 0);
  EXPECT_EQ(Screen(1, 1), 0xFF000000u);
  host->minimized = false;
  // The last two arguments are how many calls to let through and how many to fail: 0 and 1 break
  // just the next call, so the second BeginFrameScene below can succeed.
  D3D7Test::FailCall("SetRenderTarget", DDERR_SURFACELOST, 0, 1);
  EXPECT_FALSE(d3d->BeginFrameScene());
  EXPECT_TRUE(D3DRenderTargetLost);
  // A lost target is signalled through its flag alone and leaves no error text; the next
  // successful scene clears the flag.
  EXPECT_TRUE(D3DErrorText.empty());
  EXPECT_TRUE(d3d->BeginFrameScene());
  EXPECT_FALSE(D3DRenderTargetLost);
}

TEST_F(D3DRenderer, AFailingDrawIsRecordedUntilThePresent) {
  D3D7Test::FailCall("DrawPrimitive", DDERR_SURFACELOST, 0, 1);
  d3d->FillRect(Rect(0, 0, 8, 8), kWhite, 0);
  EXPECT_EQ(D3DErrorText, "DrawPrimitive (Rect): DDERR_SURFACELOST");
  ASSERT_FALSE(host->runtimeErrors.empty());
  EXPECT_EQ(host->runtimeErrors.back(), D3DErrorText);
  // Closing the scene around system-font text keeps it; the present clears it.
  d3d->EndFrameScene(true);
  EXPECT_EQ(D3DErrorText, "DrawPrimitive (Rect): DDERR_SURFACELOST");
  // This fill succeeds, yet the text is removed by the EndFrameScene call without the argument,
  // which is checked next.
  d3d->FillRect(Rect(0, 0, 8, 8), kWhite, 0);
  d3d->EndFrameScene();
  EXPECT_TRUE(D3DErrorText.empty());
}

TEST(D3DTextureFormats, TileSizesAndFormatsFollowTheRules) {
  // The tile functions are static and read the global limits, so no device is needed. The aspect
  // of 65536 keeps that limit out of the first table.
  TextureLimits = {1, 1, 1024, 1024, 65536, 15};
  // Pairs of image side and expected tile side. The result does not grow steadily: 384 gives 256,
  // 400 falls to 128 and 480 rises to 512, because a side may be split into several smaller tiles
  // rather than padded to the next power of two.
  const int table[][2] = {{0, 1},     {1, 1},      {3, 4},      {63, 64},   {64, 64},   {65, 128},
                          {100, 128}, {129, 128},  {191, 128},  {192, 256}, {300, 256}, {384, 256},
                          {400, 128}, {480, 512},  {577, 64},   {600, 64},  {640, 512}, {700, 128},
                          {800, 256}, {960, 1024}, {1023, 1024}};
  for (const auto& row : table) {
    int w = row[0], h = row[0];
    D3DInterface::ComputeTextureTileSize(w, h, false, 0);
    EXPECT_EQ(w, row[1]) << row[0];
  }
  // From here a tile may be at most eight times as long as it is wide. For 1024 x 20 the height
  // would otherwise be 32, but 1024 / 8 = 128 raises it to 128.
  TextureLimits.MaxAspect = 8;
  const struct {
    int w, h;
    bool pow2;
    // Both the pow2 argument and flag 1 round up instead of splitting: 33 x 17 becomes 64 x 32,
    // and 130 becomes 256 where the unflagged row gives 128. Flag 2 gives 64 x 64 even for 5000 x
    // 3.
    int flags, ew, eh;
  } sizes[] = {{640, 480, false, 0, 512, 512}, {800, 600, false, 0, 256, 64},
               {100, 30, false, 0, 128, 32},   {1024, 20, false, 0, 1024, 128},
               {130, 130, false, 0, 128, 128}, {130, 130, false, 1, 256, 256},
               {33, 17, true, 0, 64, 32},      {5000, 3, false, 2, 64, 64}};
  for (const auto& s : sizes) {
    int w = s.w, h = s.h;
    D3DInterface::ComputeTextureTileSize(w, h, s.pow2, s.flags);
    EXPECT_EQ(w, s.ew) << s.w << "x" << s.h;
    EXPECT_EQ(h, s.eh) << s.w << "x" << s.h;
  }
  // Describing a format and classifying the description must lead back to the same format bit.
  for (int f : {1, 2, 4, 8}) {
    EXPECT_EQ(D3DInterface::ClassifyTextureFormat(D3DInterface::DescribeTextureFormat(f)), f);
  }
  // Both descriptions are valid RGB layouts but match no supported format: the first has 32 bits
  // without an alpha mask, the second has five bits of green instead of six. They must classify as
  // 0.
  PixelFormatDesc rgb32{32, 0x40, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0};
  PixelFormatDesc x1r5g5b5{32, 0x40, 0, 16, 0x7C00, 0x03E0, 0x1F, 0};
  EXPECT_EQ(D3DInterface::ClassifyTextureFormat(rgb32), 0);
  EXPECT_EQ(D3DInterface::ClassifyTextureFormat(x1r5g5b5), 0);
  // 3 combines two format bits and is no single format, so the description has its size filled in
  // but no flags.
  EXPECT_EQ(D3DInterface::DescribeTextureFormat(3).flags, 0u);
  EXPECT_EQ(D3DInterface::DescribeTextureFormat(3).size, 32u);
  // Values below 1 yield 1, so the result can be used as a texture side without another check.
  EXPECT_EQ(NextPowerOfTwo(-5), 1);
  EXPECT_EQ(NextPowerOfTwo(65), 128);
  EXPECT_FALSE(IsPowerOfTwo(0));
  EXPECT_TRUE(IsPowerOfTwo(1024));
}

// The region starts at column 60 of 100, so 40 columns and 50 rows are copied into a 64 x 64
// texture. Column 40 repeats column 39 and row 50 repeats row 49, since linear filtering at the
// picture's edge would otherwise mix in the empty texels beside it.
TEST_F(D3DRenderer, UploadRepeatsTheLastColumnAndRowOnce) {
  MemoryImage* image = MakeImage(100, 50, 3);
  IDirectDrawSurface7* tex = D3DInterface::CreateTextureSurface(&host->surfaces, d3d->mDevice, 64, 64, 1);
  ASSERT_NE(tex, nullptr);
  D3DInterface::UploadTextureRegion(&host->surfaces, image, tex, 60, 0, 64, 64, 1);
  EXPECT_EQ(host->surfaces.lockFlags, static_cast<int>(kLockWait | kLockWriteOnly));
  FakeSurface* s = reinterpret_cast<FakeSurface*>(tex);
  const std::uint32_t* bits = image->GetBits();
  // The loops run one texel past the repeated column and row, to x = 41 and y = 51, where the
  // texture must still be zero.
  for (int y = 0; y < 52; ++y) {
    for (int x = 0; x < 42; ++x) {
      const int sx = std::min(x, 39), sy = std::min(y, 49);
      const std::uint32_t expected = (x <= 40 && y <= 50) ? bits[sy * 100 + 60 + sx] : 0u;
      ASSERT_EQ(s->Pixel32(x, y), expected) << x << "," << y;
    }
  }
  // 16-bit conversions keep the top bits of each channel.
  MemoryImage* one = MakeImage(1, 1, 0, 0, 0x88FF4422);
  IDirectDrawSurface7* a4 = D3DInterface::CreateTextureSurface(&host->surfaces, d3d->mDevice, 1, 1, 2);
  IDirectDrawSurface7* r5 = D3DInterface::CreateTextureSurface(&host->surfaces, d3d->mDevice, 1, 1, 4);
  D3DInterface::UploadTextureRegion(&host->surfaces, one, a4, 0, 0, 1, 1, 2);
  D3DInterface::UploadTextureRegion(&host->surfaces, one, r5, 0, 0, 1, 1, 4);
  std::uint16_t w;
  std::memcpy(&w, reinterpret_cast<FakeSurface*>(a4)->memory.data(), 2);
  // The top four bits of 0x88, 0xFF, 0x44 and 0x22 are 8, F, 4 and 2.
  EXPECT_EQ(w, 0x8F42);
  std::memcpy(&w, reinterpret_cast<FakeSurface*>(r5)->memory.data(), 2);
  // Red 31, green 0x44 >> 2 = 17 and blue 0x22 >> 3 = 4 make 0xFA24.
  EXPECT_EQ(w, (31 << 11) | (0x44 >> 2) << 5 | (0x22 >> 3));
}

TEST_F(D3DRenderer, LargeImagesAreCoveredByTilesAndDrawTexelForTexel) {
  // The 32-bit format is requested because the comparison is exact; a 16-bit texture would drop
  // the low bits. The random pixels are opaque, so normal blending leaves them unchanged.
  MemoryImage* image = MakeImage(600, 130, 9, TEXTURE_A8R8G8B8);
  d3d->Blit(image, 3, 4, Rect(0, 0, 600, 130), kWhite, 0);
  TextureTiles* tiles = image->mTextureTiles;
  ASSERT_NE(tiles, nullptr);
  EXPECT_EQ(tiles->mFormat, 1);
  EXPECT_GT(tiles->mColumns * tiles->mRows, 2);
  const std::uint32_t* bits = image->GetBits();
  // The whole screen is compared, so a seam, a half-pixel shift or a pixel drawn outside the 600 x
  // 130 area at (3, 4) fails the test.
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 640; ++x) {
      const bool inside = x >= 3 && x < 603 && y >= 4 && y < 134;
      ASSERT_EQ(Screen(x, y), inside ? bits[(y - 4) * 600 + (x - 3)] : 0xFF000000u) << x << "," << y;
    }
  }
}

TEST_F(D3DRenderer, StretchedAndRotatedTilesMeetWithoutGapsOrOverlaps) {
  // A uniform picture blended at half alpha: a gap stays black, an overlap blends twice.
  MemoryImage* image = MakeImage(200, 150, 0, TEXTURE_FIXED_64 | TEXTURE_A8R8G8B8, 0xFF808080);
  const Color half(255, 255, 255, 128);
  // The stretch is 1.5 across and 171 / 150 = 1.14 down, so a tile 64 rows high covers 72.96
  // pixels and the horizontal seams fall between pixel rows.
  d3d->BlitStretched(Rect(10, 10, 300, 171), Rect(0, 0, 200, 150), image, Rect(0, 0, 640, 200), half, 0,
                     false);
  // The reference is a pixel from inside the picture, which leaves the device's rounding of the
  // blend out of the test.
  const std::uint32_t expected = Screen(100, 100);
  EXPECT_NE(expected, 0xFF000000u);
  for (int y = 10; y < 181; ++y) {
    for (int x = 10; x < 310; ++x) {
      ASSERT_EQ(Screen(x, y), expected) << x << "," << y;
    }
  }
  // The rectangle covers x 10 to 309 and y 10 to 180; the pixels just beyond must be untouched.
  EXPECT_EQ(Screen(9, 50), 0xFF000000u);
  EXPECT_EQ(Screen(310, 50), 0xFF000000u);
  EXPECT_EQ(Screen(50, 181), 0xFF000000u);

  // The target is cleared to zero, alpha included, so that any non-zero pixel counts as drawn.
  host->target->memory.assign(host->target->memory.size(), 0);
  d3d->BlitRotated(image, 150, 20, Rect(0, 0, 640, 200), half, 0, 100, 75, Rect(0, 0, 200, 150), 0.3);
  int count = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 640; ++x) {
      const std::uint32_t p = Screen(x, y);
      // Alpha is ignored for drawn pixels; a colour blended twice differs from the reference and
      // fails.
      ASSERT_TRUE(p == 0 || p == (expected & 0x00FFFFFF) || (p & 0x00FFFFFF) == (expected & 0x00FFFFFF))
          << std::hex << p << " at " << std::dec << x << "," << y;
      count += p != 0;
    }
  }
  // Rotation keeps the area, so about 30000 pixels are expected; the margin allows for pixels
  // along the slanted edges.
  EXPECT_NEAR(count, 200 * 150, 400);
}

TEST_F(D3DRenderer, TileGridsAndTheirDrawCalls) {
  MemoryImage* image = MakeImage(100, 100, 1);
  D3D7Test::SetRecording(true);
  d3d->Blit(image, 10, 20, Rect(0, 0, 100, 100), kWhite, 0);
  TextureTiles* tiles = image->mTextureTiles;
  ASSERT_EQ(tiles->mTiles.size(), 1u);
  EXPECT_EQ(tiles->mTiles[0].width, 128);
  // The 100-pixel picture occupies 100 / 128 = 0.78125 of its only tile.
  EXPECT_FLOAT_EQ(tiles->mScaleU, 0.78125f);
  auto draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  // With eight floats per vertex, index 16 starts the third vertex and index 24 the fourth.
  // Positions are shifted by half a pixel to line texels up with pixels: 10 - 0.5 = 9.5 on the
  // left and 10 + 100 - 0.5 = 109.5 on the right.
  const auto& v = draws[0].vertices; // x y z rhw diffuse specular u v, four times
  EXPECT_EQ(v[0], 9.5f);
  EXPECT_EQ(v[1], 19.5f);
  EXPECT_EQ(v[6], 0.0f);
  EXPECT_EQ(v[16], 109.5f);
  EXPECT_EQ(v[24 + 6], 0.78125f);
  EXPECT_EQ(v[24 + 7], 0.78125f);

  // 100 pixels need two 64-pixel tiles each way, so four textures and one draw for each.
  MemoryImage* fixed = MakeImage(100, 100, 2, TEXTURE_FIXED_64);
  D3D7Test::ClearCalls();
  d3d->Blit(fixed, 0, 0, Rect(0, 0, 100, 100), kWhite, 0);
  EXPECT_EQ(fixed->mTextureTiles->mTiles.size(), 4u);
  EXPECT_EQ(Draws().size(), 4u);
  // A zero-sized source makes no call at all; a source beyond the image draws nothing.
  D3D7Test::ClearCalls();
  d3d->Blit(fixed, 0, 0, Rect(0, 0, 0, 10), kWhite, 0);
  d3d->Blit(fixed, 0, 0, Rect(120, 0, 10, 10), kWhite, 0);
  EXPECT_TRUE(Draws().empty());
}

TEST_F(D3DRenderer, TexturesFollowTheImagesChangesAndFailures) {
  MemoryImage* image = MakeImage(64, 64, 4, TEXTURE_A8R8G8B8);
  d3d->Blit(image, 0, 0, Rect(0, 0, 64, 64), kWhite, 0);
  const int created = host->surfaces.createCalls;
  EXPECT_EQ(created, 1);
  image->GetBits()[0] = 0xFF112233;
  // The pixels were changed through the raw pointer; noting the change is what brings about the
  // new upload.
  image->NoteBitsChanged();
  d3d->Blit(image, 0, 0, Rect(0, 0, 64, 64), kWhite, 0);
  EXPECT_EQ(host->surfaces.createCalls, created); // same texture, uploaded again
  EXPECT_EQ(Screen(0, 0), 0xFF112233u);
  // A 64 x 64 picture needs a single 64 x 64 tile under either set of flags, so just the
  // difference in flags can cause the one extra creation.
  image->mTextureFlags = TEXTURE_A8R8G8B8 | TEXTURE_FIXED_64;
  d3d->Blit(image, 0, 0, Rect(0, 0, 64, 64), kWhite, 0);
  EXPECT_EQ(host->surfaces.createCalls, created + 1); // flags changed: rebuilt

  // The device refuses a texture: nothing drawn, and the next draw tries again.
  MemoryImage* other = MakeImage(32, 32, 5, TEXTURE_A8R8G8B8);
  // The fake counts this down, so the first draw fails and the second one finds creation working
  // again.
  host->surfaces.failCreates = 1;
  host->target->memory.assign(host->target->memory.size(), 0);
  d3d->Blit(other, 100, 0, Rect(0, 0, 32, 32), kWhite, 0);
  EXPECT_EQ(Screen(110, 10), 0u);
  // Format 0 marks tiles that hold no usable texture, while the tile object itself remains
  // attached to the image.
  EXPECT_EQ(other->mTextureTiles->mFormat, 0);
  d3d->Blit(other, 100, 0, Rect(0, 0, 32, 32), kWhite, 0);
  EXPECT_EQ(Screen(110, 10), other->GetBits()[10 * 32 + 10]);
  EXPECT_EQ(d3d->mTexturedImages.size(), 2u);
  d3d->ReleaseImageTexture(other);
  EXPECT_EQ(other->mTextureTiles, nullptr);
  EXPECT_EQ(d3d->mTexturedImages.size(), 1u);
  // Releasing an image that has no texture must leave the list of textured images as it is.
  d3d->ReleaseImageTexture(other);
  EXPECT_EQ(d3d->mTexturedImages.size(), 1u);
}

TEST_F(D3DRenderer, FormatChoiceAndReadBack) {
  // Opaque pictures become R5G6B5, "a4r4g4b4" ones A4R4G4B4; the read-back keeps the alpha.
  MemoryImage* opaque = MakeImage(8, 8, 6);
  d3d->Blit(opaque, 0, 0, Rect(0, 0, 8, 8), kWhite, 0);
  EXPECT_EQ(opaque->mTextureTiles->mFormat, 4);
  MemoryImage* a4 = MakeImage(4, 4, 0, TEXTURE_A4R4G4B4, 0x88FF4422);
  d3d->Blit(a4, 0, 0, Rect(0, 0, 4, 4), kWhite, 0);
  EXPECT_EQ(a4->mTextureTiles->mFormat, 2);
  // The pixels are wiped without noting a change, so the texture still counts as current and may
  // be read back.
  std::fill(a4->mBits.get(), a4->mBits.get() + 16, 0u);
  ASSERT_TRUE(d3d->ReadTextureBits(a4));
  // The texture holds the nibbles 8, F, 4 and 2. Colour nibbles return in the high half with zeros
  // below, giving F0, 40 and 20, while the alpha returns as 88.
  EXPECT_EQ(a4->mBits[5], 0x88F04020u);
  // With a newer change count the texture is out of date. The read-back must refuse and leave the
  // newer pixels alone, here the 7.
  ++a4->mChangeCount;
  a4->mBits[5] = 7;
  EXPECT_FALSE(d3d->ReadTextureBits(a4));
  EXPECT_EQ(a4->mBits[5], 7u);

  // A palette picture draws through an 8-bit texture; a failing palette falls back for the run.
  MemoryImage* pal = MakeImage(16, 16, 0, 0, 0x80204060);
  // A second, opaque colour at index 3 shows up at screen x = 200 + 3 and proves that the palette
  // lookup works per pixel.
  pal->mBits[3] = 0xFFFF0000;
  pal->NoteBitsChanged();
  ASSERT_TRUE(pal->ConvertToPalette());
  d3d->Blit(pal, 200, 0, Rect(0, 0, 16, 16), kWhite, 0);
  EXPECT_EQ(pal->mTextureTiles->mFormat, 8);
  EXPECT_EQ(Screen(203, 0), 0xFFFF0000u);
  // A fresh picture is needed, because the first one already has its palette texture.
  MemoryImage* pal2 = MakeImage(16, 16, 0, 0, 0x80204060);
  ASSERT_TRUE(pal2->ConvertToPalette());
  host->surfaces.failPalettes = true;
  d3d->Blit(pal2, 300, 0, Rect(0, 0, 16, 16), kWhite, 0);
  EXPECT_EQ(pal2->mTextureTiles->mFormat, 1);
  // The failure removes bit 8 from the global limits, so later pictures do not try palettes
  // either.
  EXPECT_EQ(TextureLimits.Formats & 8, 0);
}

TEST(D3DClipping, PolygonsAreCutAtEachLimit) {
  auto tl = [](float x, float y, std::uint32_t c = 0xFFFFFFFF) {
    return TLVertex{x, y, 0, 1, c, 0, x / 10, y / 10};
  };
  VertexList<TLVertex> quad;
  for (auto v : {tl(1, 1), tl(1, 5), tl(5, 5), tl(5, 1)}) {
    quad.Append(v);
  }
  VertexList<TLVertex> out;
  // The 0 selects x. With every corner inside, the polygon must come out with the same corners in
  // the same order.
  ClipTLPolygonKeepAtLeast(quad, 0, 0.0f, out);
  ASSERT_EQ(out.Count(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(out[i].x, quad[i].x);
    EXPECT_EQ(out[i].y, quad[i].y);
  }
  // One corner left of the limit: a pentagon.
  VertexList<TLVertex> corner;
  for (auto v : {tl(-2, 1), tl(1, 5), tl(5, 5), tl(5, 1)}) {
    corner.Append(v);
  }
  out.Clear();
  ClipTLPolygonKeepAtLeast(corner, 0, 0.0f, out);
  // The corner at x = -2 is dropped and the two edges that meet there each add a cut vertex: 4 - 1
  // + 2 = 5.
  EXPECT_EQ(out.Count(), 5);
  // On the limit: inside for at-least, outside for below.
  out.Clear();
  ClipTLEdgeKeepAtLeast(tl(3, 0), 0, 3.0f, tl(3, 1), out);
  EXPECT_EQ(out.Count(), 1);
  out.Clear();
  // The start point is inside but is not emitted: each edge adds its cut vertex or its end, and
  // the start belongs to the edge before it. Otherwise closed polygons would get duplicate
  // corners.
  ClipTLEdgeKeepBelow(tl(2, 0), 0, 3.0f, tl(3, 1), out);
  EXPECT_EQ(out.Count(), 1); // only the cut vertex
  // Cut vertices interpolate position and colour; a falling channel like a rising one.
  const D3DVertex a{0, 0, 2, 0xFF000000, -0.5f, 0, 0, 0};
  const D3DVertex b{10, 4, 4, 0x00FF0000, 0.5f, 0, 0, 0};
  const D3DVertex mid = D3DInterface::LerpVertex(a, b, 0.5f);
  // Alpha falls from 255 to 0 and red rises from 0 to 255; both give 127.5 at the middle and are
  // cut to 0x7F.
  EXPECT_EQ(mid.diffuse, 0x7F7F0000u);
  EXPECT_EQ(mid.x, 5);
  EXPECT_EQ(mid.z, 3);
  VertexList<D3DVertex> tri;
  tri.Append(a);
  tri.Append(b);
  tri.Append(D3DVertex{0, 8, 2, 0xFF000000, -0.5f, 0.5f, 0, 0});
  // The corners have u of -0.5, 0.5 and -0.5, so the polygon is cut at u = 0 and a part of it must
  // survive.
  D3DInterface::ClipPolygonToUnitUV(tri);
  ASSERT_GE(tri.Count(), 3);
  for (int i = 0; i < tri.Count(); ++i) {
    EXPECT_GE(tri[i].u, 0.0f);
    EXPECT_LE(tri[i].u, 1.0f);
  }
  VertexList<D3DVertex> single, none;
  single.Append(a);
  // A single point is no polygon and yields nothing.
  ClipPolygonKeepAtLeast(single, 0, 0.0f, none);
  EXPECT_EQ(none.Count(), 0);
  // Beyond 100 vertices the storage doubles.
  VertexList<D3DVertex> many;
  for (int i = 0; i < 150; ++i) {
    many.Append(a);
  }
  // The vertices moved from inline to heap storage on the way, and the copy below must take all
  // 150 from there.
  EXPECT_FALSE(many.UsesInlineStorage());
  EXPECT_EQ(many.Capacity(), 200);
  VertexList<D3DVertex> copy(many);
  EXPECT_EQ(copy.Count(), 150);
}

TEST_F(D3DRenderer, StripsBecomeListsInTheCentredSpace) {
  MemoryImage* image = MakeImage(64, 64, 7, TEXTURE_A8R8G8B8);
  D3D7Test::SetRecording(true);
  // A strip of n triangles uses n + 2 vertices, so 103 are enough for the 101 triangles drawn
  // later.
  Vertex3D strip[103];
  for (int i = 0; i < 103; ++i) {
    strip[i].x = static_cast<float>(i);
    strip[i].y = -static_cast<float>(i);
    strip[i].z = 1;
    strip[i].u = 0.5f;
    strip[i].v = 0.25f;
    strip[i].u2 = strip[i].v2 = 0;
    // A vertex colour of 0 means that the colour passed to the call applies; vertex 1 alone brings
    // its own.
    strip[i].color = i == 1 ? 0x11223344u : 0u;
  }
  d3d->DrawTriangleStrip3D(image, strip, 2, Color(1, 2, 3, 4), 0, 10, 20);
  auto draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].args[0], static_cast<std::uint32_t>(D3DPT_TRIANGLELIST));
  EXPECT_EQ(draws[0].args[2], 6u);
  const auto& v = draws[0].vertices; // x y z diffuse u v u2 v2
  // The second triangle is listed as 1, 2, 3 without swapping corners. Its winding is therefore
  // reversed, which does no harm while culling is off.
  const int order[6] = {0, 1, 2, 1, 2, 3};
  for (int k = 0; k < 6; ++k) {
    const int i = order[k];
    // The origin moves to the centre of the 640 x 200 screen and the call's offset is added:
    // vertex 3 lands at x = 3 - 320 + 10 - 0.5 = -307.5.
    EXPECT_EQ(v[k * 8 + 0], static_cast<float>(i) - 320 + 10 - 0.5f);
    // Half a pixel up on the screen is half a pixel up here too: y runs upwards.
    EXPECT_EQ(v[k * 8 + 1], -static_cast<float>(i) + 100 + 20 + 0.5f);
    std::uint32_t c;
    // The colour sits as raw bits among the floats, so it is copied out and not converted.
    std::memcpy(&c, &v[k * 8 + 3], 4);
    EXPECT_EQ(c, i == 1 ? 0x11223344u : 0x04010203u);
    EXPECT_EQ(v[k * 8 + 4], 0.5f);
  }
  D3D7Test::ClearCalls();
  d3d->DrawTriangleStrip3D(image, strip, 101, kWhite, 0, 0, 0);
  draws = Draws();
  ASSERT_EQ(draws.size(), 2u);
  // Lists are sent in batches of at most 100 triangles: 303 vertices split into 300 and 3. The
  // second batch starts with strip vertex 100.
  EXPECT_EQ(draws[0].args[2], 300u);
  EXPECT_EQ(draws[1].args[2], 3u);
  EXPECT_EQ(draws[1].vertices[0], 100.0f - 320 - 0.5f);
  D3D7Test::ClearCalls();
  d3d->DrawTriangleStrip3D(image, strip, 0, kWhite, 0, 0, 0);
  EXPECT_TRUE(D3D7Test::Calls().empty());
  // A source that is no memory image draws nothing.
  d3d->DrawTriangleStrip3D(nullptr, strip, 2, kWhite, 0, 0, 0);
  d3d->DrawTriangleStripDualTexture3D(image, strip, 2, kWhite, 0, nullptr, 0, 0);
  d3d->Blit(nullptr, 0, 0, Rect(0, 0, 4, 4), kWhite, 0);
  EXPECT_TRUE(Draws().empty());
}

TEST_F(D3DRenderer, TrianglesSplitAcrossTilesMeetAtTheSeam) {
  MemoryImage* image = MakeImage(128, 64, 8, TEXTURE_FIXED_64 | TEXTURE_A8R8G8B8);
  // A one-pixel draw is enough to have the tiles built, so that their scale can be checked: 128 /
  // 64 = 2 tiles across.
  d3d->Blit(image, 0, 0, Rect(0, 0, 1, 1), kWhite, 0);
  ASSERT_FLOAT_EQ(image->mTextureTiles->mScaleU, 2.0f);
  D3D7Test::SetRecording(true);
  Vertex3D tri[3];
  const float uvs[3][2] = {{0.2f, 0.1f}, {0.8f, 0.1f}, {0.5f, 0.9f}};
  for (int i = 0; i < 3; ++i) {
    // Positions are proportional to the texture coordinates, so the place of the cut at u = 0.5 is
    // known in advance: 0.5 * 256 = 128.
    tri[i].x = uvs[i][0] * 256;
    tri[i].y = -uvs[i][1] * 128;
    tri[i].z = 1;
    tri[i].u = uvs[i][0];
    tri[i].v = uvs[i][1];
    tri[i].u2 = tri[i].v2 = 0;
  }
  d3d->DrawTriangleList3D(image, tri, 1, kWhite, 0, 0, 0);
  auto draws = Draws();
  ASSERT_EQ(draws.size(), 2u);
  for (const auto& d : draws) {
    EXPECT_EQ(d.args[0], static_cast<std::uint32_t>(D3DPT_TRIANGLEFAN));
  }
  // The cut vertices of both fans lie on x = 0.5 of the image's width.
  auto xsAtSeam = [](const D3D7Test::Call& d, float u) {
    std::vector<float> xs;
    for (std::size_t i = 0; i + 7 < d.vertices.size(); i += 8) {
      if (std::abs(d.vertices[i + 4] - u) < 1e-5f) {
        xs.push_back(d.vertices[i]);
      }
    }
    return xs;
  };
  const auto left = xsAtSeam(draws[0], 1.0f);
  const auto right = xsAtSeam(draws[1], 0.0f);
  ASSERT_FALSE(left.empty());
  ASSERT_FALSE(right.empty());
  std::vector<float> seam = left;
  seam.insert(seam.end(), right.begin(), right.end());
  for (float x : seam) {
    EXPECT_NEAR(x, 0.5f * 256 - 0.5f, 1e-3f); // list forms take positions as they are
  }
  // Wholly left of the image: nothing on a multi-tile picture.
  D3D7Test::ClearCalls();
  for (auto& v : tri) {
    // u now runs from -0.8 to -0.2, outside both tiles, so clipping leaves no polygon.
    v.u -= 1.0f;
  }
  d3d->DrawTriangleList3D(image, tri, 1, kWhite, 0, 0, 0);
  EXPECT_TRUE(Draws().empty());
}

TEST_F(D3DRenderer, FillRectsTransformsAndPlainBlits) {
  D3D7Test::SetRecording(true);
  d3d->FillRect3D(Rect(0, 0, 640, 200), kWhite, 0);
  auto draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].args[1], kD3DVertexFormat);
  // The first vertex is the bottom left corner, (0 - 320 - 0.5, -200 + 100 + 0.5), and the last is
  // the top right one, because y runs upwards in this space.
  EXPECT_EQ(draws[0].vertices[0], -320.5f);
  EXPECT_EQ(draws[0].vertices[1], -99.5f);
  EXPECT_EQ(draws[0].vertices[24], 319.5f);
  EXPECT_EQ(draws[0].vertices[25], 100.5f);
  EXPECT_EQ(draws[0].vertices[2], 0.0f);

  D3DMATRIX before, world{}, after;
  d3d->mDevice->GetTransform(D3DTRANSFORMSTATE_WORLD, &before);
  // The same doubled matrix goes into all three transforms; the test then reads view to see it set
  // and world to see it put back.
  world._11 = world._22 = world._33 = world._44 = 2;
  d3d->Begin3DTransforms(world, world, world);
  d3d->mDevice->GetTransform(D3DTRANSFORMSTATE_VIEW, &after);
  EXPECT_EQ(after._11, 2.0f);
  d3d->End3DTransforms();
  d3d->mDevice->GetTransform(D3DTRANSFORMSTATE_WORLD, &after);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof(D3DMATRIX)), 0);

  // A plain blit of 32 x 32 at (10, 20); the mirrored one puts the left edge at the right.
  MemoryImage* image = MakeImage(64, 64, 9, TEXTURE_A8R8G8B8);
  D3D7Test::ClearCalls();
  d3d->Blit(image, 10, 20, Rect(0, 0, 32, 32), kWhite, 0);
  d3d->BlitMirrored(image, 10, 20, Rect(0, 0, 32, 32), kWhite, 0);
  // A fill of zero width still sends its draw, unlike a Blit with an empty source, and accounts
  // for the third call counted below.
  d3d->FillRect(Rect(5, 5, 0, 10), kWhite, 0);
  draws = Draws();
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_EQ(draws[0].vertices[0], 9.5f);
  EXPECT_EQ(draws[0].vertices[1], 19.5f);
  EXPECT_EQ(draws[0].vertices[24], 41.5f);
  EXPECT_EQ(draws[0].vertices[25], 51.5f);
  // Mirroring swaps the screen positions and keeps the texture coordinates, so the vertex with u =
  // 0 now sits on the right.
  EXPECT_EQ(draws[1].vertices[0], 41.5f); // source left edge
  EXPECT_EQ(draws[1].vertices[16], 9.5f); // source right edge
  EXPECT_EQ(draws[1].vertices[6], 0.0f);
}

TEST_F(D3DRenderer, TransformedChunksClipOnlyWhenACornerLeavesTheRectangle) {
  MemoryImage* image = MakeImage(32, 32, 10, TEXTURE_A8R8G8B8);
  D3D7Test::SetRecording(true);
  Matrix3x3 identity;
  // Centred: the source's centre on (100, 100), no half-pixel shift.
  d3d->BlitTransformed(identity, image, nullptr, kWhite, 0, Rect(0, 0, 32, 32), 100, 100, true);
  auto draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  // Half of the 32-pixel source is 16, and 100 - 16 = 84. The opposite edge is at 116, which the
  // next case uses as its clip limit.
  EXPECT_EQ(draws[0].vertices[0], 84.0f);
  EXPECT_EQ(draws[0].vertices[1], 84.0f);
  EXPECT_EQ(draws[0].args[0], static_cast<std::uint32_t>(D3DPT_TRIANGLESTRIP));
  // A corner exactly on the clip's right edge counts as outside: the chunk goes through the clipper.
  D3D7Test::ClearCalls();
  const Rect edge(0, 0, 116, 400);
  d3d->BlitTransformed(identity, image, &edge, kWhite, 0, Rect(0, 0, 32, 32), 100, 100, true);
  draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].args[0], static_cast<std::uint32_t>(D3DPT_TRIANGLEFAN));
  // Clipped in the middle: nothing right of x = 110 is drawn.
  host->target->memory.assign(host->target->memory.size(), 0);
  const Rect clip(0, 0, 110, 400);
  // The picture spans x 84 to 116, so the limit at 110 cuts through it; x = 105 must be drawn and
  // x = 110 not.
  d3d->BlitTransformed(identity, image, &clip, kWhite, 0, Rect(0, 0, 32, 32), 100, 100, true);
  EXPECT_NE(Screen(105, 100), 0u);
  EXPECT_EQ(Screen(110, 100), 0u);
}

TEST_F(D3DRenderer, DualTextureQuadsTakeTheSecondImagesColour) {
  MemoryImage* first = MakeImage(16, 16, 0, TEXTURE_A8R8G8B8, 0x80FF0000);
  MemoryImage* second = MakeImage(16, 16, 0, TEXTURE_A8R8G8B8, 0xFF00FF00);
  // Depth 1 maps one unit to one pixel around the centre.
  D3DMATRIX identity{}, projection{};
  identity._11 = identity._22 = identity._33 = identity._44 = 1;
  // Since _34 is 1, w equals the depth, and at depth 1 the division changes nothing. Screen x = 40
  // lies at -280 from the centre and maps to -280 * 2 / 640 = -0.875, which is pixel 40 again.
  projection._11 = 2.0f / 640;
  projection._22 = 2.0f / 200;
  projection._33 = 1.0f / 99;
  projection._34 = 1;
  projection._43 = -0.5f / 99;
  d3d->Begin3DTransforms(identity, projection, identity);
  D3D7Test::SetRecording(true);
  // A quad from (40, 40) to (80, 80) on the screen, in the strip order of the drawing context.
  const float corners[4][2] = {{40, 80}, {40, 40}, {80, 80}, {80, 40}};
  const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
  Vertex3D strip[4];
  for (int i = 0; i < 4; ++i) {
    strip[i].x = corners[i][0];
    strip[i].y = -corners[i][1];
    strip[i].z = 1;
    strip[i].u = strip[i].u2 = uv[i][0];
    strip[i].v = strip[i].v2 = uv[i][1];
  }
  d3d->DrawTriangleStripDualTexture3D(first, strip, 2, kWhite, 0, second, 0, 0);
  d3d->End3DTransforms();
  EXPECT_EQ(Screen(60, 60) & 0xFFFFFF, 0x008000u); // green at the first image's half alpha
  EXPECT_EQ(Screen(30, 60), 0xFF000000u);
  // Stage 1 has to select its own texture's colour at some point during the draw; its usual colour
  // operation is disabled.
  bool selectArg1 = false;
  for (const auto& c : D3D7Test::Calls()) {
    if (c.name == "SetTextureStageState" && c.args[0] == 1 && c.args[1] == D3DTSS_COLOROP) {
      selectArg1 = selectArg1 || c.args[2] == D3DTOP_SELECTARG1;
    }
  }
  EXPECT_TRUE(selectArg1);
}

TEST_F(D3DRenderer, FailingTextureCallsAreRecordedAndDrawingGoesOn) {
  MemoryImage* image = MakeImage(16, 16, 11, TEXTURE_A8R8G8B8);
  d3d->Blit(image, 0, 0, Rect(0, 0, 16, 16), kWhite, 0);
  D3D7Test::SetRecording(true);
  D3D7Test::FailCall("SetTexture", DDERR_INVALIDOBJECT, 1, 1); // the second call: "SetTexture2 0"
  d3d->Blit(image, 0, 0, Rect(0, 0, 16, 16), kWhite, 0);
  EXPECT_EQ(D3DErrorText, "SetTexture2 0: DDERR_INVALIDOBJECT");
  // The failed call is reported but must not stop the draw.
  EXPECT_EQ(Draws().size(), 1u);
  // A texture that cannot be locked keeps its old pixels; the failure is recorded.
  host->surfaces.lockResult = DDERR_SURFACEBUSY;
  // The changed pixel needs an upload, which the refused lock prevents, so the screen must not
  // show the new value.
  image->GetBits()[0] = 0xFF0000FF;
  image->NoteBitsChanged();
  d3d->Blit(image, 0, 0, Rect(0, 0, 16, 16), kWhite, 0);
  EXPECT_EQ(D3DErrorText, "Lock Texture: DDERR_SURFACEBUSY");
  EXPECT_NE(Screen(0, 0), 0xFF0000FFu);
  // The lock is still being refused, so reading back has to report failure as well.
  EXPECT_FALSE(d3d->ReadTextureBits(image));
}
