/*
 * Pins down the exact integer arithmetic of MemoryImage's drawing calls: plain, tinted, additive,
 * rotated, stretched and palette blits, plus rectangle fills and clears. A typical case builds
 * small source and target images through the fixture's registry, draws once, and compares single
 * pixels with values worked out by hand from the same shifts and truncations. Expected values are
 * therefore not rounded colours, and a change of rounding in the renderer shows up as an
 * off-by-one failure. Later cases cover geometry limits, where the target's change counter serves
 * as evidence that a call was refused.
 */
#include "FakeImageRegistry.h"

#include "render/Matrix3x3.h"
#include "render/MemoryImage.h"

#include <gtest/gtest.h>

#include <vector>

using Kivo::Color;
using Kivo::Image;
using Kivo::MemoryImage;
using Kivo::Rect;
using KivoTest::FakeImageRegistry;
using KivoTest::MakeFilled;
using KivoTest::MakeImage;

namespace {

// Packs alpha into the top byte, then red, green and blue. Nothing is masked, so an argument above
// 255 would spill into the channel above it; expected values must be saturated by hand before they
// are passed in.
constexpr std::uint32_t Argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// The registry is a fixture member while the images are locals of the test bodies, so the images
// are destroyed before the registry they were made with.
class MemoryImageDraw : public ::testing::Test {
protected:
  FakeImageRegistry app;
  // Reads row by row with the image's own width as the stride. There is no bounds check, so x and
  // y must lie inside the image.
  std::uint32_t Pixel(MemoryImage& image, int x, int y) {
    return image.GetBits()[static_cast<std::size_t>(y * image.mWidth + x)];
  }
};

} // namespace

TEST_F(MemoryImageDraw, OpaqueWhiteBlitCopiesExactly) {
  auto src = MakeImage(&app, 3, 2,
                       {Argb(255, 1, 2, 3), Argb(255, 4, 5, 6), Argb(255, 7, 8, 9), Argb(255, 10, 11, 12),
                        Argb(255, 13, 14, 15), Argb(255, 16, 17, 18)});
  auto dst = MakeFilled(&app, 5, 4, Argb(255, 100, 100, 100));
  // The source rectangle takes columns 1 and 2 of rows 0 and 1, so source (1, 0) lands on target
  // (1, 1) and source (2, 1) on (2, 2). The pixels at x = 0 and x = 3 flank the copy and must keep
  // the fill colour.
  dst->Blit(src.get(), 1, 1, Rect(1, 0, 2, 2), Color::White, 0);
  EXPECT_EQ(Pixel(*dst, 1, 1), Argb(255, 4, 5, 6));
  EXPECT_EQ(Pixel(*dst, 2, 2), Argb(255, 16, 17, 18));
  EXPECT_EQ(Pixel(*dst, 0, 1), Argb(255, 100, 100, 100));
  EXPECT_EQ(Pixel(*dst, 3, 1), Argb(255, 100, 100, 100));
}

TEST_F(MemoryImageDraw, RunPathSkipsCopiesAndBlendsOverAnOpaqueDestination) {
  // One pixel for each way a run can go: fully zero, opaque, half alpha, and zero alpha with a
  // white colour that must not leak. For the half-alpha red, 100 * 128 >> 8 = 50 and 200 * 128 >>
  // 8 = 100 add up to 150.
  auto src = MakeImage(&app, 4, 1, {0, Argb(255, 9, 9, 9), Argb(128, 200, 100, 0), Argb(0, 255, 255, 255)});
  auto dst = MakeFilled(&app, 4, 1, Argb(255, 100, 100, 100));
  dst->Blit(src.get(), 0, 0, Rect(0, 0, 4, 1), Color::White, 0);
  EXPECT_EQ(Pixel(*dst, 0, 0), Argb(255, 100, 100, 100));
  EXPECT_EQ(Pixel(*dst, 1, 0), Argb(255, 9, 9, 9));
  // (D * 128 >> 8) + (S * 128 >> 8)
  EXPECT_EQ(Pixel(*dst, 2, 0), Argb(255, 150, 100, 50));
  EXPECT_EQ(Pixel(*dst, 3, 0), Argb(255, 100, 100, 100));

  // A palette source takes the same path with the same result.
  auto dst2 = MakeFilled(&app, 4, 1, Argb(255, 100, 100, 100));
  // Converts the source in place, so the direct-colour result in dst has to be drawn before this
  // point to serve as the reference.
  ASSERT_TRUE(src->ConvertToPalette());
  dst2->Blit(src.get(), 0, 0, Rect(0, 0, 4, 1), Color::White, 0);
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(Pixel(*dst2, x, 0), Pixel(*dst, x, 0)) << x;
  }
}

