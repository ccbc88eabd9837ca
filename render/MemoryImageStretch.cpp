// Stretched blits (nearest-pixel and filtered) and the matrix blit of memory images.
#include "render/Matrix3x3.h"

#include "render/FloatToInt.h"
#include "render/MemoryImage.h"
#include "render/MemoryImagePixels.h"
#include "render/PolygonFill.h"

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace Kivo {

using namespace PixelMath;

bool gPlainStretch = false;

namespace {

bool ClipStretchImpl(const Rect& destRect, const Rect& sourceRect, const Rect& clipRect, Rect& clipped,
                     DoubleRect& source, bool mirrored) {
  clipped = RectIntersection(destRect, clipRect);
  if (clipped.mWidth <= 0 || clipped.mHeight <= 0 || destRect.mWidth <= 0 || destRect.mHeight <= 0) {
    return false;
  }
  const double kx = static_cast<double>(sourceRect.mWidth) / destRect.mWidth;
  const double ky = static_cast<double>(sourceRect.mHeight) / destRect.mHeight;
  const double offsetX =
      mirrored ? static_cast<double>(destRect.mX) + destRect.mWidth - clipped.mX - clipped.mWidth
               : static_cast<double>(clipped.mX) - destRect.mX;
  source.mX = sourceRect.mX + kx * offsetX;
  source.mY = sourceRect.mY + ky * (static_cast<double>(clipped.mY) - destRect.mY);
  source.mWidth = sourceRect.mWidth + kx * (static_cast<double>(clipped.mWidth) - destRect.mWidth);
  source.mHeight = sourceRect.mHeight + ky * (static_cast<double>(clipped.mHeight) - destRect.mHeight);
  return source.mWidth > 0 && source.mHeight > 0;
}

// One source index's share of one accumulation-buffer slot (destination index + 1).
struct Contribution {
  int source;
  int slot;
  std::uint32_t weight;
};

// The one-dimensional resampling of the filtered stretch: box weights when shrinking, linear
// interpolation when growing; weights total `scale` per destination pixel.
std::vector<Contribution> Resample(int sourceLength, int destLength, double scale) {
  std::vector<Contribution> out;
  if (destLength <= sourceLength) {
    const double k = static_cast<double>(destLength) / sourceLength;
    out.reserve(static_cast<std::size_t>(sourceLength) * 2);
    for (int c = 0; c < sourceLength; ++c) {
      const double s = k * c + 1;
      const double f = std::floor(s);
      const int slot = static_cast<int>(f);
      if (s + k <= f + 1) {
        out.push_back({c, slot, static_cast<std::uint32_t>(k * scale)});
      } else {
        out.push_back({c, slot, static_cast<std::uint32_t>((f + 1 - s) * scale)});
        out.push_back({c, slot + 1, static_cast<std::uint32_t>((s + k - (f + 1)) * scale)});
      }
    }
    return out;
  }
  const double step = destLength == 1 ? static_cast<double>(sourceLength) / destLength
                                      : static_cast<double>(sourceLength - 1) / (destLength - 1);
  out.reserve(static_cast<std::size_t>(destLength) * 2);
  for (int i = 1; i <= destLength; ++i) {
    const double u = (i - 1) * step;
    const double f = std::floor(u);
    const auto w0 = static_cast<std::uint32_t>((1 - (u - f)) * scale);
    const int a = std::min(static_cast<int>(f), sourceLength - 1);
    const int b = std::min(a + 1, sourceLength - 1);
    out.push_back({a, i, w0});
    out.push_back({b, i, static_cast<std::uint32_t>(scale) - w0});
  }
  return out;
}

// sums[i] (+)= row[i] * weight for 16-bit row values and a weight of at most 256; the first row
// of a destination row stores.
[[gnu::target("avx2")]] void AddWeightedRowAvx2(const std::uint16_t* row, std::uint32_t weight,
                                                std::uint32_t* sums, std::size_t count, bool first) {
  std::size_t i = 0;
  const __m256i w = _mm256_set1_epi16(static_cast<short>(weight));
  for (; i + 16 <= count; i += 16) {
    // Products in 32 bits, in the order of the row.
    const __m256i v =
        _mm256_permute4x64_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i)), 0xD8);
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
  for (; i < count; ++i) {
    sums[i] = (first ? 0u : sums[i]) + row[i] * weight;
  }
}

