// The rasterizer's eight-pixel spans for linearly filtered textures, compiled for AVX2 and chosen
// only when the processor has it. Included by Rasterizer.cpp alone, inside its own namespace: it
// uses that file's span set-up, helpers and SSE2 routines, whose pixels it gives exactly.

// Rounded v / 255 per 16-bit channel, for v up to 255 * 255.
[[gnu::target("avx2")]] inline __m256i Div255x16(__m256i v) {
  v = _mm256_add_epi16(v, _mm256_set1_epi16(128));
  return _mm256_srli_epi16(_mm256_add_epi16(v, _mm256_srli_epi16(v, 8)), 8);
}

// Each pixel's 32-bit weight spread over its four 16-bit channels, for the low and high pixel pairs
// that unpacking bytes gives.
[[gnu::target("avx2")]] inline void SpreadWeight(__m256i w, __m256i& lo, __m256i& hi) {
  const __m256i pair = _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
  lo = _mm256_unpacklo_epi32(pair, pair);
  hi = _mm256_unpackhi_epi32(pair, pair);
}

// The rounded weighted sum of four texels for the low or the high pixel pairs.
template <bool kHigh>
[[gnu::target("avx2")]] inline __m256i Filter4(__m256i c00, __m256i c10, __m256i c01, __m256i c11,
                                               __m256i w00, __m256i w10, __m256i w01, __m256i w11) {
  const __m256i zero = _mm256_setzero_si256();
  __m256i a, b, c, d;
  if constexpr (kHigh) {
    a = _mm256_unpackhi_epi8(c00, zero);
    b = _mm256_unpackhi_epi8(c10, zero);
    c = _mm256_unpackhi_epi8(c01, zero);
    d = _mm256_unpackhi_epi8(c11, zero);
  } else {
    a = _mm256_unpacklo_epi8(c00, zero);
    b = _mm256_unpacklo_epi8(c10, zero);
    c = _mm256_unpacklo_epi8(c01, zero);
    d = _mm256_unpacklo_epi8(c11, zero);
  }
  __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(a, w00), _mm256_mullo_epi16(b, w10));
  sum = _mm256_add_epi16(sum, _mm256_add_epi16(_mm256_mullo_epi16(c, w01), _mm256_mullo_epi16(d, w11)));
  return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(128)), 8);
}

// A byte shuffle giving pixel n of each 128-bit lane's four its left 16-bit weight over four
// channels, then its right one.
[[gnu::target("avx2")]] inline __m256i SpreadControl(int n) {
  const char l = static_cast<char>(4 * n);
  const char r = static_cast<char>(4 * n + 2);
  const char l1 = static_cast<char>(l + 1);
  const char r1 = static_cast<char>(r + 1);
  return _mm256_setr_epi8(l, l1, l, l1, l, l1, l, l1, r, r1, r, r1, r, r1, r, r1, l, l1, l, l1, l, l1, l, l1,
                          r, r1, r, r1, r, r1, r, r1);
}

// The eight 32-bit lanes of v as scalars, taken two at a time (every lane non-negative).
struct LaneValues {
  std::uint64_t pairs[4];
  [[gnu::always_inline]] std::uint32_t operator[](int n) const {
    return static_cast<std::uint32_t>(pairs[n >> 1] >> ((n & 1) * 32));
  }
};

[[gnu::target("avx2"), gnu::always_inline]] inline LaneValues Lanes(__m256i v) {
  const __m128i low = _mm256_castsi256_si128(v);
  const __m128i high = _mm256_extracti128_si256(v, 1);
  return {{static_cast<std::uint64_t>(_mm_cvtsi128_si64(low)),
           static_cast<std::uint64_t>(_mm_extract_epi64(low, 1)),
           static_cast<std::uint64_t>(_mm_cvtsi128_si64(high)),
           static_cast<std::uint64_t>(_mm_extract_epi64(high, 1))}};
}

