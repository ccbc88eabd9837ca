// The filtered stretch against a plain model of its arithmetic: box weights when shrinking, linear
// weights when growing, two passes of sums and the blend over the target. Every instruction set
// the processor has must give the model's pixels exactly.
#include "render/MemoryImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using Kivo::MemoryImage;
using Kivo::Rect;
using Kivo::StretchSimd;

// One contribution to the filter: a source line, the target line it feeds, and its fixed-point
// weight. Slots count from 1, so target line i is found in slot i + 1.
struct Share {
  int source, slot;
  std::uint32_t weight;
};

// Lists the contributions along one axis. The same function serves columns with a scale of 257 and
// rows with 256; equal lengths take the first branch and give each line its own slot at full
// weight.
std::vector<Share> Weights(int sourceLength, int destLength, double scale) {
  std::vector<Share> out;
  if (destLength <= sourceLength) {
    const double k = static_cast<double>(destLength) / sourceLength;
    for (int c = 0; c < sourceLength; ++c) {
      const double s = k * c + 1, f = std::floor(s);
      if (s + k <= f + 1) {
        out.push_back({c, int(f), std::uint32_t(k * scale)});
      } else {
        out.push_back({c, int(f), std::uint32_t((f + 1 - s) * scale)});
        out.push_back({c, int(f) + 1, std::uint32_t((s + k - (f + 1)) * scale)});
      }
    }
    return out;
  }
  // When growing, the first and last target lines fall on the first and last source lines. For 2
  // to 3 the step is 0.5 and the positions are 0, 0.5 and 1.
  const double step =
      destLength == 1 ? double(sourceLength) / destLength : double(sourceLength - 1) / (destLength - 1);
  for (int i = 1; i <= destLength; ++i) {
    const double u = (i - 1) * step, f = std::floor(u);
    const auto w0 = std::uint32_t((1 - (u - f)) * scale);
    const int a = std::min(int(f), sourceLength - 1);
    out.push_back({a, i, w0});
    // The second weight is the remainder, not a truncated product, so the pair sums to the full
    // scale. At the far end both shares clamp to the last source line, which then counts in full.
    out.push_back({std::min(a + 1, sourceLength - 1), i, std::uint32_t(scale) - w0});
  }
  return out;
}

// The whole source stretched over the whole target.
void ModelStretch(const std::vector<std::uint32_t>& src, int sw, int sh, std::vector<std::uint32_t>& dst,
                  int dw, int dh) {
  // Slot 0 stays unused, and rounding when shrinking can push a tiny share just past the last
  // target line; the spare slots take both.
  const std::size_t slots = std::size_t(dw) + 4;
  std::vector<std::uint32_t> first(std::size_t(sh) * slots * 4, 0),
      second((std::size_t(dh) + 4) * slots * 4, 0);
  for (int row = 0; row < sh; ++row) {
    // The first pass resizes the rows and keeps unshifted sums. At full weight a channel reaches
    // 255 * 257 = 65535, and the second pass multiplies by 256, which still fits in 32 bits and
    // shifts back down to 255.
    for (const Share& c : Weights(sw, dw, 257)) {
      const std::uint32_t p = src[std::size_t(row * sw + c.source)];
      for (int k = 0; k < 4; ++k) {
        first[(std::size_t(row) * slots + std::size_t(c.slot)) * 4 + std::size_t(k)] +=
            (p >> (8 * k) & 255) * c.weight;
      }
    }
  }
  for (const Share& c : Weights(sh, dh, 256)) {
    for (std::size_t i = 0; i < slots * 4; ++i) {
      second[std::size_t(c.slot) * slots * 4 + i] += first[std::size_t(c.source) * slots * 4 + i] * c.weight;
    }
  }
  auto sat = [](std::uint32_t v) { return std::min<std::uint32_t>(v, 255); };
  for (int j = 0; j < dh; ++j) {
    for (int i = 0; i < dw; ++i) {
      // Steps over the unused slot on both axes. Entry 3 is the filtered alpha, and entries 0 to 2
      // are blue, green and red.
      const std::uint32_t* s = &second[((std::size_t(j) + 1) * slots + std::size_t(i) + 1) * 4];
      const std::uint32_t t = sat(s[3] >> 16);
      std::uint32_t& p = dst[std::size_t(j * dw + i)];
      if (t == 0) {
        continue;
      }
      // The target's share is 256 - t, so at t = 255 it still has 1 part in 256. It does not
      // depend on the target's own alpha, which enters only the alpha formula.
      const std::uint32_t keep = 256 - t, da = p >> 24;
      std::uint32_t out = (da + (255 - da) * t / 255) << 24;
      for (int k = 0; k < 3; ++k) {
        // Both products are shifted down before they are added, so each loses its own fraction.
        // Adding first would give some pixels one step more.
        out |= sat(((t * sat(s[k] >> 16)) >> 8) + (((p >> (8 * k) & 255) * keep) >> 8)) << (8 * k);
      }
      p = out;
    }
  }
}