void AddWeightedRow(const std::uint16_t* row, std::uint32_t weight, std::uint32_t* sums, std::size_t count,
                    bool first) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i w = _mm_set1_epi16(static_cast<short>(weight));
  for (; i + 8 <= count; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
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
#endif
  for (; i < count; ++i) {
    sums[i] = (first ? 0u : sums[i]) + row[i] * weight;
  }
}

// One destination pixel from its sums (b, g, r, a) over the target pixel.
inline std::uint32_t FilteredOver(const std::uint32_t* sum, std::uint32_t p) {
  const std::uint32_t t = Saturate(sum[3] >> 16);
  if (t == 0) {
    return p;
  }
  const std::uint32_t keep = 256 - t;
  const std::uint32_t da = Alpha(p);
  return Pack(da + (255 - da) * t / 255,
              Saturate(((t * Saturate(sum[2] >> 16)) >> 8) + ((Red(p) * keep) >> 8)),
              Saturate(((t * Saturate(sum[1] >> 16)) >> 8) + ((Green(p) * keep) >> 8)),
              Saturate(((t * Saturate(sum[0] >> 16)) >> 8) + ((Blue(p) * keep) >> 8)));
}

// FilteredOver for a row, eight pixels at a time: a clear pixel (t = 0) comes out unchanged from
// the same arithmetic, and (x + 1 + (x >> 8)) >> 8 is x / 255 for x up to 255 * 255. Every product
// is below 65536, so 16-bit multiplies give it whole in each 32-bit lane.
[[gnu::target("avx2")]] void FilteredOverRowAvx2(const std::uint32_t* sums, std::uint32_t* out, int count) {
  const __m256i c255 = _mm256_set1_epi32(255);
  const __m256i w255 = _mm256_set1_epi16(255);
  const __m256i w256 = _mm256_set1_epi16(256);
  const __m256i w1 = _mm256_set1_epi16(1);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i alphaWords = _mm256_set1_epi64x(static_cast<long long>(0xFFFF000000000000ull));
  const __m256i alphaLane = _mm256_setr_epi32(0, 0, 0, -1, 0, 0, 0, -1);
  // Pixels 0, 2, 4, 6 in the low lane and 1, 3, 5, 7 in the high one, as packing the sums leaves them.
  const __m256i spread = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    __m256i v[4];
    __m256i any = zero;
    for (int k = 0; k < 4; ++k) {
      const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + (i + 2 * k) * 4));
      v[k] = _mm256_min_epu32(_mm256_srli_epi32(s, 16), c255);
      any = _mm256_or_si256(any, v[k]);
    }
    // Eight clear pixels leave the target as it is.
    if (_mm256_testz_si256(any, alphaLane)) {
      continue;
    }
    const __m256i d =
        _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + i)), spread);
    const __m256i src[2] = {_mm256_packus_epi32(v[0], v[1]), _mm256_packus_epi32(v[2], v[3])};
    const __m256i dst[2] = {_mm256_unpacklo_epi8(d, zero), _mm256_unpackhi_epi8(d, zero)};
    __m256i result[2];
    for (int k = 0; k < 2; ++k) {
      const __m256i t = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(src[k], 0xFF), 0xFF);
      const __m256i da = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(dst[k], 0xFF), 0xFF);
      const __m256i keep = _mm256_sub_epi16(w256, t);
      const __m256i colour =
          _mm256_min_epu16(_mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(t, src[k]), 8),
                                            _mm256_srli_epi16(_mm256_mullo_epi16(dst[k], keep), 8)),
                           w255);
      const __m256i x = _mm256_mullo_epi16(_mm256_sub_epi16(w255, da), t);
      const __m256i alpha = _mm256_add_epi16(
          da, _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(x, w1), _mm256_srli_epi16(x, 8)), 8));
      result[k] = _mm256_blendv_epi8(colour, alpha, alphaWords);
    }
    const __m256i bytes = _mm256_packus_epi16(result[0], result[1]);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_permutevar8x32_epi32(bytes, order));
  }
  for (; i < count; ++i) {
    out[i] = FilteredOver(sums + static_cast<std::size_t>(i) * 4, out[i]);
  }
}