TEST_F(MemoryImageDraw, UntintedBlitOverATransparentDestinationComposites) {
  auto src = MakeImage(&app, 1, 1, {Argb(128, 200, 100, 0)});
  auto dst = MakeImage(&app, 1, 1, {Argb(0, 40, 40, 40)});
  // The weights are 255 and 1 out of 256, so even a target with zero alpha adds a trace of its
  // colour. Red is (51000 + 40) >> 8 = 199, green 25540 >> 8 = 99, and blue 40 >> 8 = 0.
  dst->Blit(src.get(), 0, 0, Rect(0, 0, 1, 1), Color::White, 0);
  // n = 128, w = 255: (S * 255 + D) >> 8
  EXPECT_EQ(Pixel(*dst, 0, 0), Argb(128, (200 * 255 + 40) >> 8, (100 * 255 + 40) >> 8, 40 >> 8));
}

TEST_F(MemoryImageDraw, TintedBlitAtHalfAlpha) {
  auto src = MakeImage(&app, 1, 1, {Argb(255, 200, 100, 50)});
  auto dst = MakeFilled(&app, 1, 1, Argb(255, 0, 0, 0));
  dst->Blit(src.get(), 0, 0, Rect(0, 0, 1, 1), Color(255, 255, 255, 128), 0);
  // a = 128; channels * 255 / 256 first; then n = 255, w = 128 * 255 / 255 = 128.
  std::uint32_t r = 200 * 255 / 256, g = 100 * 255 / 256, b = 50 * 255 / 256;
  // Truncation happens twice: the tint step turns 200, 100, 50 into 199, 99, 49, and the half
  // weight turns those into 99, 49, 24. The black target adds nothing.
  EXPECT_EQ(Pixel(*dst, 0, 0), Argb(255, (r * 128) >> 8, (g * 128) >> 8, (b * 128) >> 8));

  // Here the tint alters the colour while its alpha stays full. Red goes 200 * 128 / 256 = 100,
  // then 100 * 255 >> 8 = 99; green is multiplied by 0; blue goes 50 to 49 to 48. The expected
  // expression depends on left-to-right division, which drops the fraction before the second
  // multiplication.
  auto colored = MakeFilled(&app, 1, 1, Argb(255, 0, 0, 0));
  colored->Blit(src.get(), 0, 0, Rect(0, 0, 1, 1), Color(128, 0, 255, 255), 0);
  EXPECT_EQ(Pixel(*colored, 0, 0), Argb(255, (200 * 128 / 256 * 255) >> 8, 0, (50 * 255 / 256 * 255) >> 8));
}

