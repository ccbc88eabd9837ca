/*
 * Stretches pixel rows with integer weights and blends them over a target. Resample turns two
 * lengths into weighted shares per slot; SumContributions or SumGrowingAvx2 applies them across a
 * source row, giving 16-bit channel sums. These go down either through AddWeightedRow, called per
 * source row with `first` set on the first, and then BlendSums, or through BlendTwoRowsAvx2 in one
 * step. Both ways end in FilteredOver's arithmetic, which the vector code reproduces. A slot's
 * horizontal weights may total at most 257, and a finished sum carries its channel value in the
 * upper 16 bits.
 */
#include "render/FilteredStretchRows.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KIVO_STRETCH_X86 1
#endif

namespace Kivo::FilteredStretch {

using namespace PixelMath;

namespace {

// One destination pixel from its sums (b, g, r, a) over the target pixel.
inline std::uint32_t FilteredOver(const std::uint32_t* sum, std::uint32_t p) {
  const std::uint32_t t = Saturate(sum[3] >> 16);
  if (t == 0) {
    return p;
  }
  // The two weights total 256, so a shift can replace the division. With t = 128, a source channel
  // of 200 over 100 gives 25600 >> 8 = 100 plus 12800 >> 8 = 50, so 150. The source colour is
  // multiplied by t here and must not come in multiplied already.
  const std::uint32_t keep = 256 - t;
  const std::uint32_t da = Alpha(p);
  // Alpha gains t's share of what it lacks: 100 under t = 128 becomes 100 + 155 * 128 / 255 = 177.
  return Pack(da + (255 - da) * t / 255,
              Saturate(((t * Saturate(sum[2] >> 16)) >> 8) + ((Red(p) * keep) >> 8)),
              Saturate(((t * Saturate(sum[1] >> 16)) >> 8) + ((Green(p) * keep) >> 8)),
              Saturate(((t * Saturate(sum[0] >> 16)) >> 8) + ((Blue(p) * keep) >> 8)));
}

// One growing column's sums from its two source pixels.
inline void GrowColumn(const std::uint32_t* row, const GrowTable& table, std::size_t column,
                       std::uint16_t* sums) {
  const std::uint32_t pa = row[table.first[column]], pb = row[table.second[column]];
  // With weights totalling 257 a channel reaches at most 255 * 257 = 65535, the largest 16-bit
  // value. Contributions made with another scale would make this second weight wrong.
  const std::uint32_t wa = table.weight[column], wb = 257 - wa;
  for (std::size_t k = 0; k < 4; ++k) {
    // Column 0 lands at sums[0], while SumContributions puts the same column at sums[4], because
    // its slots start at 1.
    sums[column * 4 + k] =
        static_cast<std::uint16_t>(((pa >> (8 * k)) & 255) * wa + ((pb >> (8 * k)) & 255) * wb);
  }
}

void BlendTwoRowsPlain(const std::uint16_t* h0, std::uint32_t w0, const std::uint16_t* h1, std::uint32_t w1,
                       std::uint32_t* out, int count) {
  for (int i = 0; i < count; ++i) {
    std::uint32_t sum[4];
    for (std::size_t k = 0; k < 4; ++k) {
      const std::size_t at = static_cast<std::size_t>(i) * 4 + k;
      sum[k] = h0[at] * w0 + h1[at] * w1;
    }
    out[i] = FilteredOver(sum, out[i]);
  }
}

void SumContributionsPlain(const SourcePixels& in, std::size_t rowStart,
                           const std::vector<Contribution>& across, std::uint16_t* sums) {
  // The inner loop advances i, one run of equal slots at a time. A run ends in a store, not an
  // addition, so a slot split over two runs would keep only the last; Resample's ordering rules
  // that out.
  for (std::size_t i = 0; i < across.size();) {
    const int slot = across[i].slot;
    std::uint32_t acc[4] = {};
    for (; i < across.size() && across[i].slot == slot; ++i) {
      const std::uint32_t p = in.At(rowStart + static_cast<std::size_t>(across[i].source));
      for (int k = 0; k < 4; ++k) {
        acc[k] += ((p >> (8 * k)) & 255) * across[i].weight;
      }
    }
    for (int k = 0; k < 4; ++k) {
      sums[static_cast<std::size_t>(slot) * 4 + static_cast<std::size_t>(k)] =
          static_cast<std::uint16_t>(acc[k]);
    }
  }
}

void AddWeightedRowPlain(const std::uint16_t* row, std::uint32_t weight, std::uint32_t* sums,
                         std::size_t count, bool first) {
  for (std::size_t i = 0; i < count; ++i) {
    // With `first` the old contents are ignored, so the buffer needs no clearing between
    // destination rows.
    sums[i] = (first ? 0u : sums[i]) + row[i] * weight;
  }
}

#if defined(KIVO_STRETCH_X86)

// Each slot's contributions come together (they are sorted by slot): summed in a register,
// stored once.
[[gnu::target("sse2")]] void SumContributionsSse2(const SourcePixels& in, std::size_t rowStart,
                                                  const std::vector<Contribution>& across,
                                                  std::uint16_t* sums) {
  const std::uint32_t* direct = in.IsPalette() ? nullptr : in.bits + rowStart;
  const __m128i zero = _mm_setzero_si128();
  for (std::size_t i = 0; i < across.size();) {
    const int slot = across[i].slot;
    __m128i acc = zero;
    for (; i < across.size() && across[i].slot == slot; ++i) {
      const Contribution& c = across[i];
      const std::uint32_t p =
          direct != nullptr ? direct[c.source] : in.At(rowStart + static_cast<std::size_t>(c.source));
      const __m128i channels = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(p)), zero);
      // Only the low 16 bits of products and sums are kept, which is exact while a slot's weights
      // total at most 257.
      acc = _mm_add_epi16(acc, _mm_mullo_epi16(channels, _mm_set1_epi16(static_cast<short>(c.weight))));
    }
    _mm_storel_epi64(reinterpret_cast<__m128i*>(sums + static_cast<std::size_t>(slot) * 4), acc);
  }
}

