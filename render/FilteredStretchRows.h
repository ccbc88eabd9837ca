// The row routines of the memory image's filtered stretch: the weights of both directions, the
// horizontal sums of a source row (16 bits per channel), their weighted sums down (32 bits) and
// the blend over the target. Every instruction set gives the plain routines' pixels.
#pragma once

#include "render/MemoryImage.h"
#include "render/MemoryImagePixels.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Kivo::FilteredStretch {

// One source index's share of one sum slot (destination index + 1).
struct Contribution {
  int source;
  int slot;
  std::uint32_t weight;
};

// Box weights when shrinking, linear interpolation when growing; the weights of a slot total at
// most `scale`.
std::vector<Contribution> Resample(int sourceLength, int destLength, double scale);

// Growing across: each destination column blends two source columns. Groups of eight columns whose
// sources lie in the windows of eight pixels at `base` and `base` + 1 are made with permutes.
struct GrowTable {
  std::vector<int> first, second;      // per column
  std::vector<std::uint32_t> weight;   // per column, the first's; the second's is 257 less it
  std::vector<int> base;               // per group; -1 when the group is made a column at a time
  std::vector<int> lanes;              // per group: eight indices into each window, in unpack order
  std::vector<std::uint16_t> channels; // per group: both weights for each channel, in register order

  // From the growing contributions (two per slot) over a row of `sourceWidth` pixels.
  static GrowTable Make(const std::vector<Contribution>& across, int sourceWidth);
};

// The horizontal sums of a source row into its slots (4 channels each); slots no contribution
// reaches are left as they are.
void SumContributions(StretchSimd simd, const PixelMath::SourcePixels& in, std::size_t rowStart,
                      const std::vector<Contribution>& across, std::uint16_t* sums);
// The same when growing, from the row's own pixels, from slot 1 on. AVX2 only.
void SumGrowingAvx2(const std::uint32_t* row, const GrowTable& table, std::uint16_t* sums);

// sums[i] (+)= row[i] * weight; the first source row of a destination row stores.
void AddWeightedRow(StretchSimd simd, const std::uint16_t* row, std::uint32_t weight, std::uint32_t* sums,
                    std::size_t count, bool first);
// A destination row from its 32-bit sums (b, g, r, a per pixel) over the target.
void BlendSums(StretchSimd simd, const std::uint32_t* sums, std::uint32_t* out, int count);
// A destination row from one or two source rows' horizontal sums (h0 with w0, h1 with w1) over the
// target, the sums down made in registers. AVX2 only.
void BlendTwoRowsAvx2(const std::uint16_t* h0, std::uint32_t w0, const std::uint16_t* h1, std::uint32_t w1,
                      std::uint32_t* out, int count);

} // namespace Kivo::FilteredStretch