TEST_F(MemoryImageDraw, AdditiveBlitSaturatesAndKeepsDestinationAlpha) {
  auto src = MakeImage(&app, 2, 1, {Argb(255, 200, 10, 0), Argb(0, 50, 50, 50)});
  auto dst = MakeImage(&app, 2, 1, {Argb(77, 100, 100, 100), Argb(200, 10, 10, 10)});
  // Mode 1 adds instead of blending. Red reaches 200 + 100 = 300 and is held at 255, green gives
  // 110, and the target's alpha of 77 is left alone.
  dst->Blit(src.get(), 0, 0, Rect(0, 0, 2, 1), Color::White, 1);
  EXPECT_EQ(Pixel(*dst, 0, 0), Argb(77, 255, 110, 100));
  // Without partial alpha in the source, its transparent pixels add their colour too.
  EXPECT_EQ(Pixel(*dst, 1, 0), Argb(200, 60, 60, 60));

  // A single pixel of alpha 128 changes how the whole source is treated: colours are now weighted
  // by alpha, so 200 * 128 >> 8 = 100 is added, and the clear neighbour that would otherwise add
  // its 50s adds nothing.
  auto partial = MakeImage(&app, 2, 1, {Argb(128, 200, 200, 200), Argb(0, 50, 50, 50)});
  auto dst2 = MakeFilled(&app, 2, 1, Argb(255, 0, 0, 0));
  dst2->Blit(partial.get(), 0, 0, Rect(0, 0, 2, 1), Color::White, 1);
  EXPECT_EQ(Pixel(*dst2, 0, 0), Argb(255, 100, 100, 100));
  EXPECT_EQ(Pixel(*dst2, 1, 0), Argb(255, 0, 0, 0));

  // Tinted: channel * (alpha * tint / 255) >> 8.
  auto dst3 = MakeFilled(&app, 1, 1, Argb(255, 0, 0, 0));
  dst3->Blit(src.get(), 0, 0, Rect(0, 0, 1, 1), Color(128, 0, 0), 1);
  EXPECT_EQ(Pixel(*dst3, 0, 0), Argb(255, 200 * 128 >> 8, 0, 0));
}

TEST_F(MemoryImageDraw, FillRect) {
  auto dst = MakeImage(&app, 3, 1, {Argb(0, 10, 20, 30), Argb(255, 10, 20, 30), Argb(255, 1, 1, 1)});
  // The mode argument of 1 does not make this an additive fill: the expected values are those of a
  // normal blend. On the opaque pixel red is (25600 + 1280) >> 8 = 105, where adding would give
  // 110.
  dst->FillRect(Rect(0, 0, 2, 1), Color(200, 100, 50, 128), 1);
  EXPECT_EQ(Pixel(*dst, 0, 0), Argb(128, (200 * 255 + 10) >> 8, (100 * 255 + 20) >> 8, (50 * 255 + 30) >> 8));
  // Over opaque: n = 255, w = 128.
  EXPECT_EQ(Pixel(*dst, 1, 0),
            Argb(255, (200 * 128 + 10 * 128) >> 8, (100 * 128 + 20 * 128) >> 8, (50 * 128 + 30 * 128) >> 8));
  EXPECT_EQ(Pixel(*dst, 2, 0), Argb(255, 1, 1, 1));
  dst->FillRect(Rect(1, 0, 5, 5), Color(1, 2, 3), 0); // reaches outside: only the inside is written
  EXPECT_EQ(Pixel(*dst, 2, 0), Argb(255, 1, 2, 3));
  // The rectangle spans -4 to 0 on both axes, so (0, 0) is the only pixel it shares with the
  // image. Clearing writes a full zero, alpha included.
  dst->ClearRect(Rect(-4, -4, 5, 5));
  EXPECT_EQ(Pixel(*dst, 0, 0), 0u);
  EXPECT_EQ(Pixel(*dst, 1, 0), Argb(255, 1, 2, 3));
}

TEST_F(MemoryImageDraw, RotatedBlitAtAngleZeroDropsTheBorderAndWrites254) {
  const int W = 6, H = 5;
  std::vector<std::uint32_t> pixels;
  for (int i = 0; i < W * H; ++i) {
    // Green carries the pixel's index, so a sample taken one column or row off gives a different
    // value. Among the drawn pixels, index 1 to 22, the scaled values i * 254 >> 8 remain
    // distinct.
    pixels.push_back(Argb(255, 200, static_cast<std::uint32_t>(i), 100));
  }
  auto src = MakeImage(&app, W, H, pixels);
  // The rotated blit at angle zero and the float-positioned blit must give identical pixels, so
  // both are held to one expectation.
  for (int variant = 0; variant < 2; ++variant) {
    auto dst = MakeFilled(&app, 20, 20, Argb(255, 1, 1, 1));
    if (variant == 0) {
      dst->BlitRotated(src.get(), 3, 4, Rect(0, 0, W, H), Rect(0, 0, 20, 20), Color::White, 0, 0.0, 0, 0);
    } else {
      dst->BlitFloat(src.get(), 3, 4, Rect(0, 0, W, H), Rect(0, 0, 20, 20), Color::White, 0);
    }
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 20; ++x) {
        // Of the six source columns the first and last are lost, and of the five rows only the
        // last. With the picture at (3, 4) that leaves x from 4 to 7 and y from 4 to 7.
        bool drawn = x >= 3 + 1 && x <= 3 + W - 2 && y >= 4 && y <= 4 + H - 2;
        std::uint32_t expected = Argb(255, 1, 1, 1);
        if (drawn) {
          std::uint32_t i = static_cast<std::uint32_t>((y - 4) * W + (x - 3));
          // The sample weight is 254 and not 255, even for an opaque source on whole-pixel
          // positions: red 200 becomes 198 and blue 100 becomes 99.
          expected = Argb(255, (200 * 254) >> 8, (i * 254) >> 8, (100 * 254) >> 8);
        }
        ASSERT_EQ(Pixel(*dst, x, y), expected) << variant << " at " << x << "," << y;
      }
    }
  }
}

