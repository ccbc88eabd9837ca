/*
 * Draws into off-screen surfaces in software and compares raw pixel values with worked-out
 * results, over several 16- and 32-bit channel layouts. Use sets up a windowless display for one
 * layout, Dest makes a destination surface in it, Picture supplies an ARGB source, and Get reads
 * the result back. Use has to run before Dest, and calling it again destroys the earlier
 * destinations, so their pointers end there. Later tests follow a picture between its memory
 * pixels and its surface, where a colour key stands for transparency.
 */
#include "DisplayTestSupport.h"

#include "render/Matrix3x3.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Kivo::test {
namespace {

// A channel layout given by its masks. White joins the three masks, which is both the brightest
// pixel value and the set of bits that carry colour: 0x7FFF for 555, where the top bit is unused.
struct Format {
  const char* name;
  DWORD bits, red, green, blue;
  std::uint32_t White() const { return red | green | blue; }
};

constexpr Format k565{"565", 16, 0xF800, 0x07E0, 0x001F};
constexpr Format k555{"555", 16, 0x7C00, 0x03E0, 0x001F};
constexpr Format k444{"general", 16, 0x0F00, 0x00F0, 0x000F};
constexpr Format kXrgb{"xrgb", 32, 0xFF0000, 0x00FF00, 0x0000FF};
// The one layout here with red in the lowest bits, so code that assumes red above green above blue
// shows up as swapped channels.
constexpr Format kBgr{"bgr", 32, 0x0000FF, 0x00FF00, 0xFF0000};
const Format kAll[] = {k565, k555, k444, kXrgb, kBgr};

// DirectDraw checks dwSize, so it is set along with the masks; the fields left at zero mean that
// the format has no alpha.
DDPIXELFORMAT PixelFormatOf(const Format& f) {
  DDPIXELFORMAT pf{};
  pf.dwSize = sizeof(pf);
  pf.dwFlags = DDPF_RGB;
  pf.dwRGBBitCount = f.bits;
  pf.dwRBitMask = f.red;
  pf.dwGBitMask = f.green;
  pf.dwBBitMask = f.blue;
  return pf;
}

// Builds a source picture in memory that belongs to no display. The vector must hold w * h values,
// row after row.
std::unique_ptr<MemoryImage> Picture(int w, int h, const std::vector<std::uint32_t>& argb) {
  auto image = std::make_unique<MemoryImage>(nullptr);
  image->SetBits(argb.data(), w, h, true);
  return image;
}

// A display without a window whose screen format is the chosen one, and device images drawing
// into surfaces of that format.
class PixelTest : public ::testing::Test {
protected:
  void TearDown() override {
    // The images point at the display, so they have to go first.
    images.clear();
    display.reset();
  }

  // Replaces the display with one for the given layout. The steps follow what DirectDraw and the
  // drawing code need: the object, then the older interface and the cooperative level, then the
  // pixel tables that the blits look up.
  void Use(const Format& f) {
    images.clear();
    display = std::make_unique<DDInterface>(&app);
    void* object = nullptr;
    ASSERT_EQ(DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, nullptr), DD_OK);
    display->mDirectDraw7 = static_cast<IDirectDraw7*>(object);
    display->mDirectDraw7->QueryInterface(IID_IDirectDraw, reinterpret_cast<void**>(&display->mDirectDraw));
    // DirectDraw refuses to create surfaces until a cooperative level is set; the normal level
    // does not need a window.
    display->mDirectDraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.ddpfPixelFormat = PixelFormatOf(f);
    display->BuildPixelTables(desc);
    // A global that has to follow the layout on each change. It is true for the layouts with red
    // highest and false for kBgr, whose blue mask 0xFF0000 is above green.
    ScreenMasksDescending = f.blue < f.green && f.green < f.red;
    format = f;
  }