[[gnu::target("sse2")]] void AddWeightedRowSse2(const std::uint16_t* row, std::uint32_t weight,
                                                std::uint32_t* sums, std::size_t count, bool first) {
  std::size_t i = 0;
  const __m128i w = _mm_set1_epi16(static_cast<short>(weight));
  for (; i + 8 <= count; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
    // The low and high halves of each product come separately and are interleaved into 32-bit
    // values: 51400 * 128 = 6579200 is high 100, low 25600.
    const __m128i lo = _mm_mullo_epi16(v, w);
    const __m128i hi = _mm_mulhi_epu16(v, w);
    __m128i a = _mm_unpacklo_epi16(lo, hi);
    __m128i b = _mm_unpackhi_epi16(lo, hi);
    __m128i* out = reinterpret_cast<__m128i*>(sums + i);
    if (!first) {
      a = _mm_add_epi32(a, _mm_loadu_si128(out));
      b = _mm_add_epi32(b, _mm_loadu_si128(out + 1));
    }
    _mm_storeu_si128(out, a);
    _mm_storeu_si128(out + 1, b);
  }
  AddWeightedRowPlain(row + i, weight, sums + i, count - i, first);
}

// The target attribute compiles this for AVX2 whatever the build's baseline, so it may be reached
// only on a processor that has AVX2; the caller's choice of StretchSimd decides that.
[[gnu::target("avx2")]] void AddWeightedRowAvx2(const std::uint16_t* row, std::uint32_t weight,
                                                std::uint32_t* sums, std::size_t count, bool first) {
  std::size_t i = 0;
  const __m256i w = _mm256_set1_epi16(static_cast<short>(weight));
  for (; i + 16 <= count; i += 16) {
    // Products in 32 bits, in the order of the row.
    const __m256i v =
        _mm256_permute4x64_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i)), 0xD8);
    // Unpacking works within 128-bit lanes. The permute has swapped the middle quarters, so `a`
    // receives the products of elements 0-7 and `b` those of 8-15.
    const __m256i lo = _mm256_mullo_epi16(v, w);
    const __m256i hi = _mm256_mulhi_epu16(v, w);
    __m256i a = _mm256_unpacklo_epi16(lo, hi);
    __m256i b = _mm256_unpackhi_epi16(lo, hi);
    __m256i* out = reinterpret_cast<__m256i*>(sums + i);
    if (!first) {
      a = _mm256_add_epi32(a, _mm256_loadu_si256(out));
      b = _mm256_add_epi32(b, _mm256_loadu_si256(out + 1));
    }
    _mm256_storeu_si256(out, a);
    _mm256_storeu_si256(out + 1, b);
  }
  AddWeightedRowPlain(row + i, weight, sums + i, count - i, first);
}