TEST_F(MemoryImageDraw, RotatedSampleAbove250IsOpaqueElseBlended) {
  // With the border rule of the rotated path, a 3 x 2 source draws a single pixel, at (1, 0).
  // Alpha 252 samples as 251 and passes the threshold, giving 200 * 251 >> 8 = 196 with no share
  // of the background.
  auto src = MakeImage(&app, 3, 2, std::vector<std::uint32_t>(6, Argb(252, 200, 200, 200)));
  auto dst = MakeFilled(&app, 4, 4, Argb(255, 100, 100, 100));
  dst->BlitRotated(src.get(), 0, 0, Rect(0, 0, 3, 2), Rect(0, 0, 4, 4), Color::White, 0, 0.0, 0, 0);
  // 65534 * 252 >> 16 = 251: opaque.
  EXPECT_EQ(Pixel(*dst, 1, 0), Argb(255, (200 * 251) >> 8, (200 * 251) >> 8, (200 * 251) >> 8));

  // One step lower in alpha samples as 250, which is not above the threshold, so the background
  // joins in: 99 * 6 + 49920 = 50514, and 50514 / 256 = 197.
  auto src2 = MakeImage(&app, 3, 2, std::vector<std::uint32_t>(6, Argb(251, 200, 200, 200)));
  auto dst2 = MakeFilled(&app, 4, 4, Argb(255, 100, 100, 100));
  dst2->BlitRotated(src2.get(), 0, 0, Rect(0, 0, 3, 2), Rect(0, 0, 4, 4), Color::White, 0, 0.0, 0, 0);
  // T = 250, k = 256: ((100 * 255 >> 8) * 6 + (200 * 250 & ~255)) / 256 = 197, alpha 255.
  EXPECT_EQ(Pixel(*dst2, 1, 0), Argb(255, 197, 197, 197));
}

// Traces the weight of 127 through each channel. The background keeps 99 * 129 = 12771. Red adds
// 25400 cut to a multiple of 256, 25344, giving 38115 / 256 = 148. Green is first scaled by 129 /
// 256, adds 12544 and gives 98. Blue has a tint of 0, its share is cut to nothing, and 12771 / 256
// = 49 remains.
TEST_F(MemoryImageDraw, RotatedTintedAndClipped) {
  auto src = MakeImage(&app, 4, 2, std::vector<std::uint32_t>(8, Argb(255, 200, 200, 200)));
  auto dst = MakeFilled(&app, 8, 4, Argb(255, 100, 100, 100));
  // Only column 2 of the drawn columns 1 and 2 lies inside the clip.
  dst->BlitRotated(src.get(), 0, 0, Rect(0, 0, 4, 2), Rect(2, 0, 6, 4), Color(255, 128, 0, 128), 0, 0.0, 0,
                   0);
  // Alpha weight (254 * 128) >> 8 = 127; channel sums 200 * 127 scaled by (tint + 1) >> 8, then blended.
  EXPECT_EQ(Pixel(*dst, 2, 0), Argb(255, 148, 98, 49));
  EXPECT_EQ(Pixel(*dst, 1, 0), Argb(255, 100, 100, 100));
  EXPECT_EQ(Pixel(*dst, 3, 0), Argb(255, 100, 100, 100));
  EXPECT_EQ(Pixel(*dst, 2, 1), Argb(255, 100, 100, 100));

  // Additive, tinted: the destination alpha stays, each channel gains (sum >> 8) * factor >> 8.
  auto add = MakeImage(&app, 8, 4, std::vector<std::uint32_t>(32, Argb(40, 10, 10, 10)));
  add->BlitRotated(src.get(), 0, 0, Rect(0, 0, 4, 2), Rect(0, 0, 8, 4), Color(255, 0, 255, 128), 1, 0.0, 0,
                   0);
  // The opaque sample contributes 198, and the tint alpha of 128 halves it to 99. Red and blue
  // therefore end at 109, while green, tinted by 0, stays at 10.
  const std::uint32_t added = (200 * 254) >> 8;
  EXPECT_EQ(Pixel(*add, 1, 0), Argb(40, 10 + ((added * 128) >> 8), 10, 10 + ((added * 128) >> 8)));
}