  // A device image over a surface of the format, holding the given pixel values.
  DDImage* Dest(int w, int h, std::uint32_t fill = 0) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = static_cast<DWORD>(w);
    desc.dwHeight = static_cast<DWORD>(h);
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    desc.ddpfPixelFormat = PixelFormatOf(format);
    IDirectDrawSurface7* s7 = nullptr;
    EXPECT_EQ(display->mDirectDraw7->CreateSurface(&desc, &s7, nullptr), DD_OK);
    IDirectDrawSurface* s1 = nullptr;
    s7->QueryInterface(IID_IDirectDrawSurface, reinterpret_cast<void**>(&s1));
    // The object lives on through s1. After AttachSurface the image holds the surface itself, so
    // s1 is released as well and no reference is left over.
    s7->Release();
    auto image = std::make_unique<DDImage>(display.get());
    image->AttachSurface(s1);
    s1->Release();
    // Declares the picture free of transparency, so that drawing goes to the attached surface. A
    // picture with transparent pixels may be drawn in memory instead, as a test below shows.
    image->ForceAlphaMode(false, false);
    images.push_back(std::move(image));
    Set(images.back().get(), std::vector<std::uint32_t>(static_cast<std::size_t>(w * h), fill));
    return images.back().get();
  }

  // Writes raw values in the surface's own format, with no conversion. There may be fewer values
  // than pixels, and the rest stays as it was, but more would run past the surface.
  static void Set(DDImage* image, const std::vector<std::uint32_t>& values) {
    DDSURFACEDESC d{};
    d.dwSize = sizeof(d);
    ASSERT_EQ(image->mSurface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    const int bytes = static_cast<int>(d.ddpfPixelFormat.dwRGBBitCount / 8);
    for (std::size_t i = 0; i < values.size(); ++i) {
      // The index is split by the width, but rows are stepped by the pitch, since a surface may
      // pad its rows. With width 3, value 4 goes to column 1 of row 1.
      const std::size_t x = i % d.dwWidth;
      const std::size_t y = i / d.dwWidth;
      // Copies the low bytes of the value, which on a little-endian machine are the 16 bits of a
      // 16-bit pixel.
      std::memcpy(static_cast<std::uint8_t*>(d.lpSurface) + y * d.lPitch + x * bytes, &values[i],
                  static_cast<std::size_t>(bytes));
    }
    image->mSurface->Unlock(nullptr);
  }

  // The surface's pixel values, without the bits above the colour masks.
  std::vector<std::uint32_t> Get(DDImage* image) const {
    DDSURFACEDESC d{};
    d.dwSize = sizeof(d);
    EXPECT_EQ(image->mSurface->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
    const int bytes = static_cast<int>(d.ddpfPixelFormat.dwRGBBitCount / 8);
    std::vector<std::uint32_t> out;
    for (DWORD y = 0; y < d.dwHeight; ++y) {
      for (DWORD x = 0; x < d.dwWidth; ++x) {
        std::uint32_t v = 0;
        std::memcpy(&v, static_cast<std::uint8_t*>(d.lpSurface) + y * d.lPitch + x * bytes,
                    static_cast<std::size_t>(bytes));
        // Drops what a blit may leave in unused bits: in the xrgb layout 0xFF112233 comes out as
        // 0x112233.
        out.push_back(v & format.White());
      }
    }
    image->mSurface->Unlock(nullptr);
    return out;
  }

  // Destroyed in reverse order, so the images go before the display and the display before the app
  // it points to.
  FakeApp app;
  std::unique_ptr<DDInterface> display;
  std::vector<std::unique_ptr<DDImage>> images;
  Format format = kXrgb;
};

// Mode 0 blends by the colour's alpha and mode 1 adds with saturation. In xrgb, 0x101010 plus (16,
// 32, 48) gives 0x203040, while 0x80 plus 200 passes 255 and stops at 0xFF. In 565, half grey is
// 0x7BEF, which is 15, 31 and 15 in the three channels.
TEST_F(PixelTest, FillsNormalAndAdditive) {
  struct Case {
    Format f;
    Color color;
    int mode;
    std::uint32_t before;
    std::uint32_t after;
  } cases[] = {
      {k565, Color(255, 255, 255), 0, 0, 0xFFFF},
      {k565, Color(0, 0, 0), 0, 0x1234, 0},
      {k565, Color(128, 128, 128), 0, 0, 0x7BEF},
      {k565, Color(255, 255, 255, 128), 0, 0, 0x7BEF},
      {k565, Color(0, 0, 0, 128), 0, 0xFFFF, 0x7BEF},
      {kXrgb, Color(255, 255, 255), 0, 0, 0xFFFFFF},
      {kXrgb, Color(128, 128, 128), 0, 0, 0x808080},
      {kXrgb, Color(255, 255, 255, 128), 0, 0, 0x7F7F7F},
      {kXrgb, Color(0, 0, 0, 128), 0, 0xFFFFFF, 0x7F7F7F},
      {k555, Color(255, 255, 255), 0, 0, 0x7FFF},
      {k444, Color(255, 0, 255), 0, 0, 0x0F0F},
      {kBgr, Color(255, 0, 0), 0, 0, 0x0000FF},
      {k565, Color(255, 255, 255), 1, 0x1234, 0xFFFF},
      {k565, Color(255, 255, 255, 0), 1, 0x1234, 0x1234},
      {kXrgb, Color(16, 32, 48), 1, 0x101010, 0x203040},
      {kXrgb, Color(200, 200, 200), 1, 0x808080, 0xFFFFFF},
      {k444, Color(255, 255, 255), 1, 0x0123, 0x0FFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.f.name) + " " + std::to_string(c.color.mAlpha) + " mode " +
                 std::to_string(c.mode));
    Use(c.f);
    DDImage* dest = Dest(3, 2, c.before);
    // Covers columns 1 and 2 of the first row in a 3x2 picture. The four pixels around it must
    // keep their value, which catches a fill that is one column or row too wide.
    dest->FillRect(Rect(1, 0, 2, 1), c.color, c.mode);
    EXPECT_EQ(Get(dest),
              (std::vector<std::uint32_t>{c.before, c.after, c.after, c.before, c.before, c.before}));
    // Width 0 at the start of the second row, so a stray write would land in pixel 3.
    dest->FillRect(Rect(0, 1, 0, 1), Color(9, 9, 9), 0);
    EXPECT_EQ(Get(dest)[3], c.before) << "an empty rectangle writes nothing";
  }
}

