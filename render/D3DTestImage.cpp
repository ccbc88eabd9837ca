/*
 * Fills small ARGB bitmaps with test patterns and converts locked 16-bit or 32-bit surfaces into
 * the same layout, so that drawn and expected colours can be compared.
 */
#include "render/D3DTestImage.h"

#include <algorithm>
#include <cstring>

namespace Kivo {

// Height comes first. A size of zero or less leaves the image empty with null pixels; otherwise
// the array starts zeroed.
void D3DTestImage::Create(int h, int w) {
  Free();
  if (w > 0 && h > 0) {
    pixels = std::make_unique<std::uint32_t[]>(static_cast<std::size_t>(w) * h);
    width = w;
    height = h;
  }
}

void D3DTestImage::Free() {
  pixels.reset();
  width = height = 0;
}

// The area is clipped to the image: on 64 x 64, FillColumns(100, -2, 5, c) fills columns 0 to 2 of
// 64 rows.
void D3DTestImage::FillColumns(int rows, int firstColumn, int columnCount, std::uint32_t color) {
  rows = std::min(rows, height);
  const int last = std::min(firstColumn + columnCount, width);
  for (int y = 0; y < rows; ++y) {
    for (int x = std::max(firstColumn, 0); x < last; ++x) {
      pixels[static_cast<std::size_t>(y) * width + x] = color;
    }
  }
}

void D3DTestImage::DrawStripes() {
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      pixels[static_cast<std::size_t>(y) * width + x] = (x & 1) ? 0xffffffffu : 0xff000000u;
    }
  }
}

// 0xF800 gives 15. An empty mask gives 0, the same as a mask of bit 0 alone.
int HighestSetBit(std::uint32_t mask) {
  for (int bit = 31; bit >= 1; --bit) {
    if ((mask >> bit) & 1) {
      return bit;
    }
  }
  return 0;
}

namespace {

template <class Pixel> void ReadSurface(D3DTestImage& image, const LockedSurface& locked) {
  const DWORD masks[3] = {locked.format.redMask, locked.format.greenMask, locked.format.blueMask};
  const int tops[3] = {23, 15, 7};
  int shifts[3];
  for (int i = 0; i < 3; ++i) {
    // Moves each mask's top bit to the top of its ARGB byte. For 5-6-5 the shifts are 8, 5 and 3,
    // so white reads as 0xFFF8FCF8.
    shifts[i] = tops[i] - HighestSetBit(masks[i]);
  }
  // A locked size of 0 counts as unknown, and the image's own size is used.
  const int w = std::min(image.width, locked.width > 0 ? locked.width : image.width);
  const int h = std::min(image.height, locked.height > 0 ? locked.height : image.height);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* row = locked.bits + static_cast<std::ptrdiff_t>(y) * locked.pitch;
    for (int x = 0; x < w; ++x) {
      Pixel p;
      std::memcpy(&p, row + x * sizeof(Pixel), sizeof(Pixel));
      std::uint32_t out = 0xff000000u;
      for (int i = 0; i < 3; ++i) {
        const std::uint32_t c = static_cast<std::uint32_t>(p) & masks[i];
        out |= shifts[i] >= 0 ? c << shifts[i] : c >> -shifts[i];
      }
      image.pixels[static_cast<std::size_t>(y) * image.width + x] = out;
    }
  }
}

} // namespace

void D3DTestImage::ReadSurface32(const LockedSurface& locked) {
  ReadSurface<std::uint32_t>(*this, locked);
}

void D3DTestImage::ReadSurface16(const LockedSurface& locked) {
  ReadSurface<std::uint16_t>(*this, locked);
}

} // namespace Kivo
