/*
 * Follows one picture through the forms a memory image can hold it in: 32-bit pixels, a colour
 * table with indices, native display pixels and run tables. Tests look at the fields to see which
 * forms exist, then call a getter that rebuilds what is absent from what is left. Changing pixels
 * raises a counter and drops derived forms, while requests for a palette or a purge are remembered
 * so Reinitialize can repeat them. The fake registry supplies the display and tracks live images,
 * so it is declared before the images that use it.
 */
#include "FakeImageRegistry.h"

#include "render/MemoryImage.h"

#include <gtest/gtest.h>

#include <vector>

using Kivo::MemoryImage;
using KivoTest::FakeImageRegistry;
using KivoTest::MakeImage;

namespace {

constexpr std::uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;

// The run getters return a bare pointer without a length, so the caller must pass the pixel count.
std::vector<std::uint8_t> Runs(const std::uint8_t* runs, std::size_t n) {
  return {runs, runs + n};
}

} // namespace

TEST(MemoryImage, RegistersForItsWholeLife) {
  FakeImageRegistry app;
  {
    MemoryImage image(&app);
    EXPECT_EQ(app.liveImages.count(&image), 1u);
    // A copy makes its own entry in the registry, and is released separately.
    MemoryImage copy(image);
    EXPECT_EQ(app.liveImages.size(), 2u);
  }
  EXPECT_TRUE(app.liveImages.empty());
  EXPECT_EQ(app.released, 2);

  KivoTest::ScopedRegistry scoped(&app);
  // Without an argument the image picks up the registry that is currently in scope.
  MemoryImage global;
  EXPECT_EQ(global.mApp, &app);
  EXPECT_EQ(app.liveImages.count(&global), 1u);
}

TEST(MemoryImage, CreateGivesZerosGuardWordAndUnknownTransparency) {
  FakeImageRegistry app;
  MemoryImage image(&app);
  image.Create(10, 10);
  // Both flags start out true, the cautious answer until the pixels have been scanned.
  EXPECT_TRUE(image.mHasTrans);
  EXPECT_TRUE(image.mHasAlpha);
  // Create allocates nothing; the zeroed buffer appears with the first GetBits.
  EXPECT_EQ(image.mBits, nullptr);
  const std::uint32_t* bits = image.GetBits();
  ASSERT_NE(bits, nullptr);
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(bits[i], 0u) << i;
  }
  // The guard word sits at index width * height, directly after the last pixel.
  EXPECT_EQ(bits[100], MemoryImage::kGuardWord);
}

TEST(MemoryImage, BadSizesAreRefusedWithoutChange) {
  FakeImageRegistry app;
  auto image = MakeImage(&app, 2, 1, {kRed, kBlue});
  const std::uint32_t pixel = 0;
  struct Case {
    // The last two sizes have non-negative sides but too many pixels; 2^20 by 2^20 is 2^40, far
    // beyond 32 bits.
    int width, height;
  } cases[] = {{-1, 5}, {5, -1}, {1 << 20, 1 << 20}, {0x7FFFFFFF, 2}};
  for (const Case& c : cases) {
    image->Create(c.width, c.height);
    // The source holds a single pixel, so the size has to be refused before anything is read from
    // it.
    image->SetBits(&pixel, c.width, c.height, true);
    EXPECT_EQ(image->mWidth, 2);
    EXPECT_EQ(image->mHeight, 1);
  }
  EXPECT_EQ(MemoryImage::AllocatePixels(1 << 20, 1 << 20), nullptr);
  EXPECT_EQ(image->GetBits()[1], kBlue);
  // A zero-sized picture is valid and has only its guard word.
  image->Create(0, 7);
  ASSERT_NE(image->GetBits(), nullptr);
  EXPECT_EQ(image->GetBits()[0], MemoryImage::kGuardWord);
}

