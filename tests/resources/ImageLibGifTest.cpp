#include "ImageLibTestFiles.h"

#include <gtest/gtest.h>

#include <random>

using namespace ImageLibTest;

namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;

std::unique_ptr<ImageLib::Image> LoadBytes(const Bytes& bytes) {
  const std::string path = Folder() + "a.gif";
  WriteFile(path, bytes);
  return ImageLib::LoadGifImage(path);
}

Pixels Expected(const GifSpec& spec, const std::vector<std::uint32_t>& table) {
  Pixels pixels;
  for (int index : spec.indexes) {
    pixels.push_back(index == spec.transparent ? 0u : kOpaque | table[static_cast<std::size_t>(index)]);
  }
  return pixels;
}

GifSpec Basic() {
  GifSpec spec;
  spec.width = 4;
  spec.height = 3;
  spec.globalTable = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456};
  spec.indexes = {0, 1, 2, 3, 3, 3, 3, 3, 0, 0, 1, 1};
  return spec;
}

} // namespace

TEST(ImageLibGif, DecodesIndexesThroughTheColourTable) {
  GifSpec spec = Basic();
  auto image = LoadBytes(Gif(spec));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->GetWidth(), 4);
  EXPECT_EQ(image->GetHeight(), 3);
  EXPECT_EQ(PixelsOf(*image), Expected(spec, spec.globalTable));
}

TEST(ImageLibGif, TransparentIndexGivesZeroAndExtensionsAreSkipped) {
  GifSpec spec = Basic();
  spec.transparent = 3;
  spec.extras = true;
  auto image = LoadBytes(Gif(spec));
  ASSERT_TRUE(image);
  const Pixels pixels = PixelsOf(*image);
  EXPECT_EQ(pixels, Expected(spec, spec.globalTable));
  EXPECT_EQ(pixels[3], 0u);
}

TEST(ImageLibGif, LocalTableReplacesTheGlobalOne) {
  GifSpec spec = Basic();
  spec.localTable = {0x111111, 0x222222, 0x333333, 0x444444};
  auto image = LoadBytes(Gif(spec));
  ASSERT_TRUE(image);
  EXPECT_EQ(PixelsOf(*image), Expected(spec, spec.localTable));
}

TEST(ImageLibGif, InterlacedRowsLandInTheirPlaces) {
  for (int height : {1, 2, 5, 9, 17}) {
    GifSpec spec;
    spec.width = 3;
    spec.height = height;
    spec.globalTable = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000};
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < 3; ++x) {
        spec.indexes.push_back((y + x) % 4);
      }
    }
    spec.interlaced = true;
    auto image = LoadBytes(Gif(spec));
    ASSERT_TRUE(image) << height;
    EXPECT_EQ(PixelsOf(*image), Expected(spec, spec.globalTable)) << height;
  }
}

// Long runs make the encoder send codes it has only just defined, and enough distinct strings
// grow the code width to 12 bits and fill the table, so the stream carries clear codes.
TEST(ImageLibGif, DecodesRunsWideCodesAndClearCodes) {
  GifSpec spec;
  spec.width = 128;
  spec.height = 96;
  spec.minimumCodeSize = 8;
  for (int i = 0; i < 256; ++i) {
    spec.globalTable.push_back(static_cast<std::uint32_t>(i * 0x010203) & 0xFFFFFF);
  }
  std::mt19937 random(7);
  for (int i = 0; i < spec.width * spec.height; ++i) {
    spec.indexes.push_back(i < 2000 ? 5 : static_cast<int>(random() % 256));
  }
  auto image = LoadBytes(Gif(spec));
  ASSERT_TRUE(image);
  EXPECT_EQ(PixelsOf(*image), Expected(spec, spec.globalTable));
}

TEST(ImageLibGif, IndexesPastTheTableAreTransparent) {
  GifSpec spec = Basic();
  spec.globalTable = {0xFF0000, 0x00FF00};
  spec.indexes = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3};
  auto image = LoadBytes(Gif(spec));
  ASSERT_TRUE(image);
  const Pixels pixels = PixelsOf(*image);
  EXPECT_EQ(pixels[0], 0xFFFF0000u);
  EXPECT_EQ(pixels[1], 0xFF00FF00u);
  EXPECT_EQ(pixels[2], 0u);
  EXPECT_EQ(pixels[3], 0u);
}

TEST(ImageLibGif, RefusesDamagedFiles) {
  const Bytes good = Gif(Basic());
  // Offsets in the fixture: 6-byte signature, 7-byte screen, 12-byte table, then the descriptor
  // at 25 (its width at 30), the code size at 35 and the data from 36.
  ASSERT_EQ(good[25], 0x2C);
  ASSERT_EQ(good[35], 2);
  std::vector<std::pair<const char*, Bytes>> cases;
  Bytes b = good;
  b[3] = '9';
  cases.push_back({"bad signature", b});
  cases.push_back({"trailer before an image", Bytes(good.begin(), good.begin() + 25)});
  cases.back().second.push_back(0x3B);
  cases.push_back({"file ends before an image", Bytes(good.begin(), good.begin() + 25)});
  b = good;
  b[30] = b[31] = 0;
  cases.push_back({"zero width", b});
  b = good;
  b[30] = b[31] = b[32] = b[33] = 0xFF;
  cases.push_back({"65535 x 65535 from a few bytes", b});
  b = good;
  b[35] = 12;
  cases.push_back({"code size 12", b});
  b = good;
  b[35] = 0;
  cases.push_back({"code size 0", b});
  cases.push_back({"data cut short", Bytes(good.begin(), good.begin() + 38)});
  b = Bytes(good.begin(), good.begin() + 36);
  b.insert(b.end(), {4, 0xFF, 0xFF, 0xFF, 0xFF, 0});
  cases.push_back({"garbage codes", b});
  b = Bytes(good.begin(), good.begin() + 36);
  b.insert(b.end(), {200, 1, 2});
  cases.push_back({"sub-block longer than the file", b});
  for (const auto& [name, bytes] : cases) {
    EXPECT_FALSE(LoadBytes(bytes)) << name;
  }
}

TEST(ImageLibGif, RandomGarbageAfterTheDescriptorNeverCrashes) {
  const Bytes good = Gif(Basic());
  std::mt19937 random(11);
  for (int round = 0; round < 200; ++round) {
    Bytes bytes(good.begin(), good.begin() + 36);
    const int length = static_cast<int>(random() % 600);
    for (int i = 0; i < length; ++i) {
      bytes.push_back(static_cast<unsigned char>(random()));
    }
    auto image = LoadBytes(bytes);
    if (image) {
      EXPECT_EQ(image->GetWidth(), 4);
      EXPECT_EQ(image->GetHeight(), 3);
    }
  }
}