// The same for a destination row that takes one or two source rows (h0 with w0, h1 with w1):
// their weighted sums are made in registers.
[[gnu::target("avx2")]] void FilteredOverTwoRowsAvx2(const std::uint16_t* h0, std::uint32_t w0,
                                                     const std::uint16_t* h1, std::uint32_t w1,
                                                     std::uint32_t* out, int count) {
  const __m256i c255 = _mm256_set1_epi32(255);
  const __m256i w255 = _mm256_set1_epi16(255);
  const __m256i w256 = _mm256_set1_epi16(256);
  const __m256i one = _mm256_set1_epi16(1);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i alphaWords = _mm256_set1_epi64x(static_cast<long long>(0xFFFF000000000000ull));
  const __m256i alphaLane = _mm256_setr_epi32(0, 0, 0, -1, 0, 0, 0, -1);
  const __m256i weight0 = _mm256_set1_epi16(static_cast<short>(w0));
  const __m256i weight1 = _mm256_set1_epi16(static_cast<short>(w1));
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    // Sums of pixels 0 and 2, 1 and 3, 4 and 6, 5 and 7 (one per 128-bit lane).
    __m256i v[4];
    __m256i any = zero;
    for (int half = 0; half < 2; ++half) {
      const std::size_t at = static_cast<std::size_t>(i + 4 * half) * 4;
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h0 + at));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h1 + at));
      const __m256i alo = _mm256_mullo_epi16(a, weight0), ahi = _mm256_mulhi_epu16(a, weight0);
      const __m256i blo = _mm256_mullo_epi16(b, weight1), bhi = _mm256_mulhi_epu16(b, weight1);
      const __m256i even = _mm256_add_epi32(_mm256_unpacklo_epi16(alo, ahi), _mm256_unpacklo_epi16(blo, bhi));
      const __m256i odd = _mm256_add_epi32(_mm256_unpackhi_epi16(alo, ahi), _mm256_unpackhi_epi16(blo, bhi));
      v[2 * half] = _mm256_min_epu32(_mm256_srli_epi32(even, 16), c255);
      v[2 * half + 1] = _mm256_min_epu32(_mm256_srli_epi32(odd, 16), c255);
      any = _mm256_or_si256(any, _mm256_or_si256(v[2 * half], v[2 * half + 1]));
    }
    if (_mm256_testz_si256(any, alphaLane)) {
      continue;
    }
    const __m256i packed[2] = {_mm256_packus_epi32(v[0], v[1]), _mm256_packus_epi32(v[2], v[3])};
    // Eight opaque pixels (t = 255) keep nothing of the target: keep = 1 and d >> 8 = 0, and the
    // alpha comes out 255. The target is not read.
    const __m256i opaque =
        _mm256_and_si256(_mm256_cmpeq_epi16(packed[0], w255), _mm256_cmpeq_epi16(packed[1], w255));
    if (_mm256_testc_si256(opaque, alphaWords)) {
      __m256i result[2];
      for (int k = 0; k < 2; ++k) {
        result[k] = _mm256_or_si256(_mm256_srli_epi16(_mm256_mullo_epi16(packed[k], w255), 8), alphaWords);
        result[k] = _mm256_min_epu16(result[k], w255);
      }
      const __m256i bytes = _mm256_packus_epi16(result[0], result[1]);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_permute4x64_epi64(bytes, 0xD8));
      continue;
    }
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + i));
    // Both in the order pixels 0, 1 | 2, 3 and 4, 5 | 6, 7.
    const __m256i* src = packed;
    const __m256i dst[2] = {_mm256_cvtepu8_epi16(_mm256_castsi256_si128(d)),
                            _mm256_cvtepu8_epi16(_mm256_extracti128_si256(d, 1))};
    __m256i result[2];
    for (int k = 0; k < 2; ++k) {
      const __m256i t = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(src[k], 0xFF), 0xFF);
      const __m256i da = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(dst[k], 0xFF), 0xFF);
      const __m256i keep = _mm256_sub_epi16(w256, t);
      const __m256i colour =
          _mm256_min_epu16(_mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(t, src[k]), 8),
                                            _mm256_srli_epi16(_mm256_mullo_epi16(dst[k], keep), 8)),
                           w255);
      const __m256i x = _mm256_mullo_epi16(_mm256_sub_epi16(w255, da), t);
      const __m256i alpha = _mm256_add_epi16(
          da, _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(x, one), _mm256_srli_epi16(x, 8)), 8));
      result[k] = _mm256_blendv_epi8(colour, alpha, alphaWords);
    }
    const __m256i bytes = _mm256_packus_epi16(result[0], result[1]);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_permute4x64_epi64(bytes, 0xD8));
  }
  for (; i < count; ++i) {
    std::uint32_t sum[4];
    for (int k = 0; k < 4; ++k) {
      const std::size_t at = static_cast<std::size_t>(i) * 4 + static_cast<std::size_t>(k);
      sum[k] = h0[at] * w0 + h1[at] * w1;
    }
    out[i] = FilteredOver(sum, out[i]);
  }
}