TEST_F(MemoryImageDraw, RotatedQuarterTurnMapsCornersAndStaysInside) {
  // A quarter turn about the centre of an 8 x 8 picture lands inside the same square.
  std::vector<std::uint32_t> pixels(64, Argb(255, 0, 0, 0));
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) {
      pixels[static_cast<std::size_t>(y * 8 + x)] = Argb(255, 255, 0, 0); // top-left block red
    }
  }
  auto src = MakeImage(&app, 8, 8, pixels);
  auto dst = MakeFilled(&app, 8, 8, Argb(255, 9, 9, 9));
  // The last two arguments are the pivot within the source, here its centre, so a quarter turn
  // maps the square onto itself.
  dst->BlitRotated(src.get(), 0, 0, Rect(0, 0, 8, 8), Rect(0, 0, 8, 8), Color::White, 0, 3.14159265358979 / 2,
                   4, 4);
  // Counter-clockwise on the screen: the top-left block moves to the bottom-left.
  int redElsewhere = 0, redBottomLeft = 0;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // Sampling mixes red with black along the block's edge. Counting only red above 100 ignores
      // faint mixtures, the black part and the untouched background of 9.
      if (((Pixel(*dst, x, y) >> 16) & 0xFF) > 100) {
        (y >= 4 && x < 4 ? redBottomLeft : redElsewhere) += 1;
      }
    }
  }
  EXPECT_EQ(redElsewhere, 0);
  // A lower bound and not the block's nine pixels, because the dropped border and the mixed edge
  // cost some of them.
  EXPECT_GE(redBottomLeft, 4);
  // Huge and invalid geometry is refused without touching memory outside.
  dst->BlitRotated(src.get(), 1e9f, -1e9f, Rect(0, 0, 8, 8), Rect(0, 0, 8, 8), Color::White, 0, 1.0, 0, 0);
  // This source rectangle runs to 12 in a picture 8 wide. The call after it has a valid source but
  // a clip that reaches far beyond the target on all sides.
  dst->BlitRotated(src.get(), 0, 0, Rect(4, 4, 8, 8), Rect(0, 0, 8, 8), Color::White, 0, 1.0, 0, 0);
  dst->BlitRotated(src.get(), 0, 0, Rect(0, 0, 8, 8), Rect(-100, -100, 1000, 1000), Color::White, 0, 0.3, 0,
                   0);
}

