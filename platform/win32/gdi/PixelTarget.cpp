/*
 * Converts between 0x00RRGGBB values and pixels stored in 32 or 16 bits, with blending and filling
 * built on the same single-pixel read and write. Rows are found by adding y times the signed pitch
 * to bits, so bottom-up memory works with y still counted from the top. Coordinates are not
 * checked here, so callers must clip first.
 */
#include "platform/win32/gdi/PixelTarget.h"

namespace gdi {

namespace {

// The top bits of each channel are repeated in its low bits so the full range is reached: 31
// becomes 248 | 7 = 255, where a plain shift would turn white into 248.
std::uint32_t Widen565(std::uint16_t p) {
  std::uint32_t r = (p >> 11) & 0x1F;
  std::uint32_t g = (p >> 5) & 0x3F;
  std::uint32_t b = p & 0x1F;
  return (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
}

std::uint32_t Widen555(std::uint16_t p) {
  std::uint32_t r = (p >> 10) & 0x1F;
  std::uint32_t g = (p >> 5) & 0x1F;
  std::uint32_t b = p & 0x1F;
  return (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) | ((b << 3) | (b >> 2));
}

// Keeps the top bits of each channel and drops the rest: 0xFF8040 gives red 31, green 32 and blue
// 8, packed as 0xFC08.
std::uint16_t Narrow565(std::uint32_t rgb) {
  return static_cast<std::uint16_t>(((rgb >> 8) & 0xF800) | ((rgb >> 5) & 0x07E0) | ((rgb >> 3) & 0x001F));
}

std::uint16_t Narrow555(std::uint32_t rgb) {
  return static_cast<std::uint16_t>(((rgb >> 9) & 0x7C00) | ((rgb >> 6) & 0x03E0) | ((rgb >> 3) & 0x001F));
}

} // namespace

std::uint32_t PixelTarget::Read(int x, int y) const {
  std::uint8_t* row = bits + static_cast<std::ptrdiff_t>(y) * pitch;
  switch (format) {
  case GdiPixelFormat::XRGB8888:
    return reinterpret_cast<std::uint32_t*>(row)[x] & 0xFFFFFF;
  case GdiPixelFormat::RGB565:
    return Widen565(reinterpret_cast<std::uint16_t*>(row)[x]);
  case GdiPixelFormat::RGB555:
    return Widen555(reinterpret_cast<std::uint16_t*>(row)[x]);
  }
  return 0;
}

void PixelTarget::Write(int x, int y, std::uint32_t rgb) const {
  std::uint8_t* row = bits + static_cast<std::ptrdiff_t>(y) * pitch;
  switch (format) {
  case GdiPixelFormat::XRGB8888:
    reinterpret_cast<std::uint32_t*>(row)[x] = rgb & 0xFFFFFF;
    break;
  case GdiPixelFormat::RGB565:
    reinterpret_cast<std::uint16_t*>(row)[x] = Narrow565(rgb);
    break;
  case GdiPixelFormat::RGB555:
    reinterpret_cast<std::uint16_t*>(row)[x] = Narrow555(rgb);
    break;
  }
}

void PixelTarget::Blend(int x, int y, std::uint32_t rgb, int coverage) const {
  if (coverage <= 0) {
    return;
  }
  if (coverage >= 255) {
    Write(x, y, rgb);
    return;
  }
  std::uint32_t old = Read(x, y);
  std::uint32_t result = 0;
  // The 127 takes the sign of the difference because integer division cuts toward zero. From 200
  // to 100 at coverage 64 the step is (-6400 - 127) / 255 = -25, giving 175. The result never
  // passes s, so no clamp is needed.
  for (int shift = 0; shift <= 16; shift += 8) {
    int d = static_cast<int>((old >> shift) & 0xFF);
    int s = static_cast<int>((rgb >> shift) & 0xFF);
    // Rounded linear blend, so full coverage over white/black recovers the exact colour.
    int v = d + ((s - d) * coverage + (s >= d ? 127 : -127)) / 255;
    result |= static_cast<std::uint32_t>(v) << shift;
  }
  Write(x, y, result);
}

void PixelTarget::Fill(int left, int top, int right, int bottom, std::uint32_t rgb) const {
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      Write(x, y, rgb);
    }
  }
}

} // namespace gdi