// Two texels side by side, the left one at `at`.
[[gnu::always_inline]] inline long long TexelPair(const std::uint32_t* at) {
  long long v;
  std::memcpy(&v, at, 8);
  return v;
}

// Texel pairs of eight pixels in the order FilterPairs takes them: pixels 0, 1, 4, 5, then 2, 3, 6, 7.
struct PixelPairs {
  __m256i upper[2], lower[2];
};

[[gnu::target("avx2"), gnu::always_inline]] inline void PlacePairs(const long long (&pairs)[8],
                                                                   __m256i (&out)[2]) {
  out[0] = _mm256_setr_epi64x(pairs[0], pairs[1], pairs[4], pairs[5]);
  out[1] = _mm256_setr_epi64x(pairs[2], pairs[3], pairs[6], pairs[7]);
}

// Each pixel's upper pair at index0 and its lower pair at index1, or one texture row below the
// upper where kBelow.
template <bool kBelow>
[[gnu::target("avx2"), gnu::always_inline]] inline PixelPairs
LoadPairs(const std::uint32_t* texels, int pitch, __m256i index0, [[maybe_unused]] __m256i index1) {
  const LaneValues i0 = Lanes(index0);
  long long upper[8], lower[8];
#pragma GCC unroll 8
  for (int n = 0; n < 8; ++n) {
    upper[n] = TexelPair(texels + i0[n]);
  }
  if constexpr (kBelow) {
    const std::uint32_t* below = texels + pitch;
#pragma GCC unroll 8
    for (int n = 0; n < 8; ++n) {
      lower[n] = TexelPair(below + i0[n]);
    }
  } else {
    const LaneValues i1 = Lanes(index1);
#pragma GCC unroll 8
    for (int n = 0; n < 8; ++n) {
      lower[n] = TexelPair(texels + i1[n]);
    }
  }
  PixelPairs out;
  PlacePairs(upper, out.upper);
  PlacePairs(lower, out.lower);
  return out;
}

// As LoadPairs, for a wrapped row whose pixels in `seam` (a bit each) take its last texel and its
// first: their pairs were loaded one texel to the left, at row + last - 1, and are mended.
[[gnu::target("avx2"), gnu::always_inline]] inline PixelPairs LoadSeamPairs(const std::uint32_t* texels,
                                                                            __m256i index0, __m256i index1,
                                                                            __m256i row0, __m256i row1,
                                                                            int seam) {
  const LaneValues i0 = Lanes(index0), i1 = Lanes(index1);
  long long upper[8], lower[8];
#pragma GCC unroll 8
  for (int n = 0; n < 8; ++n) {
    upper[n] = TexelPair(texels + i0[n]);
    lower[n] = TexelPair(texels + i1[n]);
  }
  alignas(32) std::uint32_t r0[8], r1[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(r0), row0);
  _mm256_store_si256(reinterpret_cast<__m256i*>(r1), row1);
  const auto mend = [](long long pair, std::uint32_t first) {
    return static_cast<long long>(static_cast<std::uint64_t>(pair) >> 32 | std::uint64_t{first} << 32);
  };
  for (int bits = seam; bits != 0; bits &= bits - 1) {
    const int n = __builtin_ctz(static_cast<unsigned>(bits));
    upper[n] = mend(upper[n], texels[r0[n]]);
    lower[n] = mend(lower[n], texels[r1[n]]);
  }
  PixelPairs out;
  PlacePairs(upper, out.upper);
  PlacePairs(lower, out.lower);
  return out;
}

