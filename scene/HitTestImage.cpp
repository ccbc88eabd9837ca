/*
 * Looks up the alpha byte of the pixel under a point; an image that is not a MemoryImage has no
 * pixels to read and counts as missed.
 */
#include "scene/HitTestImage.h"

#include "render/MemoryImage.h"

bool HitTestImage(Kivo::Image* image, sVector2 point) {
  auto* pixels = dynamic_cast<Kivo::MemoryImage*>(image);
  // The negated comparisons also turn away NaN.
  if (pixels == nullptr || !(point.x >= 0.0f) || !(point.y >= 0.0f) ||
      !(point.x < static_cast<float>(pixels->GetWidth())) ||
      !(point.y < static_cast<float>(pixels->GetHeight()))) {
    return false;
  }
  const std::uint32_t* bits = pixels->GetBits();
  if (bits == nullptr) {
    return false;
  }
  const long long index =
      static_cast<long long>(pixels->GetWidth()) * static_cast<int>(point.y) + static_cast<int>(point.x);
  return (bits[index] >> 24) != 0;
}
