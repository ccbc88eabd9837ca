// Pixel formats of our surfaces: the formats of display modes, checks of asked-for formats, and
// reading and writing single pixels of 8, 16, 24 and 32 bits.
#pragma once

#include "platform/ddraw/DDraw.h"

#include <cstdint>
#include <cstring>

namespace Kivo::dd {

// The format of a display mode of the given depth: 8 palettized, 16 R5G6B5, 24 R8G8B8, 32 X8R8G8B8.
DDPIXELFORMAT ModeFormat(int bitsPerPixel);
DDPIXELFORMAT RgbFormat(DWORD bits, DWORD red, DWORD green, DWORD blue, DWORD alpha = 0);

// An asked-for format we can hold: 8-bit palettized, or 16, 24 or 32-bit RGB with contiguous,
// non-overlapping masks that fit the bit count.
bool IsSupportedFormat(const DDPIXELFORMAT& format);
bool SameFormat(const DDPIXELFORMAT& a, const DDPIXELFORMAT& b);

inline int BytesPerPixel(const DDPIXELFORMAT& format) {
  return static_cast<int>(format.dwRGBBitCount / 8);
}

inline std::uint32_t ReadPixel(const std::uint8_t* p, int bytes) {
  switch (bytes) {
  case 1:
    return p[0];
  case 2: {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
  }
  case 3:
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16);
  default: {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  }
}

inline void WritePixel(std::uint8_t* p, int bytes, std::uint32_t v) {
  switch (bytes) {
  case 1:
    p[0] = static_cast<std::uint8_t>(v);
    break;
  case 2: {
    auto w = static_cast<std::uint16_t>(v);
    std::memcpy(p, &w, 2);
    break;
  }
  case 3:
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    break;
  default:
    std::memcpy(p, &v, 4);
    break;
  }
}

// A pixel value widened to 0x00RRGGBB; `palette` holds 256 ARGB words for 8-bit formats (may be null).
std::uint32_t PixelToRgb(std::uint32_t pixel, const DDPIXELFORMAT& format, const std::uint32_t* palette);

} // namespace Kivo::dd
