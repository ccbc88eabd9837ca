/*
 * Checks PNG loading across colour types, bit depths and interlacing, then saving, and finally the
 * refusal of damaged files. Test pictures are encoded with libpng from explicit sample rows and
 * compared exactly with the expected pixels, as the format is lossless. Broken files are made by
 * editing a good one, with the header checksum mended where the size alone should be at fault.
 */
#include "ImageLibTestFiles.h"

#include <png.h>
#include <zlib.h>

#include <gtest/gtest.h>

using namespace ImageLibTest;

namespace {

std::unique_ptr<ImageLib::Image> LoadPngBytes(const Bytes& bytes) {
  const std::string path = Folder() + "a.png";
  WriteFile(path, bytes);
  return ImageLib::LoadPngImage(path);
}

// Rows of 8-bit RGBA samples for the pattern.
std::vector<Bytes> RgbaRows(int width, int height, const Pixels& pixels, bool sixteen) {
  std::vector<Bytes> rows;
  for (int y = 0; y < height; ++y) {
    Bytes row;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = pixels[static_cast<std::size_t>(y * width + x)];
      // Pixels hold alpha in the top byte, but PNG wants red, green, blue, alpha: 0x05000764
      // becomes 00 07 64 05.
      for (int shift : {16, 8, 0, 24}) {
        row.push_back(static_cast<unsigned char>(p >> shift));
        if (sixteen) {
          // Samples are big-endian, so the real value is the high byte and 0x5A the low one. The
          // loader is expected to reduce 0x075A to 0x07.
          row.push_back(0x5A);
        }
      }
    }
    rows.push_back(row);
  }
  return rows;
}

// Sets the header's width and height and mends its checksum, so only the size is wrong.
Bytes WithSize(Bytes png, std::uint32_t width, std::uint32_t height) {
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = static_cast<unsigned char>(width >> (24 - 8 * i));
    png[20 + i] = static_cast<unsigned char>(height >> (24 - 8 * i));
  }
  // The header chunk's type starts at byte 12 and its 13 data bytes at 16. The checksum covers
  // those 17 bytes but not the length, and is stored at 29. Left stale, it would get the file
  // refused before the size was looked at.
  const uLong crc = crc32(0, png.data() + 12, 17);
  for (int i = 0; i < 4; ++i) {
    png[29 + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
  }
  return png;
}

} // namespace

TEST(ImageLibPng, DecodesEveryLayoutToBgraPixels) {
  const int w = 7;
  const int h = 5;
  const Pixels pattern = Pattern(w, h);

  struct Case {
    const char* name;
    PngLayout layout;
    Pixels expected;
  };
  std::vector<Case> cases;

  PngLayout rgba{w, h, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, RgbaRows(w, h, pattern, false), {}, {}};
  cases.push_back({"RGBA", rgba, pattern});
  // The rows stay in normal order, as libpng splits them into the Adam7 passes while writing.
  rgba.interlaced = true;
  cases.push_back({"RGBA interlaced", rgba, pattern});
  cases.push_back({"RGBA 16-bit",
                   {w, h, PNG_COLOR_TYPE_RGB_ALPHA, 16, false, RgbaRows(w, h, pattern, true), {}, {}},
                   pattern});

  PngLayout rgb{w, h, PNG_COLOR_TYPE_RGB, 8, false, {}, {}, {}};
  Pixels opaque;
  for (const Bytes& row : RgbaRows(w, h, pattern, false)) {
    Bytes out;
    for (std::size_t i = 0; i < row.size(); i += 4) {
      out.insert(out.end(), {row[i], row[i + 1], row[i + 2]});
    }
    rgb.rows.push_back(out);
  }
  for (std::uint32_t p : pattern) {
    opaque.push_back(p | 0xFF000000u);
  }
  cases.push_back({"RGB gets opaque alpha", rgb, opaque});

  // Gray 1-bit: one row of 0 1 1 0 1 0 0 1 repeated.
  PngLayout gray{8, 2, PNG_COLOR_TYPE_GRAY, 1, false, {Bytes{0x69}, Bytes{0x96}}, {}, {}};
  Pixels grays;
  // The top bit is the leftmost pixel. 0x69 reads 0 1 1 0 1 0 0 1 and 0x96 is its inverse; a set
  // bit must widen to white and a clear one to black.
  for (int bits : {0x69, 0x96}) {
    for (int x = 7; x >= 0; --x) {
      grays.push_back(((bits >> x) & 1) != 0 ? 0xFFFFFFFFu : 0xFF000000u);
    }
  }
  cases.push_back({"gray 1-bit", gray, grays});

  // Two pixels share a byte, high half first, so 0x01 0x23 gives the indexes 0 to 3. Only two
  // alpha values are stored; entries beyond them are opaque.
  PngLayout palette{4,
                    1,
                    PNG_COLOR_TYPE_PALETTE,
                    4,
                    false,
                    {Bytes{0x01, 0x23}},
                    {0x102030, 0x405060, 0x708090, 0xA0B0C0},
                    Bytes{0x00, 0x80}};
  cases.push_back(
      {"palette with transparency", palette, {0x00102030u, 0x80405060u, 0xFF708090u, 0xFFA0B0C0u}});

  for (const Case& c : cases) {
    auto image = LoadPngBytes(Png(c.layout));
    ASSERT_TRUE(image) << c.name;
    EXPECT_EQ(image->GetWidth(), c.layout.width) << c.name;
    EXPECT_EQ(image->GetHeight(), c.layout.height) << c.name;
    EXPECT_EQ(PixelsOf(*image), c.expected) << c.name;
  }
}

