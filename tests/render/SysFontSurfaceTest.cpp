/*
 * Draws text into DirectDraw surfaces and inspects the raw pixels afterwards. Surface creates and
 * fills a system-memory surface, a DDImage is attached to it, and the font draws through a
 * Graphics on that image. Read then copies the surface out and Changed finds which pixels differ
 * from the fill. Locks must not overlap: Read takes its own lock, so the image has to have given
 * up its lock by then.
 */
#include "platform/ddraw/DDraw.h"
#include "render/DDImage.h"
#include "render/Graphics.h"
#include "render/SysFont.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

DDPIXELFORMAT Rgb(DWORD bits, DWORD red, DWORD green, DWORD blue) {
  DDPIXELFORMAT f{};
  f.dwSize = sizeof(f);
  f.dwFlags = DDPF_RGB;
  f.dwRGBBitCount = bits;
  f.dwRBitMask = red;
  f.dwGBitMask = green;
  f.dwBBitMask = blue;
  return f;
}

// A system-memory surface of our DirectDraw, filled with one value.
class Surface {
public:
  IDirectDraw* dd = nullptr;
  IDirectDrawSurface* surface = nullptr;
  // Bytes per pixel, 4 for a 32-bit format and 2 for a 16-bit one; Read and Write copy this many
  // bytes of each value.
  int bytes;

