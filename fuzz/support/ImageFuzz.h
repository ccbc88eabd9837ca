// The image targets' shared check: a decoded picture has a size and pixels, and every pixel can be
// read.
#pragma once

#include "resources/ImageLib.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace fuzz {

inline void TouchImage(const std::unique_ptr<ImageLib::Image>& image) {
  if (!image) {
    return;
  }
  if (image->GetWidth() <= 0 || image->GetHeight() <= 0 || image->GetBits() == nullptr) {
    __builtin_trap();
  }
  volatile std::uint32_t sum = 0;
  const std::size_t count =
      static_cast<std::size_t>(image->GetWidth()) * static_cast<std::size_t>(image->GetHeight());
  for (std::size_t i = 0; i < count; ++i) {
    sum = sum + image->GetBits()[i];
  }
}

} // namespace fuzz
