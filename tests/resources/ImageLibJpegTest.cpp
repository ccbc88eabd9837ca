/*
 * Checks JPEG loading and saving against pictures whose samples are known. Compression is lossy,
 * so the pictures are flat blocks, pixels near block edges are left out, and the rest are compared
 * within a tolerance. Encoded bytes go through a file on disk, as the loader takes a path.
 */
#include "ImageLibTestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

using namespace ImageLibTest;

namespace {

// Folder makes a new directory on each call, so the fixed file name never meets an earlier file.
std::unique_ptr<ImageLib::Image> LoadJpegBytes(const Bytes& bytes) {
  const std::string path = Folder() + "a.jpg";
  WriteFile(path, bytes);
  return ImageLib::LoadJpegImage(path);
}

// Flat 16 x 16 blocks (one colour per chroma-subsampled unit) survive compression almost unchanged.
Bytes Blocks(int width, int height, int components) {
  Bytes samples;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Blocks are numbered three to a row, which keeps neighbours apart for widths up to 48. The
      // pixel at (17, 0) is in block 1, so its second component is 70 + 90 + 20 = 180; larger sums
      // wrap at 256.
      const int block = (x / 16) + (y / 16) * 3;
      for (int c = 0; c < components; ++c) {
        samples.push_back(static_cast<unsigned char>((block * 70 + c * 90 + 20) % 256));
      }
    }
  }
  return samples;
}

// Chroma is smoothed across block edges, so only pixels two away from an edge are compared.
bool InsideBlock(std::size_t index, int width) {
  const int x = static_cast<int>(index % static_cast<std::size_t>(width)) % 16;
  const int y = static_cast<int>(index / static_cast<std::size_t>(width)) % 16;
  return x >= 2 && x <= 13 && y >= 2 && y <= 13;
}

// Alpha is among the four channels compared, so a picture that is not opaque fails as well.
int MaxDifference(std::uint32_t a, std::uint32_t b) {
  int worst = 0;
  for (int shift : {0, 8, 16, 24}) {
    worst = std::max(worst,
                     std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  }
  return worst;
}

} // namespace

TEST(ImageLibJpeg, DecodesColourAndGrayToOpaquePixels) {
  for (int components : {1, 3}) {
    const Bytes samples = Blocks(24, 16, components);
    auto image = LoadJpegBytes(Jpeg(24, 16, components, samples));
    ASSERT_TRUE(image) << components;
    ASSERT_EQ(image->GetWidth(), 24);
    ASSERT_EQ(image->GetHeight(), 16);
    const Pixels pixels = PixelsOf(*image);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      if (!InsideBlock(i, 24)) {
        continue;
      }
      const unsigned char* s = &samples[i * static_cast<std::size_t>(components)];
      // Multiplying by 0x010101 copies the gray value into red, green and blue: 20 becomes
      // 0x141414.
      const std::uint32_t expected =
          components == 1 ? 0xFF000000u | s[0] * 0x010101u : 0xFF000000u | s[0] << 16 | s[1] << 8 | s[2];
      ASSERT_LE(MaxDifference(pixels[i], expected), 6) << components << " at " << i;
    }
  }
}

TEST(ImageLibJpeg, FileThatEndsEarlyStillDecodes) {
  // Noise, so that the scan data and not the tables makes up most of the file.
  Bytes noise(128 * 128 * 3);
  // The fixed seed gives the same noise, and so the same cut position, on each run.
  std::mt19937 random(3);
  for (unsigned char& sample : noise) {
    sample = static_cast<unsigned char>(random());
  }
  const Bytes whole = Jpeg(128, 128, 3, noise);
  auto image = LoadJpegBytes(Bytes(whole.begin(), whole.begin() + static_cast<long>(whole.size()) * 2 / 3));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->GetWidth(), 128);
  EXPECT_EQ(image->GetHeight(), 128);
  // The top rows arrived and decode as before.
  auto full = LoadJpegBytes(whole);
  ASSERT_TRUE(full);
  EXPECT_EQ(PixelsOf(*image)[0], PixelsOf(*full)[0]);
}

TEST(ImageLibJpeg, RefusesDamagedAndUnsupportedFiles) {
  const Bytes good = Jpeg(16, 16, 3, Blocks(16, 16, 3));
  std::vector<std::pair<const char*, Bytes>> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"not a JPEG", Bytes(100, 0x42)});
  // The first 20 bytes are the start marker and the JFIF segment, so the cut falls inside the
  // first quantisation table.
  cases.push_back({"header cut short", Bytes(good.begin(), good.begin() + 30)});
  cases.push_back({"CMYK", Jpeg(16, 16, 4, Blocks(16, 16, 4))});
  for (const auto& [name, bytes] : cases) {
    EXPECT_FALSE(LoadJpegBytes(bytes)) << name;
  }
}

TEST(ImageLibJpeg, SavedImageDropsAlphaAndKeepsColours) {
  const std::string path = Folder() + "saved.jpg";
  Pixels pixels;
  const Bytes samples = Blocks(32, 24, 3);
  for (std::size_t i = 0; i < samples.size(); i += 3) {
    // The alpha of 0x12 must not survive: the loaded pixels are compared with the same colours at
    // alpha 255.
    pixels.push_back(0x12000000u | samples[i] << 16 | samples[i + 1] << 8 | samples[i + 2]);
  }
  ASSERT_TRUE(ImageLib::SaveJpegImage(path, *MakeImage(32, 24, pixels)));
  auto image = ImageLib::LoadJpegImage(path);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->GetWidth(), 32);
  ASSERT_EQ(image->GetHeight(), 24);
  const Pixels loaded = PixelsOf(*image);
  for (std::size_t i = 0; i < loaded.size(); ++i) {
    if (!InsideBlock(i, 32)) {
      continue;
    }
    ASSERT_LE(MaxDifference(loaded[i], pixels[i] | 0xFF000000u), 12) << i;
  }
  // Baseline frame (SOF0), three components.
  const Bytes bytes = ReadFile(path);
  bool baseline = false;
  // In a frame header the component count follows the marker, length, precision, height and width,
  // 2 + 2 + 1 + 2 + 2 = 9 bytes in. The loop bound keeps that read inside the file.
  for (std::size_t i = 0; i + 9 < bytes.size(); ++i) {
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
      baseline = bytes[i + 9] == 3;
      break;
    }
  }
  EXPECT_TRUE(baseline);
  EXPECT_FALSE(ImageLib::SaveJpegImage(Folder() + "no/such/folder/a.jpg", *MakeImage(32, 24, pixels)));
}
