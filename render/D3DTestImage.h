// The small bitmap of the hardware test's drawing checks: 32-bit ARGB rows without gaps.
#pragma once

#include "render/D3DSurfaceServices.h"

#include <cstdint>
#include <memory>

namespace Kivo {

class D3DTestImage {
public:
  std::unique_ptr<std::uint32_t[]> pixels;
  int width = 0;
  int height = 0;

  D3DTestImage() = default;
  // The tile-sized image of the checks: 64 x 64.
  explicit D3DTestImage(int) { Create(64, 64); }
  virtual ~D3DTestImage() = default;

  void Create(int height, int width);
  void Free();
  void FillColumns(int rows, int firstColumn, int columnCount, std::uint32_t color);
  void Fill(std::uint32_t color) { FillColumns(height, 0, width, color); }
  void DrawStripes();
  void ReadSurface32(const LockedSurface& locked);
  void ReadSurface16(const LockedSurface& locked);
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

int HighestSetBit(std::uint32_t mask);

} // namespace Kivo
