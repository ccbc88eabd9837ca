// Decodes the input with the TGA reader and touches every pixel it gives.
#include "fuzz/support/FuzzSupport.h"
#include "resources/ImageLib.h"

#include <cstdint>

// Sends the input through a file to the loader, accepts a refusal, and traps on a loaded image
// that lacks positive dimensions or a pixel buffer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {

  const std::string path = fuzz::WriteInput("input.tga", data, size);
  std::unique_ptr<ImageLib::Image> image = ImageLib::LoadTgaImage(path);
  if (!image) {
    return 0;
  }
  if (image->GetWidth() <= 0 || image->GetHeight() <= 0 || image->GetBits() == nullptr) {
    __builtin_trap();
  }
  // Volatile keeps the compiler from dropping the reads, since the sum is never used.
  volatile std::uint32_t sum = 0;
  const std::size_t count =
      static_cast<std::size_t>(image->GetWidth()) * static_cast<std::size_t>(image->GetHeight());
  for (std::size_t i = 0; i < count; ++i) {
    sum = sum + image->GetBits()[i];
  }
  return 0;
}