TEST(MemoryImage, SetBitsWithItsOwnBufferChangesNothing) {
  FakeImageRegistry app;
  auto image = MakeImage(&app, 2, 1, {kRed, kBlue});
  int changes = image->mChangeCount;
  // Passing the image's own buffer is recognised and does not count as a change.
  image->SetBits(image->GetBits(), 2, 1, true);
  EXPECT_EQ(image->mChangeCount, changes);
  std::vector<std::uint32_t> other = {kGreen, kGreen, kGreen};
  // With false as the last argument the alpha scan is left pending. The picture grows to 3 pixels,
  // so the guard moves to index 3.
  image->SetBits(other.data(), 3, 1, false);
  EXPECT_EQ(image->mChangeCount, changes + 1);
  EXPECT_TRUE(image->mAlphaScanPending);
  EXPECT_EQ(image->GetBits()[3], MemoryImage::kGuardWord);
}

TEST(MemoryImage, AlphaScan) {
  FakeImageRegistry app;
  // One pixel is fully transparent and one half transparent, which together set both flags.
  auto clear = MakeImage(&app, 3, 1, {0x00000000u, 0x80FFFFFFu, kRed});
  EXPECT_TRUE(clear->mHasTrans);
  EXPECT_TRUE(clear->mHasAlpha);
  auto opaque = MakeImage(&app, 2, 1, {kRed, kGreen});
  EXPECT_FALSE(opaque->mHasTrans);
  EXPECT_FALSE(opaque->mHasAlpha);

  // Forced flags survive scans whatever the pixels say.
  clear->ForceAlphaMode(false, false);
  clear->NoteBitsChanged();
  clear->ScanAlpha();
  EXPECT_FALSE(clear->mHasTrans);
  EXPECT_FALSE(clear->mHasAlpha);

  // No pixels at all is scanned as transparent.
  MemoryImage empty(&app);
  empty.mAlphaScanPending = true;
  empty.ScanAlpha();
  EXPECT_TRUE(empty.mHasTrans);
  EXPECT_FALSE(empty.mHasAlpha);
}

TEST(MemoryImage, PaletteKeepsColoursInOrderOfFirstAppearance) {
  FakeImageRegistry app;
  auto image = MakeImage(&app, 2, 2, {kRed, kBlue, kRed, kGreen});
  // With the native pixels gone, the later GetBits can restore the picture only from the palette
  // form.
  image->mNativePixels.reset();
  ASSERT_TRUE(image->ConvertToPalette());
  EXPECT_TRUE(image->mPaletteWanted);
  EXPECT_EQ(image->mBits, nullptr);
  EXPECT_EQ(image->mPaletteColors[0], kRed);
  EXPECT_EQ(image->mPaletteColors[1], kBlue);
  EXPECT_EQ(image->mPaletteColors[2], kGreen);
  EXPECT_EQ(Runs(image->mPaletteIndices.get(), 4), (std::vector<std::uint8_t>{0, 1, 0, 2}));
  // Unused entries do not make an opaque picture look transparent.
  image->NoteBitsChanged();
  image->ScanAlpha();
  EXPECT_FALSE(image->mHasTrans);
  // Restoring the pixels frees the palette form.
  const std::uint32_t* bits = image->GetBits();
  EXPECT_EQ(std::vector<std::uint32_t>(bits, bits + 5),
            (std::vector<std::uint32_t>{kRed, kBlue, kRed, kGreen, MemoryImage::kGuardWord}));
  EXPECT_EQ(image->mPaletteColors, nullptr);
  EXPECT_EQ(image->mPaletteIndices, nullptr);
}

TEST(MemoryImage, PaletteHoldsAtMost256Colours) {
  FakeImageRegistry app;
  std::vector<std::uint32_t> pixels;
  for (std::uint32_t i = 0; i < 256; ++i) {
    // The low byte is 3 * i modulo 256, which differs for each i, so these are 256 distinct
    // colours. The OR keeps alpha at 0xFF even where the product runs past 24 bits.
    pixels.push_back(0xFF000000u | (i * 0x010203u));
  }
  // Descending values exercise the sorted insertion from the other side.
  std::vector<std::uint32_t> reversed(pixels.rbegin(), pixels.rend());
  auto fits = MakeImage(&app, 16, 16, reversed);
  ASSERT_TRUE(fits->ConvertToPalette());
  for (int i = 0; i < 256; ++i) {
    // Every colour appears once, so in order of first appearance each index equals its own
    // position.
    ASSERT_EQ(fits->mPaletteIndices[static_cast<std::size_t>(i)], i);
    ASSERT_EQ(fits->mPaletteColors[static_cast<std::size_t>(i)], reversed[static_cast<std::size_t>(i)]);
  }

  // A 257th colour cannot be named by a byte index. The conversion then fails, withdraws the
  // palette request and leaves the pixels as they were.
  pixels.push_back(0xFF123456u);
  auto tooMany = MakeImage(&app, 257, 1, pixels);
  tooMany->mPaletteWanted = true;
  EXPECT_FALSE(tooMany->ConvertToPalette());
  EXPECT_FALSE(tooMany->mPaletteWanted);
  ASSERT_NE(tooMany->mBits, nullptr);
  EXPECT_EQ(tooMany->mBits[256], 0xFF123456u);
  EXPECT_EQ(tooMany->mPaletteColors, nullptr);
}

