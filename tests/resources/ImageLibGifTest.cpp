/*
 * Feeds generated GIF files to the decoder and compares the pixels with what the layout describes.
 * Gif encodes a GifLayout into bytes, LoadBytes writes them to disk and loads them back, and
 * Expected computes the result straight from the indexes and colour table. Damaged files are made
 * by patching or cutting a good one at fixed offsets, so those tests depend on the layout from
 * Basic. The last test loads the same bytes from a loose file and from a pack.
 */
#include "ImageLibTestFiles.h"
#include "PakTestSupport.h"
#include "resources/PakInterface.h"

#include <gtest/gtest.h>

#include <random>

using namespace ImageLibTest;

namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;

// Reuses one file name, so each call overwrites the file of the call before. The result is null
// when the decoder refuses the data.
std::unique_ptr<ImageLib::Image> LoadBytes(const Bytes& bytes) {
  const std::string path = Folder() + "a.gif";
  WriteFile(path, bytes);
  return ImageLib::LoadGifImage(path);
}

// Every index other than the transparent one must lie inside the table, as it is looked up without
// a check. With Basic, index 1 gives 0xFF000000 | 0x00FF00 = 0xFF00FF00.
Pixels Expected(const GifLayout& layout, const std::vector<std::uint32_t>& table) {
  Pixels pixels;
  for (int index : layout.indexes) {
    pixels.push_back(index == layout.transparent ? 0u : kOpaque | table[static_cast<std::size_t>(index)]);
  }
  return pixels;
}

// Four colours make a 12-byte table and a code size of 2; the tests that patch bytes by offset
// rely on both. The run of five equal indexes gives the encoder something to compress.
GifLayout Basic() {
  GifLayout layout;
  layout.width = 4;
  layout.height = 3;
  layout.globalTable = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456};
  layout.indexes = {0, 1, 2, 3, 3, 3, 3, 3, 0, 0, 1, 1};
  return layout;
}

} // namespace

TEST(ImageLibGif, DecodesIndexesThroughTheColourTable) {
  GifLayout layout = Basic();
  auto image = LoadBytes(Gif(layout));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->GetWidth(), 4);
  EXPECT_EQ(image->GetHeight(), 3);
  EXPECT_EQ(PixelsOf(*image), Expected(layout, layout.globalTable));
}

TEST(ImageLibGif, TransparentIndexGivesZeroAndExtensionsAreSkipped) {
  GifLayout layout = Basic();
  layout.transparent = 3;
  layout.extras = true;
  auto image = LoadBytes(Gif(layout));
  ASSERT_TRUE(image);
  const Pixels pixels = PixelsOf(*image);
  EXPECT_EQ(pixels, Expected(layout, layout.globalTable));
  // Checked by hand as well, so the result does not rest on Expected alone.
  EXPECT_EQ(pixels[3], 0u);
}

TEST(ImageLibGif, LocalTableReplacesTheGlobalOne) {
  GifLayout layout = Basic();
  // The global table stays in the file with different colours, so using it by mistake would show
  // in every pixel.
  layout.localTable = {0x111111, 0x222222, 0x333333, 0x444444};
  auto image = LoadBytes(Gif(layout));
  ASSERT_TRUE(image);
  EXPECT_EQ(PixelsOf(*image), Expected(layout, layout.localTable));
}

TEST(ImageLibGif, InterlacedRowsLandInTheirPlaces) {
  // Interlaced rows come as every eighth from 0, every eighth from 4, every fourth from 2 and then
  // the odd ones, so height 5 is stored as 0, 4, 2, 1, 3. The small heights leave some of the
  // passes without rows, and 17 gives every pass more than one.
  for (int height : {1, 2, 5, 9, 17}) {
    GifLayout layout;
    layout.width = 3;
    layout.height = height;
    layout.globalTable = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000};
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < 3; ++x) {
        layout.indexes.push_back((y + x) % 4);
      }
    }
    layout.interlaced = true;
    auto image = LoadBytes(Gif(layout));
    ASSERT_TRUE(image) << height;
    EXPECT_EQ(PixelsOf(*image), Expected(layout, layout.globalTable)) << height;
  }
}

