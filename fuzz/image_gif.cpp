// Decodes the input with the GIF reader and touches every pixel it gives.
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/support/ImageFuzz.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::WriteInput("input.gif", data, size);
  std::unique_ptr<ImageLib::Image> image = ImageLib::LoadGifImage(path);
  fuzz::TouchImage(image);
  return 0;
}
