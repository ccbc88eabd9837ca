// The nearest-pixel stretch against a plain model: each target pixel takes the source pixel its
// column and row fall in and lays it over itself. Every instruction set must give the model's
// pixels, over opaque targets and over targets with partial alpha.
#include "render/MemoryImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using Kivo::MemoryImage;
using Kivo::Rect;
using Kivo::StretchSimd;

// Lays one pixel over another, with n as the resulting alpha and w as the source's weight out of
// 256. A clear source returns the target untouched, which also keeps n at 1 or more for the
// division below.
std::uint32_t Over(std::uint32_t s, std::uint32_t d) {
  const std::uint32_t a = s >> 24, da = d >> 24;
  if (a == 0) {
    return d;
  }
  const std::uint32_t n = da == 255 ? 255 : da + (255 - da) * a / 255;
  // For alpha 128 over 128, n = 128 + 63 = 191, w = 32640 / 191 = 170 and iw = 86. Over an opaque
  // target the weight is simply the source's alpha. Since n is not less than a, w stays within
  // 255.
  const std::uint32_t w = da == 255 ? a : a * 255 / n, iw = 256 - w;
  std::uint32_t out = n << 24;
  for (int k = 0; k < 3; ++k) {
    // The two products are added before the shift, and the weights sum to 256, so the result
    // cannot exceed 255 and needs no clamp.
    out |= ((((s >> (8 * k)) & 255) * w + ((d >> (8 * k)) & 255) * iw) >> 8) << (8 * k);
  }
  return out;
}

TEST(NearestStretch, GivesTheModelsPixelsOnEveryPath) {
  const struct {
    int sw, sh, dw, dh;
  } cases[] = {{256, 256, 512, 512}, {7, 5, 23, 19}, {40, 33, 13, 9},
               {16, 16, 16, 16},     {1, 1, 17, 3},  {100, 7, 101, 12}};
  std::mt19937 rng(7);
  for (const auto& c : cases) {
    // Opaque and partly clear targets use different weights in Over, so both kinds are run for
    // each size.
    for (bool opaqueTarget : {true, false}) {
      std::vector<std::uint32_t> src(std::size_t(c.sw * c.sh)), dst(std::size_t(c.dw * c.dh));
      for (std::uint32_t& p : src) {
        const std::uint32_t a = rng() % 3 == 0 ? 0 : (rng() % 2 ? 255 : rng() & 255);
        p = a << 24 | (rng() & 0xFFFFFF);
      }
      for (std::uint32_t& p : dst) {
        // An opaque target, or one with a pixel of partial alpha here and there.
        p = (opaqueTarget || rng() % 5 != 0) ? (rng() | 0xFF000000u) : rng();
      }
      std::vector<std::uint32_t> expected = dst;
      // Steps are source pixels per target pixel and positions are cut down, not rounded: from 7
      // to 23 columns, target column 22 falls at 6.69 and takes source column 6.
      const double wstep = double(c.sw) / c.dw, hstep = double(c.sh) / c.dh;
      for (int j = 0; j < c.dh; ++j) {
        // The limit keeps the index inside the source should the product round up to the full
        // height.
        const int row = std::min(static_cast<int>(j * hstep), c.sh - 1);
        for (int i = 0; i < c.dw; ++i) {
          const int column = std::min(static_cast<int>(i * wstep), c.sw - 1);
          std::uint32_t& p = expected[std::size_t(j * c.dw + i)];
          p = Over(src[std::size_t(row * c.sw + column)], p);
        }
      }
      for (StretchSimd simd : {StretchSimd::Plain, StretchSimd::Sse2, StretchSimd::Avx2}) {
        if (simd > Kivo::DetectStretchSimd()) {
          continue;
        }
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh
                                        << (opaqueTarget ? ", opaque" : ", partly clear") << " target, set "
                                        << static_cast<int>(simd));
        // Set before the draw, so that the stretch below runs on the path named in the trace
        // message.
        Kivo::SetStretchSimd(simd);
        MemoryImage source(nullptr), target(nullptr);
        source.SetBits(src.data(), c.sw, c.sh, true);
        target.SetBits(dst.data(), c.dw, c.dh, true);
        // The final true picks the nearest-pixel path, and the white colour is needed because that
        // path draws nothing when tinted.
        target.BlitStretched(&source, Rect(0, 0, c.dw, c.dh), Rect(0, 0, c.sw, c.sh), Rect(0, 0, c.dw, c.dh),
                             Kivo::Color::White, 0, true);
        const std::uint32_t* got = target.GetBits();
        ASSERT_NE(got, nullptr);
        // Compares the whole picture at once and exactly; a difference of one step in one channel
        // fails.
        EXPECT_EQ(std::vector<std::uint32_t>(got, got + dst.size()), expected);
      }
    }
  }
  Kivo::SetStretchSimd(Kivo::DetectStretchSimd());
}

} // namespace
