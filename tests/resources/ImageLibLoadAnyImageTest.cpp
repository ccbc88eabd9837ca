/*
 * Checks how LoadAnyImage picks a reader, merges alpha from a companion file whose name has a
 * leading underscore, and reads from a mounted pack. Small marker pictures, one per format, have a
 * first pixel that reveals which file was decoded. Tests work in fresh folders, so one case cannot
 * find the files of another. The ones that use JPEG 2000 load the codec first and free it at the
 * end. A last test feeds randomly damaged files of the supported formats through the same entry
 * point.
 */
#include "ImageLibTestFiles.h"
#include "PakTestSupport.h"
#include "resources/PakInterface.h"

#include <png.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

using namespace ImageLibTest;

namespace {

// Files of each format whose first pixel tells which one was read.
Bytes TgaMarked() {
  // Blue is 1 here, 3 in the PNG, 4 in the GIF and 0 in the JPEG, while alpha is 255 in all the
  // decoded results.
  return Tga(2, 2, Pixels(4, 0xFF000001u));
}
Bytes PngMarked() {
  return Png({2,
              2,
              PNG_COLOR_TYPE_RGB_ALPHA,
              8,
              false,
              {Bytes{0, 0, 3, 255, 0, 0, 3, 255}, Bytes{0, 0, 3, 255, 0, 0, 3, 255}},
              {},
              {}});
}
Bytes GifMarked() {
  GifLayout layout;
  layout.width = 2;
  layout.height = 2;
  // All entries hold the same colour, so the marker does not depend on which index is decoded.
  layout.globalTable = {0x000004, 0x000004, 0x000004, 0x000004};
  layout.indexes = {0, 0, 0, 0};
  return Gif(layout);
}
Bytes JpegMarked() {
  return Jpeg(2, 2, 1, Bytes(4, 0));
}

// A missing image gives 0xDEAD, whose alpha is zero, so it cannot be confused with one of the
// opaque markers.
std::uint32_t FirstPixel(const std::unique_ptr<ImageLib::Image>& image) {
  return image ? image->GetBits()[0] : 0xDEADu;
}

// A picture whose blue byte is the alpha to merge.
Bytes GrayPng(int width, int height, unsigned char start) {
  PngLayout layout{width, height, PNG_COLOR_TYPE_GRAY, 8, false, {}, {}, {}};
  for (int y = 0; y < height; ++y) {
    Bytes row;
    for (int x = 0; x < width; ++x) {
      // Values count up in reading order, so each pixel gets its own alpha: with start 10 and
      // width 3 the pixel at (1, 1) is 10 + 3 + 1 = 14.
      row.push_back(static_cast<unsigned char>(start + y * width + x));
    }
    layout.rows.push_back(row);
  }
  return Png(layout);
}

} // namespace

TEST(ImageLibLoadAnyImage, WithoutExtensionTriesTheReadersInOrder) {
  // Where two valid files share a base name, the expected pixel tells which reader came first. The
  // damaged TGA has 10 bytes, less than its 18-byte header, and must not end the search.
  const struct {
    const char* name;
    std::vector<std::pair<const char*, Bytes>> files;
    std::uint32_t expected;
  } cases[] = {
      {"tga first", {{".tga", TgaMarked()}, {".png", PngMarked()}}, 0xFF000001u},
      {"png before gif", {{".png", PngMarked()}, {".gif", GifMarked()}}, 0xFF000003u},
      {"gif alone", {{".gif", GifMarked()}}, 0xFF000004u},
      {"jpg before png", {{".jpg", JpegMarked()}, {".png", PngMarked()}}, 0xFF000000u},
      {"damaged tga falls through", {{".tga", Bytes(10, 0)}, {".gif", GifMarked()}}, 0xFF000004u},
      {"jp2 last", {{".jp2", J2k(2, 2, Pixels(4, 0x000005u), true)}}, 0xFF000005u},
      {"none", {}, 0xDEADu},
  };
  // Needed by the jp2 case; without the codec that file would not load.
  ImageLib::LoadJ2kCodec();
  for (const auto& c : cases) {
    const std::string folder = Folder();
    for (const auto& [extension, bytes] : c.files) {
      WriteFile(folder + "bg" + extension, bytes);
    }
    EXPECT_EQ(FirstPixel(ImageLib::LoadAnyImage(folder + "bg", false)), c.expected) << c.name;
  }
  ImageLib::FreeJ2kCodec();
}