TEST_F(MemoryImageDraw, StretchClip) {
  Rect clipped;
  Kivo::DoubleRect source;
  ASSERT_TRUE(
      MemoryImage::ClipStretch(Rect(0, 0, 20, 10), Rect(0, 0, 10, 10), Rect(5, 0, 100, 5), clipped, source));
  // Each target pixel covers half a source pixel. The clip cuts 5 target columns on the left, so
  // the source starts at 2.5 and keeps 15 * 0.5 = 7.5 columns; half the height keeps 5 rows.
  EXPECT_EQ(clipped, Rect(5, 0, 15, 5));
  EXPECT_EQ(source, Kivo::DoubleRect(2.5, 0, 7.5, 5));
  ASSERT_TRUE(MemoryImage::ClipStretchMirrored(Rect(0, 0, 20, 10), Rect(0, 0, 10, 10), Rect(0, 0, 15, 10),
                                               clipped, source));
  // Clipped on the right: the mirrored source loses columns on its left.
  EXPECT_EQ(source, Kivo::DoubleRect(2.5, 0, 7.5, 10));
  EXPECT_FALSE(
      MemoryImage::ClipStretch(Rect(0, 0, 20, 10), Rect(0, 0, 10, 10), Rect(50, 50, 5, 5), clipped, source));
  // A target of zero width leaves no ratio between source and target, so it is refused just like a
  // clip that misses the target.
  EXPECT_FALSE(
      MemoryImage::ClipStretch(Rect(0, 0, 0, 10), Rect(0, 0, 10, 10), Rect(0, 0, 50, 50), clipped, source));
}

TEST_F(MemoryImageDraw, FastStretchDoublesPixelsAndRefusesTint) {
  auto src = MakeImage(&app, 2, 1, {Argb(255, 10, 0, 0), Argb(0, 99, 99, 99)});
  auto dst = MakeFilled(&app, 4, 2, Argb(0, 0, 0, 0));
  // The final true selects the nearest-pixel stretch. That path has no tinting, and even a white
  // tint with alpha 200 makes it draw nothing instead of drawing untinted.
  dst->BlitStretched(src.get(), Rect(0, 0, 4, 2), Rect(0, 0, 2, 1), Rect(0, 0, 4, 2),
                     Color(255, 255, 255, 200), 0, true);
  EXPECT_EQ(Pixel(*dst, 0, 0), 0u); // tinted: nothing
  dst->BlitStretched(src.get(), Rect(0, 0, 4, 2), Rect(0, 0, 2, 1), Rect(0, 0, 4, 2), Color::White, 0, true);
  for (int y = 0; y < 2; ++y) {
    // An opaque source over a fully clear target still takes weight 255 of 256, so 10 becomes 2550
    // >> 8 = 9.
    EXPECT_EQ(Pixel(*dst, 0, y), Argb(255, 10 * 255 >> 8, 0, 0));
    EXPECT_EQ(Pixel(*dst, 1, y), Argb(255, 10 * 255 >> 8, 0, 0));
    // The clear source pixel leaves the target as it was; its hidden 99s must not show up.
    EXPECT_EQ(Pixel(*dst, 2, y), 0u);
    EXPECT_EQ(Pixel(*dst, 3, y), 0u);
  }
}

TEST_F(MemoryImageDraw, FilteredStretchToHalfWidthAveragesPairs) {
  auto src = MakeImage(
      &app, 4, 1, {Argb(255, 100, 0, 0), Argb(255, 200, 0, 0), Argb(255, 0, 50, 0), Argb(255, 0, 150, 0)});
  auto dst = MakeFilled(&app, 2, 1, Argb(255, 0, 0, 0));
  // A tint and mode 1 are passed on purpose to the filtered path: the expected values contain
  // neither, so this path draws untinted and blends normally.
  dst->BlitStretched(src.get(), Rect(0, 0, 2, 1), Rect(0, 0, 4, 1), Rect(0, 0, 2, 1), Color(1, 2, 3, 4), 1,
                     false);
  // Weights 128 of 257 each, then 256, then the high 16 bits: t = 255 over black.
  auto filtered = [](std::uint32_t a, std::uint32_t b) { return ((128 * (a + b) * 256) >> 16) * 255 >> 8; };
  // Red averages to 128 * 300 * 256 >> 16 = 150, and the blend weight of 255 brings it to 149. The
  // green pair goes to 100, then 99.
  EXPECT_EQ(Pixel(*dst, 0, 0), Argb(255, filtered(100, 200), 0, 0));
  EXPECT_EQ(Pixel(*dst, 1, 0), Argb(255, 0, filtered(50, 150), 0));
}

