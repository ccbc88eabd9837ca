// Loads the input as the widths file of a single-image font over a small sheet.
#include "fuzz/support/FuzzSupport.h"
#include "render/FontData.h"
#include "render/MemoryImage.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::WriteInput("widths.txt", data, size);
  auto sheet = std::make_unique<Kivo::MemoryImage>();
  sheet->Create(64, 16);
  Kivo::FontData font;
  font.LoadImageWidthsFont(sheet.release(), path);
  return 0;
}