// Bilinear filtering of eight pixels from their texel pairs, weighted by wTop (upper left weight
// in the low 16 bits, upper right in the high) and wBottom (the same for the lower row). Leaves
// lo = pixels 0, 1 | 4, 5 and hi = 2, 3 | 6, 7, the order unpacking eight pixels gives.
[[gnu::target("avx2"), gnu::always_inline]] inline void
FilterPairs(const PixelPairs& pairs, __m256i wTop, __m256i wBottom, __m256i& lo, __m256i& hi) {
  const __m256i zero = _mm256_setzero_si256();
  __m256i out[2];
  for (int k = 0; k < 2; ++k) {
    const __m256i firstSpread = SpreadControl(2 * k);
    const __m256i secondSpread = SpreadControl(2 * k + 1);
    const __m256i upper = pairs.upper[k];
    const __m256i lower = pairs.lower[k];
    // First and second pixel of each lane's pair, each as its left and right texel's products.
    const __m256i first = _mm256_add_epi16(
        _mm256_mullo_epi16(_mm256_unpacklo_epi8(upper, zero), _mm256_shuffle_epi8(wTop, firstSpread)),
        _mm256_mullo_epi16(_mm256_unpacklo_epi8(lower, zero), _mm256_shuffle_epi8(wBottom, firstSpread)));
    const __m256i second = _mm256_add_epi16(
        _mm256_mullo_epi16(_mm256_unpackhi_epi8(upper, zero), _mm256_shuffle_epi8(wTop, secondSpread)),
        _mm256_mullo_epi16(_mm256_unpackhi_epi8(lower, zero), _mm256_shuffle_epi8(wBottom, secondSpread)));
    const __m256i sum =
        _mm256_add_epi16(_mm256_unpacklo_epi64(first, second), _mm256_unpackhi_epi64(first, second));
    out[k] = _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(128)), 8);
  }
  lo = out[0];
  hi = out[1];
}

// What the groups of eight pixels of one span share.
struct SpanGroups {
  __m256i ds8, dt8;
  __m256i maskU, maskV, maxU, maxPairU, maxV, pitch;
  __m256i diffuse16;
  const std::uint32_t* texels;
  const std::uint32_t* texelRow; // texel for texel: the span's first texel
  int pitchTexels;
  bool pairsFit; // pairs of neighbours need two texels in a row
};