TEST_F(PixelTest, FillIntoATransparentImageStaysInMemory) {
  Use(kXrgb);
  DDImage image(display.get());
  std::vector<std::uint32_t> bits = {0x00000000, 0xFF112233};
  image.SetBits(bits.data(), 2, 1, true);
  image.FillRect(Rect(0, 0, 2, 1), Color(255, 0, 0, 255), 0);
  // The fill has to stay in the memory pixels, as a surface of this layout has no room for the
  // alpha of the first pixel.
  EXPECT_EQ(image.mSurface, nullptr);
  ASSERT_NE(image.mBits, nullptr);
  EXPECT_EQ(image.mBits[1], 0xFFFF0000u);
}

TEST_F(PixelTest, NormalBlitsOverBlackAndWhite) {
  // Opaque red, transparent, half-alpha white, opaque green.
  const std::vector<std::uint32_t> argb = {0xFFFF0000, 0x00FFFFFF, 0x80FFFFFF, 0xFF00FF00};
  // Half-alpha white over black keeps 0x80 per channel, cut to the layout's bits: in 565 that is
  // 16, 32 and 16, or 0x8410, and in 444 it is 0x888. Over white, the background's share fills it
  // up to full white again.
  struct Case {
    Format f;
    std::uint32_t background;
    std::vector<std::uint32_t> expected;
  } cases[] = {
      {kXrgb, 0, {0xFF0000, 0, 0x808080, 0x00FF00}},
      {kXrgb, 0xFFFFFF, {0xFF0000, 0xFFFFFF, 0xFFFFFF, 0x00FF00}},
      {k565, 0, {0xF800, 0, 0x8410, 0x07E0}},
      {k565, 0xFFFF, {0xF800, 0xFFFF, 0xFFFF, 0x07E0}},
      {k555, 0, {0x7C00, 0, 0x4210, 0x03E0}},
      {k444, 0, {0x0F00, 0, 0x0888, 0x00F0}},
      {kBgr, 0, {0x0000FF, 0, 0x808080, 0x00FF00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.f.name) + " over " + std::to_string(c.background));
    Use(c.f);
    auto source = Picture(4, 1, argb);
    DDImage* dest = Dest(4, 1, c.background);
    dest->Blit(source.get(), 0, 0, Rect(0, 0, 4, 1), Color::White, 0);
    EXPECT_EQ(Get(dest), c.expected);

    // Mirrored: the first column lands at the right.
    Set(dest, std::vector<std::uint32_t>(4, c.background));
    // The same four pixels must come out in reverse order, including the transparent one, which
    // shows the background.
    dest->BlitMirrored(source.get(), 0, 0, Rect(0, 0, 4, 1), Color::White, 0);
    EXPECT_EQ(Get(dest),
              (std::vector<std::uint32_t>{c.expected[3], c.expected[2], c.expected[1], c.expected[0]}));

    // A palettized copy of the source draws the same pixels.
    auto indexed = Picture(4, 1, argb);
    // Four different colours fit a palette, so the conversion has to succeed. The palette's
    // colours are converted on a path of their own and must give the same values.
    ASSERT_TRUE(indexed->ConvertToPalette());
    Set(dest, std::vector<std::uint32_t>(4, c.background));
    dest->Blit(indexed.get(), 0, 0, Rect(0, 0, 4, 1), Color::White, 0);
    EXPECT_EQ(Get(dest), c.expected);
  }
}