TEST_F(MemoryImageDraw, FilteredStretchGrowsByInterpolation) {
  auto src = MakeImage(&app, 2, 2,
                       std::vector<std::uint32_t>{Argb(255, 0, 0, 0), Argb(255, 255, 0, 0),
                                                  Argb(255, 0, 0, 0), Argb(255, 255, 0, 0)});
  auto dst = MakeImage(&app, 3, 2, std::vector<std::uint32_t>(6, 0));
  dst->BlitStretched(src.get(), Rect(0, 0, 3, 2), Rect(0, 0, 2, 2), Rect(0, 0, 3, 2), Color::White, 0, false);
  // Columns at u = 0, 0.5, 1; over a transparent destination the alpha is t and the colour t * c >> 8.
  std::uint32_t red[3];
  for (int x = 0; x < 3; ++x) {
    EXPECT_EQ(Pixel(*dst, x, 0) >> 24, 255u) << x;
    red[x] = (Pixel(*dst, x, 0) >> 16) & 0xFF;
    EXPECT_EQ(Pixel(*dst, x, 1), Pixel(*dst, x, 0));
  }
  EXPECT_EQ(red[0], 0u);
  // The middle column splits 257 into 128 and 129, the truncated half and its remainder. 255 * 129
  // * 256 >> 16 = 128, and the blend makes it 127.
  EXPECT_EQ(red[1], ((((0 * 128 + 255 * 129) * 256) >> 16) * 255) >> 8);
  // The last column sits fully on the red source column: the filter returns 255, and 255 * 255 >>
  // 8 = 254.
  EXPECT_EQ(red[2], 254u);
}

TEST_F(MemoryImageDraw, BlitsRefuseSourcesOutsideTheImageAndForeignSources) {
  auto src = MakeFilled(&app, 4, 4, Argb(255, 1, 2, 3));
  auto dst = MakeFilled(&app, 8, 8, Argb(255, 9, 9, 9));
  int changes = dst->mChangeCount;
  // Covers a negative left and top, one column and one row too many, a negative width, and a left
  // edge so large that adding the width overflows a 32-bit int. A range check written as x + width
  // would let the last one through.
  const Rect bad[] = {Rect(-1, 0, 4, 4), Rect(0, -1, 2, 2), Rect(1, 0, 4, 4),
                      Rect(0, 0, 4, 5),  Rect(0, 0, -3, 2), Rect(0x7FFFFFF0, 0, 100, 1)};
  for (const Rect& r : bad) {
    dst->Blit(src.get(), 0, 0, r, Color::White, 0);
    dst->Blit(src.get(), 0, 0, r, Color::White, 1);
    dst->BlitStretched(src.get(), Rect(0, 0, 8, 8), r, Rect(0, 0, 8, 8), Color::White, 0, true);
    dst->BlitStretched(src.get(), Rect(0, 0, 8, 8), r, Rect(0, 0, 8, 8), Color::White, 0, false);
    dst->BlitFloat(src.get(), 0, 0, r, Rect(0, 0, 8, 8), Color::White, 0);
  }
  Image foreign;
  // The size is set so that the source rectangle fits. The refusal must then come from the image
  // not being a MemoryImage, not from the bounds check.
  foreign.mWidth = foreign.mHeight = 4;
  dst->Blit(&foreign, 0, 0, Rect(0, 0, 4, 4), Color::White, 0);
  dst->Blit(src.get(), 0, 0, Rect(0, 0, 4, 4), Color::White, 2);
  EXPECT_EQ(dst->mChangeCount, changes);
  // Extreme destinations and rectangles draw nothing and stay inside the picture.
  dst->Blit(src.get(), 0x7FFFFFFF, 0x7FFFFFFF, Rect(0, 0, 4, 4), Color::White, 0);
  dst->Blit(src.get(), -0x7FFFFFFF, 0, Rect(0, 0, 4, 4), Color::White, 1);
  dst->BlitStretched(src.get(), Rect(0x7FFFFFF0, 0, 0x7FFFFFFF, 8), Rect(0, 0, 4, 4), Rect(0, 0, 8, 8),
                     Color::White, 0, true);
  EXPECT_EQ(dst->mChangeCount, changes);
  // The far edges come to -0x7FFFFFFF + 0x7FFFFFFF = 0, so the rectangle ends exactly where the
  // image begins and the overlap is empty. The stretch from -(1 << 30) below ends at 0 in the same
  // way.
  dst->FillRect(Rect(-0x7FFFFFFF, -0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF), Color(1, 1, 1), 0);
  dst->ClearRect(Rect(0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF));
  dst->BlitStretched(src.get(), Rect(-(1 << 30), -(1 << 30), 1 << 30, 1 << 30), Rect(0, 0, 4, 4),
                     Rect(0, 0, 8, 8), Color::White, 0, false);
  EXPECT_EQ(dst->mChangeCount, changes);
  // A destination position partly outside draws the part that is inside.
  dst->Blit(src.get(), 6, -2, Rect(0, 0, 4, 4), Color::White, 0);
  // Placed at (6, -2), the 4 x 4 source overlaps columns 6 and 7 and rows 0 and 1. This is the
  // last covered corner; the next two checks sit just left of it and just below it.
  EXPECT_EQ(Pixel(*dst, 7, 1), Argb(255, 1, 2, 3));
  EXPECT_EQ(Pixel(*dst, 5, 1), Argb(255, 9, 9, 9));
  EXPECT_EQ(Pixel(*dst, 6, 2), Argb(255, 9, 9, 9));
}

