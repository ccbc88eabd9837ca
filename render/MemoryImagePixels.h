// Helpers shared by the memory image's software drawing files.
#pragma once

#include "render/MemoryImage.h"

#include <algorithm>
#include <cstdint>

namespace Kivo::PixelMath {

constexpr std::uint32_t Alpha(std::uint32_t p) {
  return p >> 24;
}
constexpr std::uint32_t Red(std::uint32_t p) {
  return (p >> 16) & 0xFF;
}
constexpr std::uint32_t Green(std::uint32_t p) {
  return (p >> 8) & 0xFF;
}
constexpr std::uint32_t Blue(std::uint32_t p) {
  return p & 0xFF;
}
constexpr std::uint32_t Pack(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}
constexpr std::uint32_t Saturate(std::uint32_t v) {
  return v > 255 ? 255 : v;
}
inline std::uint32_t Channel(int c) {
  return static_cast<std::uint32_t>(std::clamp(c, 0, 255));
}

// Source colour s with effective alpha a (1..255) over destination d.
inline std::uint32_t AlphaOver(std::uint32_t sr, std::uint32_t sg, std::uint32_t sb, std::uint32_t a,
                               std::uint32_t d) {
  std::uint32_t da = Alpha(d);
  // Over an opaque pixel n is 255 and w is a: no divisions needed.
  std::uint32_t n = da == 255 ? 255 : da + (255 - da) * a / 255;
  std::uint32_t w = da == 255 ? a : a * 255 / n;
  std::uint32_t iw = 256 - w;
  return Pack(n, (sr * w + Red(d) * iw) >> 8, (sg * w + Green(d) * iw) >> 8, (sb * w + Blue(d) * iw) >> 8);
}

inline std::uint32_t AlphaOver(std::uint32_t s, std::uint32_t a, std::uint32_t d) {
  return AlphaOver(Red(s), Green(s), Blue(s), a, d);
}

// The source read through its colour table when it has one, else through its 32-bit pixels.
struct SourcePixels {
  const std::uint32_t* bits = nullptr;
  const std::uint32_t* colors = nullptr;
  const std::uint8_t* indices = nullptr;
  int width = 0;

  bool Open(MemoryImage& image) {
    width = image.mWidth;
    if (image.mPaletteColors && image.mPaletteIndices) {
      colors = image.mPaletteColors.get();
      indices = image.mPaletteIndices.get();
      return true;
    }
    bits = image.GetBits();
    return bits != nullptr;
  }
  bool IsPalette() const { return colors != nullptr; }
  std::uint32_t At(std::size_t index) const {
    return colors != nullptr ? colors[indices[index]] : bits[index];
  }
};

// A rectangle lies inside an image of the given size.
inline bool InsideImage(const Rect& r, int width, int height) {
  return r.mX >= 0 && r.mY >= 0 && r.mWidth >= 0 && r.mHeight >= 0 &&
         static_cast<long long>(r.mX) + r.mWidth <= width &&
         static_cast<long long>(r.mY) + r.mHeight <= height;
}

} // namespace Kivo::PixelMath
