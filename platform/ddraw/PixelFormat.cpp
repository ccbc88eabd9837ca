#include "platform/ddraw/PixelFormat.h"

#include <bit>

namespace Kivo::dd {

DDPIXELFORMAT RgbFormat(DWORD bits, DWORD red, DWORD green, DWORD blue, DWORD alpha) {
  DDPIXELFORMAT format{};
  format.dwSize = sizeof(DDPIXELFORMAT);
  format.dwFlags = DDPF_RGB | (alpha != 0 ? DDPF_ALPHAPIXELS : 0);
  format.dwRGBBitCount = bits;
  format.dwRBitMask = red;
  format.dwGBitMask = green;
  format.dwBBitMask = blue;
  format.dwRGBAlphaBitMask = alpha;
  return format;
}

DDPIXELFORMAT ModeFormat(int bitsPerPixel) {
  switch (bitsPerPixel) {
  case 8: {
    DDPIXELFORMAT format{};
    format.dwSize = sizeof(DDPIXELFORMAT);
    format.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
    format.dwRGBBitCount = 8;
    return format;
  }
  case 16:
    return RgbFormat(16, 0xF800, 0x07E0, 0x001F);
  case 24:
    return RgbFormat(24, 0xFF0000, 0x00FF00, 0x0000FF);
  default:
    return RgbFormat(32, 0xFF0000, 0x00FF00, 0x0000FF);
  }
}

namespace {

bool IsContiguous(DWORD mask) {
  if (mask == 0) {
    return false;
  }
  DWORD shifted = mask >> std::countr_zero(mask);
  return (shifted & (shifted + 1)) == 0;
}

} // namespace

bool IsSupportedFormat(const DDPIXELFORMAT& format) {
  if ((format.dwFlags & DDPF_PALETTEINDEXED8) != 0) {
    return format.dwRGBBitCount == 8;
  }
  if ((format.dwFlags & DDPF_RGB) == 0) {
    return false;
  }
  const DWORD bits = format.dwRGBBitCount;
  if (bits != 16 && bits != 24 && bits != 32) {
    return false;
  }
  const DWORD limit = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
  const DWORD alpha = (format.dwFlags & DDPF_ALPHAPIXELS) != 0 ? format.dwRGBAlphaBitMask : 0;
  const DWORD masks[] = {format.dwRBitMask, format.dwGBitMask, format.dwBBitMask, alpha};
  DWORD seen = 0;
  for (int i = 0; i < 4; ++i) {
    if (i == 3 && alpha == 0) {
      break;
    }
    if (!IsContiguous(masks[i]) || (masks[i] & ~limit) != 0 || (masks[i] & seen) != 0) {
      return false;
    }
    seen |= masks[i];
  }
  return true;
}

bool SameFormat(const DDPIXELFORMAT& a, const DDPIXELFORMAT& b) {
  const bool aPal = (a.dwFlags & DDPF_PALETTEINDEXED8) != 0;
  const bool bPal = (b.dwFlags & DDPF_PALETTEINDEXED8) != 0;
  if (aPal || bPal) {
    return aPal == bPal;
  }
  const DWORD aAlpha = (a.dwFlags & DDPF_ALPHAPIXELS) != 0 ? a.dwRGBAlphaBitMask : 0;
  const DWORD bAlpha = (b.dwFlags & DDPF_ALPHAPIXELS) != 0 ? b.dwRGBAlphaBitMask : 0;
  return a.dwRGBBitCount == b.dwRGBBitCount && a.dwRBitMask == b.dwRBitMask && a.dwGBitMask == b.dwGBitMask &&
         a.dwBBitMask == b.dwBBitMask && aAlpha == bAlpha;
}

namespace {

std::uint32_t Widen(std::uint32_t pixel, DWORD mask) {
  if (mask == 0) {
    return 0;
  }
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  std::uint32_t v = (pixel & mask) >> shift;
  if (bits >= 8) {
    return v >> (bits - 8);
  }
  // Repeat the top bits into the low ones, so that the full field becomes 255.
  std::uint32_t out = 0;
  int filled = 0;
  while (filled < 8) {
    out = (out << bits) | v;
    filled += bits;
  }
  return out >> (filled - 8);
}

} // namespace

std::uint32_t PixelToRgb(std::uint32_t pixel, const DDPIXELFORMAT& format, const std::uint32_t* palette) {
  if ((format.dwFlags & DDPF_PALETTEINDEXED8) != 0) {
    return palette != nullptr ? palette[pixel & 0xFF] & 0x00FFFFFF : 0;
  }
  return (Widen(pixel, format.dwRBitMask) << 16) | (Widen(pixel, format.dwGBitMask) << 8) |
         Widen(pixel, format.dwBBitMask);
}

} // namespace Kivo::dd