// Four pixels' blend from their source channels s and the target's channels d << 8, 16 bits each:
// FilteredOver's arithmetic, exactly. A clear pixel (t = 0) comes out unchanged from it;
// (t * s) >> 8 is the high half of s * (t << 8), (d * keep) >> 8 that of (d << 8) * keep, and x / 255
// is (x * 0x8081) >> 23 for 16-bit x. The colour sums cannot pass 255, so they need no saturation.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i BlendFourAvx2(__m256i s, __m256i d8) {
  const __m256i c255 = _mm256_set1_epi16(255);
  // 0xFF copies word 3, the pixel's alpha, into all four of its words, so t meets each channel in
  // one multiplication.
  const __m256i t = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xFF), 0xFF);
  const __m256i colour =
      _mm256_add_epi16(_mm256_mulhi_epu16(s, _mm256_slli_epi16(t, 8)),
                       _mm256_mulhi_epu16(d8, _mm256_sub_epi16(_mm256_set1_epi16(256), t)));
  // In the alpha word: da + (255 - da) * t / 255.
  const __m256i da = _mm256_srli_epi16(d8, 8);
  // At most 255 * 255 = 65025, so it fits the unsigned 16 bits the division trick needs. For da =
  // 100 and t = 128, x = 19840 and (x * 0x8081) >> 23 is 77, as 19840 / 255 is.
  const __m256i x = _mm256_mullo_epi16(_mm256_sub_epi16(c255, da), t);
  const __m256i alpha = _mm256_add_epi16(
      da, _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(static_cast<short>(0x8081))), 7));
  // Mask 0x88 takes words 3 and 7 of each lane, the alpha places, from `alpha`; the colour result
  // there is dropped.
  return _mm256_blend_epi16(colour, alpha, 0x88);
}

// Eight destination pixels over the target from their source channels (p0 pixels 0-3, p1 pixels
// 4-7; 16 bits each, at most 255).
[[gnu::target("avx2"), gnu::always_inline]] inline void BlendEightAvx2(__m256i p0, __m256i p1,
                                                                       std::uint32_t* out) {
  const __m256i alphaWords = _mm256_set1_epi64x(static_cast<long long>(0xFFFF000000000000ull));
  // Eight clear pixels leave the target as it is.
  if (_mm256_testz_si256(_mm256_or_si256(p0, p1), alphaWords)) {
    return;
  }
  const __m256i c255 = _mm256_set1_epi16(255);
  __m256i* target = reinterpret_cast<__m256i*>(out);
  // Eight opaque pixels (t = 255) keep nothing of the target: keep = 1 gives d >> 8 = 0, the colour
  // is (255 * s) >> 8 = s - 1 (0 stays 0), the alpha 255. The target is not read.
  const __m256i opaque = _mm256_and_si256(_mm256_cmpeq_epi16(p0, c255), _mm256_cmpeq_epi16(p1, c255));
  // True when all eight alpha words equal 255. A single lesser alpha sends the whole group through
  // the full blend.
  if (_mm256_testc_si256(opaque, alphaWords)) {
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(p0, p1), 0xD8);
    // The saturating subtraction gives s - 1 and keeps 0 at 0, but it also lowers alpha to 254,
    // which the OR sets back to 255.
    _mm256_storeu_si256(target, _mm256_or_si256(_mm256_subs_epu8(bytes, _mm256_set1_epi8(1)),
                                                _mm256_set1_epi32(static_cast<int>(0xFF000000u))));
    return;
  }
  // Pixels 0-1 and 4-5 in the low lane, 2-3 and 6-7 in the high one: unpacking gives d << 8 in order.
  const __m256i d = _mm256_permute4x64_epi64(_mm256_loadu_si256(target), 0xD8);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i low = BlendFourAvx2(p0, _mm256_unpacklo_epi8(zero, d));
  const __m256i high = BlendFourAvx2(p1, _mm256_unpackhi_epi8(zero, d));
  // Packing works by lane and leaves pixels 0, 1, 4, 5 | 2, 3, 6, 7; the permute restores
  // ascending order.
  _mm256_storeu_si256(target, _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8));
}

// Four pixels' channels from their 32-bit sums; packing leaves pixels 0, 2 | 1, 3, which the
// permute puts in order.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i SumsFourAvx2(const std::uint32_t* sums) {
  const __m256i c255 = _mm256_set1_epi32(255);
  const __m256i* at = reinterpret_cast<const __m256i*>(sums);
  // The cap at 255 is needed before the blend: BlendFourAvx2 shifts t left by 8 within 16 bits,
  // and a larger alpha would lose its top bits.
  const __m256i a = _mm256_min_epu32(_mm256_srli_epi32(_mm256_loadu_si256(at), 16), c255);
  const __m256i b = _mm256_min_epu32(_mm256_srli_epi32(_mm256_loadu_si256(at + 1), 16), c255);
  return _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8);
}