  Surface(int width, int height, const DDPIXELFORMAT& format, std::uint32_t fill)
      : bytes(format.dwRGBBitCount / 8) {
    EXPECT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
    // DirectDraw refuses to create surfaces until a cooperative level is set. The normal level
    // accepts a null window.
    dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = static_cast<DWORD>(width);
    desc.dwHeight = static_cast<DWORD>(height);
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    desc.ddpfPixelFormat = format;
    EXPECT_EQ(dd->CreateSurface(&desc, &surface, nullptr), DD_OK);
    // Reading first yields rows of the right size, so the fill needs no separate width and height.
    auto rows = Read();
    for (auto& row : rows) {
      std::fill(row.begin(), row.end(), fill);
    }
    Write(rows);
  }
  // Goes in reverse order of creation, the surface before the DirectDraw object that made it.
  // Either pointer may be null if a step in the constructor failed.
  ~Surface() {
    if (surface != nullptr) {
      surface->Release();
    }
    if (dd != nullptr) {
      dd->Release();
    }
  }
  // Returns pixels widened to 32 bits with the upper bytes zero, so white in a 16-bit surface
  // reads as 0xFFFF. Rows are stepped by the pitch, which may be larger than width times bytes.
  std::vector<std::vector<std::uint32_t>> Read() {
    DDSURFACEDESC d{};
    d.dwSize = sizeof(d);
    EXPECT_EQ(surface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    std::vector<std::vector<std::uint32_t>> rows(d.dwHeight, std::vector<std::uint32_t>(d.dwWidth));
    for (DWORD y = 0; y < d.dwHeight; ++y) {
      auto* row = static_cast<std::uint8_t*>(d.lpSurface) + y * static_cast<std::size_t>(d.lPitch);
      for (DWORD x = 0; x < d.dwWidth; ++x) {
        std::memcpy(&rows[y][x], row + x * bytes, static_cast<std::size_t>(bytes));
      }
    }
    surface->Unlock(nullptr);
    return rows;
  }
  void Write(const std::vector<std::vector<std::uint32_t>>& rows) {
    DDSURFACEDESC d{};
    d.dwSize = sizeof(d);
    // An assertion that returns early is possible here because the function is void; Read returns
    // a value and has to use EXPECT instead.
    ASSERT_EQ(surface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    for (DWORD y = 0; y < d.dwHeight; ++y) {
      auto* row = static_cast<std::uint8_t*>(d.lpSurface) + y * static_cast<std::size_t>(d.lPitch);
      for (DWORD x = 0; x < d.dwWidth; ++x) {
        std::memcpy(row + x * bytes, &rows[y][x], static_cast<std::size_t>(bytes));
      }
    }
    surface->Unlock(nullptr);
  }
};

// The limits start inside out so that the first changed pixel sets all four. With no such pixel
// they stay at 1 << 30 and -1, which would satisfy many bounds checks, so the count needs checking
// as well.
struct Bounds {
  int count = 0;
  int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
};

// Compares whole stored values, so the background must be given as the surface holds it: 0xFFFFFF
// for the 32-bit format and 0xFFFF for 5-6-5.
Bounds Changed(const std::vector<std::vector<std::uint32_t>>& rows, std::uint32_t background) {
  Bounds b;
  for (int y = 0; y < static_cast<int>(rows.size()); ++y) {
    for (int x = 0; x < static_cast<int>(rows[y].size()); ++x) {
      if (rows[y][x] != background) {
        ++b.count;
        b.minX = std::min(b.minX, x);
        b.minY = std::min(b.minY, y);
        b.maxX = std::max(b.maxX, x);
        b.maxY = std::max(b.maxY, y);
      }
    }
  }
  return b;
}

TEST(SysFontSurface, TextGoesStraightIntoTheSurfaceAtTheCellBelowTheBaseline) {
  Kivo::SysFont font("Arial Unicode MS", 16);
  Surface target(160, 50, Rgb(32, 0xFF0000, 0xFF00, 0xFF), 0xFFFFFF);
  Kivo::DDImage image(nullptr);
  image.AttachSurface(target.surface);
  Kivo::Graphics g(&image);
  // The translation adds to the text position, so the left edge becomes 10 + 5 = 15.
  g.Translate(5, 3);
  font.DrawString(&g, 10, 30, "Hello", Kivo::Color(255, 0, 0, 255), g.clipRect);
  auto rows = target.Read();
  Bounds ink = Changed(rows, 0xFFFFFF);
  ASSERT_GT(ink.count, 20);
  EXPECT_GE(ink.minX, 15);
  EXPECT_LT(ink.maxX, 15 + font.StringWidth("Hello"));
  // Baseline 30 plus the translation of 3, less the ascent, and one row further down. An ascent of
  // 17 would put the top at 17.
  const int cellTop = 30 - font.GetAscent() + 1 + 3;
  EXPECT_GE(ink.minY, cellTop);
  EXPECT_LT(ink.maxY, cellTop + font.GetHeight());
  bool sawRed = false;
  for (const auto& row : rows) {
    for (std::uint32_t p : row) {
      if (p != 0xFFFFFF) {
        EXPECT_EQ((p >> 16) & 0xFF, 0xFFu); // red over white keeps the red channel full
        // Edge pixels are blends with white; at least one pixel must be fully covered and show the
        // pure text colour.
        sawRed = sawRed || (p & 0xFFFFFF) == 0xFF0000;
      }
    }
  }
  EXPECT_TRUE(sawRed);
}

// DirectDraw gives out no device context for a locked surface, so drawing has to drop the image's
// lock and take it again. The caller must find the lock count at 1 as before, with a valid pixel
// pointer.
TEST(SysFontSurface, ALockedImageIsUnlockedForTheTextAndLockedAgain) {
  Kivo::SysFont font("Arial Unicode MS", 12);
  font.shadow = true;
  Surface target(100, 40, Rgb(16, 0xF800, 0x07E0, 0x001F), 0xFFFF);
  Kivo::DDImage image(nullptr);
  image.AttachSurface(target.surface);
  ASSERT_TRUE(image.LockPixels());
  Kivo::Graphics g(&image);
  g.IntersectClip(0, 0, 30, 40);
  // White text on a white surface leaves the shadow as the only visible change. The clip ends at
  // column 30, so no changed pixel may lie at 30 or beyond.
  font.DrawString(&g, 2, 20, "Wide text", Kivo::Color(255, 255, 255, 255), g.clipRect);
  EXPECT_EQ(image.mLockCount, 1);
  EXPECT_NE(image.mLockedDesc.lpSurface, nullptr);
  // Read locks the surface itself, so the image's lock has to be released first.
  ASSERT_TRUE(image.UnlockPixels());
  Bounds ink = Changed(target.Read(), 0xFFFF);
  EXPECT_GT(ink.count, 0); // the black shadow shows on white
  EXPECT_LT(ink.maxX, 30);
}

} // namespace
