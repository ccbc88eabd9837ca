/*
 * Checks LoadTgaImage against TGA files built byte by byte. The first test takes the layout that
 * must load, uncompressed 32-bit pixels with a top-left origin, and compares size and pixels. The
 * second writes files that each break a rule and expects no image from them.
 */
#include "ImageLibTestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace ImageLibTest;

TEST(ImageLibTga, DecodesTopLeftOriginPixelsExactly) {
  const std::string path = Folder() + "a.tga";
  const Pixels pixels = Pattern(5, 3);
  WriteFile(path, Tga(5, 3, pixels));
  auto image = ImageLib::LoadTgaImage(path);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->GetWidth(), 5);
  EXPECT_EQ(image->GetHeight(), 3);
  EXPECT_EQ(PixelsOf(*image), pixels);
}

TEST(ImageLibTga, RefusesOtherLayoutsAndDamagedFiles) {
  const std::string folder = Folder();
  const Pixels pixels = Pattern(4, 4);
  Bytes truncated = Tga(4, 4, pixels);
  truncated.resize(truncated.size() - 1);
  Bytes hugeHeader = Tga(4, 4, pixels);
  // Bytes 12 to 15 hold width and height, low byte first, so both become 65535. At 4 bytes a pixel
  // that is 17179344900 bytes, more than 32 bits can count.
  hugeHeader[12] = hugeHeader[13] = hugeHeader[14] = hugeHeader[15] = 0xFF;
  // Every image type but uncompressed true colour: none, colour-mapped, grey, and the run-length kinds.
  std::vector<std::pair<std::string, Bytes>> types;
  for (int type : {0, 1, 3, 9, 10, 11, 32, 33}) {
    Bytes b = Tga(4, 4, pixels);
    // Byte 2 is the image type; the rest stays a valid file, so a refusal can come from the type
    // alone.
    b[2] = static_cast<unsigned char>(type);
    types.push_back({"image type " + std::to_string(type), b});
  }
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"24 bits per pixel", Tga(4, 4, pixels, 24, 0x28)},
      {"bottom-left origin", Tga(4, 4, pixels, 32, 0x08)},
      {"pixels cut short", truncated},
      {"header cut short", Bytes(17, 0)},
      {"65535 x 65535 claimed by a small file", hugeHeader},
      {"no pixels", Tga(0, 4, {}, 32, 0x28)},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string path = folder + std::to_string(n++) + ".tga";
    WriteFile(path, c.bytes);
    EXPECT_FALSE(ImageLib::LoadTgaImage(path)) << c.name;
  }
  for (const auto& [name, bytes] : types) {
    const std::string path = folder + std::to_string(n++) + ".tga";
    WriteFile(path, bytes);
    EXPECT_FALSE(ImageLib::LoadTgaImage(path)) << name;
  }
  EXPECT_FALSE(ImageLib::LoadTgaImage(folder + "missing.tga"));
}