TEST_F(MemoryImageDraw, MatrixBlitDrawsNothingButCountsAChange) {
  auto src = MakeFilled(&app, 4, 4, Argb(255, 1, 2, 3));
  auto dst = MakeFilled(&app, 8, 8, Argb(255, 9, 9, 9));
  int changes = dst->mChangeCount;
  Kivo::Matrix3x3 m;
  m.Rotate(0.3f);
  dst->BlitTransformed(src.get(), 4, 4, m, Rect(0, 0, 8, 8), Color::White, 0, Rect(0, 0, 4, 4), true);
  // The counter goes up once although no pixel differs, so a raised counter does not prove that
  // the picture changed.
  EXPECT_EQ(dst->mChangeCount, changes + 1);
  for (int i = 0; i < 64; ++i) {
    ASSERT_EQ(dst->GetBits()[i], Argb(255, 9, 9, 9));
  }
}

TEST_F(MemoryImageDraw, PaletteSourcesDrawLikeTheirPixels) {
  std::vector<std::uint32_t> pixels;
  for (int i = 0; i < 64; ++i) {
    // Red rises in steps of 4 and so gives 64 different colours for the palette, with alpha
    // switching between 255 and 90 to use both opaque and blended drawing.
    pixels.push_back(Argb(i % 3 == 0 ? 255u : 90u, static_cast<std::uint32_t>(i * 4), 50, 200));
  }
  auto direct = MakeImage(&app, 8, 8, pixels);
  auto palette = MakeImage(&app, 8, 8, pixels);
  ASSERT_TRUE(palette->ConvertToPalette());
  const Color colors[] = {Color::White, Color(200, 100, 50, 180)};
  for (const Color& color : colors) {
    for (int mode = 0; mode < 2; ++mode) {
      auto a = MakeFilled(&app, 16, 16, Argb(200, 30, 60, 90));
      auto b = MakeFilled(&app, 16, 16, Argb(200, 30, 60, 90));
      // Runs the same three draws in the same order on both targets. Later draws may land on
      // pixels written earlier, so the order is part of the result.
      for (MemoryImage* dst : {a.get(), b.get()}) {
        MemoryImage* src = dst == a.get() ? direct.get() : palette.get();
        dst->BlitRotated(src, 2.5f, 3.25f, Rect(0, 0, 8, 8), Rect(0, 0, 16, 16), color, mode, 0.7, 4, 4);
        dst->Blit(src, 8, 0, Rect(0, 0, 8, 8), color, mode);
        dst->BlitStretched(src, Rect(0, 8, 12, 8), Rect(0, 0, 8, 8), Rect(0, 0, 16, 16), color, mode, true);
      }
      // The palette must survive the draws. If a draw turned the source back into direct pixels,
      // later rounds would compare two direct sources and prove nothing.
      ASSERT_NE(palette->mPaletteColors, nullptr);
      for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(a->GetBits()[i], b->GetBits()[i]) << "pixel " << i << " mode " << mode;
      }
    }
  }
}
