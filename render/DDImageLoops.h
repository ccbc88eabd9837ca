// What the device image's software loops share: the locked surface seen as rows of 16- or 32-bit
// pixels in the display's layout, the spread form of 565 and 555 pixels, and source words.
#pragma once

#include "render/DDImage.h"
#include "render/DDInterface.h"

#include <cstdint>

namespace Kivo::DDLoops {

enum class Layout { None, R565, R555, General16, Bits32 };

struct View {
  std::uint8_t* base = nullptr;
  int pitch = 0; // rounded down to whole pixels
  Layout layout = Layout::None;
  std::uint32_t mask[3] = {}; // red, green, blue
  int shift[3] = {};
  int bits[3] = {};
  const int* clamp[3] = {};

  bool Is16() const {
    return layout == Layout::R565 || layout == Layout::R555 || layout == Layout::General16;
  }
  std::uint16_t* Row16(int y) const {
    return reinterpret_cast<std::uint16_t*>(base + static_cast<std::ptrdiff_t>(y) * pitch);
  }
  std::uint32_t* Row32(int y) const {
    return reinterpret_cast<std::uint32_t*>(base + static_cast<std::ptrdiff_t>(y) * pitch);
  }
  std::uint32_t SpreadMask() const { return layout == Layout::R565 ? 0x07E0F81Fu : 0x03E07C1Fu; }
  std::uint32_t Spread(std::uint32_t p) const { return (p | (p << 16)) & SpreadMask(); }
  static std::uint32_t Pack(std::uint32_t v) { return (v | (v >> 16)) & 0xFFFF; }
};

// The view of an image's locked surface (Layout::None for bit counts other than 16 and 32).
inline View MakeView(const DDImage& image, const DDInterface& display) {
  View v;
  const DDSURFACEDESC& d = image.mLockedDesc;
  const DDPIXELFORMAT& pf = d.ddpfPixelFormat;
  v.base = static_cast<std::uint8_t*>(d.lpSurface);
  v.mask[0] = pf.dwRBitMask;
  v.mask[1] = pf.dwGBitMask;
  v.mask[2] = pf.dwBBitMask;
  v.shift[0] = display.mRedShift;
  v.shift[1] = display.mGreenShift;
  v.shift[2] = display.mBlueShift;
  v.bits[0] = display.mRedBits;
  v.bits[1] = display.mGreenBits;
  v.bits[2] = display.mBlueBits;
  v.clamp[0] = display.mRedClamp.empty() ? nullptr : display.mRedClamp.data();
  v.clamp[1] = display.mGreenClamp.empty() ? nullptr : display.mGreenClamp.data();
  v.clamp[2] = display.mBlueClamp.empty() ? nullptr : display.mBlueClamp.data();
  if (pf.dwRGBBitCount == 16) {
    v.pitch = d.lPitch & ~1;
    v.layout = pf.dwGBitMask == 0x07E0   ? Layout::R565
               : pf.dwGBitMask == 0x03E0 ? Layout::R555
                                         : Layout::General16;
  } else if (pf.dwRGBBitCount == 32) {
    v.pitch = d.lPitch & ~3;
    v.layout = Layout::Bits32;
  }
  if (v.base == nullptr) {
    v.layout = Layout::None;
  }
  return v;
}

// A source's words: native pixels directly or through the palette indices.
struct Words {
  const std::uint32_t* words = nullptr;
  const std::uint8_t* indices = nullptr;
  int width = 0;
  std::uint32_t At(int x, int y) const {
    const std::size_t i =
        static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
    return indices != nullptr ? words[indices[i]] : words[i];
  }
};

// Native words (premultiplied, in the display's masks) of a source, through its indices when palettized.
inline bool NativeWords(MemoryImage& source, const NativeDisplay* display, Words& out) {
  out.words = source.GetNativePixels(display);
  out.indices = source.mPaletteColors && source.mPaletteIndices ? source.mPaletteIndices.get() : nullptr;
  out.width = source.mWidth;
  return out.words != nullptr;
}

// ARGB words of a source: its colour table through the indices, or its 32-bit pixels.
inline bool ArgbWords(MemoryImage& source, Words& out) {
  out.width = source.mWidth;
  if (source.mPaletteColors && source.mPaletteIndices) {
    out.words = source.mPaletteColors.get();
    out.indices = source.mPaletteIndices.get();
    return true;
  }
  out.indices = nullptr;
  out.words = source.GetBits();
  return out.words != nullptr;
}

} // namespace Kivo::DDLoops
