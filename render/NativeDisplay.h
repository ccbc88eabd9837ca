// The screen's pixel format as every software drawing loop reads it; filled by the display's set-up.
#pragma once

#include <cstdint>

namespace Kivo {

class NativeDisplay {
public:
  virtual ~NativeDisplay() = default;

  int mBitsPerPixel = 0; // 16 or 32
  std::uint32_t mRedMask = 0;
  std::uint32_t mGreenMask = 0;
  std::uint32_t mBlueMask = 0;
  int mRedBits = 0; // field widths
  int mGreenBits = 0;
  int mBlueBits = 0;
  int mRedShift = 0; // lowest set bit of each mask
  int mGreenShift = 0;
  int mBlueShift = 0;
};

} // namespace Kivo