TEST(ImageLibLoadAnyImage, ExtensionPicksOneReaderWhateverItsCase) {
  const std::string folder = Folder();
  WriteFile(folder + "bg.png", PngMarked());
  WriteFile(folder + "bg.gif", GifMarked());
  // The content is a valid PNG, so the refusal below can come only from the extension.
  WriteFile(folder + "bg.bmp", PngMarked());
  WriteFile(folder + "gif.png", GifMarked());
  // The file on disk is bg.png, so both the choice of reader and the file lookup have to disregard
  // case.
  EXPECT_EQ(FirstPixel(ImageLib::LoadAnyImage(folder + "bg.PNG", false)), 0xFF000003u);
  EXPECT_EQ(FirstPixel(ImageLib::LoadAnyImage(folder + "bg.Gif", false)), 0xFF000004u);
  // A PNG reader given a GIF does not hand it on to the others.
  EXPECT_FALSE(ImageLib::LoadAnyImage(folder + "gif.png", false));
  EXPECT_FALSE(ImageLib::LoadAnyImage(folder + "bg.bmp", false));
  // A dot in a folder name is no extension.
  std::filesystem::create_directories(folder + "v1.2");
  WriteFile(folder + "v1.2/bg.gif", GifMarked());
  EXPECT_EQ(FirstPixel(ImageLib::LoadAnyImage(folder + "v1.2/bg", false)), 0xFF000004u);
}

TEST(ImageLibLoadAnyImage, CompanionFileGivesTheAlpha) {
  const std::string folder = Folder();
  const Pixels colours = Pattern(3, 2);
  // Only the companion's blue byte counts.
  Pixels alpha;
  for (std::uint32_t i = 0; i < 6; ++i) {
    // The other three bytes are filled with distinct values, so taking the alpha from the wrong
    // channel would show.
    alpha.push_back(0x5A6B7C00u | (10u + i));
  }
  WriteFile(folder + "bg.tga", Tga(3, 2, colours));
  WriteFile(folder + "_bg.tga", Tga(3, 2, alpha));
  auto image = ImageLib::LoadAnyImage(folder + "bg.tga", true);
  ASSERT_TRUE(image);
  const Pixels pixels = PixelsOf(*image);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    EXPECT_EQ(pixels[i], (colours[i] & 0xFFFFFFu) | (10u + i) << 24) << i;
  }
  // Without the flag the companion is not looked at.
  EXPECT_EQ(PixelsOf(*ImageLib::LoadAnyImage(folder + "bg.tga", false)), colours);
}

TEST(ImageLibLoadAnyImage, CompanionOfAnExtensionlessNameIsSearchedToo) {
  const std::string folder = Folder();
  const Pixels colours = Pattern(3, 2);
  // Twenty bytes of 1 are no JPEG, so the search has to go on to the GIF. The companion is a PNG,
  // which shows that its format is searched separately from that of the main picture.
  WriteFile(folder + "bg.jpg", Bytes(20, 1));
  WriteFile(folder + "bg.gif", Gif({3, 2, {0x102030, 0x405060}, {}, {0, 1, 0, 1, 0, 1}}));
  WriteFile(folder + "_bg.png", GrayPng(3, 2, 10));
  auto image = ImageLib::LoadAnyImage(folder + "bg", true);
  ASSERT_TRUE(image);
  // Colours alternate between the two palette entries, while alpha counts from 10 to 15, that is
  // 0x0A to 0x0F.
  EXPECT_EQ(PixelsOf(*image),
            (Pixels{0x0A102030u, 0x0B405060u, 0x0C102030u, 0x0D405060u, 0x0E102030u, 0x0F405060u}));
}