[[gnu::target("avx2")]] void BlendSumsAvx2(const std::uint32_t* sums, std::uint32_t* out, int count) {
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    // Eight pixels take 32 sums, 16 for each half; the up to seven pixels left over go through
    // FilteredOver singly.
    const std::uint32_t* at = sums + static_cast<std::size_t>(i) * 4;
    BlendEightAvx2(SumsFourAvx2(at), SumsFourAvx2(at + 16), out + i);
  }
  for (; i < count; ++i) {
    out[i] = FilteredOver(sums + static_cast<std::size_t>(i) * 4, out[i]);
  }
}

#endif

} // namespace

// Shrinking spreads each source index over the slots it covers; growing picks two neighbouring
// sources for each slot. Slots count from 1, so a buffer indexed by slot has an unused entry in
// front. Equal lengths take the shrinking branch with k = 1, where each source fills one slot at
// full weight.
std::vector<Contribution> Resample(int sourceLength, int destLength, double scale) {
  std::vector<Contribution> out;
  if (destLength <= sourceLength) {
    const double k = static_cast<double>(destLength) / sourceLength;
    out.reserve(static_cast<std::size_t>(sourceLength) * 2);
    for (int c = 0; c < sourceLength; ++c) {
      const double s = k * c + 1;
      const double f = std::floor(s);
      const int slot = static_cast<int>(f);
      // As k is at most 1, a source touches one slot or two. Shrinking 3 to 2 at scale 257, source
      // 0 covers 1 to 1.67 and gives slot 1 a weight of 171; source 1 covers 1.67 to 2.33 and is
      // split, 85 to slot 1 and 85 to slot 2. Truncation leaves slot 1 at 256, within the scale.
      if (s + k <= f + 1) {
        out.push_back({c, slot, static_cast<std::uint32_t>(k * scale)});
      } else {
        out.push_back({c, slot, static_cast<std::uint32_t>((f + 1 - s) * scale)});
        out.push_back({c, slot + 1, static_cast<std::uint32_t>((s + k - (f + 1)) * scale)});
      }
    }
  } else {
    // The lengths less one make the first and last destination indices land on the first and last
    // sources: growing 2 to 3 steps by 0.5. A destination length of 1 would make that divisor
    // zero.
    const double step = destLength == 1 ? static_cast<double>(sourceLength) / destLength
                                        : static_cast<double>(sourceLength - 1) / (destLength - 1);
    out.reserve(static_cast<std::size_t>(destLength) * 2);
    for (int i = 1; i <= destLength; ++i) {
      const double u = (i - 1) * step;
      const double f = std::floor(u);
      const auto w0 = static_cast<std::uint32_t>((1 - (u - f)) * scale);
      const int a = std::min(static_cast<int>(f), sourceLength - 1);
      // At the last index `a` is already the last source, so the neighbour is clamped to it and
      // the pair stays inside the row.
      const int b = std::min(a + 1, sourceLength - 1);
      out.push_back({a, i, w0});
      // The remainder, not a truncation of its own, so a pair totals the full scale: u = 0.5 at
      // 257 gives 128 and 129. The entry is pushed even with weight 0, because GrowTable::Make
      // counts on two per slot.
      out.push_back({b, i, static_cast<std::uint32_t>(scale) - w0});
    }
  }
  // Sums are exact, so their order is free: by slot, each slot's shares together.
  auto bySlot = [](const Contribution& a, const Contribution& b) { return a.slot < b.slot; };
  // The loops emit slots in ascending order except where rounding makes s + k cross a slot
  // boundary that the next source's s falls short of. Left unsorted, that slot would form two runs
  // and the second would overwrite the first's sums.
  if (!std::is_sorted(out.begin(), out.end(), bySlot)) {
    std::stable_sort(out.begin(), out.end(), bySlot);
  }
  return out;
}

