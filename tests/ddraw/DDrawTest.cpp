/*
 * Exercises the DirectDraw objects against a fake screen that records what each window is shown
 * and how often it waits. The fixture creates one DirectDraw object in windowed mode and gives a
 * window a client area on the desktop. Tests create surfaces through it, fill and read them
 * through locks, and blit or flip between them. Off-screen results are read back from the surface,
 * while what reaches the user is read from the fake screen. Interfaces held by the test bodies are
 * released when their scope ends, before the fixture releases the DirectDraw object.
 */
#include "FakeScreen.h"

#include "platform/d3d7/SurfaceBridge.h"
#include "platform/ddraw/DDObjects.h"
#include "platform/ddraw/DDraw.h"
#include "platform/ddraw/SurfaceAccess.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/Kernel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace Kivo::test {
namespace {

// Owns one reference and releases it at the end of the scope. Braces around a raw pointer take
// over the reference that a creating call returned. A copy would release the same reference twice,
// so holders are not to be copied.
template <typename T> struct Released {
  T* p = nullptr;
  ~Released() {
    if (p != nullptr) {
      p->Release();
    }
  }
  T* operator->() const { return p; }
  // Lets a holder be passed where a call writes an interface pointer. It does not release what is
  // already held, so it is meant for an empty holder.
  T** operator&() { return &p; }
  operator T*() const { return p; }
};

// Masks are given in the order red, green, blue, alpha. A zero alpha mask leaves out the alpha
// flag, which makes a 32-bit format with an unused top byte.
DDPIXELFORMAT Rgb(DWORD bits, DWORD r, DWORD g, DWORD b, DWORD a = 0) {
  DDPIXELFORMAT f{};
  f.dwSize = sizeof(f);
  f.dwFlags = DDPF_RGB | (a != 0 ? DDPF_ALPHAPIXELS : 0);
  f.dwRGBBitCount = bits;
  f.dwRBitMask = r;
  f.dwGBitMask = g;
  f.dwBBitMask = b;
  f.dwRGBAlphaBitMask = a;
  return f;
}

constexpr GUID kIID_IDirect3D7 = {
    0xf5049e77, 0x4861, 0x11d2, {0xa4, 0x07, 0x00, 0xa0, 0xc9, 0x06, 0x29, 0xa8}};

// Has no channel masks: a pixel is one byte that selects a palette entry.
DDPIXELFORMAT Pal8() {
  DDPIXELFORMAT f{};
  f.dwSize = sizeof(f);
  f.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
  f.dwRGBBitCount = 8;
  return f;
}

class DDrawTest : public ::testing::Test {
protected:
  // A failed assertion here keeps the test body from running, so tests can use the object without
  // checking it again.
  void SetUp() override {
    void* object = nullptr;
    ASSERT_EQ(DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, nullptr), DD_OK);
    dd = static_cast<IDirectDraw7*>(object);
    ASSERT_EQ(dd->SetCooperativeLevel(window, DDSCL_NORMAL), DD_OK);
    // The client area is in desktop coordinates, 64 x 48 pixels with its corner at (100, 50).
    // Tests on the primary surface use these numbers.
    screen.clientAreas[window] = RECT{100, 50, 100 + 64, 50 + 48};
  }
  void TearDown() override {
    // The pointer is still null when creation failed in SetUp, and TearDown runs in that case too.
    if (dd != nullptr) {
      dd->Release();
    }
  }

  // Returns a surface whose reference belongs to the caller, or null after recording a failure. It
  // uses EXPECT because ASSERT cannot be used in a function that returns a value.
  IDirectDrawSurface7* Make(int w, int h, const DDPIXELFORMAT* format, DWORD caps = DDSCAPS_OFFSCREENPLAIN) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    // Without a format the flag is left out, and the surface then takes the format of the current
    // screen.
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | (format != nullptr ? DDSD_PIXELFORMAT : 0);
    desc.dwWidth = static_cast<DWORD>(w);
    desc.dwHeight = static_cast<DWORD>(h);
    desc.ddsCaps.dwCaps = caps;
    if (format != nullptr) {
      desc.ddpfPixelFormat = *format;
    }
    IDirectDrawSurface7* s = nullptr;
    EXPECT_EQ(dd->CreateSurface(&desc, &s, nullptr), DD_OK);
    return s;
  }

  // Writes rows of pixel values into a surface.
  static void Put(IDirectDrawSurface7* s, const std::vector<std::vector<std::uint32_t>>& rows) {
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof(d);
    ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr), DD_OK);
    const int bytes = static_cast<int>(d.ddpfPixelFormat.dwRGBBitCount / 8);
    for (std::size_t y = 0; y < rows.size(); ++y) {
      // Rows are found through the pitch, since it may be larger than the width times the pixel
      // size. The rows given must fit into the surface, as nothing here checks them against it.
      auto* row = static_cast<std::uint8_t*>(d.lpSurface) + y * static_cast<std::size_t>(d.lPitch);
      for (std::size_t x = 0; x < rows[y].size(); ++x) {
        // Copies the low bytes of the value, which come first on a little-endian machine. For a
        // 16-bit surface 0x1234 is stored whole and anything above 0xFFFF is dropped.
        std::memcpy(row + x * bytes, &rows[y][x], static_cast<std::size_t>(bytes));
      }
    }
    ASSERT_EQ(s->Unlock(nullptr), DD_OK);
  }

  // Returns the raw pixel values, indexed by row and then by column, in the surface's own format
  // and without conversion.
  static std::vector<std::vector<std::uint32_t>> Get(IDirectDrawSurface7* s) {
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof(d);
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
    const int bytes = static_cast<int>(d.ddpfPixelFormat.dwRGBBitCount / 8);
    std::vector<std::vector<std::uint32_t>> rows(d.dwHeight, std::vector<std::uint32_t>(d.dwWidth));
    for (DWORD y = 0; y < d.dwHeight; ++y) {
      auto* row = static_cast<std::uint8_t*>(d.lpSurface) + y * static_cast<std::size_t>(d.lPitch);
      for (DWORD x = 0; x < d.dwWidth; ++x) {
        // Starts from zero, so the bytes that a narrower pixel does not fill read as 0.
        std::uint32_t v = 0;
        std::memcpy(&v, row + x * bytes, static_cast<std::size_t>(bytes));
        rows[y][x] = v;
      }
    }
    s->Unlock(nullptr);
    return rows;
  }

  FakeScreen screen;
  HWND window = FakeWindow(1);
  IDirectDraw7* dd = nullptr;
};

