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

// Bilinear filtering of eight pixels whose two texels in a row lie side by side: each pair comes
// in one 64-bit load, from the upper row at index0 and the lower at index1 (one index a pixel),
// weighted by wTop (upper left weight in the low 16 bits, upper right in the high) and wBottom
// (the same for the lower row). Leaves lo = pixels 0, 1 | 4, 5 and hi = 2, 3 | 6, 7, the order
// unpacking eight pixels gives.
[[gnu::target("avx2")]] inline void FilterPairs(const long long* texels, __m256i index0, __m256i index1,
                                                __m256i wTop, __m256i wBottom, __m256i& lo, __m256i& hi) {
  const __m256i zero = _mm256_setzero_si256();
  // Plain 64-bit loads: cheaper here than gathers of four pairs.
  alignas(32) int i0[8];
  alignas(32) int i1[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(i0), index0);
  _mm256_store_si256(reinterpret_cast<__m256i*>(i1), index1);
  const auto* base = reinterpret_cast<const std::uint32_t*>(texels);
  auto pair = [base](int at) {
    long long v;
    std::memcpy(&v, base + at, 8);
    return v;
  };
  const __m256i top[2] = {_mm256_setr_epi64x(pair(i0[0]), pair(i0[1]), pair(i0[4]), pair(i0[5])),
                          _mm256_setr_epi64x(pair(i0[2]), pair(i0[3]), pair(i0[6]), pair(i0[7]))};
  const __m256i bottom[2] = {_mm256_setr_epi64x(pair(i1[0]), pair(i1[1]), pair(i1[4]), pair(i1[5])),
                             _mm256_setr_epi64x(pair(i1[2]), pair(i1[3]), pair(i1[6]), pair(i1[7]))};
  __m256i out[2];
  for (int k = 0; k < 2; ++k) {
    const __m256i firstSpread = SpreadControl(2 * k);
    const __m256i secondSpread = SpreadControl(2 * k + 1);
    // First and second pixel of each lane's pair, each as its left and right texel's products.
    const __m256i first = _mm256_add_epi16(
        _mm256_mullo_epi16(_mm256_unpacklo_epi8(top[k], zero), _mm256_shuffle_epi8(wTop, firstSpread)),
        _mm256_mullo_epi16(_mm256_unpacklo_epi8(bottom[k], zero), _mm256_shuffle_epi8(wBottom, firstSpread)));
    const __m256i second = _mm256_add_epi16(
        _mm256_mullo_epi16(_mm256_unpackhi_epi8(top[k], zero), _mm256_shuffle_epi8(wTop, secondSpread)),
        _mm256_mullo_epi16(_mm256_unpackhi_epi8(bottom[k], zero),
                           _mm256_shuffle_epi8(wBottom, secondSpread)));
    const __m256i sum =
        _mm256_add_epi16(_mm256_unpacklo_epi64(first, second), _mm256_unpackhi_epi64(first, second));
    out[k] = _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(128)), 8);
  }
  lo = out[0];
  hi = out[1];
}