TEST_F(PixelTest, ColourisedAndLongRuns) {
  Use(kXrgb);
  auto white = Picture(1, 1, {0xFFFFFFFF});
  DDImage* dest = Dest(1, 1, 0);
  // Alpha 254 is not white: the opaque pixel is blended with k = 254 instead of copied.
  dest->Blit(white.get(), 0, 0, Rect(0, 0, 1, 1), Color(255, 255, 255, 254), 0);
  // 255 * 254 / 256 rounds down to 253, or 0xFD, so even an opaque white pixel does not reach full
  // white here.
  EXPECT_EQ(Get(dest)[0], 0xFDFDFDu);
  // An opaque tint scales the source channels.
  Set(dest, {0});
  dest->Blit(white.get(), 0, 0, Rect(0, 0, 1, 1), Color(255, 128, 0), 0);
  // Scaling by a tint loses a little to rounding: 255 * 255 / 256 gives 254 (0xFE) and 255 * 128 /
  // 256 gives 127 (0x7F).
  EXPECT_EQ(Get(dest)[0], 0xFE7F00u);
  Set(dest, {0});
  dest->Blit(white.get(), 0, 0, Rect(0, 0, 1, 1), Color(128, 128, 128), 0);
  EXPECT_EQ(Get(dest)[0], 0x7F7F7Fu);

  // A run of 300 is taken in pieces of at most 255 and gives the same picture.
  std::vector<std::uint32_t> row(300, 0xFF204060);
  // One transparent pixel closes the row. The 299 opaque ones before it need at least two pieces,
  // and the last pixel must keep the background, so a wrong piece length shows at the seam or at
  // the end.
  row[299] = 0x00000000;
  auto wide = Picture(300, 1, row);
  DDImage* long_dest = Dest(300, 1, 0x010101);
  long_dest->Blit(wide.get(), 0, 0, Rect(0, 0, 300, 1), Color::White, 0);
  const std::vector<std::uint32_t> got = Get(long_dest);
  EXPECT_EQ(std::count(got.begin(), got.begin() + 299, 0x204060u), 299);
  EXPECT_EQ(got[299], 0x010101u);

  // The 565 grey fast path.
  Use(k565);
  DDImage* d565 = Dest(1, 1, 0);
  auto w565 = Picture(1, 1, {0xFFFFFFFF});
  d565->Blit(w565.get(), 0, 0, Rect(0, 0, 1, 1), Color(255, 255, 255, 128), 0);
  // Halving 31, 63 and 31 gives 15, 31 and 15, the same 0x7BEF that a half-alpha fill gives.
  EXPECT_EQ(Get(d565)[0], 0x7BEFu);
}

TEST_F(PixelTest, AdditiveBlits) {
  for (const Format& f : kAll) {
    SCOPED_TRACE(f.name);
    Use(f);
    auto source = Picture(3, 1, {0xFFFFFFFF, 0xFF000000, 0xFF808080});
    // Starting from full white makes an addition without a limit visible, since a carry would
    // spill into the neighbouring channel.
    DDImage* dest = Dest(3, 1, f.White());
    dest->Blit(source.get(), 0, 0, Rect(0, 0, 3, 1), Color::White, 1);
    EXPECT_EQ(Get(dest), (std::vector<std::uint32_t>(3, f.White()))) << "white over white saturates";
    Set(dest, {0, 0, 0});
    // Mirrored, the sources land as grey, black and white. Grey is checked only to lie strictly
    // between nothing and full, because its exact value depends on the bits per channel.
    dest->BlitMirrored(source.get(), 0, 0, Rect(0, 0, 3, 1), Color::White, 1);
    const std::vector<std::uint32_t> got = Get(dest);
    EXPECT_EQ(got[2], f.White());
    EXPECT_EQ(got[1], 0u) << "a black source adds nothing";
    EXPECT_NE(got[0], 0u);
    EXPECT_NE(got[0], f.White());
  }
}