TEST_F(DDrawTest, CreationAndInterfaces) {
  void* object = nullptr;
  // Creation accepts the version-7 interface alone. The older one has to be asked for on the
  // finished object, as done below.
  EXPECT_EQ(DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw, nullptr), DDERR_INVALIDPARAMS);
  EXPECT_EQ(object, nullptr);

  Released<IDirectDraw> v1;
  ASSERT_EQ(dd->QueryInterface(IID_IDirectDraw, reinterpret_cast<void**>(&v1)), S_OK);
  Released<IDirectDraw7> again;
  ASSERT_EQ(v1->QueryInterface(IID_IDirectDraw7, reinterpret_cast<void**>(&again)), S_OK);
  // Going from version 7 to version 1 and back must end at the same pointer, which shows that the
  // interfaces belong to one object.
  EXPECT_EQ(again.p, dd);

  // The Direct3D device answers by default, on surfaces it can read through the bridge.
  void* d3d = nullptr;
  SetDirect3DFactory(nullptr);
  ASSERT_EQ(dd->QueryInterface(kIID_IDirect3D7, &d3d), S_OK);
  ASSERT_NE(d3d, nullptr);
  // The query returned a reference of its own, which is given back here.
  static_cast<IUnknown*>(d3d)->Release();

  // It is static because the lambda below has to convert to a plain function pointer and so cannot
  // capture a local variable.
  static IUnknown* asked = nullptr;
  // This factory passes the DirectDraw pointer back without adding a reference, so the test does
  // not release the result of the next query.
  SetDirect3DFactory([](IUnknown* directDraw, void** out) -> HRESULT {
    asked = directDraw;
    *out = directDraw;
    return S_OK;
  });
  EXPECT_EQ(dd->QueryInterface(kIID_IDirect3D7, &d3d), S_OK);
  EXPECT_EQ(asked, static_cast<IUnknown*>(dd));
  // The factory is set outside the object and would outlast this test, so the default is restored.
  SetDirect3DFactory(nullptr);

  // The module table hands out the entry points by name.
  HMODULE module = LoadLibraryA("ddraw.dll");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(reinterpret_cast<LPDIRECTDRAWCREATEEX>(GetProcAddress(module, "DirectDrawCreateEx")),
            &DirectDrawCreateEx);
  EXPECT_EQ(reinterpret_cast<LPDIRECTDRAWCREATE>(GetProcAddress(module, "DirectDrawCreate")),
            &DirectDrawCreate);
  FreeLibrary(module);

  // A version-1 surface and its version-7 face are one object.
  Released<IDirectDrawSurface7> s7{Make(4, 4, nullptr)};
  Released<IDirectDrawSurface> s1;
  ASSERT_EQ(s7->QueryInterface(IID_IDirectDrawSurface, reinterpret_cast<void**>(&s1)), S_OK);
  DDSURFACEDESC d1{};
  d1.dwSize = sizeof(d1);
  ASSERT_EQ(s1->Lock(nullptr, &d1, DDLOCK_WAIT, nullptr), DD_OK);
  DDSurfaceMemory memory;
  // The memory is asked for while the version-1 lock is held. It has to give the address and pitch
  // that the lock returned, although it is reached through the version-7 pointer.
  ASSERT_TRUE(GetDDSurfaceMemory(s7.p, memory));
  EXPECT_EQ(memory.bits, d1.lpSurface);
  EXPECT_EQ(memory.pitch, d1.lPitch);
  const auto before = memory.version;
  ASSERT_EQ(s1->Unlock(nullptr), DD_OK);
  ASSERT_TRUE(GetDDSurfaceMemory(s1.p, memory));
  // A lock may have written pixels, so ending it changes the version. Code that keeps a copy of
  // the surface can compare versions to see that its copy is stale.
  EXPECT_NE(memory.version, before);
  D3DSurfaceInfo info;
  // The bridge that Direct3D reads through must describe the same memory and depth, with no copy
  // in between.
  ASSERT_TRUE(QueryD3DSurface(s7.p, &info));
  EXPECT_EQ(info.bits, memory.bits);
  EXPECT_EQ(info.bitCount, memory.format.dwRGBBitCount);
}