// The two source columns and the first one's weight (of 257) for each destination column.
struct GrowTable {
  std::vector<int> first, second, weight;
};

// The horizontal sums of one source row when growing, eight destination columns at a time; the
// sums of a column fit 16 bits, as 255 * 257 does.
[[gnu::target("avx2")]] void GrowRowAvx2(const std::uint32_t* row, const GrowTable& table,
                                         std::uint16_t* sums) {
  const std::size_t count = table.weight.size();
  const int* pixels = reinterpret_cast<const int*>(row);
  const __m256i total = _mm256_set1_epi32(257);
  const __m256i zero = _mm256_setzero_si256();
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i a = _mm256_i32gather_epi32(
        pixels, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&table.first[i])), 4);
    const __m256i b = _mm256_i32gather_epi32(
        pixels, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&table.second[i])), 4);
    const __m256i wa = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&table.weight[i]));
    const __m256i wb = _mm256_sub_epi32(total, wa);
    const __m256i wa2 = _mm256_or_si256(wa, _mm256_slli_epi32(wa, 16));
    const __m256i wb2 = _mm256_or_si256(wb, _mm256_slli_epi32(wb, 16));
    const __m256i lo =
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi32(wa2, wa2)),
                         _mm256_mullo_epi16(_mm256_unpacklo_epi8(b, zero), _mm256_unpacklo_epi32(wb2, wb2)));
    const __m256i hi =
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi32(wa2, wa2)),
                         _mm256_mullo_epi16(_mm256_unpackhi_epi8(b, zero), _mm256_unpackhi_epi32(wb2, wb2)));
    // Columns 0-1 and 4-5 are in lo, 2-3 and 6-7 in hi.
    __m256i* out = reinterpret_cast<__m256i*>(sums + i * 4);
    _mm256_storeu_si256(out, _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(lo, hi, 0x31));
  }
  for (; i < count; ++i) {
    const std::uint32_t pa = row[table.first[i]], pb = row[table.second[i]];
    const std::uint32_t wa = static_cast<std::uint32_t>(table.weight[i]), wb = 257 - wa;
    for (int k = 0; k < 4; ++k) {
      sums[i * 4 + static_cast<std::size_t>(k)] =
          static_cast<std::uint16_t>(((pa >> (8 * k)) & 255) * wa + ((pb >> (8 * k)) & 255) * wb);
    }
  }
}

bool HasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
#else
  return false;
#endif
}

} // namespace

bool MemoryImage::ClipStretch(const Rect& destRect, const Rect& sourceRect, const Rect& clipRect,
                              Rect& clipped, DoubleRect& source) {
  return ClipStretchImpl(destRect, sourceRect, clipRect, clipped, source, false);
}

