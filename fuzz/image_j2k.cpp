// Decodes the input with the J2K reader and touches every pixel it gives.
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/support/ImageFuzz.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool codec = (ImageLib::LoadJ2kCodec(), true);
  (void)codec;
  const std::string path = fuzz::WriteInput("input.j2k", data, size);
  std::unique_ptr<ImageLib::Image> image = ImageLib::LoadJ2kImage(path);
  fuzz::TouchImage(image);
  return 0;
}