TEST_F(DDrawTest, FormatsLockAndPitch) {
  struct Case {
    DDPIXELFORMAT format;
    int bytes;
  } cases[] = {
      {Rgb(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000), 4},
      {Rgb(32, 0xFF0000, 0xFF00, 0xFF), 4},
      {Rgb(16, 0xF800, 0x07E0, 0x001F), 2},
      {Rgb(16, 0x7C00, 0x03E0, 0x001F), 2},
      {Rgb(16, 0x0F00, 0x00F0, 0x000F, 0xF000), 2},
      {Pal8(), 1},
  };
  for (const Case& c : cases) {
    Released<IDirectDrawSurface7> s{Make(5, 3, &c.format)};
    ASSERT_NE(s.p, nullptr);
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof(d);
    ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(d.dwWidth, 5u);
    EXPECT_EQ(d.dwHeight, 3u);
    // A row may be padded, so the pitch is checked as a lower bound: a 5-pixel row of two bytes
    // needs at least 10.
    EXPECT_GE(d.lPitch, 5 * c.bytes);
    EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, static_cast<DWORD>(c.bytes * 8));
    EXPECT_EQ(d.ddpfPixelFormat.dwGBitMask, c.format.dwGBitMask);
    EXPECT_EQ(d.ddpfPixelFormat.dwFlags & DDPF_PALETTEINDEXED8, c.format.dwFlags & DDPF_PALETTEINDEXED8);
    // A second lock is refused until the first ends; a sub-rectangle starts at its corner.
    DDSURFACEDESC2 d2{};
    d2.dwSize = sizeof(d2);
    // The wait flag does not help here: the lock is held by this same thread, so waiting for it
    // could never end.
    EXPECT_EQ(s->Lock(nullptr, &d2, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    ASSERT_EQ(s->Unlock(nullptr), DD_OK);
    EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);
    RECT sub{2, 1, 4, 3};
    ASSERT_EQ(s->Lock(&sub, &d2, DDLOCK_WAIT, nullptr), DD_OK);
    // The corner at column 2 and row 1 lies one pitch and two pixels into the surface. The first
    // lock has ended and its address is used for comparison alone, so the memory must stay in
    // place between locks.
    EXPECT_EQ(static_cast<std::uint8_t*>(d2.lpSurface),
              static_cast<std::uint8_t*>(d.lpSurface) + d.lPitch + 2 * c.bytes);
    s->Unlock(nullptr);
    // The right edge of 6 is one past the width of 5. The lock is refused, so there is nothing to
    // unlock afterwards.
    RECT outside{3, 0, 6, 1};
    EXPECT_EQ(s->Lock(&outside, &d2, DDLOCK_WAIT, nullptr), DDERR_INVALIDRECT);
  }

  // Formats we cannot hold, and a description of the wrong size.
  for (DDPIXELFORMAT bad :
       {Rgb(16, 0xF800, 0x0FE0, 0x001F), Rgb(12, 0xF00, 0xF0, 0xF), Rgb(16, 0xF801, 0x07E0, 0x1E)}) {
    // The three formats fail in different ways. The green mask of the first overlaps red at bit
    // 11, the second has a depth of 12 bits, and the red mask of the third is not one unbroken run
    // of bits.
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = desc.dwHeight = 4;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    desc.ddpfPixelFormat = bad;
    IDirectDrawSurface7* s = nullptr;
    EXPECT_EQ(dd->CreateSurface(&desc, &s, nullptr), DDERR_INVALIDPIXELFORMAT);
  }
  Released<IDirectDrawSurface7> s{Make(2, 2, nullptr)};
  DDSURFACEDESC d{};
  d.dwSize = sizeof(d);
  IDirectDrawSurface* v1 = nullptr;
  s->QueryInterface(IID_IDirectDrawSurface, reinterpret_cast<void**>(&v1));
  // The version-1 lock takes the smaller description. Accepting the larger size would let it write
  // past the end of d.
  d.dwSize = sizeof(DDSURFACEDESC2);
  EXPECT_EQ(v1->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_INVALIDPARAMS);
  v1->Release();
}