bool MemoryImage::ClipStretchMirrored(const Rect& destRect, const Rect& sourceRect, const Rect& clipRect,
                                      Rect& clipped, DoubleRect& source) {
  return ClipStretchImpl(destRect, sourceRect, clipRect, clipped, source, true);
}

void MemoryImage::BlitStretched(Image* source, const Rect& destRect, const Rect& sourceRect,
                                const Rect& clipRect, const Color& color, int, bool fast) {
  auto* src = dynamic_cast<MemoryImage*>(source);
  if (src == nullptr || !InsideImage(sourceRect, src->mWidth, src->mHeight)) {
    return;
  }
  Rect clip = RectIntersection(clipRect, Rect(0, 0, mWidth, mHeight));
  Rect clipped;
  DoubleRect s;
  if (!ClipStretch(destRect, sourceRect, clip, clipped, s)) {
    return;
  }
  if (fast) {
    if (color.IsWhite()) {
      StretchFast(src, clipped, s, color);
    }
    return;
  }
  StretchFiltered(src, clipped, s);
}

void MemoryImage::StretchFast(MemoryImage* src, const Rect& clipped, const DoubleRect& s, const Color&) {
  std::uint32_t* bits = GetBits();
  SourcePixels in;
  if (bits == nullptr || !in.Open(*src) || src->mWidth <= 0 || src->mHeight <= 0) {
    return;
  }
  const double wstep = s.mWidth / clipped.mWidth;
  const double hstep = s.mHeight / clipped.mHeight;
  // Sampled columns and rows are kept inside the source so rounding can never read past it.
  std::vector<int> columns(static_cast<std::size_t>(clipped.mWidth));
  for (int i = 0; i < clipped.mWidth; ++i) {
    columns[static_cast<std::size_t>(i)] = std::clamp(TruncateToInt(s.mX + i * wstep), 0, src->mWidth - 1);
  }
  const std::size_t sw = static_cast<std::size_t>(src->mWidth);
  for (int j = 0; j < clipped.mHeight; ++j) {
    const int row = std::clamp(TruncateToInt(s.mY + j * hstep), 0, src->mHeight - 1);
    const std::size_t srow = static_cast<std::size_t>(row) * sw;
    std::uint32_t* out =
        bits + static_cast<std::size_t>(clipped.mY + j) * static_cast<std::size_t>(mWidth) + clipped.mX;
    for (int i = 0; i < clipped.mWidth; ++i) {
      const std::uint32_t p = in.At(srow + static_cast<std::size_t>(columns[static_cast<std::size_t>(i)]));
      const std::uint32_t a = Alpha(p);
      if (a != 0) {
        out[i] = AlphaOver(p, a, out[i]);
      }
    }
  }
  NoteBitsChanged();
}

