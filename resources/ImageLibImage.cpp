/*
 * Makes the zeroed pixel buffers that decoders fill, refusing sizes outside the shared limits.
 */
#include "resources/ImageLibImage.h"

#include <new>

namespace ImageLib {

std::unique_ptr<Image> CreateImage(std::int64_t width, std::int64_t height) {
  // Both sides are checked before the area: 4096 x 4096 just fits, 16384 x 1025 does not.
  if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide ||
      width * height > kMaxImagePixels) {
    return nullptr;
  }
  auto image = std::make_unique<Image>();
  image->mBits.reset(new (std::nothrow) std::uint32_t[static_cast<std::size_t>(width * height)]());
  if (!image->mBits) {
    return nullptr;
  }
  image->mWidth = static_cast<int>(width);
  image->mHeight = static_cast<int>(height);
  return image;
}

} // namespace ImageLib