// The filtered texels of eight pixels at s8, t8, as 16-bit channels in unpacking order; `keep`
// marks the pixels drawn (the others' loads still stay inside the texture).
template <bool kWrap>
[[gnu::target("avx2"), gnu::always_inline]] inline void
FilterGroup(const SpanGroups& G, __m256i s8, __m256i t8, __m256i keep, __m256i& lo, __m256i& hi) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i byteMask = _mm256_set1_epi32(255);
  const __m256i full = _mm256_set1_epi32(256);
  const __m256i ix = _mm256_srai_epi32(s8, 16);
  const __m256i iy = _mm256_srai_epi32(t8, 16);
  __m256i fx = _mm256_and_si256(_mm256_srai_epi32(s8, 8), byteMask);
  const __m256i fy = _mm256_and_si256(_mm256_srai_epi32(t8, 8), byteMask);
  __m256i x0, y0;
  if constexpr (kWrap) {
    x0 = _mm256_and_si256(ix, G.maskU);
    y0 = _mm256_and_si256(iy, G.maskV);
  } else {
    x0 = _mm256_min_epi32(_mm256_max_epi32(ix, zero), G.maxU);
    y0 = _mm256_min_epi32(_mm256_max_epi32(iy, zero), G.maxV);
  }
  // The lower row is the next one, or the first where it wraps, or the same where clamped.
  const __m256i row0 = _mm256_mullo_epi32(y0, G.pitch);
  const __m256i next = _mm256_add_epi32(row0, G.pitch);
  __m256i row1;
  bool rowsAdjacent;
  if constexpr (kWrap) {
    const __m256i last = _mm256_cmpeq_epi32(y0, G.maskV);
    row1 = _mm256_andnot_si256(last, next);
    rowsAdjacent = _mm256_testz_si256(last, last) != 0;
  } else {
    const __m256i y1 = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(iy, one), zero), G.maxV);
    const __m256i step = _mm256_cmpgt_epi32(y1, y0);
    row1 = _mm256_blendv_epi8(row0, next, step);
    rowsAdjacent = _mm256_movemask_epi8(step) == -1;
  }
  if (!G.pairsFit) {
    // A texture one texel wide: four texels a pixel.
    __m256i x1;
    if constexpr (kWrap) {
      x1 = _mm256_and_si256(_mm256_add_epi32(ix, one), G.maskU);
    } else {
      x1 = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(ix, one), zero), G.maxU);
    }
    const int* texels = reinterpret_cast<const int*>(G.texels);
    const __m256i c00 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(row0, x0), 4);
    const __m256i c10 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(row0, x1), 4);
    const __m256i c01 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(row1, x0), 4);
    const __m256i c11 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(row1, x1), 4);
    const __m256i v11 = _mm256_srli_epi32(_mm256_mullo_epi32(fx, fy), 8);
    const __m256i v10 = _mm256_sub_epi32(fx, v11);
    const __m256i v01 = _mm256_sub_epi32(fy, v11);
    const __m256i v00 = _mm256_add_epi32(_mm256_sub_epi32(_mm256_sub_epi32(full, fx), fy), v11);
    __m256i w00l, w00h, w10l, w10h, w01l, w01h, w11l, w11h;
    SpreadWeight(v00, w00l, w00h);
    SpreadWeight(v10, w10l, w10h);
    SpreadWeight(v01, w01l, w01h);
    SpreadWeight(v11, w11l, w11h);
    lo = Filter4<false>(c00, c10, c01, c11, w00l, w10l, w01l, w11l);
    hi = Filter4<true>(c00, c10, c01, c11, w00h, w10h, w01h, w11h);
    return;
  }
  __m256i base;
  [[maybe_unused]] __m256i seamLanes;
  if constexpr (kWrap) {
    // A pixel at the row's last texel pairs it with the first: its pair is loaded one to the left
    // and mended.
    seamLanes = _mm256_cmpeq_epi32(x0, G.maskU);
    base = _mm256_add_epi32(x0, seamLanes);
  } else {
    // Clamped at either end both texels are the edge's: the pair next to it, with all the
    // weight on the edge's side, gives the same sums.
    base = _mm256_min_epi32(_mm256_max_epi32(ix, zero), G.maxPairU);
    fx = _mm256_andnot_si256(_mm256_cmpgt_epi32(zero, ix), fx);
    fx = _mm256_blendv_epi8(fx, full, _mm256_cmpgt_epi32(ix, G.maxPairU));
  }
  // fx <= 256 and fy <= 255: the product fits the low 16 bits of each lane.
  const __m256i w11 = _mm256_srli_epi32(_mm256_mullo_epi16(fx, fy), 8);
  const __m256i w10 = _mm256_sub_epi32(fx, w11);
  const __m256i w01 = _mm256_sub_epi32(fy, w11);
  const __m256i w00 = _mm256_add_epi32(_mm256_sub_epi32(_mm256_sub_epi32(full, fx), fy), w11);
  // The weights fit 16 bits: each row's two share one 32-bit lane.
  const __m256i wTop = _mm256_or_si256(w00, _mm256_slli_epi32(w10, 16));
  const __m256i wBottom = _mm256_or_si256(w01, _mm256_slli_epi32(w11, 16));
  const __m256i left0 = _mm256_add_epi32(row0, base);
  if constexpr (kWrap) {
    const int seam = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_and_si256(seamLanes, keep)));
    if (seam != 0) {
      FilterPairs(LoadSeamPairs(G.texels, left0, _mm256_add_epi32(row1, base), row0, row1, seam), wTop,
                  wBottom, lo, hi);
      return;
    }
  }
  if (rowsAdjacent) {
    FilterPairs(LoadPairs<true>(G.texels, G.pitchTexels, left0, zero), wTop, wBottom, lo, hi);
  } else {
    FilterPairs(LoadPairs<false>(G.texels, G.pitchTexels, left0, _mm256_add_epi32(row1, base)), wTop, wBottom,
                lo, hi);
  }
}

template <bool kTail>
[[gnu::target("avx2"), gnu::always_inline]] inline void StoreGroup(__m256i* p, __m256i keep, __m256i out) {
  if constexpr (kTail) {
    _mm256_maskstore_epi32(reinterpret_cast<int*>(p), keep, out);
  } else {
    _mm256_storeu_si256(p, out);
  }
}

