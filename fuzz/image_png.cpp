// Decodes the input with the PNG reader and touches every pixel it gives.
#include "fuzz/support/FuzzSupport.h"
#include "resources/ImageLib.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {

  // Mutations mostly break chunk checksums; mend them so they reach the pixels.
  std::vector<std::uint8_t> bytes(data, data + size);
  fuzz::FixPngChecksums(bytes.data(), bytes.size());
  const std::string path = fuzz::WriteInput("input.png", bytes.data(), bytes.size());
  std::unique_ptr<ImageLib::Image> image = ImageLib::LoadPngImage(path);
  if (!image) {
    return 0;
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
  return 0;
}