TEST(MemoryImageStretch, FilteredStretchGivesTheModelsPixelsOnEveryPath) {
  // Sizes that grow, shrink, stay equal, or grow on one axis while shrinking on the other. Widths
  // such as 13, 23 and 129 are not multiples of 4 or 8 and leave pixels over after the full vector
  // groups.
  const struct {
    int sw, sh, dw, dh;
  } cases[] = {{7, 5, 23, 19}, {40, 33, 13, 9},   {16, 16, 16, 16},  {9, 30, 31, 8},
               {1, 1, 17, 3},  {64, 48, 129, 97}, {100, 7, 101, 12}, {5, 9, 77, 10}};
  // The fixed seed gives the same pictures on each run, so a failure can be repeated.
  std::mt19937 rng(99);
  for (const auto& c : cases) {
    for (bool opaque : {false, true}) {
      std::vector<std::uint32_t> src(std::size_t(c.sw * c.sh)), dst(std::size_t(c.dw * c.dh));
      for (std::size_t i = 0; i < src.size(); ++i) {
        // Clear, opaque and partial alpha, as pictures have; or opaque with a clear first row.
        std::uint32_t a = rng() % 3 == 0 ? 0 : (rng() % 2 ? 255 : rng() & 255);
        if (opaque) {
          a = i < std::size_t(c.sw) ? 0 : 255;
        }
        src[i] = a << 24 | (rng() & 0xFFFFFF);
      }
      for (std::uint32_t& p : dst) {
        p = rng();
      }
      std::vector<std::uint32_t> expected = dst;
      ModelStretch(src, c.sw, c.sh, expected, c.dw, c.dh);
      for (StretchSimd simd : {StretchSimd::Plain, StretchSimd::Sse2, StretchSimd::Avx2}) {
        // The comparison relies on the enumerators rising from Plain to Avx2. Sets above the
        // detected one are skipped, since the processor could not run their instructions.
        if (simd > Kivo::DetectStretchSimd()) {
          continue;
        }
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh
                                        << " with set " << static_cast<int>(simd));
        Kivo::SetStretchSimd(simd);
        MemoryImage source(nullptr), target(nullptr);
        source.SetBits(src.data(), c.sw, c.sh, true);
        target.SetBits(dst.data(), c.dw, c.dh, true);
        target.BlitStretched(&source, Rect(0, 0, c.dw, c.dh), Rect(0, 0, c.sw, c.sh), Rect(0, 0, c.dw, c.dh),
                             Kivo::Color::White, 0, false);
        const std::uint32_t* got = target.GetBits();
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(std::vector<std::uint32_t>(got, got + dst.size()), expected);
      }
    }
  }
  // The selection is not tied to an image, so it is put back to the detected set for tests that
  // run afterwards.
  Kivo::SetStretchSimd(Kivo::DetectStretchSimd());
}

} // namespace