// Long runs make the encoder send codes it has only just defined, and enough distinct strings
// grow the code width to 12 bits and fill the table; encoders then either clear it or keep
// coding with the full table.
TEST(ImageLibGif, DecodesRunsWideCodesAndFullTables) {
  for (bool clearWhenFull : {true, false}) {
    GifLayout layout;
    layout.width = 128;
    layout.height = 96;
    layout.minimumCodeSize = 8;
    layout.clearWhenFull = clearWhenFull;
    for (int i = 0; i < 256; ++i) {
      // The mask keeps the colour to 24 bits: for i = 255 the product is 0x10100FD and becomes
      // 0x0100FD.
      layout.globalTable.push_back(static_cast<std::uint32_t>(i * 0x010203) & 0xFFFFFF);
    }
    // A fixed seed makes the image, and so any failure, the same on each run.
    std::mt19937 random(7);
    for (int i = 0; i < layout.width * layout.height; ++i) {
      // The first 2000 pixels form the long run; the other 10288 are random and supply the
      // distinct strings that fill the table.
      layout.indexes.push_back(i < 2000 ? 5 : static_cast<int>(random() % 256));
    }
    auto image = LoadBytes(Gif(layout));
    ASSERT_TRUE(image) << clearWhenFull;
    EXPECT_EQ(PixelsOf(*image), Expected(layout, layout.globalTable)) << clearWhenFull;
  }
}

TEST(ImageLibGif, IndexesPastTheTableAreTransparent) {
  GifLayout layout = Basic();
  layout.globalTable = {0xFF0000, 0x00FF00};
  // Indexes 2 and 3 lie past the two-entry table. Expected cannot be used here, since it would
  // read outside that table, so single pixels are checked.
  layout.indexes = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3};
  auto image = LoadBytes(Gif(layout));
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
  // Spoils the version part of the signature while the leading letters GIF stay intact.
  b[3] = '9';
  cases.push_back({"bad signature", b});
  cases.push_back({"trailer before an image", Bytes(good.begin(), good.begin() + 25)});
  cases.back().second.push_back(0x3B);
  cases.push_back({"file ends before an image", Bytes(good.begin(), good.begin() + 25)});
  b = good;
  b[30] = b[31] = 0;
  cases.push_back({"zero width", b});
  b = good;
  // Width and height are two bytes each. At four bytes a pixel this size would need about 16 GiB,
  // so it has to be refused on the strength of the little data present.
  b[30] = b[31] = b[32] = b[33] = 0xFF;
  cases.push_back({"65535 x 65535 from a few bytes", b});
  b = good;
  // The clear code would be 1 << 12 = 4096, which no longer fits the 12 bits that GIF allows a
  // code.
  b[35] = 12;
  cases.push_back({"code size 12", b});
  b = good;
  b[35] = 0;
  cases.push_back({"code size 0", b});
  for (const auto& [name, bytes] : cases) {
    EXPECT_FALSE(LoadBytes(bytes)) << name;
  }
}

