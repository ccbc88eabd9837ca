// Decodes the input with the PNG reader and touches every pixel it gives.
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/support/ImageFuzz.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Mutations mostly break chunk checksums; mend them so they reach the pixels.
  std::vector<std::uint8_t> bytes(data, data + size);
  fuzz::FixPngChecksums(bytes.data(), bytes.size());
  const std::string path = fuzz::WriteInput("input.png", bytes.data(), bytes.size());
  std::unique_ptr<ImageLib::Image> image = ImageLib::LoadPngImage(path);
  fuzz::TouchImage(image);
  return 0;
}
