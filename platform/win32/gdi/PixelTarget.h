// Pixel memory that GDI drawing writes into, in one of the formats DCs support.
#pragma once

#include "platform/win32/Gdi.h"

#include <cstdint>

namespace gdi {

struct PixelTarget {
  std::uint8_t* bits = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0; // bytes, negative for bottom-up memory
  GdiPixelFormat format = GdiPixelFormat::XRGB8888;

  bool IsValid() const { return bits != nullptr && width > 0 && height > 0; }
  int BytesPerPixel() const { return format == GdiPixelFormat::XRGB8888 ? 4 : 2; }

  // 0x00RRGGBB, channels widened to 8 bits.
  std::uint32_t Read(int x, int y) const;
  void Write(int x, int y, std::uint32_t rgb) const;
  // Blends rgb over the pixel by coverage 0..255.
  void Blend(int x, int y, std::uint32_t rgb, int coverage) const;
  // Fills [left, right) x [top, bottom), already clipped by the caller.
  void Fill(int left, int top, int right, int bottom, std::uint32_t rgb) const;
};

// COLORREF 0x00BBGGRR to 0x00RRGGBB.
constexpr std::uint32_t ColorRefToRgb(COLORREF color) {
  return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

} // namespace gdi