TEST_F(PixelTest, VolatileSourcesBlendFromTheirPixels) {
  // An opaque white pixel falls just short of white here. In 565, 31 * 31 / 32 gives 30 for red
  // and blue and 63 * 31 / 32 gives 61 for green, which together make 0xF7BE; in xrgb, 255 * 255 /
  // 256 gives 0xFE.
  struct Case {
    Format f;
    std::uint32_t expected;
  } cases[] = {{k565, 0xF7BE}, {k555, 0x7BDE}, {kXrgb, 0xFEFEFE}, {kBgr, 0xFDFDFD}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.f.name);
    Use(c.f);
    auto source = Picture(2, 1, {0xFFFFFFFF, 0x00FFFFFF});
    source->SetVolatile(true);
    DDImage* dest = Dest(2, 1, 0);
    dest->Blit(source.get(), 0, 0, Rect(0, 0, 2, 1), Color::White, 0);
    // The fast forms move an opaque pixel 31/32 or 255/256 of the way, the general one 253/255.
    EXPECT_EQ(Get(dest), (std::vector<std::uint32_t>{c.expected, 0}));
  }
}

TEST_F(PixelTest, SurfacesFromPictures) {
  // The desktop depth has to agree with the layout passed to Use, because surfaces are created
  // here from pictures and not by Dest. It is set back to 32 at the end, as it outlives this test.
  SetDesktop(1920, 1080, 16);
  Use(k565);
  // Partial alpha never gets a surface.
  DDImage soft(display.get());
  std::vector<std::uint32_t> half = {0x80FFFFFF, 0xFF000000};
  soft.SetBits(half.data(), 2, 1, true);
  EXPECT_FALSE(soft.CreateSurfaceFromBits());

  // A transparent black first and an opaque black elsewhere: the key moves to 1.
  DDImage keyed(display.get());
  std::vector<std::uint32_t> bits = {0x00000000, 0xFF000000, 0xFFFFFFFF};
  keyed.SetBits(bits.data(), 3, 1, true);
  ASSERT_TRUE(keyed.CreateSurfaceFromBits());
  DDCOLORKEY key{};
  ASSERT_EQ(keyed.mSurface->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
  // Opaque black is 0 in 565, so with 0 as the key it would turn transparent as well. The next
  // value, 1, is not used by the picture.
  EXPECT_EQ(key.dwColorSpaceLowValue, 1u);
  // Without the memory pixels, GetBits has to rebuild the picture from the surface, which is what
  // the next lines check.
  keyed.DiscardMemoryPixels();
  std::uint32_t* back = keyed.GetBits();
  ASSERT_NE(back, nullptr);
  // The key value 1 is one step of blue, which widens to 1 * 8 = 8, and matching the key gives
  // alpha 0.
  EXPECT_EQ(back[0], 0x00000008u) << "read back, the transparent pixel keeps the key colour with alpha 0";
  EXPECT_EQ(back[1], 0xFF000000u);
  // Widening from 565 does not refill the low bits: 31 * 8 = F8 for red and blue, 63 * 4 = FC for
  // green.
  EXPECT_EQ(back[2], 0xFFF8FCF8u);

  // Transparency without any transparent pixel starts from the key 0.
  DDImage forced(display.get());
  std::vector<std::uint32_t> white = {0xFFFFFFFF};
  forced.SetBits(white.data(), 1, 1, true);
  forced.ForceAlphaMode(true, false);
  ASSERT_TRUE(forced.CreateSurfaceFromBits());
  ASSERT_EQ(forced.mSurface->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
  // White does not collide with 0, so the key has no reason to move.
  EXPECT_EQ(key.dwColorSpaceLowValue, 0u);

  // The DirectDraw copy of a keyed source leaves the keyed pixels.
  DDImage* dest = Dest(3, 1, 0x1234);
  dest->Blit(&keyed, 0, 0, Rect(0, 0, 3, 1), Color::White, 0);
  // The first pixel matches the key and leaves 0x1234, while opaque black is copied as a real 0.
  EXPECT_EQ(Get(dest), (std::vector<std::uint32_t>{0x1234, 0, 0xFFFF}));

  // Nested locks.
  ASSERT_TRUE(dest->LockPixels());
  ASSERT_TRUE(dest->LockPixels());
  dest->UnlockPixels();
  DDSURFACEDESC d{};
  d.dwSize = sizeof(d);
  EXPECT_EQ(dest->mSurface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
  dest->UnlockPixels();
  EXPECT_EQ(dest->mSurface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
  dest->mSurface->Unlock(nullptr);

  // The Direct3D-only operations draw nothing here.
  dest->FillRect3D(Rect(0, 0, 3, 1), Color::White, 0);
  EXPECT_EQ(Get(dest), (std::vector<std::uint32_t>{0x1234, 0, 0xFFFF}));
  SetDesktop(1920, 1080, 32);
}

TEST_F(PixelTest, RotatedAndFloatBlitsInSoftware) {
  Use(kXrgb);
  auto source = Picture(4, 4, std::vector<std::uint32_t>(16, 0xFFFFFFFF));
  DDImage* dest = Dest(4, 4, 0);
  const Rect clip(0, 0, 4, 4);
  // Unlike the plain Blit, this path leaves out part of the border, so 6 of the 16 pixels are
  // drawn: columns 1 and 2 of rows 0 to 2.
  dest->BlitFloat(source.get(), 0.0f, 0.0f, Rect(0, 0, 4, 4), clip, Color::White, 0);
  std::vector<std::uint32_t> expected(16, 0);
  for (int y = 0; y < 3; ++y) {
    for (int x = 1; x < 3; ++x) {
      expected[static_cast<std::size_t>(y * 4 + x)] = 0xFDFDFD;
    }
  }
  EXPECT_EQ(Get(dest), expected)
      << "the first and last columns and the last row stay out; 255 comes out as 253";

  // A colour alpha of 0 leaves the destination as it was; a 1-pixel source draws nothing.
  Set(dest, std::vector<std::uint32_t>(16, 0x112233));
  dest->BlitRotated(source.get(), 0, 0, Rect(0, 0, 4, 4), clip, Color(255, 0, 0, 0), 0, 0.3, 2, 2);
  // The colour is opaque white here, so an unchanged destination comes from the 1x1 source
  // rectangle and not from the alpha.
  dest->BlitRotated(source.get(), 1, 1, Rect(0, 0, 1, 1), clip, Color::White, 0, 0.0, 0, 0);
  EXPECT_EQ(Get(dest), std::vector<std::uint32_t>(16, 0x112233));

  // A quarter turn keeps whole rows or none.
  Set(dest, std::vector<std::uint32_t>(16, 0));
  dest->BlitRotated(source.get(), 0, 0, Rect(0, 0, 4, 4), clip, Color::White, 0, M_PI / 2, 2, 2);
  const std::vector<std::uint32_t> turned = Get(dest);
  // Asks only that something was drawn at full strength, 253 per channel as in the unrotated case.
  // Which rows survive the turn is left open.
  EXPECT_GT(std::count(turned.begin(), turned.end(), 0xFDFDFDu), 0);
}

TEST_F(PixelTest, FastStretches) {
  Use(kXrgb);
  // Column k of the source has red k.
  std::vector<std::uint32_t> ramp(100);
  for (int k = 0; k < 100; ++k) {
    ramp[static_cast<std::size_t>(k)] = 0xFF000000u | (static_cast<std::uint32_t>(k) << 16);
  }
  auto source = Picture(100, 1, ramp);
  DDImage* three = Dest(3, 1, 0);
  three->BlitStretched(source.get(), Rect(0, 0, 3, 1), Rect(0, 0, 100, 1), Rect(0, 0, 3, 1), Color::White, 0,
                       true);
  // Fast stretching picks one source column per pixel and does not average. The step is 100 / 3,
  // so the columns are 0, 33 and 66, and red holds the column number.
  EXPECT_EQ(Get(three), (std::vector<std::uint32_t>{0, 33u << 16, 66u << 16}));

  auto one = Picture(1, 1, {0xFF0A0B0C});
  DDImage* hundred = Dest(100, 1, 0);
  // The opposite extreme: the step is 1/100 of a column, so the position must stay on the only
  // source pixel for the whole width.
  hundred->BlitStretched(one.get(), Rect(0, 0, 100, 1), Rect(0, 0, 1, 1), Rect(0, 0, 100, 1), Color::White, 0,
                         true);
  EXPECT_EQ(Get(hundred), std::vector<std::uint32_t>(100, 0x0A0B0C));

  // Mirrored and clipped on the right: the source's left side is dropped.
  auto abc = Picture(3, 1, {0xFF000001, 0xFF000002, 0xFF000003});
  DDImage* mirrored = Dest(3, 1, 0);
  // The whole mirrored row would be 3, 2, 1. The clip keeps two columns, so the pixel that drops
  // out is source value 1 and the third column stays 0.
  mirrored->BlitStretchedMirrored(abc.get(), Rect(0, 0, 3, 1), Rect(0, 0, 3, 1), Rect(0, 0, 2, 1),
                                  Color::White, 0, true);
  EXPECT_EQ(Get(mirrored), (std::vector<std::uint32_t>{3, 2, 0}));
}

TEST_F(PixelTest, FilteredStretchAndMatrixBlit) {
  Use(kXrgb);
  auto source = Picture(2, 2, std::vector<std::uint32_t>(4, 0xFF336699));
  DDImage* dest = Dest(4, 4, 0);
  dest->BlitStretched(source.get(), Rect(0, 0, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 4, 4), Color::White, 0,
                      false);
  // Through a temporary picture and the one-to-one copy; the filter may lose one step per channel.
  const std::uint32_t inside = Get(dest)[5];
  EXPECT_NEAR(static_cast<int>((inside >> 16) & 0xFF), 0x33, 1);
  EXPECT_NEAR(static_cast<int>((inside >> 8) & 0xFF), 0x66, 1);
  EXPECT_NEAR(static_cast<int>(inside & 0xFF), 0x99, 1);

  // Into a picture with transparency the memory image does it all.
  DDImage memory(display.get());
  std::vector<std::uint32_t> clear(16, 0);
  memory.SetBits(clear.data(), 4, 4, true);
  memory.BlitStretched(source.get(), Rect(0, 0, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 4, 4), Color::White, 0,
                       false);
  // The destination holds transparent pixels, so the stretch must not move it into a surface,
  // which could not keep partial alpha.
  EXPECT_EQ(memory.mSurface, nullptr);
  ASSERT_NE(memory.mBits, nullptr);

  // A matrix blit draws nothing in software, but leaves the surface as the only holder.
  DDImage plain(display.get());
  std::vector<std::uint32_t> grey(4, 0xFF808080);
  plain.SetBits(grey.data(), 2, 2, true);
  Matrix3x3 identity;
  plain.BlitTransformed(source.get(), 0, 0, identity, Rect(0, 0, 2, 2), Color::White, 0, Rect(0, 0, 2, 2),
                        false);
  // The picture moved into the surface and its memory pixels were let go, so GetBits has to read
  // it back. With eight bits per channel the grey returns unchanged.
  EXPECT_NE(plain.mSurface, nullptr);
  EXPECT_EQ(plain.mBits, nullptr);
  std::uint32_t* back = plain.GetBits();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back[3], 0xFF808080u);
}

} // namespace
} // namespace Kivo::test

namespace Kivo::test {
namespace {

// A rectangle that leaves the source or the destination cancels the whole call; it is not cut down
// to the part that fits. The source is white over 0x1111, so a single pixel written by mistake
// would show.
TEST_F(PixelTest, RectanglesOutsideThePicturesAreRefused) {
  Use(k565);
  auto source = Picture(2, 2, std::vector<std::uint32_t>(4, 0xFFFFFFFF));
  DDImage* dest = Dest(2, 2, 0x1111);
  dest->Blit(source.get(), 1, 1, Rect(0, 0, 2, 2), Color::White, 0);
  dest->Blit(source.get(), 0, 0, Rect(1, 1, 2, 2), Color::White, 1);
  dest->BlitMirrored(source.get(), -1, 0, Rect(0, 0, 2, 2), Color::White, 0);
  dest->FillRect(Rect(1, 1, 5, 5), Color::White, 0);
  dest->BlitStretched(source.get(), Rect(0, 0, 2, 2), Rect(0, 0, 3, 3), Rect(0, 0, 2, 2), Color::White, 0,
                      true);
  EXPECT_EQ(Get(dest), std::vector<std::uint32_t>(4, 0x1111));
}

} // namespace
} // namespace Kivo::test

#include "render/Graphics.h"
#include "render/SysFont.h"

namespace Kivo::test {
namespace {

// An off-screen picture with transparent pixels drawn into by the software paths that put it in a
// keyed surface; read back (as when the display is re-created), it keeps its transparency.
TEST_F(PixelTest, KeyedSurfacesReadBackTransparent) {
  struct Path {
    const char* name;
    bool draws; // the software matrix blit leaves the pixels, but still only in the surface
    // A plain function pointer is enough because the lambdas below capture nothing; they get the
    // pictures as arguments.
    void (*draw)(DDImage& dest, DDImage& source);
  };
  const Path paths[] = {
      {"mirrored", true,
       [](DDImage& d, DDImage& s) { d.BlitMirrored(&s, 1, 1, Rect(0, 0, 2, 2), Color::White, 0); }},
      {"transformed", false,
       [](DDImage& d, DDImage& s) {
         Matrix3x3 identity;
         d.BlitTransformed(&s, 3, 3, identity, Rect(0, 0, 24, 16), Color::White, 0, Rect(0, 0, 2, 2), false);
       }},
      {"fast stretch", true,
       [](DDImage& d, DDImage& s) {
         d.BlitStretched(&s, Rect(1, 1, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 24, 16), Color::White, 0, true);
       }},
      {"system-font text", true,
       [](DDImage& d, DDImage&) {
         // The text is placed by its baseline, so the ascent as y puts the top of the glyph near
         // the top edge of the 16-row picture.
         SysFont font("Arial Unicode MS", 12);
         Graphics g(&d);
         font.DrawString(&g, 1, font.GetAscent(), "W", Color(255, 0, 0), g.clipRect);
       }},
  };
  // Pairs each desktop depth with the matching layout. The 32-bit pair comes last, which also
  // leaves the desktop at 32 bits for later tests.
  for (const auto& [bits, f] : {std::pair{16, k565}, std::pair{32, kXrgb}}) {
    for (const Path& path : paths) {
      SCOPED_TRACE(std::string(path.name) + " " + f.name);
      SetDesktop(1920, 1080, bits);
      Use(f);
      DDImage source(display.get());
      std::vector<std::uint32_t> red(4, 0xFFFF0000);
      source.SetBits(red.data(), 2, 2, true);
      DDImage dest(display.get());
      std::vector<std::uint32_t> picture(24 * 16, 0x00000000);
      // One opaque pixel in the last corner, so that the picture is not wholly transparent. It
      // proves that untouched opaque pixels survive, and its red of 0x30 keeps it apart from the
      // drawn red.
      picture.back() = 0xFF3060C0;
      dest.SetBits(picture.data(), 24, 16, true);
      ASSERT_TRUE(dest.CreateSurfaceFromBits());
      path.draw(dest, source);
      ASSERT_EQ(dest.mBits, nullptr) << "the surface alone holds the picture";
      // Giving up the surface while no memory pixels exist must first save the picture, or GetBits
      // would have nothing to return.
      dest.DropNativeData();
      ASSERT_EQ(dest.mSurface, nullptr);
      const std::uint32_t* back = dest.GetBits();
      ASSERT_NE(back, nullptr);
      int transparent = 0, drawn = 0;
      for (int i = 0; i < 24 * 16; ++i) {
        const std::uint32_t alpha = back[i] >> 24;
        // The surface stores a key and no alpha, so a pixel read back can only be fully
        // transparent or fully opaque.
        EXPECT_TRUE(alpha == 0 || alpha == 255) << i;
        transparent += alpha == 0;
        // Counts opaque pixels with red above 0x80, which the source and the text bring in and the
        // starting picture does not have.
        drawn += alpha == 255 && ((back[i] >> 16) & 0xFF) > 0x80 && i != 24 * 16 - 1;
      }
      EXPECT_EQ(drawn > 0, path.draws);
      // More than 192 of the 384 pixels must still be transparent, so a path that fills the
      // background with black or with the key as an opaque colour fails here.
      EXPECT_GT(transparent, 24 * 16 / 2);
      EXPECT_EQ(back[0] >> 24, 0u);
      EXPECT_EQ(back[24 * 16 - 1] >> 24, 255u);
      // Works the flag out again from the pixels read back, so that it does not rest on a value
      // kept from before the drawing.
      dest.ScanAlpha();
      EXPECT_TRUE(dest.mHasTrans);
    }
  }
}

} // namespace
} // namespace Kivo::test