// One group of eight pixels at dst (kTail: the span's last, of the pixels in `keep`).
template <int kTex, int kDiff, int kBlend, bool kOneToOne, bool kTail>
[[gnu::target("avx2"), gnu::always_inline]] inline void ShadeGroup(const SpanGroups& G, std::uint32_t* dst,
                                                                   int i, __m256i s8, __m256i t8,
                                                                   [[maybe_unused]] __m256i keep) {
  constexpr bool kWrap = kTex == kTexLinearWrap || kTex == kTexPointWrap;
  const __m256i zero = _mm256_setzero_si256();
  const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  __m256i lo, hi;
  if constexpr (kOneToOne) {
    const std::uint32_t* at = G.texelRow + i;
    const __m256i c = kTail ? _mm256_maskload_epi32(reinterpret_cast<const int*>(at), keep)
                            : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    lo = _mm256_unpacklo_epi8(c, zero);
    hi = _mm256_unpackhi_epi8(c, zero);
  } else {
    FilterGroup<kWrap>(G, s8, t8, keep, lo, hi);
  }
  if constexpr (kDiff == kDiffAlphaOnly || kDiff == kDiffFlat) {
    lo = Div255x16(_mm256_mullo_epi16(lo, G.diffuse16));
    hi = Div255x16(_mm256_mullo_epi16(hi, G.diffuse16));
  }
  __m256i* p = reinterpret_cast<__m256i*>(dst + i);
  if constexpr (kBlend == kBlendReplace) {
    StoreGroup<kTail>(p, keep, _mm256_packus_epi16(lo, hi));
    return;
  } else {
    if constexpr (kBlend == kBlendAlpha || kBlend == kBlendAdd) {
      // All clear leaves the target as it is; all opaque under alpha blending is the source.
      const __m256i alpha = _mm256_and_si256(_mm256_packus_epi16(lo, hi), alphaMask);
      __m256i clear = _mm256_cmpeq_epi32(alpha, zero);
      if constexpr (kTail) {
        clear = _mm256_or_si256(clear, _mm256_xor_si256(keep, _mm256_set1_epi32(-1)));
      }
      if (_mm256_movemask_epi8(clear) == -1) {
        return;
      }
      if constexpr (kBlend == kBlendAlpha && !kTail) {
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, alphaMask)) == -1) {
          _mm256_storeu_si256(p, _mm256_packus_epi16(lo, hi));
          return;
        }
      }
    }
    const __m256i d =
        kTail ? _mm256_maskload_epi32(reinterpret_cast<const int*>(p), keep) : _mm256_loadu_si256(p);
    if constexpr (kBlend == kBlendOneOne) {
      StoreGroup<kTail>(p, keep, _mm256_adds_epu8(d, _mm256_packus_epi16(lo, hi)));
    } else {
      // Each pixel's alpha over its four channels.
      const __m256i spreadAlpha = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6,
                                                   7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
      const __m256i alo = _mm256_shuffle_epi8(lo, spreadAlpha);
      const __m256i ahi = _mm256_shuffle_epi8(hi, spreadAlpha);
      if constexpr (kBlend == kBlendAlpha) {
        const __m256i c255 = _mm256_set1_epi16(255);
        const __m256i dlo = _mm256_unpacklo_epi8(d, zero);
        const __m256i dhi = _mm256_unpackhi_epi8(d, zero);
        lo = Div255x16(_mm256_add_epi16(_mm256_mullo_epi16(lo, alo),
                                        _mm256_mullo_epi16(dlo, _mm256_sub_epi16(c255, alo))));
        hi = Div255x16(_mm256_add_epi16(_mm256_mullo_epi16(hi, ahi),
                                        _mm256_mullo_epi16(dhi, _mm256_sub_epi16(c255, ahi))));
        StoreGroup<kTail>(p, keep, _mm256_packus_epi16(lo, hi));
      } else {
        lo = Div255x16(_mm256_mullo_epi16(lo, alo));
        hi = Div255x16(_mm256_mullo_epi16(hi, ahi));
        StoreGroup<kTail>(p, keep, _mm256_adds_epu8(d, _mm256_packus_epi16(lo, hi)));
      }
    }
  }
}