TEST(MemoryImage, AlphaRunsCountToTheEndOfEachRun) {
  FakeImageRegistry app;
  auto image = MakeImage(&app, 6, 2,
                         {0, 0, 0, kRed, kRed, 0x80000000u, //
                          kRed, kRed, kRed, kRed, 0, kRed});
  // Each entry counts the pixels left in its run, itself included. Clear, opaque and partly
  // transparent pixels form separate runs, so the first row reads 3 2 1, 2 1, 1, and counting
  // starts afresh on the second row.
  EXPECT_EQ(Runs(image->GetAlphaRuns(), 12), (std::vector<std::uint8_t>{3, 2, 1, 2, 1, 1, 4, 3, 2, 1, 1, 1}));

  // Runs through the colour table read the same.
  image->mRLAlpha.reset();
  ASSERT_TRUE(image->ConvertToPalette());
  EXPECT_EQ(Runs(image->GetAlphaRuns(), 12), (std::vector<std::uint8_t>{3, 2, 1, 2, 1, 1, 4, 3, 2, 1, 1, 1}));

  auto wide = KivoTest::MakeFilled(&app, 300, 1, kRed);
  // Counts are held at 255 to fit a byte. The first 46 pixels of 300 have 255 or more left, and
  // the other 254 count down to 1.
  std::vector<std::uint8_t> expected(46, 255);
  for (int v = 254; v >= 1; --v) {
    expected.push_back(static_cast<std::uint8_t>(v));
  }
  EXPECT_EQ(Runs(wide->GetAlphaRuns(), 300), expected);

  // Runs stop at the end of a row, so a picture one pixel wide has nothing but ones.
  auto column = KivoTest::MakeFilled(&app, 1, 3, kRed);
  EXPECT_EQ(Runs(column->GetAlphaRuns(), 3), (std::vector<std::uint8_t>{1, 1, 1}));
}

TEST(MemoryImage, AdditiveRunsSplitOnPixelsThatAddNothing) {
  FakeImageRegistry app;
  auto image = MakeImage(&app, 5, 1, {0xFF000000u, 0x00000000u, 0x00FFFFFFu, kRed, 0xFF000000u});
  // The fully transparent white premultiplies to nothing.
  EXPECT_EQ(Runs(image->GetAdditiveRuns(&app.display), 5), (std::vector<std::uint8_t>{3, 2, 1, 1, 1}));
}

TEST(MemoryImage, NativePixelsOn565RoundTripWithLowBitsCleared) {
  FakeImageRegistry app;
  app.display = KivoTest::MakeDisplay565();
  auto image = MakeImage(&app, 2, 1, {kRed, 0x80FFFFFFu});
  const std::uint32_t* native = image->GetNativePixels(&app.display);
  ASSERT_NE(native, nullptr);
  // Red takes the top 5 of the 16 colour bits, and alpha stays in the top byte.
  EXPECT_EQ(native[0], 0xFF00F800u);
  // Half alpha premultiplies: (255 * 129) >> 8 = 128 -> 16 red, 32 green, 16 blue.
  EXPECT_EQ(native[1], 0x80000000u | (16u << 11) | (32u << 5) | 16u);

  // Freed by hand, so GetBits has to rebuild from the native pixels. Red comes back as 31 * 8 =
  // 0xF8, with the lost low bits zero.
  image->mBits.reset();
  const std::uint32_t* bits = image->GetBits();
  EXPECT_EQ(bits[0], 0xFFF80000u);
  EXPECT_EQ(bits[1] >> 24, 0x80u);
  EXPECT_NE(image->mNativePixels, nullptr);
}