void MemoryImage::StretchFiltered(MemoryImage* src, const Rect& dest, const DoubleRect& s) {
  Rect d = RectIntersection(dest, Rect(0, 0, mWidth, mHeight));
  if (src == nullptr || d != dest || dest.mWidth <= 0 || dest.mHeight <= 0) {
    return;
  }
  const int left = std::clamp(TruncateToInt(std::floor(s.mX)), 0, src->mWidth);
  const int top = std::clamp(TruncateToInt(std::floor(s.mY)), 0, src->mHeight);
  const int right = std::clamp(TruncateToInt(std::ceil(s.mX + s.mWidth)), 0, src->mWidth);
  const int bottom = std::clamp(TruncateToInt(std::ceil(s.mY + s.mHeight)), 0, src->mHeight);
  const int sw = right - left;
  const int sh = bottom - top;
  if (sw <= 0 || sh <= 0) {
    return;
  }
  std::uint32_t* bits = GetBits();
  SourcePixels in;
  if (bits == nullptr || !in.Open(*src)) {
    return;
  }
  const std::size_t slots = static_cast<std::size_t>(dest.mWidth) + 4;
  const std::vector<Contribution> across = Resample(sw, dest.mWidth, 257);
  std::vector<Contribution> down = Resample(sh, dest.mHeight, 256);
  // Sums are taken modulo 2^32, so their order is free: by destination row, then source row.
  std::stable_sort(down.begin(), down.end(),
                   [](const Contribution& a, const Contribution& b) { return a.slot < b.slot; });

  // The horizontal sums of a source row: the weights of a slot total at most 257, so each
  // channel's sum fits 16 bits. Rows are made when first needed and kept while they are used.
  struct Row {
    int source = -1;
    std::vector<std::uint16_t> sums;
  };
  Row rows[2];
  int nextRow = 0;
  const bool avx2 = HasAvx2() && !gPlainStretch;
  // Growing, slot i + 1 takes two source pixels: the table for eight slots at a time.
  GrowTable growing;
  if (dest.mWidth > sw && dest.mWidth >= 8) {
    for (std::size_t k = 0; k + 1 < across.size(); k += 2) {
      growing.first.push_back(across[k].source);
      growing.second.push_back(across[k + 1].source);
      growing.weight.push_back(static_cast<int>(across[k].weight));
    }
  }
  auto horizontal = [&](int source) -> const std::uint16_t* {
    for (Row& r : rows) {
      if (r.source == source) {
        return r.sums.data();
      }
    }
    Row& r = rows[nextRow];
    nextRow ^= 1;
    r.source = source;
    r.sums.assign(slots * 4, 0);
    const std::size_t srow =
        static_cast<std::size_t>(top + source) * static_cast<std::size_t>(src->mWidth) + left;
    std::uint16_t* sums = r.sums.data();
    const std::uint32_t* direct = in.IsPalette() ? nullptr : in.bits + srow;
    if (avx2 && direct != nullptr && !growing.weight.empty()) {
      GrowRowAvx2(direct, growing, sums + 4);
      return sums;
    }
#if defined(__SSE2__)
    // Each slot's contributions come together: summed in a register, written once.
    const __m128i zero = _mm_setzero_si128();
    __m128i acc = zero;
    int slot = -1;
    auto flush = [&] {
      if (slot >= 0) {
        __m128i* at = reinterpret_cast<__m128i*>(sums + static_cast<std::size_t>(slot) * 4);
        _mm_storel_epi64(at, _mm_add_epi16(_mm_loadl_epi64(at), acc));
      }
    };
    for (const Contribution& c : across) {
      if (c.slot != slot) {
        flush();
        slot = c.slot;
        acc = zero;
      }
      const std::uint32_t p =
          direct != nullptr ? direct[c.source] : in.At(srow + static_cast<std::size_t>(c.source));
      const __m128i channels = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(p)), zero);
      acc = _mm_add_epi16(acc, _mm_mullo_epi16(channels, _mm_set1_epi16(static_cast<short>(c.weight))));
    }
    flush();
#else
    for (const Contribution& c : across) {
      const std::uint32_t p =
          direct != nullptr ? direct[c.source] : in.At(srow + static_cast<std::size_t>(c.source));
      std::uint16_t* t = sums + static_cast<std::size_t>(c.slot) * 4;
      t[0] = static_cast<std::uint16_t>(t[0] + Blue(p) * c.weight);
      t[1] = static_cast<std::uint16_t>(t[1] + Green(p) * c.weight);
      t[2] = static_cast<std::uint16_t>(t[2] + Red(p) * c.weight);
      t[3] = static_cast<std::uint16_t>(t[3] + Alpha(p) * c.weight);
    }