// kOneToOne: the span steps one texel per pixel along a texel row, every filter weight on one
// texel (a quad placed texel for texel): the texels are loaded as they lie, with no filtering.
template <int kTex, int kDiff, int kBlend, bool kOneToOne = false>
[[gnu::target("avx2")]] void FastSpanAvx2(std::uint8_t* dstBytes, int count, const SpanSetup& S, int x,
                                          int y) {
  constexpr bool kLinear = kTex == kTexLinearClamp || kTex == kTexLinearWrap;
  if (S.perspective || count < 4) {
    FastSpanSse2<kTex, kDiff, kBlend>(dstBytes, count, S, x, y);
    return;
  }
  SegmentValues v;
  EvaluateSegment(S, x, y, count, 1, false, v);
  const TexInfo& T = S.tex[0];
  SpanGroups G;
  G.texels = T.texels;
  G.texelRow = nullptr;
  if constexpr (kOneToOne) {
    // Only where no texel is clamped or wrapped; elsewhere the filtered routine gives the same.
    const std::int64_t ix = v.s[0] >> 16;
    const std::int64_t iy = v.t[0] >> 16;
    if (ix < 0 || ix + count > T.width || iy < 0 || iy >= T.height) {
      if constexpr (kLinear) {
        FastSpanAvx2<kTex, kDiff, kBlend>(dstBytes, count, S, x, y);
      } else {
        FastSpanSse2<kTex, kDiff, kBlend>(dstBytes, count, S, x, y);
      }
      return;
    }
    G.texelRow = T.texels + iy * T.pitch + ix;
  }
  // The lanes hold coordinates in 32 bits; spans that leave them take the SSE2 routine.
  constexpr std::int64_t kLimit = (std::int64_t{1} << 31) - (std::int64_t{1} << 24);
  const auto inside = [](std::int64_t value) { return value > -kLimit && value < kLimit; };
  // The last group may run up to seven lanes past the span's end.
  const std::int64_t reach = count + 7;
  if (!kOneToOne && (!inside(v.s[0]) || !inside(v.t[0]) || !inside(v.s[0] + v.ds[0] * reach) ||
                     !inside(v.t[0] + v.dt[0] * reach) || !inside(v.ds[0] * 8) || !inside(v.dt[0] * 8))) {
    FastSpanSse2<kTex, kDiff, kBlend>(dstBytes, count, S, x, y);
    return;
  }
  G.pairsFit = T.width >= 2;
  G.pitchTexels = T.pitch;
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i s8 = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(v.s[0])),
                                _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int>(v.ds[0]))));
  __m256i t8 = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(v.t[0])),
                                _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int>(v.dt[0]))));
  G.ds8 = _mm256_set1_epi32(static_cast<int>(v.ds[0] * 8));
  G.dt8 = _mm256_set1_epi32(static_cast<int>(v.dt[0] * 8));
  G.maxU = _mm256_set1_epi32(T.width - 1);
  G.maxPairU = _mm256_set1_epi32(T.width - 2);
  G.maxV = _mm256_set1_epi32(T.height - 1);
  G.maskU = _mm256_set1_epi32(static_cast<int>(T.maskU));
  G.maskV = _mm256_set1_epi32(static_cast<int>(T.maskV));
  G.pitch = _mm256_set1_epi32(T.pitch);
  std::uint32_t diffuse = S.flatColor;
  if constexpr (kDiff == kDiffAlphaOnly) {
    diffuse |= 0x00FFFFFF;
  }
  G.diffuse16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(diffuse)), _mm256_setzero_si256());
  std::uint32_t* dst = reinterpret_cast<std::uint32_t*>(dstBytes);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    ShadeGroup<kTex, kDiff, kBlend, kOneToOne, false>(G, dst, i, s8, t8, _mm256_set1_epi32(-1));
    s8 = _mm256_add_epi32(s8, G.ds8);
    t8 = _mm256_add_epi32(t8, G.dt8);
  }
  if (i < count) {
    // The last group keeps to the span's pixels.
    const __m256i keep = _mm256_cmpgt_epi32(_mm256_set1_epi32(count - i), lane);
    ShadeGroup<kTex, kDiff, kBlend, kOneToOne, true>(G, dst, i, s8, t8, keep);
  }
}