TEST(MemoryImage, PurgeOnTheSoftwarePathKeepsNativePixels) {
  FakeImageRegistry app;
  auto image = MakeImage(&app, 2, 1, {kRed, kBlue});
  // Native pixels must exist before the 32-bit ones are given up, otherwise the picture would be
  // lost.
  image->PurgePixels();
  EXPECT_TRUE(image->mPurgeWanted);
  EXPECT_EQ(image->mBits, nullptr);
  ASSERT_NE(image->mNativePixels, nullptr);
  EXPECT_EQ(image->GetBits()[1], kBlue);

  // Without a display nothing could stand in, so the pixels stay.
  app.hasDisplay = false;
  auto kept = MakeImage(&app, 1, 1, {kRed});
  kept->PurgePixels();
  EXPECT_NE(kept->mBits, nullptr);

  // On the Direct3D path, only textures may stand in.
  app.hasDisplay = true;
  app.hardware3D = true;
  auto noTextures = MakeImage(&app, 1, 1, {kRed});
  // There are no textures here to rebuild from, so the request frees nothing.
  noTextures->PurgePixels();
  EXPECT_NE(noTextures->mBits, nullptr);
}

TEST(MemoryImage, PaletteAndPurgeAreRedoneByReinitialize) {
  FakeImageRegistry app;
  auto image = MakeImage(&app, 2, 1, {kRed, kBlue});
  ASSERT_TRUE(image->ConvertToPalette());
  image->PurgePixels();
  EXPECT_NE(image->mPaletteColors, nullptr); // native pixels are indexed through it
  ASSERT_NE(image->mNativePixels, nullptr);
  image->DropNativeData();
  EXPECT_EQ(image->mNativePixels, nullptr);
  EXPECT_EQ(image->mBits, nullptr); // the colour table still holds the picture
  image->GetBits();                 // back to 32-bit pixels, as a display change would leave it
  // Both earlier requests are still recorded, so the palette and the native pixels are made again
  // and the 32-bit pixels freed.
  image->Reinitialize();
  EXPECT_NE(image->mPaletteColors, nullptr);
  EXPECT_EQ(image->mBits, nullptr);
  EXPECT_NE(image->mNativePixels, nullptr);
  EXPECT_EQ(image->GetBits()[0], kRed);
}

TEST(MemoryImage, CopyLeavesASourceWithoutPixelsAsItWas) {
  FakeImageRegistry app;
  auto image = MakeImage(&app, 2, 1, {kRed, kBlue});
  image->mCelColumns = 2;
  image->PurgePixels();
  ASSERT_EQ(image->mBits, nullptr);
  // The copy gets pixels of its own without restoring them in the purged source. It takes over the
  // purge request but still holds its pixels afterwards.
  MemoryImage copy(*image);
  EXPECT_EQ(image->mBits, nullptr);
  ASSERT_NE(copy.mBits, nullptr);
  EXPECT_EQ(copy.mBits[1], kBlue);
  EXPECT_EQ(copy.mBits[2], MemoryImage::kGuardWord);
  EXPECT_NE(copy.mNativePixels, nullptr);
  EXPECT_EQ(copy.mCelColumns, 2);
  EXPECT_TRUE(copy.mPurgeWanted);
}

TEST(MemoryImage, ChangesDropDerivedForms) {
  FakeImageRegistry app;
  auto image = MakeImage(&app, 2, 1, {kRed, 0});
  // The run tables are built first, so the null checks after the change show that they were really
  // dropped.
  ASSERT_NE(image->GetAlphaRuns(), nullptr);
  ASSERT_NE(image->GetAdditiveRuns(&app.display), nullptr);
  int changes = image->mChangeCount;
  // Clearing counts as one change and zeroes the pixels, but the guard word after them has to
  // survive.
  image->ClearBits();
  EXPECT_EQ(image->mChangeCount, changes + 1);
  EXPECT_EQ(image->mRLAlpha, nullptr);
  EXPECT_EQ(image->mRLAdditive, nullptr);
  EXPECT_EQ(image->mNativePixels, nullptr);
  EXPECT_EQ(image->GetBits()[0], 0u);
  EXPECT_EQ(image->GetBits()[2], MemoryImage::kGuardWord);
}
