// A decoded picture: 32-bit 0xAARRGGBB pixels, rows top to bottom.
#pragma once

#include <cstdint>
#include <memory>

namespace ImageLib {

class Image {
public:
  Image() = default;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  virtual ~Image() = default;

  int GetWidth() const { return mWidth; }
  int GetHeight() const { return mHeight; }
  std::uint32_t* GetBits() const { return mBits.get(); }

  // Public so that code saving pixels it owns can lend them (reset, save, release).
  int mWidth = 0;
  int mHeight = 0;
  std::unique_ptr<std::uint32_t[]> mBits;
};

// Limits every reader applies before allocating pixels, so that a damaged or hostile header cannot
// ask for unbounded memory.
constexpr int kMaxImageSide = 16384;
constexpr std::int64_t kMaxImagePixels = std::int64_t{1} << 24;

// A width x height image of zeroed pixels, or null when the size is not positive or over the limits.
std::unique_ptr<Image> CreateImage(std::int64_t width, std::int64_t height);

} // namespace ImageLib
