#include "render/NearestStretchRows.h"

#include "render/MemoryImagePixels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace Kivo::NearestStretch {

using namespace PixelMath;

namespace {

void BlendPlain(const std::uint32_t* row, std::uint32_t* out, int n) {
  for (int i = 0; i < n; ++i) {
    const std::uint32_t a = Alpha(row[i]);
    if (a != 0) {
      out[i] = AlphaOver(row[i], a, out[i]);
    }
  }
}

#if defined(__x86_64__) || defined(__i386__)
// Over an opaque target the blend needs no division: (s * a + d * (256 - a)) >> 8 per channel, the
// target staying opaque. Groups with a target pixel that is not opaque go one by one.
[[gnu::target("avx2")]] void BlendAvx2(const std::uint32_t* row, std::uint32_t* out, int n) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i c256 = _mm256_set1_epi16(256);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i));
    __m256i* p = reinterpret_cast<__m256i*>(out + i);
    const __m256i d = _mm256_loadu_si256(p);
    const __m256i sa = _mm256_and_si256(s, opaque);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(sa, zero)) == -1) {
      continue;
    }
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(d, opaque), opaque)) != -1) {
      BlendPlain(row + i, out + i, 8);
      continue;
    }
    // Each pixel's alpha in its four 16-bit channels.
    const __m256i a32 = _mm256_srli_epi32(s, 24);
    const __m256i a16 = _mm256_or_si256(a32, _mm256_slli_epi32(a32, 16));
    const __m256i aLo = _mm256_unpacklo_epi32(a16, a16);
    const __m256i aHi = _mm256_unpackhi_epi32(a16, a16);
    const __m256i lo = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), aLo),
                         _mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), _mm256_sub_epi16(c256, aLo))),
        8);
    const __m256i hi = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), aHi),
                         _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), _mm256_sub_epi16(c256, aHi))),
        8);
    // A clear source pixel gives its target back: d * 256 >> 8.
    _mm256_storeu_si256(p, _mm256_or_si256(_mm256_packus_epi16(lo, hi), opaque));
  }
  BlendPlain(row + i, out + i, n - i);
}
#endif

} // namespace

void BlendRow(StretchSimd simd, const std::uint32_t* row, std::uint32_t* out, int n) {
#if defined(__x86_64__) || defined(__i386__)
  if (simd == StretchSimd::Avx2) {
    BlendAvx2(row, out, n);
    return;
  }
#endif
  (void)simd;
  BlendPlain(row, out, n);
}

} // namespace Kivo::NearestStretch