#endif
    return sums;
  };

  std::vector<std::uint32_t> sums(slots * 4);
  std::size_t next = 0;
  for (int j = 0; j < dest.mHeight; ++j) {
    // Vertical pass: the source rows that reach destination row j (slot j + 1).
    while (next < down.size() && down[next].slot < j + 1) {
      ++next;
    }
    std::uint32_t* out =
        bits + static_cast<std::size_t>(dest.mY + j) * static_cast<std::size_t>(mWidth) + dest.mX;
#if defined(__SSE2__)
    // The next row of the target is read while this one is worked on.
    if (j + 1 < dest.mHeight) {
      for (int i = 0; i < dest.mWidth; i += 16) {
        _mm_prefetch(reinterpret_cast<const char*>(out + mWidth + i), _MM_HINT_T0);
      }
    }
#endif
    std::size_t end = next;
    while (end < down.size() && down[end].slot == j + 1) {
      ++end;
    }
    if (avx2 && end > next && end - next <= 2) {
      const std::uint16_t* h0 = horizontal(down[next].source);
      const std::uint16_t* h1 = h0;
      std::uint32_t w1 = 0;
      if (end - next == 2) {
        h1 = horizontal(down[next + 1].source);
        w1 = down[next + 1].weight;
        // The other row may have pushed the first one out: make both again when so.
        h0 = horizontal(down[next].source);
      }
      FilteredOverTwoRowsAvx2(h0 + 4, down[next].weight, h1 + 4, w1, out, dest.mWidth);
      next = end;
      continue;
    }
    bool first = true;
    for (; next < down.size() && down[next].slot == j + 1; ++next) {
      const std::uint16_t* row = horizontal(down[next].source);
      if (avx2) {
        AddWeightedRowAvx2(row, down[next].weight, sums.data(), slots * 4, first);
      } else {
        AddWeightedRow(row, down[next].weight, sums.data(), slots * 4, first);
      }
      first = false;
    }
    if (first) {
      std::fill(sums.begin(), sums.end(), 0u);
    }
    const std::uint32_t* rowSums = &sums[4];
    if (avx2) {
      FilteredOverRowAvx2(rowSums, out, dest.mWidth);
    } else {
      for (int i = 0; i < dest.mWidth; ++i) {
        out[i] = FilteredOver(rowSums + static_cast<std::size_t>(i) * 4, out[i]);
      }
    }
  }
  NoteBitsChanged();
}

void MemoryImage::SoftwareMatrixBlit(MemoryImage* source, const Rect& sourceRect, float x, float y,
                                     const Matrix3x3& matrix, const Rect& clipRect, const Color& color,
                                     void* pixels, int pitch, int format, bool linearBlend) {
  if (source == nullptr || source->mWidth <= 0 || source->mHeight <= 0) {
    return;
  }
  const float w = static_cast<float>(sourceRect.mWidth);
  const float h = static_cast<float>(sourceRect.mHeight);
  const float sw = static_cast<float>(source->mWidth);
  const float sh = static_cast<float>(source->mHeight);
  const float u0 = sourceRect.mX / sw, u1 = (sourceRect.mX + sourceRect.mWidth) / sw;
  const float v0 = sourceRect.mY / sh, v1 = (sourceRect.mY + sourceRect.mHeight) / sh;
  const float corners[4][4] = {
      {-w / 2, -h / 2, u0, v0}, {w / 2, -h / 2, u1, v0}, {-w / 2, h / 2, u0, v1}, {w / 2, h / 2, u1, v1}};
  PolyVertex vertices[4];
  for (int i = 0; i < 4; ++i) {
    float p[2];
    matrix.TransformPoint(p, corners[i]);
    vertices[i].x = p[0] + (x - 0.5f);
    vertices[i].y = p[1] + (y - 0.5f);
    vertices[i].u = corners[i][2];
    vertices[i].v = corners[i][3];
    vertices[i].color = 0xFFFFFFFFu;
  }
  FillClippedPolygon(clipRect, color, vertices, 4, source, pixels, pitch, format, linearBlend, false);
}

void MemoryImage::BlitTransformed(Image* source, float x, float y, const Matrix3x3& matrix,
                                  const Rect& clipRect, const Color& color, int, const Rect& sourceRect,
                                  bool linearBlend) {
  auto* src = dynamic_cast<MemoryImage*>(source);
  if (src == nullptr || !InsideImage(sourceRect, src->mWidth, src->mHeight)) {
    return;
  }
  std::uint32_t* bits = GetBits();
  if (bits == nullptr) {
    return;
  }
  const int format = mForced && !mHasAlpha && !mHasTrans ? POLY_FORMAT_888 : POLY_FORMAT_8888;
  Rect clip = RectIntersection(clipRect, Rect(0, 0, mWidth, mHeight));
  SoftwareMatrixBlit(src, sourceRect, x, y, matrix, clip, color, bits, mWidth * 4, format, linearBlend);
  NoteBitsChanged();
}

} // namespace Kivo
