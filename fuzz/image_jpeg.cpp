// Decodes the input with the JPEG reader and touches every pixel it gives.
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/support/ImageFuzz.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::WriteInput("input.jpeg", data, size);
  std::unique_ptr<ImageLib::Image> image = ImageLib::LoadJpegImage(path);
  fuzz::TouchImage(image);
  return 0;
}