// kOneToOne: the span steps one texel per pixel along a texel row, every filter weight on one
// texel (a quad placed texel for texel): the texels are loaded as they lie, with no filtering.
template <int kTex, int kDiff, int kBlend, bool kOneToOne = false>
[[gnu::target("avx2")]] void FastSpanAvx2(std::uint8_t* dstBytes, int count, const SpanSetup& S, int x,
                                          int y) {
  constexpr bool kWrap = kTex == kTexLinearWrap || kTex == kTexPointWrap;
  constexpr bool kLinear = kTex == kTexLinearClamp || kTex == kTexLinearWrap;
  if (S.perspective || count < 4) {
    FastSpanSse2<kTex, kDiff, kBlend>(dstBytes, count, S, x, y);
    return;
  }
  SegmentValues v;
  EvaluateSegment(S, x, y, count, 1, false, v);
  const TexInfo& T = S.tex[0];
  const std::uint32_t* texelRow = nullptr;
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
    texelRow = T.texels + iy * T.pitch + ix;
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
  const int* texels = reinterpret_cast<const int*>(T.texels);
  const auto* pairs = reinterpret_cast<const long long*>(T.texels);
  // Pairs of neighbours need two texels in a row; a narrower texture takes four loads a pixel.
  const bool pairsFit = T.width >= 2;
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i s8 = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(v.s[0])),
                                _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int>(v.ds[0]))));
  __m256i t8 = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(v.t[0])),
                                _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int>(v.dt[0]))));
  const __m256i ds8 = _mm256_set1_epi32(static_cast<int>(v.ds[0] * 8));
  const __m256i dt8 = _mm256_set1_epi32(static_cast<int>(v.dt[0] * 8));
  const __m256i zero = _mm256_setzero_si256();
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i byteMask = _mm256_set1_epi32(255);
  const __m256i full = _mm256_set1_epi32(256);
  const __m256i maxU = _mm256_set1_epi32(T.width - 1);
  const __m256i maxPairU = _mm256_set1_epi32(T.width - 2);
  const __m256i maxV = _mm256_set1_epi32(T.height - 1);
  const __m256i maskU = _mm256_set1_epi32(static_cast<int>(T.maskU));
  const __m256i maskV = _mm256_set1_epi32(static_cast<int>(T.maskV));
  const __m256i pitch = _mm256_set1_epi32(T.pitch);
  const __m256i c255 = _mm256_set1_epi16(255);
  std::uint32_t diffuse = S.flatColor;
  if constexpr (kDiff == kDiffAlphaOnly) {
    diffuse |= 0x00FFFFFF;
  }
  const __m256i diffuse16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(diffuse)), zero);
  std::uint32_t* dst = reinterpret_cast<std::uint32_t*>(dstBytes);
  const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  for (int i = 0; i < count; i += 8) {
    // The last group keeps to the span's pixels.
    const int left = count - i;
    const __m256i keep = _mm256_cmpgt_epi32(_mm256_set1_epi32(left), lane);
    __m256i lo, hi;
    if constexpr (kOneToOne) {
      const __m256i c = left >= 8 ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(texelRow + i))
                                  : _mm256_maskload_epi32(reinterpret_cast<const int*>(texelRow + i), keep);
      lo = _mm256_unpacklo_epi8(c, zero);
      hi = _mm256_unpackhi_epi8(c, zero);
    } else {
      const __m256i ix = _mm256_srai_epi32(s8, 16);
      const __m256i iy = _mm256_srai_epi32(t8, 16);
      __m256i fx = _mm256_and_si256(_mm256_srai_epi32(s8, 8), byteMask);
      const __m256i fy = _mm256_and_si256(_mm256_srai_epi32(t8, 8), byteMask);
      __m256i x0, x1, y0, y1;
      if constexpr (kWrap) {
        x0 = _mm256_and_si256(ix, maskU);
        x1 = _mm256_and_si256(_mm256_add_epi32(ix, one), maskU);
        y0 = _mm256_and_si256(iy, maskV);
        y1 = _mm256_and_si256(_mm256_add_epi32(iy, one), maskV);
      } else {
        x0 = _mm256_min_epi32(_mm256_max_epi32(ix, zero), maxU);
        x1 = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(ix, one), zero), maxU);
        y0 = _mm256_min_epi32(_mm256_max_epi32(iy, zero), maxV);
        y1 = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(iy, one), zero), maxV);
      }
      const __m256i row0 = _mm256_mullo_epi32(y0, pitch);
      const __m256i row1 = _mm256_mullo_epi32(y1, pitch);
      // A wrapped pair whose right texel is the row's first needs the loads one by one.
      // (Lanes past the span's end count too: their loads must stay inside the texture.)
      const bool wrapsAround = kWrap && _mm256_movemask_epi8(_mm256_cmpeq_epi32(x0, maskU)) != 0;
      __m256i base = x0;
      if constexpr (!kWrap) {
        // Clamped at either end both texels are the edge's: the pair next to it, with all the
        // weight on the edge's side, gives the same sums.
        base = _mm256_min_epi32(_mm256_max_epi32(ix, zero), maxPairU);
        fx = _mm256_andnot_si256(_mm256_cmpgt_epi32(zero, ix), fx);
        fx = _mm256_blendv_epi8(fx, full, _mm256_cmpgt_epi32(ix, maxPairU));
      }
      const __m256i w11 = _mm256_srli_epi32(_mm256_mullo_epi32(fx, fy), 8);
      const __m256i w10 = _mm256_sub_epi32(fx, w11);
      const __m256i w01 = _mm256_sub_epi32(fy, w11);
      const __m256i w00 = _mm256_add_epi32(_mm256_sub_epi32(_mm256_sub_epi32(full, fx), fy), w11);
      if (pairsFit && !wrapsAround) {
        // The weights fit 16 bits: each row's two share one 32-bit lane.
        FilterPairs(pairs, _mm256_add_epi32(row0, base), _mm256_add_epi32(row1, base),
                    _mm256_or_si256(w00, _mm256_slli_epi32(w10, 16)),
                    _mm256_or_si256(w01, _mm256_slli_epi32(w11, 16)), lo, hi);
      } else {
        const __m256i c00 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(row0, x0), 4);
        const __m256i c10 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(row0, x1), 4);
        const __m256i c01 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(row1, x0), 4);
        const __m256i c11 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(row1, x1), 4);
        // The weights as the texels were clamped, not as the pair would take them.
        const __m256i fx0 = _mm256_and_si256(_mm256_srai_epi32(s8, 8), byteMask);
        const __m256i v11 = _mm256_srli_epi32(_mm256_mullo_epi32(fx0, fy), 8);
        const __m256i v10 = _mm256_sub_epi32(fx0, v11);
        const __m256i v01 = _mm256_sub_epi32(fy, v11);
        const __m256i v00 = _mm256_add_epi32(_mm256_sub_epi32(_mm256_sub_epi32(full, fx0), fy), v11);
        __m256i w00l, w00h, w10l, w10h, w01l, w01h, w11l, w11h;
        SpreadWeight(v00, w00l, w00h);
        SpreadWeight(v10, w10l, w10h);
        SpreadWeight(v01, w01l, w01h);
        SpreadWeight(v11, w11l, w11h);
        lo = Filter4<false>(c00, c10, c01, c11, w00l, w10l, w01l, w11l);
        hi = Filter4<true>(c00, c10, c01, c11, w00h, w10h, w01h, w11h);
      }
    }
    if constexpr (kDiff == kDiffAlphaOnly || kDiff == kDiffFlat) {
      lo = Div255x16(_mm256_mullo_epi16(lo, diffuse16));
      hi = Div255x16(_mm256_mullo_epi16(hi, diffuse16));
    }
    __m256i out;
    if constexpr (kBlend == kBlendReplace) {
      out = _mm256_packus_epi16(lo, hi);
    } else {
      if constexpr (kBlend == kBlendAlpha || kBlend == kBlendAdd) {
        // All clear leaves the target as it is; all opaque under alpha blending is the source.
        const __m256i alpha = _mm256_and_si256(_mm256_packus_epi16(lo, hi), alphaMask);
        const __m256i outside = _mm256_xor_si256(keep, _mm256_set1_epi32(-1));
        const int clear = _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi32(alpha, zero), outside));
        if (clear == -1) {
          s8 = _mm256_add_epi32(s8, ds8);
          t8 = _mm256_add_epi32(t8, dt8);
          continue;
        }
        if constexpr (kBlend == kBlendAlpha) {
          const int opaque = _mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, alphaMask));
          if (opaque == -1 && left >= 8) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_packus_epi16(lo, hi));
            s8 = _mm256_add_epi32(s8, ds8);
            t8 = _mm256_add_epi32(t8, dt8);
            continue;
          }
        }
      }
      const __m256i d = left >= 8 ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i))
                                  : _mm256_maskload_epi32(reinterpret_cast<const int*>(dst + i), keep);
      if constexpr (kBlend == kBlendOneOne) {
        out = _mm256_adds_epu8(d, _mm256_packus_epi16(lo, hi));
      } else {
        const __m256i alo = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(lo, 0xFF), 0xFF);
        const __m256i ahi = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(hi, 0xFF), 0xFF);
        if constexpr (kBlend == kBlendAlpha) {
          const __m256i dlo = _mm256_unpacklo_epi8(d, zero);
          const __m256i dhi = _mm256_unpackhi_epi8(d, zero);
          lo = Div255x16(_mm256_add_epi16(_mm256_mullo_epi16(lo, alo),
                                          _mm256_mullo_epi16(dlo, _mm256_sub_epi16(c255, alo))));
          hi = Div255x16(_mm256_add_epi16(_mm256_mullo_epi16(hi, ahi),
                                          _mm256_mullo_epi16(dhi, _mm256_sub_epi16(c255, ahi))));
          out = _mm256_packus_epi16(lo, hi);
        } else {
          lo = Div255x16(_mm256_mullo_epi16(lo, alo));
          hi = Div255x16(_mm256_mullo_epi16(hi, ahi));
          out = _mm256_adds_epu8(d, _mm256_packus_epi16(lo, hi));
        }
      }
    }
    if (left >= 8) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), out);
    } else {
      _mm256_maskstore_epi32(reinterpret_cast<int*>(dst + i), keep, out);
    }
    s8 = _mm256_add_epi32(s8, ds8);
    t8 = _mm256_add_epi32(t8, dt8);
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