// Decoding stops at the end code, at a code above the next free code, or where the sub-blocks run
// out; the image keeps the descriptor's size, with what was decoded and the rest transparent.
TEST(ImageLibGif, DamagedOrShortDataGivesThePixelsDecodedSoFar) {
  const GifLayout layout = Basic();
  const Pixels all = Expected(layout, layout.globalTable);
  const Bytes good = Gif(layout);
  // Everything up to and including the code size byte, so each case supplies its own sub-blocks
  // from offset 36.
  const Bytes head(good.begin(), good.begin() + 36);
  // Code size 2: clear 4, end 5; 3-bit codes packed from the lowest bit.
  auto withData = [&head](std::initializer_list<unsigned char> data) {
    Bytes b = head;
    b.insert(b.end(), data);
    return b;
  };
  auto first = [&all](std::size_t count) {
    // Starts from twelve transparent pixels, the full 4 x 3 image, and overwrites the decoded ones
    // at the front.
    Pixels p(12, 0u);
    std::copy(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count), p.begin());
    return p;
  };
  struct Case {
    const char* name;
    Bytes bytes;
    Pixels pixels;
  };
  // Reading 0x44, 0x0A from the lowest bit gives 4, 0, 1, 5: clear, two pixels, end. 0xC4, 0x01
  // gives 4, 0, 7, where 7 is not defined yet. A lone 0x44 leaves two bits after the 0, too few
  // for another code. 0x3C gives 4, 7, and straight after a clear a code must be a plain index.
  const std::vector<Case> cases = {
      {"clear, 0, 1, end", withData({2, 0x44, 0x0A, 0, 0x3B}), first(2)},
      {"clear, 0, then 7, above the next free code 6", withData({2, 0xC4, 0x01, 0, 0x3B}), first(1)},
      {"clear, 0, then the sub-blocks end", withData({1, 0x44}), first(1)},
      {"no sub-blocks at all", head, Pixels(12, 0u)},
      {"a first code that is no index", withData({1, 0x3C, 0}), Pixels(12, 0u)},
  };
  for (const Case& c : cases) {
    auto image = LoadBytes(c.bytes);
    ASSERT_TRUE(image) << c.name;
    EXPECT_EQ(image->GetWidth(), 4) << c.name;
    EXPECT_EQ(image->GetHeight(), 3) << c.name;
    EXPECT_EQ(PixelsOf(*image), c.pixels) << c.name;
  }
  // 38 bytes leave the sub-block's length byte and one byte of data. That holds at most two whole
  // 3-bit codes, so only the first pixel is compared.
  auto cut = LoadBytes(Bytes(good.begin(), good.begin() + 38));
  ASSERT_TRUE(cut) << "a sub-block cut by the end of the file";
  EXPECT_EQ(PixelsOf(*cut).front(), all.front());
}

TEST(ImageLibGif, RandomGarbageAfterTheDescriptorNeverCrashes) {
  const Bytes good = Gif(Basic());
  std::mt19937 random(11);
  for (int round = 0; round < 200; ++round) {
    // The intact header keeps the descriptor valid, so the garbage reaches the code reader. Both a
    // refusal and an image are accepted, but an image must have the descriptor's size.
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

namespace {

using ImageLibGifInPack = PakFolderTest;

// The image data as one sub-block of 13 bytes: its length byte is a carriage return.
TEST_F(ImageLibGifInPack, ABlockOfThirteenBytesReadsTheSameFromThePack) {
  const GifLayout layout = Basic();
  const Bytes good = Gif(layout);
  ASSERT_EQ(good[35], 2);
  Bytes lzw;
  // Joins the sub-blocks into one run of data: each starts with its length, so the next lies
  // length + 1 bytes on, and a length of zero ends the list.
  for (std::size_t at = 36; good[at] != 0; at += good[at] + 1u) {
    lzw.insert(lzw.end(), good.begin() + static_cast<std::ptrdiff_t>(at) + 1,
               good.begin() + static_cast<std::ptrdiff_t>(at) + 1 + good[at]);
  }
  ASSERT_LE(lzw.size(), 13u);
  lzw.resize(13, 0); // after the end code, never read
  Bytes gif(good.begin(), good.begin() + 36);
  // The length byte 13 is what a reader that translates line ends might change; one lost byte
  // would shift all the data after it.
  gif.push_back(13);
  gif.insert(gif.end(), lzw.begin(), lzw.end());
  gif.push_back(0);
  gif.push_back(0x3B);
  const std::string bytes(gif.begin(), gif.end());
  WriteBytes("folder/cr.gif", bytes);
  // The pack names the file in capitals with a backslash, while the load below asks for
  // packed/cr.gif, so the lookup has to treat both spellings as equal.
  WritePak("cr.pak", {{"PACKED\\CR.GIF", bytes}});
  ASSERT_TRUE(gPakInterface->MountPak("cr.pak"));
  // The first path is the loose file and the second exists in the pack alone, so both ways of
  // reading must give the same pixels.
  for (const char* path : {"folder/cr.gif", "packed/cr.gif"}) {
    auto image = ImageLib::LoadGifImage(path);
    ASSERT_TRUE(image) << path;
    EXPECT_EQ(PixelsOf(*image), Expected(layout, layout.globalTable)) << path;
  }
}

} // namespace