// Takes the entries in pairs, so they must come from Resample's growing branch with a scale of
// 257. Columns after the last full group of eight get no base, lanes or channels; SumGrowingAvx2
// makes them singly.
GrowTable GrowTable::Make(const std::vector<Contribution>& across, int sourceWidth) {
  GrowTable table;
  const std::size_t columns = across.size() / 2;
  for (std::size_t c = 0; c < columns; ++c) {
    table.first.push_back(across[2 * c].source);
    table.second.push_back(across[2 * c + 1].source);
    table.weight.push_back(across[2 * c].weight);
  }
  // Unpacking the low and high bytes of each 128-bit lane takes pixels 0, 1, 4, 5 and 2, 3, 6, 7:
  // the windows' lanes are laid out so that columns 0-3 and 4-7 come out in order.
  static constexpr int kOrder[8] = {0, 1, 4, 5, 2, 3, 6, 7};
  for (std::size_t g = 0; g + 8 <= columns; g += 8) {
    const int base = table.first[g];
    // The two windows together read nine pixels, base to base + 8, so a base of 10 needs a row of
    // at least 19. Groups near the right end fail this and are made a column at a time.
    bool fits = base + 9 <= sourceWidth;
    for (std::size_t k = 0; k < 8 && fits; ++k) {
      fits = table.first[g + k] - base <= 7 && table.second[g + k] - base - 1 >= 0 &&
             table.second[g + k] - base - 1 <= 7;
    }
    table.base.push_back(fits ? base : -1);
    for (int window = 0; window < 2; ++window) {
      for (int k : kOrder) {
        const std::size_t c = g + static_cast<std::size_t>(k);
        // A group that does not fit still pushes its sixteen entries, as zeros, so that group g's
        // indices stay at g * 16.
        table.lanes.push_back(fits ? (window == 0 ? table.first[c] - base : table.second[c] - base - 1) : 0);
      }
    }
    // Columns 0-3 then 4-7, the first's weights then the second's, four channels each.
    for (std::size_t half = 0; half < 2; ++half) {
      for (int which = 0; which < 2; ++which) {
        for (std::size_t k = 0; k < 4; ++k) {
          const std::uint32_t w = table.weight[g + 4 * half + k];
          // Repeated for the four channels, this makes 64 values a group, pushed for unfitting
          // groups too, so group g's weights start at g * 64.
          table.channels.insert(table.channels.end(), 4,
                                static_cast<std::uint16_t>(which == 0 ? w : 257 - w));
        }
      }
    }
  }
  return table;
}

void SumContributions(StretchSimd simd, const SourcePixels& in, std::size_t rowStart,
                      const std::vector<Contribution>& across, std::uint16_t* sums) {
#if defined(KIVO_STRETCH_X86)
  // Avx2 takes the SSE2 routine too, as this step has no wider one.
  if (simd != StretchSimd::Plain) {
    SumContributionsSse2(in, rowStart, across, sums);
    return;
  }
#endif
  (void)simd;
  SumContributionsPlain(in, rowStart, across, sums);
}

void AddWeightedRow(StretchSimd simd, const std::uint16_t* row, std::uint32_t weight, std::uint32_t* sums,
                    std::size_t count, bool first) {
#if defined(KIVO_STRETCH_X86)
  if (simd == StretchSimd::Avx2) {
    AddWeightedRowAvx2(row, weight, sums, count, first);
    return;
  }
  if (simd == StretchSimd::Sse2) {
    AddWeightedRowSse2(row, weight, sums, count, first);
    return;
  }
#endif
  (void)simd;
  AddWeightedRowPlain(row, weight, sums, count, first);
}

void BlendSums(StretchSimd simd, const std::uint32_t* sums, std::uint32_t* out, int count) {
#if defined(KIVO_STRETCH_X86)
  // Sse2 has no routine of its own here and falls through to the plain loop.
  if (simd == StretchSimd::Avx2) {
    BlendSumsAvx2(sums, out, count);
    return;
  }
#endif
  (void)simd;
  for (int i = 0; i < count; ++i) {
    out[i] = FilteredOver(sums + static_cast<std::size_t>(i) * 4, out[i]);
  }
}

#if defined(KIVO_STRETCH_X86)