// One colour over the span (no texture), eight pixels at a time, as the SSE2 routine blends it.
template <int kBlend>
[[gnu::target("avx2")]] void FlatSpanAvx2(std::uint8_t* dstBytes, int count, const SpanSetup& S, int x,
                                          int y) {
  const std::uint32_t color = S.flatColor;
  const std::uint32_t a = color >> 24;
  std::uint32_t* dst = reinterpret_cast<std::uint32_t*>(dstBytes);
  if (kBlend == kBlendReplace || (kBlend == kBlendAlpha && a == 255)) {
    std::fill(dst, dst + count, color);
    return;
  }
  if ((kBlend == kBlendAlpha || kBlend == kBlendAdd) && a == 0) {
    return;
  }
  if (count < 8) {
    FastSpanSse2<kTexNone, kDiffFlat, kBlend>(dstBytes, count, S, x, y);
    return;
  }
  const __m256i zero = _mm256_setzero_si256();
  const __m256i src16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(color)), zero);
  const __m256i alpha16 = _mm256_set1_epi16(static_cast<short>(a));
  // What the source adds to every pixel: all of it, scaled by its alpha, or its alpha's share.
  __m256i add8 = _mm256_packus_epi16(src16, src16);
  if constexpr (kBlend == kBlendAdd) {
    const __m256i scaled = Div255x16(_mm256_mullo_epi16(src16, alpha16));
    add8 = _mm256_packus_epi16(scaled, scaled);
  }
  [[maybe_unused]] const __m256i srcPart = _mm256_mullo_epi16(src16, alpha16);
  [[maybe_unused]] const __m256i keepPart = _mm256_sub_epi16(_mm256_set1_epi16(255), alpha16);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    __m256i* p = reinterpret_cast<__m256i*>(dst + i);
    const __m256i d = _mm256_loadu_si256(p);
    if constexpr (kBlend == kBlendAlpha) {
      const __m256i lo =
          Div255x16(_mm256_add_epi16(srcPart, _mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), keepPart)));
      const __m256i hi =
          Div255x16(_mm256_add_epi16(srcPart, _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), keepPart)));
      _mm256_storeu_si256(p, _mm256_packus_epi16(lo, hi));
    } else {
      _mm256_storeu_si256(p, _mm256_adds_epu8(d, add8));
    }
  }
  // The last few pixels one by one.
  if (i < count) {
    FastSpanSse2<kTexNone, kDiffFlat, kBlend>(dstBytes + i * 4, count - i, S, x + i, y);
  }
}

template <int kTex, int kDiff, int kBlend> struct PickAvx2 {
  static constexpr bool kEight = (kTex == kTexLinearClamp || kTex == kTexLinearWrap) && kDiff != kDiffGouraud;
  static constexpr Rasterizer::SpanFn fn = kEight ? &FastSpanAvx2<kTex, kDiff, kBlend>
                                           : kTex == kTexNone && kDiff == kDiffFlat
                                               ? &FlatSpanAvx2<kBlend>
                                               : &FastSpanSse2<kTex, kDiff, kBlend>;
  // Texel for texel: every textured mode but Gouraud shading loads the texels as they lie.
  static constexpr bool kCopies = kTex != kTexNone && kDiff != kDiffGouraud;
  static constexpr Rasterizer::SpanFn oneToOne = kCopies ? &FastSpanAvx2<kTex, kDiff, kBlend, true> : fn;
};