TEST(ImageLibPng, SavedImageLoadsBackWithItsAlpha) {
  const std::string path = Folder() + "saved.png";
  const Pixels pattern = Pattern(9, 6);
  ASSERT_TRUE(ImageLib::SavePngImage(path, *MakeImage(9, 6, pattern)));
  auto image = ImageLib::LoadPngImage(path);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->GetWidth(), 9);
  EXPECT_EQ(image->GetHeight(), 6);
  EXPECT_EQ(PixelsOf(*image), pattern);

  // The file itself: 8-bit RGBA, not interlaced.
  const Bytes bytes = ReadFile(path);
  // These fixed offsets lie in the header chunk, which comes first in a PNG; byte 28 is the last
  // one read.
  ASSERT_GE(bytes.size(), 29u);
  EXPECT_EQ(bytes[24], 8); // bit depth
  EXPECT_EQ(bytes[25], 6); // colour type RGB + alpha
  EXPECT_EQ(bytes[28], 0); // interlace
}

TEST(ImageLibPng, WriterReportsFailures) {
  const Pixels pattern = Pattern(2, 2);
  EXPECT_FALSE(ImageLib::SavePngImage(Folder() + "no/such/folder/a.png", *MakeImage(2, 2, pattern)));
  EXPECT_FALSE(ImageLib::SavePngImage(Folder() + "empty.png", ImageLib::Image()));
}

TEST(ImageLibPng, RefusesDamagedFiles) {
  const Pixels pattern = Pattern(6, 6);
  const Bytes good = Png({6, 6, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, RgbaRows(6, 6, pattern, false), {}, {}});
  std::vector<std::pair<const char*, Bytes>> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"signature only", Bytes(good.begin(), good.begin() + 8)});
  // The closing IEND chunk takes 12 bytes, so cutting 20 also removes the checksum and the last
  // four data bytes of the image data.
  cases.push_back(
      {"cut in the image data", Bytes(good.begin(), good.begin() + static_cast<long>(good.size()) - 20)});
  // Writing the true size back must leave a loadable file. This shows that the mended checksum is
  // right and that the next two cases fail because of their size.
  ASSERT_TRUE(LoadPngBytes(WithSize(good, 6, 6)));
  // At four bytes per pixel a row would take 2^32 bytes, which wraps to zero in 32-bit arithmetic.
  cases.push_back({"2^30 pixels wide", WithSize(good, 0x40000000, 6)});
  cases.push_back({"16000 x 16000", WithSize(good, 16000, 16000)});
  Bytes b = good;
  b[8] = 0x7F; // IHDR chunk length
  cases.push_back({"bad chunk length", b});
  b = good;
  // One inverted byte no longer matches the checksum of the chunk it is in.
  b[good.size() / 2] ^= 0xFF;
  cases.push_back({"flipped data byte", b});
  for (const auto& [name, bytes] : cases) {
    EXPECT_FALSE(LoadPngBytes(bytes)) << name;
  }
}