// Eight columns from two permuted windows of the row; the sums of a column fit 16 bits, as
// 255 * 257 does.
[[gnu::target("avx2")]] void SumGrowingAvx2(const std::uint32_t* row, const GrowTable& table,
                                            std::uint16_t* sums) {
  const __m256i zero = _mm256_setzero_si256();
  const std::size_t columns = table.first.size();
  std::size_t c = 0;
  for (std::size_t g = 0; g < table.base.size(); ++g, c += 8) {
    // The slow path's `continue` still advances c by 8, which keeps columns and groups in step.
    if (table.base[g] < 0) {
      for (std::size_t k = 0; k < 8; ++k) {
        GrowColumn(row, table, c + k, sums);
      }
      continue;
    }
    const std::uint32_t* window = row + table.base[g];
    const __m256i* lanes = reinterpret_cast<const __m256i*>(&table.lanes[g * 16]);
    const __m256i* w = reinterpret_cast<const __m256i*>(&table.channels[g * 64]);
    const __m256i a = _mm256_permutevar8x32_epi32(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(window)), _mm256_loadu_si256(lanes));
    const __m256i b = _mm256_permutevar8x32_epi32(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(window + 1)), _mm256_loadu_si256(lanes + 1));
    // `lo` holds columns 0-3 and `hi` columns 4-7. The four weight registers are read in the order
    // Make pushed them, so the two layouts must change together.
    const __m256i lo =
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(a, zero), _mm256_loadu_si256(w)),
                         _mm256_mullo_epi16(_mm256_unpacklo_epi8(b, zero), _mm256_loadu_si256(w + 1)));
    const __m256i hi =
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(a, zero), _mm256_loadu_si256(w + 2)),
                         _mm256_mullo_epi16(_mm256_unpackhi_epi8(b, zero), _mm256_loadu_si256(w + 3)));
    __m256i* out = reinterpret_cast<__m256i*>(sums + c * 4);
    _mm256_storeu_si256(out, lo);
    _mm256_storeu_si256(out + 1, hi);
  }
  for (; c < columns; ++c) {
    GrowColumn(row, table, c, sums);
  }
}

// Four pixels' sums down in 32 bits from pairs of 16-bit sums, shifted down to 16 bits: madd takes
// them signed, so each is taken less 32768 and 32768 times the weights is added back. Pixels 0 and
// 2 come from the low words, 1 and 3 from the high ones; packing puts them in order. The sums cannot
// pass 255 << 16.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i
DownFourAvx2(const std::uint16_t* h0, const std::uint16_t* h1, __m256i weights, __m256i offset) {
  // Flipping the top bit subtracts 32768 in signed terms. A sum of 51400 at weight 256 becomes
  // 18632 * 256 = 4769792; adding back 32768 * 256 = 8388608 gives 13158400, and >> 16 is 200.
  const __m256i flip = _mm256_set1_epi16(static_cast<short>(0x8000));
  const __m256i a = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(h0)), flip);
  const __m256i b = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(h1)), flip);
  const __m256i even = _mm256_srli_epi32(
      _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), weights), offset), 16);
  const __m256i odd = _mm256_srli_epi32(
      _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), weights), offset), 16);
  return _mm256_packus_epi32(even, odd);
}

[[gnu::target("avx2")]] void BlendTwoRowsAvx2(const std::uint16_t* h0, std::uint32_t w0,
                                              const std::uint16_t* h1, std::uint32_t w1, std::uint32_t* out,
                                              int count) {
  // w0 takes the low half because h0's words come first in the unpacked pairs. madd reads the
  // weights as signed, so each must stay below 32768. h1 is loaded even when w1 is 0 and must
  // point to readable sums.
  const __m256i weights = _mm256_set1_epi32(static_cast<int>(w0 | w1 << 16));
  const __m256i offset = _mm256_set1_epi32(static_cast<int>(32768 * (w0 + w1)));
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const std::size_t at = static_cast<std::size_t>(i) * 4;
    BlendEightAvx2(DownFourAvx2(h0 + at, h1 + at, weights, offset),
                   DownFourAvx2(h0 + at + 16, h1 + at + 16, weights, offset), out + i);
  }
  const std::size_t at = static_cast<std::size_t>(i) * 4;
  BlendTwoRowsPlain(h0 + at, w0, h1 + at, w1, out + i, count - i);
}

#else

// Without the x86 routines the groups and windows are ignored and each column is made from first,
// second and weight, with the same sums.
void SumGrowingAvx2(const std::uint32_t* row, const GrowTable& table, std::uint16_t* sums) {
  for (std::size_t c = 0; c < table.first.size(); ++c) {
    GrowColumn(row, table, c, sums);
  }
}

// Leaves the target untouched; without the x86 routines a destination row is made with
// AddWeightedRow and BlendSums.
void BlendTwoRowsAvx2(const std::uint16_t*, std::uint32_t, const std::uint16_t*, std::uint32_t,
                      std::uint32_t*, int) {}

#endif

} // namespace Kivo::FilteredStretch
