// TGA: only uncompressed true-colour (image type 2) 32-bit pixels with 8 alpha bits and the origin
// at the top left.
#include "resources/ImageLib.h"
#include "resources/ImageLibFile.h"

#include <vector>

namespace ImageLib {

std::unique_ptr<Image> LoadTgaImage(const std::string& path) {
  ImageFile file;
  if (!file.Open(path)) {
    return nullptr;
  }
  unsigned char header[18];
  if (file.Read(header, sizeof(header)) != sizeof(header)) {
    return nullptr;
  }
  const auto word = [&header](int at) { return header[at] | (header[at + 1] << 8); };
  const int width = word(12);
  const int height = word(14);
  const int imageType = header[2];
  const int bitsPerPixel = header[16];
  const int descriptor = header[17];
  // Run-length and colour-mapped data would be taken as raw pixels.
  if (imageType != 2 || bitsPerPixel != 32 || descriptor != 0x28) {
    return nullptr;
  }
  // Checked against the file's length first, so a damaged header never sizes an allocation.
  const std::int64_t pixelBytes = std::int64_t{width} * height * 4;
  const std::int64_t size = file.Size();
  if (size >= 0 && size - 18 < pixelBytes) {
    return nullptr;
  }
  auto image = CreateImage(width, height);
  if (!image) {
    return nullptr;
  }
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * 4);
  std::uint32_t* out = image->GetBits();
  for (int y = 0; y < height; ++y) {
    if (file.Read(row.data(), row.size()) != row.size()) {
      return nullptr;
    }
    for (int x = 0; x < width; ++x) {
      const unsigned char* p = &row[static_cast<std::size_t>(x) * 4];
      *out++ = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
               (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    }
  }
  return image;
}

} // namespace ImageLib