TEST_F(DDrawTest, BltCopiesStretchesAndFills) {
  const DDPIXELFORMAT formats[] = {Rgb(32, 0xFF0000, 0xFF00, 0xFF), Rgb(16, 0xF800, 0x07E0, 0x001F),
                                   Rgb(16, 0x7C00, 0x03E0, 0x001F), Pal8()};
  for (const DDPIXELFORMAT& f : formats) {
    SCOPED_TRACE(f.dwGBitMask);
    Released<IDirectDrawSurface7> src{Make(2, 2, &f)};
    Released<IDirectDrawSurface7> dst{Make(4, 4, &f)};
    // The values are small enough for one byte, so the same numbers serve all four formats, the
    // palette one included.
    Put(src, {{1, 2}, {3, 4}});
    // Doubling repeats each pixel twice in each direction.
    ASSERT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(Get(dst), (std::vector<std::vector<std::uint32_t>>{
                            {1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}}));

    // Shrinking 4 to 3 samples the columns at the centres of the destination pixels.
    Put(dst, {{10, 11, 12, 13}, {20, 21, 22, 23}, {30, 31, 32, 33}, {40, 41, 42, 43}});
    Released<IDirectDrawSurface7> small{Make(3, 1, &f)};
    RECT row{0, 1, 4, 2};
    ASSERT_EQ(small->Blt(nullptr, dst, &row, DDBLT_WAIT, nullptr), DD_OK);
    // Column x of the result comes from (2x + 1) * 4 / 6 in whole numbers: 4 / 6 = 0, 12 / 6 = 2
    // and 20 / 6 = 3. The rectangle selects row 1, which gives 20, 22 and 23.
    EXPECT_EQ(Get(small), (std::vector<std::vector<std::uint32_t>>{{20, 22, 23}}));

    // Colour fill of a part.
    DDBLTFX fx{};
    fx.dwSize = sizeof(fx);
    fx.dwFillColor = 7;
    RECT part{1, 1, 3, 2};
    ASSERT_EQ(dst->Blt(&part, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    // The right and bottom edges are exclusive, so the fill takes columns 1 and 2 of row 1. The
    // fill colour is a raw pixel value and is stored as given.
    EXPECT_EQ(Get(dst)[1], (std::vector<std::uint32_t>{20, 7, 7, 23}));
    EXPECT_EQ(Get(dst)[0], (std::vector<std::uint32_t>{10, 11, 12, 13}));
  }
}

// Wide rows stretched up and down into part of a surface, and fills from an odd column: every
// pixel where the nearest-neighbour rule and the fill put it.
TEST_F(DDrawTest, WideStretchesAndFillsPlacePixelByPixel) {
  const DDPIXELFORMAT formats[] = {Rgb(32, 0xFF0000, 0xFF00, 0xFF), Rgb(16, 0xF800, 0x07E0, 0x001F)};
  struct Case {
    int sw, sh, dw, dh;
  } const cases[] = {{40, 6, 48, 7}, {37, 5, 61, 9}, {61, 4, 23, 3}, {8, 2, 8, 2}, {5, 3, 83, 4}};
  for (const DDPIXELFORMAT& f : formats) {
    const std::uint32_t mask = f.dwRGBBitCount == 32 ? 0xFFFFFFFFu : 0xFFFFu;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << f.dwRGBBitCount << " bits, " << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh);
      Released<IDirectDrawSurface7> src{Make(c.sw, c.sh, &f)};
      // The destination is larger than the copied area, with three columns free on the left, one
      // on the right and one row above and below. A write outside the rectangle shows up there.
      Released<IDirectDrawSurface7> dst{Make(c.dw + 4, c.dh + 2, &f)};
      std::vector<std::vector<std::uint32_t>> in(static_cast<std::size_t>(c.sh));
      for (int y = 0; y < c.sh; ++y) {
        for (int x = 0; x < c.sw; ++x) {
          // The index differs for each pixel and the factor is odd, so the values stay distinct
          // even when cut to 16 bits. A pixel taken from the wrong place cannot look right by
          // chance.
          in[y].push_back((0x9E3779B9u * static_cast<std::uint32_t>(y * 131 + x + 1)) & mask);
        }
      }
      Put(src, in);
      std::vector<std::vector<std::uint32_t>> expected(static_cast<std::size_t>(c.dh + 2),
                                                       std::vector<std::uint32_t>(c.dw + 4, 0));
      // The surface is set to zero explicitly, so the margin has a known value before the blit.
      Put(dst, expected);
      RECT to{3, 1, 3 + c.dw, 1 + c.dh};
      ASSERT_EQ(dst->Blt(&to, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
      for (int y = 0; y < c.dh; ++y) {
        for (int x = 0; x < c.dw; ++x) {
          // This is the source pixel under the centre of the destination pixel, in whole numbers.
          // From 40 to 48 columns, column 47 reads 95 * 40 / 96 = 39, the last one, so the index
          // never leaves the source.
          expected[1 + y][3 + x] = in[(2 * y + 1) * c.sh / (2 * c.dh)][(2 * x + 1) * c.sw / (2 * c.dw)];
        }
      }
      ASSERT_EQ(Get(dst), expected);

      DDBLTFX fx{};
      fx.dwSize = sizeof(fx);
      fx.dwFillColor = 0x12345678u & mask;
      // The fill starts at column 1 and covers the top margin as well as the first copied row.
      // Column 0 and the last two columns must keep what they had, which the second comparison
      // checks.
      RECT part{1, 0, c.dw + 2, 2};
      ASSERT_EQ(dst->Blt(&part, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
      for (int y = 0; y < 2; ++y) {
        for (int x = 1; x < c.dw + 2; ++x) {
          expected[y][x] = fx.dwFillColor;
        }
      }
      EXPECT_EQ(Get(dst), expected);
    }
  }
}

TEST_F(DDrawTest, BltColourKeyAndBadRectangles) {
  const DDPIXELFORMAT f = Rgb(16, 0xF800, 0x07E0, 0x001F);
  Released<IDirectDrawSurface7> src{Make(3, 1, &f)};
  Released<IDirectDrawSurface7> dst{Make(3, 1, &f)};
  Put(src, {{0x1234, 0xF81F, 0x4321}});
  Put(dst, {{5, 6, 7}});
  // Without a key, DDBLT_KEYSRC is an error rather than a silent copy.
  EXPECT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_WAIT | DDBLT_KEYSRC, nullptr), DDERR_NOCOLORKEY);
  // A key is a range from low to high. Equal ends make it a single colour.
  DDCOLORKEY key{0xF81F, 0xF81F};
  ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
  DDCOLORKEY read{};
  ASSERT_EQ(src->GetColorKey(DDCKEY_SRCBLT, &read), DD_OK);
  EXPECT_EQ(read.dwColorSpaceLowValue, 0xF81Fu);
  ASSERT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_WAIT | DDBLT_KEYSRC, nullptr), DD_OK);
  // The middle source pixel equals the key and is skipped, so the destination keeps its 6.
  EXPECT_EQ(Get(dst), (std::vector<std::vector<std::uint32_t>>{{0x1234, 6, 0x4321}}));

  // A source rectangle that leaves the source fails and draws nothing.
  Put(dst, {{5, 6, 7}});
  // In order: left of the source, past its right edge, below it, with left and right swapped, and
  // empty. None of them is trimmed to fit.
  RECT sources[] = {{-1, 0, 2, 1}, {1, 0, 4, 1}, {0, 0, 3, 2}, {2, 0, 1, 1}, {0, 0, 0, 1}};
  for (RECT& r : sources) {
    EXPECT_EQ(dst->Blt(nullptr, src, &r, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
  }
  // Without a clipper the destination must lie inside too.
  RECT wide{1, 0, 4, 1};
  EXPECT_EQ(dst->Blt(&wide, src, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
  // One comparison after all the refused blits is enough to show that none of them wrote a pixel.
  EXPECT_EQ(Get(dst), (std::vector<std::vector<std::uint32_t>>{{5, 6, 7}}));

  // Different formats are not converted.
  const DDPIXELFORMAT f32 = Rgb(32, 0xFF0000, 0xFF00, 0xFF);
  Released<IDirectDrawSurface7> other{Make(3, 1, &f32)};
  EXPECT_EQ(other->Blt(nullptr, src, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDPIXELFORMAT);

  // BltFast with the source key, inside the destination only.
  Put(dst, {{5, 6, 7}});
  RECT two{1, 0, 3, 1};
  ASSERT_EQ(dst->BltFast(0, 0, src, &two, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT), DD_OK);
  // The source columns 1 and 2 go to columns 0 and 1. The first is the key colour and leaves the
  // 5, and column 2 is not reached.
  EXPECT_EQ(Get(dst), (std::vector<std::vector<std::uint32_t>>{{5, 0x4321, 7}}));
  // Two pixels starting at column 2 would end at column 4 of a surface 3 wide.
  EXPECT_EQ(dst->BltFast(2, 0, src, &two, DDBLTFAST_WAIT), DDERR_INVALIDRECT);

  // A blit within one surface reads the source before writing.
  Put(dst, {{1, 2, 3}});
  RECT left{0, 0, 2, 1};
  RECT right{1, 0, 3, 1};
  ASSERT_EQ(dst->Blt(&right, dst, &left, DDBLT_WAIT, nullptr), DD_OK);
  // Copying from left to right in place would read the pixel just written and give 1, 1, 1.
  EXPECT_EQ(Get(dst), (std::vector<std::vector<std::uint32_t>>{{1, 1, 2}}));
}

TEST_F(DDrawTest, WindowedPrimaryShowsTheClientArea) {
  // The mode is set before the primary surface is made, since that surface takes its size from the
  // desktop.
  screen.desktop = HostDisplayMode{320, 200, 32, 75};
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  Released<IDirectDrawSurface7> primary;
  ASSERT_EQ(dd->CreateSurface(&desc, &primary, nullptr), DD_OK);
  IDirectDrawSurface7* second = nullptr;
  // The first primary is still held, and a second one is refused while it exists.
  EXPECT_EQ(dd->CreateSurface(&desc, &second, nullptr), DDERR_PRIMARYSURFACEALREADYEXISTS);
  DDSURFACEDESC2 pd{};
  pd.dwSize = sizeof(pd);
  ASSERT_EQ(primary->GetSurfaceDesc(&pd), DD_OK);
  EXPECT_EQ(pd.dwWidth, 320u);
  EXPECT_EQ(pd.dwHeight, 200u);

  Released<IDirectDrawClipper> clipper;
  ASSERT_EQ(dd->CreateClipper(0, &clipper, nullptr), DD_OK);
  // The clipper follows the window, so blits to the primary are limited to the window's client
  // area.
  ASSERT_EQ(clipper->SetHWnd(0, window), DD_OK);
  ASSERT_EQ(primary->SetClipper(clipper), DD_OK);

  const DDPIXELFORMAT f = Rgb(32, 0xFF0000, 0xFF00, 0xFF);
  Released<IDirectDrawSurface7> frame{Make(64, 48, &f)};
  DDBLTFX fx{};
  fx.dwSize = sizeof(fx);
  fx.dwFillColor = 0x00336699;
  ASSERT_EQ(frame->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
  EXPECT_EQ(screen.shown.count(window), 0u) << "an off-screen surface reaches no window";

  // A blit that reaches past the client area is clipped to it; the window shows the client area.
  RECT dest{100 - 10, 50, 100 + 64, 50 + 48};
  // The destination is 74 pixels wide and the frame 64, so the picture is stretched. The frame has
  // one colour, so the stretch does not affect the values checked below.
  ASSERT_EQ(primary->Blt(&dest, frame, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  ASSERT_EQ(screen.shown.count(window), 1u);
  EXPECT_EQ(screen.shown[window].width, 64);
  EXPECT_EQ(screen.shown[window].height, 48);
  // Positions in the window count from the client area: (0, 0) is desktop pixel (100, 50), and
  // (63, 47) is the last one.
  EXPECT_EQ(screen.At(window, 0, 0), 0x336699u);
  EXPECT_EQ(screen.At(window, 63, 47), 0x336699u);
  std::vector<std::vector<std::uint32_t>> rows = Get(primary);
  EXPECT_EQ(rows[50][99], 0u) << "outside the client area nothing is drawn";
  // The top byte is masked off because this format gives it no meaning.
  EXPECT_EQ(rows[50][100] & 0xFFFFFF, 0x336699u);

  DWORD hz = 0;
  ASSERT_EQ(dd->GetMonitorFrequency(&hz), DD_OK);
  EXPECT_EQ(hz, 75u);
  // Changing the mode needs exclusive access, and the fixture asked for the normal level.
  EXPECT_EQ(dd->SetDisplayMode(640, 480, 32, 0, 0), DDERR_NOEXCLUSIVEMODE);
}

// A window that reaches past the desktop's edge shows black where no desktop is, on a 32-bit
// desktop (whose pixels are handed over in place) and on a 16-bit one (converted).
TEST_F(DDrawTest, AWindowPastTheDesktopEdgeShowsBlackThere) {
  struct Case {
    int bits;
    DWORD fill;
  } cases[] = {{32, 0x00336699}, {16, 0x07E0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    screen.desktop = HostDisplayMode{320, 200, c.bits, 60};
    // From (300, 190) to the edge of a 320 x 200 desktop there are 20 columns and 10 rows, so (19,
    // 9) is the last window pixel with desktop behind it.
    screen.clientAreas[window] = RECT{300, 190, 300 + 64, 190 + 48};
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    // The holder lives inside the loop, so the primary is gone before the next depth creates its
    // own. Two at once would be refused.
    Released<IDirectDrawSurface7> primary;
    ASSERT_EQ(dd->CreateSurface(&desc, &primary, nullptr), DD_OK);
    Released<IDirectDrawClipper> clipper;
    ASSERT_EQ(dd->CreateClipper(0, &clipper, nullptr), DD_OK);
    ASSERT_EQ(clipper->SetHWnd(0, window), DD_OK);
    ASSERT_EQ(primary->SetClipper(clipper), DD_OK);
    DDBLTFX fx{};
    fx.dwSize = sizeof(fx);
    fx.dwFillColor = c.fill;
    ASSERT_EQ(primary->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    ASSERT_EQ(screen.shown[window].width, 64);
    // In the 16-bit format 0x07E0 is green at its maximum, which must widen to the full 0xFF and
    // not to 0xFC.
    const std::uint32_t inside = c.bits == 32 ? 0x336699u : 0x00FF00u;
    EXPECT_EQ(screen.At(window, 0, 0), inside);
    EXPECT_EQ(screen.At(window, 19, 9), inside) << "the last desktop pixel";
    EXPECT_EQ(screen.At(window, 20, 9), 0u) << "right of the desktop";
    EXPECT_EQ(screen.At(window, 19, 10), 0u) << "below the desktop";
    // Without this, the second depth could pass on the picture left by the first.
    screen.shown.clear();
  }
}

// Presents wait for the screen's frame slot (its refresh), and wait without the DirectDraw lock,
// so that other threads' surfaces are not held up meanwhile.
TEST_F(DDrawTest, PresentsWaitForTheFrameSlotWithoutTheLock) {
  screen.desktop = HostDisplayMode{320, 200, 32, 60};
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  Released<IDirectDrawSurface7> primary;
  ASSERT_EQ(dd->CreateSurface(&desc, &primary, nullptr), DD_OK);
  Released<IDirectDrawClipper> clipper;
  ASSERT_EQ(dd->CreateClipper(0, &clipper, nullptr), DD_OK);
  ASSERT_EQ(clipper->SetHWnd(0, window), DD_OK);
  ASSERT_EQ(primary->SetClipper(clipper), DD_OK);
  const DDPIXELFORMAT f = Rgb(32, 0xFF0000, 0xFF00, 0xFF);
  Released<IDirectDrawSurface7> frame{Make(64, 48, &f)};

  bool otherThreadLocked = false;
  // The fake screen calls this during the wait. The attempt is made on another thread because a
  // try from the waiting thread would not show whether others can get in. Joining makes the flag
  // complete before it is read.
  screen.onAwait = [&] {
    std::thread other([&] {
      if (dd::DDMutex().try_lock()) {
        otherThreadLocked = true;
        dd::DDMutex().unlock();
      }
    });
    other.join();
  };
  DDBLTFX fx{};
  fx.dwSize = sizeof(fx);
  fx.dwFillColor = 0x00123456;
  ASSERT_EQ(frame->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
  EXPECT_EQ(screen.slotWaits[window], 0) << "an off-screen surface does not wait";
  RECT dest{100, 50, 164, 98};
  ASSERT_EQ(primary->Blt(&dest, frame, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  // One blit to the primary is one present and takes one slot.
  EXPECT_EQ(screen.slotWaits[window], 1);
  EXPECT_TRUE(otherThreadLocked);
  // BltFast does not work with a clipper, so it is refused as long as one is attached. The count
  // below stays at 1, which shows that the refused call presented nothing.
  ASSERT_EQ(primary->BltFast(100, 50, frame, nullptr, DDBLTFAST_WAIT), DDERR_BLTFASTCANTCLIP);
  EXPECT_EQ(screen.shown[window].count, 1);
  EXPECT_EQ(screen.At(window, 5, 5), 0x123456u);
}

TEST_F(DDrawTest, FullScreenFlipChainAndModes) {
  // Exclusive access is accepted together with the full-screen flag and not alone.
  ASSERT_EQ(dd->SetCooperativeLevel(window, DDSCL_EXCLUSIVE), DDERR_INVALIDPARAMS);
  ASSERT_EQ(dd->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
  EXPECT_TRUE(screen.fullScreen[window]);
  EXPECT_EQ(dd->SetDisplayMode(640, 480, 12, 0, 0), DDERR_INVALIDMODE);
  // Made before the mode change on purpose, so that there is a surface to lose.
  Released<IDirectDrawSurface7> early{Make(2, 2, nullptr)};
  ASSERT_EQ(dd->SetDisplayMode(800, 600, 16, 0, 0), DD_OK);
  EXPECT_EQ(early->IsLost(), DDERR_SURFACELOST) << "a mode change loses the surfaces";
  DDSURFACEDESC2 ld{};
  ld.dwSize = sizeof(ld);
  EXPECT_EQ(early->Lock(nullptr, &ld, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
  // Restoring makes the surface usable again. The test does not look at its pixels, so nothing is
  // promised about them here.
  EXPECT_EQ(early->Restore(), DD_OK);
  EXPECT_EQ(early->IsLost(), DD_OK);
  EXPECT_EQ(screen.desktop.width, 1280) << "the monitor's mode never changes";

  DDSURFACEDESC2 mode{};
  mode.dwSize = sizeof(mode);
  ASSERT_EQ(dd->GetDisplayMode(&mode), DD_OK);
  EXPECT_EQ(mode.dwWidth, 800u);
  EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, 16u);
  // Six bits of green: the 16-bit mode is 5-6-5 and not 5-5-5.
  EXPECT_EQ(mode.ddpfPixelFormat.dwGBitMask, 0x07E0u);

  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  desc.dwBackBufferCount = 1;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
  Released<IDirectDrawSurface7> front;
  ASSERT_EQ(dd->CreateSurface(&desc, &front, nullptr), DD_OK);
  DDSCAPS2 caps{};
  caps.dwCaps = DDSCAPS_BACKBUFFER;
  Released<IDirectDrawSurface7> back;
  // The back buffer is created along with the front, so it is fetched from the front. The call
  // returns a reference, which the holder releases.
  ASSERT_EQ(front->GetAttachedSurface(&caps, &back), DD_OK);
  DDSURFACEDESC2 bd{};
  bd.dwSize = sizeof(bd);
  ASSERT_EQ(back->GetSurfaceDesc(&bd), DD_OK);
  EXPECT_EQ(bd.dwWidth, 800u);
  EXPECT_EQ(bd.dwHeight, 600u);
  EXPECT_NE(bd.ddsCaps.dwCaps & DDSCAPS_BACKBUFFER, 0u);
  // The chain is flipped through its front surface. The back buffer refuses.
  EXPECT_EQ(back->Flip(nullptr, DDFLIP_WAIT), DDERR_NOTFLIPPABLE);

  DDBLTFX fx{};
  fx.dwSize = sizeof(fx);
  fx.dwFillColor = 0xF800;
  ASSERT_EQ(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
  EXPECT_EQ(screen.shown.count(window), 0u) << "drawing into the back buffer shows nothing";
  ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
  ASSERT_EQ(screen.shown.count(window), 1u);
  EXPECT_EQ(screen.shown[window].width, 800) << "full screen shows the whole mode; the host scales it";
  // The last pixel is red in full: 0xF800 widened to eight bits per channel. Reading the far
  // corner also shows that the whole mode was handed over.
  EXPECT_EQ(screen.At(window, 799, 599), 0xFF0000u);
  // The flip exchanges the contents while the two pointers keep their roles. The red picture is
  // now behind front, and back holds the former front, which was never drawn on.
  EXPECT_EQ(Get(back)[0][0], 0u) << "the old front is now the back buffer";

  std::vector<std::pair<DWORD, DWORD>> modes;
  DDSURFACEDESC2 filter{};
  filter.dwSize = sizeof(filter);
  // Only the depth is filled in, with the masks left at zero, so the filter has to work on the bit
  // count.
  filter.dwFlags = DDSD_PIXELFORMAT;
  filter.ddpfPixelFormat.dwRGBBitCount = 32;
  ASSERT_EQ(
      dd->EnumDisplayModes(
          DDEDM_REFRESHRATES, &filter, &modes,
          [](LPDDSURFACEDESC2 d, LPVOID ctx) -> HRESULT {
            // The callback captures nothing, so that it converts to a function pointer, and gets
            // the list through the context argument. Returning DDENUMRET_OK asks for the next
            // mode.
            EXPECT_EQ(d->ddpfPixelFormat.dwRGBBitCount, 32u);
            EXPECT_EQ(d->dwRefreshRate, 60u);
            static_cast<std::vector<std::pair<DWORD, DWORD>>*>(ctx)->push_back({d->dwWidth, d->dwHeight});
            return DDENUMRET_OK;
          }),
      DD_OK);
  EXPECT_NE(std::find(modes.begin(), modes.end(), std::pair<DWORD, DWORD>{640, 480}), modes.end());
  EXPECT_NE(std::find(modes.begin(), modes.end(), std::pair<DWORD, DWORD>{1280, 1024}), modes.end());

  // Back to a window: the host leaves full screen and primaries are of the desktop again.
  ASSERT_EQ(dd->SetCooperativeLevel(window, DDSCL_NORMAL), DD_OK);
  EXPECT_FALSE(screen.fullScreen[window]);
  ASSERT_EQ(dd->GetDisplayMode(&mode), DD_OK);
  // The 800 x 600 mode ends together with exclusive access, so the reported mode is the desktop's
  // again.
  EXPECT_EQ(mode.dwWidth, 1280u);
}

TEST_F(DDrawTest, DesktopDepthDecidesThePrimaryFormat) {
  struct Case {
    int bits;
    DWORD green;
  } cases[] = {{16, 0x07E0}, {24, 0x00FF00}, {32, 0x00FF00}};
  for (const Case& c : cases) {
    // The depth changes under a living DirectDraw object, so the format has to be taken from the
    // screen when a surface is created and not once at the start.
    screen.desktop.bitsPerPixel = c.bits;
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    // Released at the end of each pass, because a second primary would be refused.
    Released<IDirectDrawSurface7> primary;
    ASSERT_EQ(dd->CreateSurface(&desc, &primary, nullptr), DD_OK);
    DDSURFACEDESC2 pd{};
    pd.dwSize = sizeof(pd);
    ASSERT_EQ(primary->GetSurfaceDesc(&pd), DD_OK);
    EXPECT_EQ(pd.ddpfPixelFormat.dwRGBBitCount, static_cast<DWORD>(c.bits));
    EXPECT_EQ(pd.ddpfPixelFormat.dwGBitMask, c.green);
    // Off-screen surfaces without a format take the screen's.
    Released<IDirectDrawSurface7> plain{Make(3, 3, nullptr)};
    ASSERT_EQ(plain->GetSurfaceDesc(&pd), DD_OK);
    EXPECT_EQ(pd.ddpfPixelFormat.dwRGBBitCount, static_cast<DWORD>(c.bits));
  }
}

TEST_F(DDrawTest, PalettesAndDeviceContexts) {
  PALETTEENTRY entries[256]{};
  // With the alpha capability the flags byte of an entry holds its alpha, here 128.
  entries[3] = PALETTEENTRY{10, 20, 30, 128};
  Released<IDirectDrawPalette> palette;
  ASSERT_EQ(dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256 | DDPCAPS_ALPHA, entries, &palette, nullptr),
            DD_OK);
  PALETTEENTRY read[4]{};
  ASSERT_EQ(palette->GetEntries(0, 0, 4, read), DD_OK);
  EXPECT_EQ(read[3].peGreen, 20);
  EXPECT_EQ(read[3].peFlags, 128);
  // Entries 250 to 259 would run past the 256 of the palette. The request is refused as a whole,
  // not shortened.
  EXPECT_EQ(palette->GetEntries(0, 250, 10, read), DDERR_INVALIDPARAMS);

  const DDPIXELFORMAT p8 = Pal8();
  Released<IDirectDrawSurface7> indexed{Make(2, 2, &p8)};
  ASSERT_EQ(indexed->SetPalette(palette), DD_OK);
  DDSurfaceMemory memory;
  ASSERT_TRUE(GetDDSurfaceMemory(indexed.p, memory));
  ASSERT_NE(memory.palette, nullptr);
  // Entries are handed over as alpha, red, green and blue from the top byte down: 128, 10, 20, 30
  // is 0x80, 0x0A, 0x14, 0x1E.
  EXPECT_EQ(memory.palette[3], 0x800A141Eu);
  const auto before = memory.version;
  entries[3].peRed = 11;
  ASSERT_EQ(palette->SetEntries(0, 3, 1, &entries[3]), DD_OK);
  ASSERT_TRUE(GetDDSurfaceMemory(indexed.p, memory));
  // No pixel was written, yet the colours on show differ. The version must grow, or a converted
  // copy of the surface would keep the old colours.
  EXPECT_GT(memory.version, before) << "a palette change is a change of the surface";
  HDC dc = nullptr;
  EXPECT_EQ(indexed->GetDC(&dc), DDERR_CANTCREATEDC);

  const DDPIXELFORMAT f = Rgb(32, 0xFF0000, 0xFF00, 0xFF);
  Released<IDirectDrawSurface7> plain{Make(8, 8, &f)};
  EXPECT_EQ(plain->SetPalette(palette), DDERR_NOTPALETTIZED);
  ASSERT_EQ(plain->GetDC(&dc), DD_OK);
  ASSERT_NE(dc, nullptr);
  DDSURFACEDESC2 d{};
  d.dwSize = sizeof(d);
  // The device context holds the surface like a lock does, so the pixels can be locked again after
  // ReleaseDC.
  EXPECT_EQ(plain->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
  HBRUSH brush = CreateSolidBrush(RGB(0x12, 0x34, 0x56));
  RECT r{2, 2, 4, 4};
  ::FillRect(dc, &r, brush);
  DeleteObject(brush);
  ASSERT_EQ(plain->ReleaseDC(dc), DD_OK);
  // The rectangle covers columns and rows 2 and 3, so (3, 3) is its last pixel. RGB packs red into
  // the low byte, while the surface has it in the high one, so drawing has to swap them.
  EXPECT_EQ(Get(plain)[3][3] & 0xFFFFFF, 0x123456u);
  // Nothing has written this pixel, so the test also relies on a new surface starting at zero.
  EXPECT_EQ(Get(plain)[1][1], 0u);
}

TEST_F(DDrawTest, CapsVideoMemoryAndVerticalBlank) {
  DDCAPS caps{};
  caps.dwSize = sizeof(caps);
  ASSERT_EQ(dd->GetCaps(&caps, nullptr), DD_OK);
  EXPECT_NE(caps.dwCaps & DDCAPS_BLTSTRETCH, 0u);
  EXPECT_NE(caps.dwCKeyCaps & DDCKEYCAPS_SRCBLT, 0u);
  DDSCAPS2 vid{};
  vid.dwCaps = DDSCAPS_VIDEOMEMORY;
  DWORD total = 0, free = 0;
  ASSERT_EQ(dd->GetAvailableVidMem(&vid, &total, &free), DD_OK);
  EXPECT_EQ(total, 256u << 20);
  {
    // There is no format, so the surface takes the screen's, here four bytes per pixel: 1024 *
    // 1024 * 4 is 4 << 20.
    Released<IDirectDrawSurface7> big{
        Make(1024, 1024, nullptr, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY)};
    DWORD after = 0;
    ASSERT_EQ(dd->GetAvailableVidMem(&vid, &total, &after), DD_OK);
    EXPECT_EQ(free - after, 4u << 20);
  }
  DWORD restored = 0;
  ASSERT_EQ(dd->GetAvailableVidMem(&vid, &total, &restored), DD_OK);
  // Leaving the block released the surface, and its memory must be counted as free again.
  EXPECT_EQ(restored, free);

  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(dd->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr), DD_OK);
  // Sets an upper limit alone: the wait must end within a few refreshes and not hang. A return
  // without any wait passes too.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));

  DDDEVICEIDENTIFIER2 id{};
  ASSERT_EQ(dd->GetDeviceIdentifier(&id, 0), DD_OK);
  EXPECT_GT(std::strlen(id.szDescription), 0u);
}

} // namespace
} // namespace Kivo::test