TEST(ImageLibLoadAnyImage, CompanionAfterABackslashFolder) {
  const std::string folder = Folder();
  std::filesystem::create_directories(folder + "sub");
  const Pixels colours = Pattern(2, 2);
  WriteFile(folder + "sub/bg.tga", Tga(2, 2, colours));
  WriteFile(folder + "sub/_bg.tga", Tga(2, 2, Pixels(4, 0x00000077u)));
  // The underscore belongs after the last separator, and a backslash must count as one: the
  // companion is _bg.tga inside sub, not a name starting with _sub.
  auto image = ImageLib::LoadAnyImage(folder + "sub\\bg.tga", true);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->GetBits()[0], (colours[0] & 0xFFFFFFu) | 0x77000000u);
}

TEST(ImageLibLoadAnyImage, CompanionOfAnotherSizeIsIgnored) {
  const std::string folder = Folder();
  const Pixels colours = Pattern(3, 2);
  WriteFile(folder + "bg.tga", Tga(3, 2, colours));
  // A 2 x 3 companion has the same six pixels as the 3 x 2 picture, so comparing pixel counts
  // would not be enough to reject it.
  WriteFile(folder + "_bg.tga", Tga(2, 3, Pixels(6, 0x10u)));
  auto image = ImageLib::LoadAnyImage(folder + "bg.tga", true);
  ASSERT_TRUE(image);
  EXPECT_EQ(PixelsOf(*image), colours);
}

TEST(ImageLibLoadAnyImage, CompanionAloneTakesTheAlphaOnlyColour) {
  const std::string folder = Folder();
  WriteFile(folder + "_bg.png", GrayPng(2, 2, 200));
  // There is no bg.png, so the result is built from the companion alone: its values 200 to 203
  // become alpha 0xC8 to 0xCB over the colour in AlphaOnlyRgb, white at this point.
  auto image = ImageLib::LoadAnyImage(folder + "bg.png", true);
  ASSERT_TRUE(image);
  EXPECT_EQ(PixelsOf(*image), (Pixels{0xC8FFFFFFu, 0xC9FFFFFFu, 0xCAFFFFFFu, 0xCBFFFFFFu}));

  ImageLib::AlphaOnlyRgb = 0x123456;
  image = ImageLib::LoadAnyImage(folder + "bg", true);
  // AlphaOnlyRgb is shared by the whole process. It is put back before the assertions, because a
  // failed ASSERT leaves the test at once and later tests would see the changed colour.
  ImageLib::AlphaOnlyRgb = 0xFFFFFF;
  ASSERT_TRUE(image);
  EXPECT_EQ(image->GetBits()[3], 0xCB123456u);
  EXPECT_FALSE(ImageLib::LoadAnyImage(folder + "bg.png", false));
}

namespace {

// Building from iterators keeps the zero bytes that image data contains.
std::string Text(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

} // namespace

using ImageLibInPack = PakFolderTest;

TEST_F(ImageLibInPack, EveryReaderAndTheCompanionReadFromTheMountedPack) {
  ImageLib::LoadJ2kCodec();
  const Pixels colours = Pattern(3, 2);
  // Entries are stored in upper case with backslashes, while the requests below mix cases and both
  // kinds of slash.
  WritePak("images.pak", {{"IMAGES\\A.PNG", Text(PngMarked())},
                          {"IMAGES\\B.JPG", Text(JpegMarked())},
                          {"IMAGES\\C.GIF", Text(GifMarked())},
                          {"IMAGES\\D.TGA", Text(Tga(3, 2, colours))},
                          {"IMAGES\\_D.TGA", Text(Tga(3, 2, Pixels(6, 0x80u)))},
                          {"IMAGES\\E.J2K", Text(J2k(2, 2, Pixels(4, 0x000005u), false))}});
  ASSERT_TRUE(gPakInterface->MountPak("images.pak"));
  const struct {
    const char* path;
    std::uint32_t first;
  } cases[] = {
      {"images/a.png", 0xFF000003u}, {"images\\b.jpg", 0xFF000000u},
      {"images/c", 0xFF000004u},     {"images/d.tga", (colours[0] & 0xFFFFFFu) | 0x80000000u},
      {"Images/E.j2k", 0xFF000005u},
  };
  // The companion flag is on for all the requests; only D has a companion in the pack, so the
  // others must keep their own alpha.
  for (const auto& c : cases) {
    EXPECT_EQ(FirstPixel(ImageLib::LoadAnyImage(c.path, true)), c.first) << c.path;
  }
  ImageLib::FreeJ2kCodec();
}

// Damaged copies of good files of every format: each load either refuses or gives a picture of
// a sane size, and under the sanitizers never touches memory it does not own.
TEST(ImageLibLoadAnyImage, MutatedFilesAreRefusedOrDecodedSafely) {
  ImageLib::LoadJ2kCodec();
  GifLayout gif;
  gif.width = 16;
  gif.height = 16;
  gif.interlaced = true;
  gif.globalTable = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000};
  for (int i = 0; i < 256; ++i) {
    // Runs of seven equal indexes give the LZW coder strings longer than one pixel.
    gif.indexes.push_back((i / 7) % 4);
  }
  const Pixels pattern = Pattern(16, 16);
  const std::pair<const char*, Bytes> formats[] = {
      {".tga", Tga(16, 16, pattern)},
      {".gif", Gif(gif)},
      {".png", Png({16,
                    16,
                    PNG_COLOR_TYPE_PALETTE,
                    2,
                    true,
                    std::vector<Bytes>(16, Bytes{0x1B, 0xE4, 0x1B, 0xE4}),
                    {0x102030, 0x405060, 0x708090, 0xA0B0C0},
                    {}})},
      {".jpg", Jpeg(16, 16, 3, Bytes(16 * 16 * 3, 0x80))},
      {".j2k", J2k(16, 16, pattern, false)},
      {".jp2", J2k(16, 16, pattern, true, true)},
  };
  // With a fixed seed the damage is the same on each run, so the round number in a failing path is
  // enough to reproduce it.
  std::mt19937 random(5);
  for (const auto& [extension, good] : formats) {
    const std::string folder = Folder();
    ASSERT_TRUE(ImageLib::LoadAnyImage(folder + "missing", false) == nullptr);
    WriteFile(folder + "good" + extension, good);
    // The undamaged file has to load; otherwise the rounds below could pass merely because the
    // format is refused altogether.
    ASSERT_TRUE(ImageLib::LoadAnyImage(folder + "good" + extension, false)) << extension;
    for (int round = 0; round < 150; ++round) {
      Bytes bytes = good;
      // Overwrites one to four bytes at random positions. A position may repeat, and the new value
      // may equal the old one.
      const int flips = 1 + static_cast<int>(random() % 4);
      for (int i = 0; i < flips; ++i) {
        bytes[random() % bytes.size()] = static_cast<unsigned char>(random());
      }
      // About one round in three is also cut short, to anything from nothing up to one byte less
      // than the full length.
      if (random() % 3 == 0) {
        bytes.resize(random() % bytes.size());
      }
      const std::string path = folder + std::to_string(round) + extension;
      WriteFile(path, bytes);
      if (auto image = ImageLib::LoadAnyImage(path, false)) {
        EXPECT_GT(image->GetWidth(), 0) << path;
        // Widened to 64 bits before multiplying, so that two large dimensions cannot overflow the
        // check itself.
        EXPECT_LE(std::int64_t{image->GetWidth()} * image->GetHeight(), ImageLib::kMaxImagePixels) << path;
      }
    }
  }
  ImageLib::FreeJ2kCodec();
}
