/*
 * Draws textured, shaded and blended triangles and clears into a pixel buffer on the CPU.
 * DrawTriangle culls, clips far vertices and hands on to RasterizeTriangle, which snaps corners to
 * a fixed grid, derives attribute planes and picks a span routine; RunJob then walks the edges and
 * calls that routine for each row. In deferred mode the finished jobs are recorded, and Flush
 * replays them in bands of rows on worker threads. With frame reuse, Flush compares the jobs with
 * the previous flush and redraws just what differs. Recorded jobs hold raw texel and target
 * pointers, so that memory must live until Flush.
 */
#include "platform/d3d7/Rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d7/RasterWorkers.h"

#include <atomic>
#include <cstdlib>
#include <deque>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace d3d7 {

namespace {

// Positions are snapped to 1/256 pixel; texture coordinates step in 1/65536 texel.
constexpr int kSubPixel = 256;
// Puts 16 fraction bits under a texel coordinate, so that s >> 16 is the texel index and (s >> 8)
// & 255 the filter weight. The span routines rely on both shifts.
constexpr double kTexScale = 65536.0;
// Affine spans evaluate their start exactly and step per pixel: one segment per span.
constexpr int kAffineSegment = 1 << 30;
// Perspective triangles divide at every pixel; the engine's own quads take the affine path.
constexpr int kPerspectiveSegment = 1;
// Depths that differ by less than this fraction give no visible perspective over the target.
constexpr double kAffineTolerance = 1.0e-5;
// Vertices beyond this distance from the target are clipped before the fixed-point setup.
constexpr float kGuardBand = 16384.0f;

// An attribute as a linear function of the pixel position, in floating point. Perspective spans
// evaluate it at each pixel; affine ones go through its FixedPlane form.
struct Plane {
  double a = 0; // per pixel in x
  double b = 0; // per pixel in y
  double c = 0; // value at (0, 0)
  double At(double x, double y) const { return a * x + b * y + c; }
};

// Saturates instead of overflowing, since std::llround has no defined result outside 64 bits. The
// first test is written negated so that a NaN fails the comparison and lands on the lower limit
// too.
std::int64_t ToFixed(double value) {
  constexpr double kLimit = 4.0e18;
  if (!(value > -kLimit)) {
    return static_cast<std::int64_t>(-kLimit);
  }
  if (value > kLimit) {
    return static_cast<std::int64_t>(kLimit);
  }
  return std::llround(value);
}

// A plane in fixed point, exact at every pixel whatever the span it starts: value at (ox, oy) and
// steps per pixel.
struct FixedPlane {
  std::int64_t a = 0;
  std::int64_t b = 0;
  std::int64_t c = 0;
};

// Steps beyond this belong to slivers a pixel wide; their products stay far inside 64 bits.
constexpr double kFixedStepLimit = 1099511627776.0; // 2^40

// Rebases the plane to the pixel (ox, oy), so c is the value there and not at the far-off screen
// origin, and the rounding error of the steps grows with the distance from the triangle alone. The
// bias is taken off before rounding.
FixedPlane ToFixedPlane(const Plane& p, double bias, int ox, int oy) {
  FixedPlane f;
  f.a = std::llround(std::clamp(p.a, -kFixedStepLimit, kFixedStepLimit));
  f.b = std::llround(std::clamp(p.b, -kFixedStepLimit, kFixedStepLimit));
  f.c = std::llround(std::clamp(p.At(ox, oy) - bias, -1.0e18, 1.0e18));
  return f;
}

// Rounds towards minus infinity, where C++ division rounds towards zero: FloorDiv(-300, 256) gives
// -2, not -1. Edges left of or above the target need this to stay on the same grid as the others.
std::int64_t FloorDiv(std::int64_t num, std::int64_t den) {
  std::int64_t q = num / den;
  if ((num % den != 0) && ((num < 0) != (den < 0))) {
    --q;
  }
  return q;
}

// A copy of the texture fields taken when the triangle is set up. The texels themselves are not
// copied, and pitch counts texels, not bytes, because it indexes a 32-bit pointer.
struct TexInfo {
  const std::uint32_t* texels = nullptr;
  int width = 1;
  int height = 1;
  int pitch = 1;
  // Width and height less one. They wrap an index by masking just when pow2 is set; for other
  // sizes WrapIndex takes the remainder.
  std::uint32_t maskU = 0;
  std::uint32_t maskV = 0;
  bool pow2 = true;
  Address addressU = Address::Wrap;
  Address addressV = Address::Wrap;
  bool linear = false;
  bool present = false;
  // Lets SameTexture tell whether the texels changed between two flushes; 0 means unknown and
  // never compares equal.
  std::uint64_t version = 0;
  bool opaque = false;
};

// These three enums index the span tables, and their last entries give the table sizes. A new mode
// needs a matching Fill call in SpanTableHolder, or its entry stays null.
enum TexMode { kTexNone, kTexPointClamp, kTexPointWrap, kTexLinearClamp, kTexLinearWrap, kTexModes };
enum DiffMode { kDiffWhite, kDiffAlphaOnly, kDiffFlat, kDiffGouraud, kDiffModes };
// kBlendGeneric equals the table size on purpose: it marks a blend without a specialised routine
// and must not be used as an index. ChooseSpan returns before that can happen.
enum BlendMode {
  kBlendReplace,
  kBlendAlpha,
  kBlendAdd,
  kBlendOneOne,
  kBlendModes,
  kBlendGeneric = kBlendModes
};

} // namespace

// Everything a span routine needs for one triangle.
struct SpanSetup {
  // Selects which half of the setup is read: the double planes divided by q at each pixel, or the
  // fixed-point planes stepped along the span.
  bool perspective = false;
  Plane q;
  Plane s[2], t[2]; // texel coordinate * 65536 (times q when perspective)
  Plane color[4];   // channel * 65536, in the order a, r, g, b (times q when perspective)
  double bias[2] = {0, 0};
  // The affine values in fixed point, relative to the pixel (ox, oy).
  FixedPlane fs[2], ft[2], fc[4];
  int ox = 0;
  int oy = 0;
  // Holds the colour when gouraud is false; the colour planes are left unset then.
  std::uint32_t flatColor = 0xFFFFFFFF;
  bool gouraud = false;
  TexInfo tex[2];
  // Not owned. It points at the rasterizer's current state for immediate drawing, and at a copy
  // kept by the recording for deferred jobs.
  const RasterState* state = nullptr;
  TargetFormat format = TargetFormat::X8R8G8B8;
};

namespace {

// The running values of one span segment: starting points and the amounts added per pixel, all
// with 16 fraction bits.
struct SegmentValues {
  std::int64_t s[2], t[2], ds[2], dt[2];
  std::int64_t c[4], dc[4];
};

// Start values and per-pixel steps for n pixels from (x, y).
inline void EvaluateSegment(const SpanSetup& S, int x, int y, int n, int textures, bool color,
                            SegmentValues& out) {
  const double px = x;
  const double py = y;
  // The start is computed directly from the pixel's distance to (ox, oy), not accumulated from a
  // neighbour. A span cut at a band or damage border therefore gets the same values as an uncut
  // one.
  if (!S.perspective) {
    const std::int64_t dx = x - S.ox;
    const std::int64_t dy = y - S.oy;
    for (int i = 0; i < textures; ++i) {
      out.s[i] = S.fs[i].c + S.fs[i].a * dx + S.fs[i].b * dy;
      out.t[i] = S.ft[i].c + S.ft[i].a * dx + S.ft[i].b * dy;
      out.ds[i] = S.fs[i].a;
      out.dt[i] = S.ft[i].a;
    }
    if (color) {
      for (int k = 0; k < 4; ++k) {
        out.c[k] = S.fc[k].c + S.fc[k].a * dx + S.fc[k].b * dy;
        out.dc[k] = S.fc[k].a;
      }
    }
    return;
  }
  // One pixel per segment: every value is divided by q at the pixel itself.
  (void)n;
  double q0 = S.q.At(px, py);
  // Extrapolation past the triangle can bring q to zero or below. A tiny positive value keeps the
  // division finite, and ToFixed and the clamp on colours then bound the results.
  if (q0 <= 0) {
    q0 = 1e-12;
  }
  const double r0 = 1.0 / q0;
  for (int i = 0; i < textures; ++i) {
    out.s[i] = ToFixed(S.s[i].At(px, py) * r0 - S.bias[i]);
    out.t[i] = ToFixed(S.t[i].At(px, py) * r0 - S.bias[i]);
    out.ds[i] = 0;
    out.dt[i] = 0;
  }
  if (color) {
    for (int k = 0; k < 4; ++k) {
      // The upper limit is 255 plus one half, the largest value a colour plane takes at a corner,
      // and it still shifts down to 255 in PackColor.
      out.c[k] =
          static_cast<std::int64_t>(std::clamp(S.color[k].At(px, py) * r0, 0.0, 255.0 * 65536.0 + 32768.0));
      out.dc[k] = 0;
    }
  }
}

// The planes carry an extra half, so the shift rounds to nearest: 200 * 65536 + 32768 gives 200.
// The clamp is needed because an affine step can run slightly past a corner's value, below 0 or
// above 255.
inline std::uint32_t PackColor(const std::int64_t c[4]) {
  auto ch = [](std::int64_t v) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v >> 16, 0, 255));
  };
  return ch(c[0]) << 24 | ch(c[1]) << 16 | ch(c[2]) << 8 | ch(c[3]);
}

// Multiplies the four channels independently, alpha included.
inline std::uint32_t Modulate4(std::uint32_t a, std::uint32_t b) {
  return Mul8(a >> 24, b >> 24) << 24 | Mul8((a >> 16) & 255, (b >> 16) & 255) << 16 |
         Mul8((a >> 8) & 255, (b >> 8) & 255) << 8 | Mul8(a & 255, b & 255);
}

// Brings negative indices round as well. With size 64, -1 & 63 is 63; with size 48, -1 % 48 is -1
// and becomes 47. The mask is valid just for powers of two.
inline int WrapIndex(std::int64_t i, int size, std::uint32_t mask, bool pow2) {
  if (pow2) {
    return static_cast<int>(static_cast<std::uint64_t>(i) & mask);
  }
  std::int64_t m = i % size;
  return static_cast<int>(m < 0 ? m + size : m);
}

// Repeats the border texel outside the picture. The comparison is done in 64 bits, before
// narrowing, so a huge coordinate cannot wrap back into range.
inline int ClampIndex(std::int64_t i, int size) {
  return static_cast<int>(i < 0 ? 0 : (i >= size ? size - 1 : i));
}

// Blends four texels with weights that add up to exactly 256, two channels per multiplication. For
// fx = 128 and fy = 64 the weights are w11 = 32, w10 = 96, w01 = 32 and w00 = 96. A lane peaks at
// 255 * 256 + 128 = 65408, so nothing carries into the neighbouring channel.
inline std::uint32_t Bilinear(std::uint32_t c00, std::uint32_t c10, std::uint32_t c01, std::uint32_t c11,
                              std::uint32_t fx, std::uint32_t fy) {
  const std::uint32_t w11 = (fx * fy) >> 8;
  const std::uint32_t w10 = fx - w11;
  const std::uint32_t w01 = fy - w11;
  const std::uint32_t w00 = 256 - fx - fy + w11;
  // Rounded, so that a run of equal weights never darkens a picture by a level.
  const std::uint32_t rb = (((c00 & 0x00FF00FF) * w00 + (c10 & 0x00FF00FF) * w10 + (c01 & 0x00FF00FF) * w01 +
                             (c11 & 0x00FF00FF) * w11 + 0x00800080) >>
                            8) &
                           0x00FF00FF;
  // Alpha and green are shifted down before the multiplication and need no shift afterwards: the
  // product already leaves them in the upper byte of their lanes.
  const std::uint32_t ag =
      ((((c00 >> 8) & 0x00FF00FF) * w00 + ((c10 >> 8) & 0x00FF00FF) * w10 + ((c01 >> 8) & 0x00FF00FF) * w01 +
        ((c11 >> 8) & 0x00FF00FF) * w11 + 0x00800080)) &
      0xFF00FF00;
  return rb | ag;
}

// Point sampling: s is the texel coordinate * 65536. Linear: s has the half-texel bias removed.
template <bool kLinear, bool kWrap>
[[gnu::always_inline]] inline std::uint32_t SampleFast(const TexInfo& T, std::int64_t s, std::int64_t t) {
  const std::int64_t ix = s >> 16;
  const std::int64_t iy = t >> 16;
  if constexpr (!kLinear) {
    int x, y;
    if constexpr (kWrap) {
      // Masking stands in for a remainder, so this form requires power-of-two sizes; ChooseSpan
      // sends other wrapped textures to GenericSpan.
      x = static_cast<int>(static_cast<std::uint64_t>(ix) & T.maskU);
      y = static_cast<int>(static_cast<std::uint64_t>(iy) & T.maskV);
    } else {
      x = ClampIndex(ix, T.width);
      y = ClampIndex(iy, T.height);
    }
    return T.texels[y * T.pitch + x];
  } else {
    const std::uint32_t fx = static_cast<std::uint32_t>(s >> 8) & 255;
    const std::uint32_t fy = static_cast<std::uint32_t>(t >> 8) & 255;
    int x0, x1, y0, y1;
    if constexpr (kWrap) {
      x0 = static_cast<int>(static_cast<std::uint64_t>(ix) & T.maskU);
      x1 = static_cast<int>(static_cast<std::uint64_t>(ix + 1) & T.maskU);
      y0 = static_cast<int>(static_cast<std::uint64_t>(iy) & T.maskV);
      y1 = static_cast<int>(static_cast<std::uint64_t>(iy + 1) & T.maskV);
    } else {
      x0 = ClampIndex(ix, T.width);
      x1 = ClampIndex(ix + 1, T.width);
      y0 = ClampIndex(iy, T.height);
      y1 = ClampIndex(iy + 1, T.height);
    }
    const std::uint32_t* r0 = T.texels + y0 * T.pitch;
    // With no fraction on either axis all the weight is on one texel, so the second row need not
    // be read. Spans that place texels one to one hit this at each pixel.
    if ((fx | fy) == 0) {
      return r0[x0];
    }
    const std::uint32_t* r1 = T.texels + y1 * T.pitch;
    return Bilinear(r0[x0], r0[x1], r1[x0], r1[x1], fx, fy);
  }
}

// Decides presence, addressing per axis and filtering at run time, which covers the mixes
// SampleFast has no variant for: different modes in u and v, and wrapping at sizes that are not
// powers of two. A missing texture reads as opaque white.
inline std::uint32_t SampleGeneric(const TexInfo& T, std::int64_t s, std::int64_t t) {
  if (!T.present) {
    return 0xFFFFFFFF;
  }
  const std::int64_t ix = s >> 16;
  const std::int64_t iy = t >> 16;
  auto mapU = [&](std::int64_t i) {
    return T.addressU == Address::Wrap ? WrapIndex(i, T.width, T.maskU, T.pow2) : ClampIndex(i, T.width);
  };
  auto mapV = [&](std::int64_t i) {
    return T.addressV == Address::Wrap ? WrapIndex(i, T.height, T.maskV, T.pow2) : ClampIndex(i, T.height);
  };
  if (!T.linear) {
    return T.texels[mapV(iy) * T.pitch + mapU(ix)];
  }
  const std::uint32_t fx = static_cast<std::uint32_t>(s >> 8) & 255;
  const std::uint32_t fy = static_cast<std::uint32_t>(t >> 8) & 255;
  const std::uint32_t* r0 = T.texels + mapV(iy) * T.pitch;
  const std::uint32_t* r1 = T.texels + mapV(iy + 1) * T.pitch;
  const int x0 = mapU(ix);
  const int x1 = mapU(ix + 1);
  if ((fx | fy) == 0) {
    return r0[x0];
  }
  return Bilinear(r0[x0], r0[x1], r1[x0], r1[x1], fx, fy);
}

// Computes src * a + dst * (255 - a) over 255 in all four channels with a single rounding. With
// src 200, dst 100 and a 128 the sum is 38300, and the result is 150. Both products must be added
// before the division, or the two roundings could differ from the other span forms.
inline std::uint32_t BlendAlpha(std::uint32_t src, std::uint32_t dst) {
  const std::uint32_t a = src >> 24;
  const std::uint32_t ia = 255 - a;
  std::uint32_t rb = (src & 0x00FF00FF) * a + (dst & 0x00FF00FF) * ia + 0x00800080;
  // Adding the value's own upper byte before the shift turns a division by 256 into a rounded
  // division by 255. The mask keeps one lane's upper byte out of the other lane.
  rb = ((rb + ((rb >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
  std::uint32_t ag = ((src >> 8) & 0x00FF00FF) * a + ((dst >> 8) & 0x00FF00FF) * ia + 0x00800080;
  ag = (ag + ((ag >> 8) & 0x00FF00FF)) & 0xFF00FF00;
  return rb | ag;
}

// Adds per channel and stops at 255, working on alternate channels so that each has a spare bit
// for its carry.
inline std::uint32_t AddSaturate(std::uint32_t x, std::uint32_t y) {
  std::uint32_t rb = (x & 0x00FF00FF) + (y & 0x00FF00FF);
  // A carry bit of 0x100 becomes 0x100 - 0x01 = 0xFF, which is then or-ed over the channel. For
  // 200 + 100 = 0x12C this leaves 0xFF; a lane without a carry is unchanged.
  std::uint32_t m = rb & 0x01000100;
  rb = (rb | (m - (m >> 8))) & 0x00FF00FF;
  std::uint32_t ag = ((x >> 8) & 0x00FF00FF) + ((y >> 8) & 0x00FF00FF);
  m = ag & 0x01000100;
  ag = (ag | (m - (m >> 8))) & 0x00FF00FF;
  return rb | (ag << 8);
}

// Scales alpha along with the colours, so the added alpha is a * a / 255, as GenericSpan gives for
// the same blend.
inline std::uint32_t ScaleByAlpha(std::uint32_t src, std::uint32_t a) {
  std::uint32_t rb = (src & 0x00FF00FF) * a + 0x00800080;
  rb = ((rb + ((rb >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
  std::uint32_t ag = ((src >> 8) & 0x00FF00FF) * a + 0x00800080;
  ag = (ag + ((ag >> 8) & 0x00FF00FF)) & 0xFF00FF00;
  return rb | ag;
}

#if defined(__SSE2__)
// Four 16-bit channels per pixel (b, g, r, a), exactly the scalar arithmetic above.
inline __m128i Unpack16(std::uint32_t c) {
  return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(c)), _mm_setzero_si128());
}

// The pack saturates, but the callers' channels are already within 0 to 255.
inline std::uint32_t Pack16(__m128i v) {
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(v, v)));
}

// Rounded v / 255 for v up to 255 * 255.
inline __m128i Div255(__m128i v) {
  // The largest input, 65025, becomes 65153 here and 65407 after the next addition, so it stays
  // inside an unsigned 16-bit lane. For v = 5000 the result is (5128 + 20) >> 8 = 20.
  v = _mm_add_epi16(v, _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), 8);
}

// Returns the filtered texel still unpacked, ready for the modulation. The weights match those of
// Bilinear, and so does the rounding by 128, which keeps the results equal to the plain form.
template <bool kWrap>
[[gnu::always_inline]] inline __m128i BilinearSSE(const TexInfo& T, std::int64_t s, std::int64_t t) {
  const std::int64_t ix = s >> 16;
  const std::int64_t iy = t >> 16;
  const std::uint32_t fx = static_cast<std::uint32_t>(s >> 8) & 255;
  const std::uint32_t fy = static_cast<std::uint32_t>(t >> 8) & 255;
  int x0, x1, y0, y1;
  if constexpr (kWrap) {
    x0 = static_cast<int>(static_cast<std::uint64_t>(ix) & T.maskU);
    x1 = static_cast<int>(static_cast<std::uint64_t>(ix + 1) & T.maskU);
    y0 = static_cast<int>(static_cast<std::uint64_t>(iy) & T.maskV);
    y1 = static_cast<int>(static_cast<std::uint64_t>(iy + 1) & T.maskV);
  } else {
    // One unsigned comparison checks both ends, as a negative index turns into a huge number. It
    // also requires a right-hand neighbour, so the two clamps are left to the borders; at width 1
    // it fails and the clamps take over.
    if (static_cast<std::uint64_t>(ix) < static_cast<std::uint64_t>(T.width - 1)) {
      x0 = static_cast<int>(ix);
      x1 = x0 + 1;
    } else {
      x0 = ClampIndex(ix, T.width);
      x1 = ClampIndex(ix + 1, T.width);
    }
    if (static_cast<std::uint64_t>(iy) < static_cast<std::uint64_t>(T.height - 1)) {
      y0 = static_cast<int>(iy);
      y1 = y0 + 1;
    } else {
      y0 = ClampIndex(iy, T.height);
      y1 = ClampIndex(iy + 1, T.height);
    }
  }
  const std::uint32_t* r0 = T.texels + y0 * T.pitch;
  if ((fx | fy) == 0) {
    return Unpack16(r0[x0]);
  }
  const std::uint32_t* r1 = T.texels + y1 * T.pitch;
  __m128i top, bottom;
  // Neighbours in memory are fetched as one 8-byte load per row. At a wrapped or clamped border
  // the second texel lies elsewhere, and a plain load would read past the row.
  if (x1 == x0 + 1) {
    top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0 + x0));
    bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r1 + x0));
  } else {
    top = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(r0[x0])),
                             _mm_cvtsi32_si128(static_cast<int>(r0[x1])));
    bottom = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(r1[x0])),
                                _mm_cvtsi32_si128(static_cast<int>(r1[x1])));
  }
  const __m128i zero = _mm_setzero_si128();
  const int w11 = static_cast<int>((fx * fy) >> 8);
  const int w10 = static_cast<int>(fx) - w11;
  const int w01 = static_cast<int>(fy) - w11;
  const int w00 = 256 - static_cast<int>(fx) - static_cast<int>(fy) + w11;
  const __m128i wTop =
      _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(w00)), _mm_set1_epi16(static_cast<short>(w10)));
  const __m128i wBottom =
      _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(w01)), _mm_set1_epi16(static_cast<short>(w11)));
  __m128i sum = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(top, zero), wTop),
                              _mm_mullo_epi16(_mm_unpacklo_epi8(bottom, zero), wBottom));
  // The lower half holds the weighted left column and the upper half the right one; folding them
  // together completes the sum of four products. At most 65280 is reached, which still fits a lane
  // as unsigned.
  sum = _mm_add_epi16(sum, _mm_srli_si128(sum, 8));
  return _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(128)), 8);
}

// The template arguments settle texture, diffuse and blend mode at compile time, so the pixel loop
// carries no state tests. An affine span runs as one segment with constant steps, while a
// perspective span evaluates each pixel anew.
template <int kTex, int kDiff, int kBlend>
void FastSpanSse2(std::uint8_t* dstBytes, int count, const SpanSetup& S, int x, int y) {
  std::uint32_t* dst = reinterpret_cast<std::uint32_t*>(dstBytes);
  constexpr bool kTextured = kTex != kTexNone;
  constexpr bool kLinear = kTex == kTexLinearClamp || kTex == kTexLinearWrap;
  constexpr bool kWrap = kTex == kTexPointWrap || kTex == kTexLinearWrap;
  const TexInfo& T = S.tex[0];
  const __m128i flat16 = Unpack16(S.flatColor);
  const __m128i full = _mm_set1_epi16(255);
  const int segment = S.perspective ? kPerspectiveSegment : kAffineSegment;
  SegmentValues v;
  while (count > 0) {
    const int n = std::min(count, segment);
    EvaluateSegment(S, x, y, n, kTextured ? 1 : 0, kDiff == kDiffGouraud, v);
    std::int64_t s = v.s[0], t = v.t[0];
    const std::int64_t ds = v.ds[0], dt = v.dt[0];
    std::int64_t c[4] = {v.c[0], v.c[1], v.c[2], v.c[3]};
    for (int i = 0; i < n; ++i) {
      __m128i diffuse = flat16;
      if constexpr (kDiff == kDiffGouraud) {
        diffuse = Unpack16(PackColor(c));
        for (int k = 0; k < 4; ++k) {
          c[k] += v.dc[k];
        }
      }
      __m128i src;
      if constexpr (kTextured) {
        if constexpr (kLinear) {
          src = BilinearSSE<kWrap>(T, s, t);
        } else {
          src = Unpack16(SampleFast<false, kWrap>(T, s, t));
        }
        s += ds;
        t += dt;
        // Multiplying also serves the alpha-only case: its colour channels are 255, and x * 255 /
        // 255 gives x back.
        if constexpr (kDiff != kDiffWhite) {
          src = Div255(_mm_mullo_epi16(src, diffuse));
        }
      } else {
        src = diffuse;
      }
      if constexpr (kBlend == kBlendReplace) {
        dst[i] = Pack16(src);
      } else if constexpr (kBlend == kBlendOneOne) {
        const __m128i d = _mm_cvtsi32_si128(static_cast<int>(dst[i]));
        dst[i] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_adds_epu8(d, _mm_packus_epi16(src, src))));
      } else {
        // Word 3 is alpha, given the b, g, r, a order of Unpack16. An alpha of 0 leaves the target
        // as it is under both remaining blends, so the pixel is skipped without a read.
        const int a = _mm_extract_epi16(src, 3);
        if (a == 0) {
          continue;
        }
        if constexpr (kBlend == kBlendAlpha) {
          if (a == 255) {
            dst[i] = Pack16(src);
            continue;
          }
          // Copies alpha into all four lanes, its own included, because the target's top byte is
          // blended like a colour channel.
          const __m128i alpha = _mm_shufflelo_epi16(src, _MM_SHUFFLE(3, 3, 3, 3));
          const __m128i d16 = Unpack16(dst[i]);
          const __m128i mixed = Div255(
              _mm_add_epi16(_mm_mullo_epi16(src, alpha), _mm_mullo_epi16(d16, _mm_sub_epi16(full, alpha))));
          dst[i] = Pack16(mixed);
        } else {
          const __m128i alpha = _mm_shufflelo_epi16(src, _MM_SHUFFLE(3, 3, 3, 3));
          const __m128i scaled = Div255(_mm_mullo_epi16(src, alpha));
          const __m128i d = _mm_cvtsi32_si128(static_cast<int>(dst[i]));
          dst[i] = static_cast<std::uint32_t>(
              _mm_cvtsi128_si32(_mm_adds_epu8(d, _mm_packus_epi16(scaled, scaled))));
        }
      }
    }
    x += n;
    count -= n;
    dst += n;
  }
}
#endif

// The specialised routines: 32-bit target, stage 0 modulating texture and diffuse, stage 1 off.
// The plain form; the SIMD forms give its pixels exactly.
template <int kTex, int kDiff, int kBlend>
void FastSpanPlain(std::uint8_t* dstBytes, int count, const SpanSetup& S, int x, int y) {
  std::uint32_t* dst = reinterpret_cast<std::uint32_t*>(dstBytes);
  constexpr bool kTextured = kTex != kTexNone;
  constexpr bool kLinear = kTex == kTexLinearClamp || kTex == kTexLinearWrap;
  constexpr bool kWrap = kTex == kTexPointWrap || kTex == kTexLinearWrap;
  const TexInfo& T = S.tex[0];
  const std::uint32_t flat = S.flatColor;
  const std::uint32_t flatAlpha = flat >> 24;
  const int segment = S.perspective ? kPerspectiveSegment : kAffineSegment;
  SegmentValues v;
  while (count > 0) {
    const int n = std::min(count, segment);
    EvaluateSegment(S, x, y, n, kTextured ? 1 : 0, kDiff == kDiffGouraud, v);
    std::int64_t s = v.s[0], t = v.t[0];
    const std::int64_t ds = v.ds[0], dt = v.dt[0];
    std::int64_t c[4] = {v.c[0], v.c[1], v.c[2], v.c[3]};
    for (int i = 0; i < n; ++i) {
      std::uint32_t src;
      std::uint32_t diffuse = flat;
      if constexpr (kDiff == kDiffGouraud) {
        diffuse = PackColor(c);
        for (int k = 0; k < 4; ++k) {
          c[k] += v.dc[k];
        }
      }
      if constexpr (kTextured) {
        const std::uint32_t texel = SampleFast<kLinear, kWrap>(T, s, t);
        s += ds;
        t += dt;
        if constexpr (kDiff == kDiffWhite) {
          src = texel;
        } else if constexpr (kDiff == kDiffAlphaOnly) {
          // Colour passes through untouched since the diffuse colour is white; just the alpha
          // needs the multiplication.
          src = (texel & 0x00FFFFFF) | Mul8(texel >> 24, flatAlpha) << 24;
        } else {
          src = Modulate4(texel, diffuse);
        }
      } else {
        src = diffuse;
      }
      if constexpr (kBlend == kBlendReplace) {
        dst[i] = src;
      } else if constexpr (kBlend == kBlendAlpha) {
        const std::uint32_t a = src >> 24;
        // Alpha 255 and 0 would give the source or the target unchanged through BlendAlpha too.
        // Testing for them saves reading the target.
        if (a == 255) {
          dst[i] = src;
        } else if (a != 0) {
          dst[i] = BlendAlpha(src, dst[i]);
        }
      } else if constexpr (kBlend == kBlendAdd) {
        const std::uint32_t a = src >> 24;
        if (a != 0) {
          dst[i] = AddSaturate(dst[i], a == 255 ? src : ScaleByAlpha(src, a));
        }
      } else {
        dst[i] = AddSaturate(dst[i], src);
      }
    }
    x += n;
    count -= n;
    dst += n;
  }
}

// Pixel formats of the target, read as and written from 32-bit ARGB.
inline std::uint32_t ReadPixel(const std::uint8_t* p, TargetFormat format) {
  // Pixels are copied with memcpy, which puts no alignment demand on the row pointer. The 32-bit
  // form returns its top byte as stored.
  if (format == TargetFormat::X8R8G8B8) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  std::uint16_t w;
  std::memcpy(&w, p, 2);
  std::uint32_t r, g, b;
  if (format == TargetFormat::R5G6B5) {
    r = (w >> 11) & 31;
    g = (w >> 5) & 63;
    b = w & 31;
    // Repeats the upper bits below the lower ones, so that full intensity stays full: 31 becomes
    // 255 and 16 becomes 132, where a plain shift would stop at 248.
    r = (r << 3) | (r >> 2);
    g = (g << 2) | (g >> 4);
  } else {
    r = (w >> 10) & 31;
    g = (w >> 5) & 31;
    b = w & 31;
    r = (r << 3) | (r >> 2);
    g = (g << 3) | (g >> 2);
  }
  b = (b << 3) | (b >> 2);
  // The 16-bit formats are read as opaque; no alpha is recovered from them.
  return 0xFF000000 | r << 16 | g << 8 | b;
}

// Drops the low bits of each channel without rounding or dithering. A pixel that ReadPixel widened
// returns to the same 16 bits, for instance 132 >> 3 = 16.
inline void WritePixel(std::uint8_t* p, TargetFormat format, std::uint32_t c) {
  if (format == TargetFormat::X8R8G8B8) {
    std::memcpy(p, &c, 4);
    return;
  }
  std::uint16_t w;
  if (format == TargetFormat::R5G6B5) {
    w = static_cast<std::uint16_t>(((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F));
  } else {
    w = static_cast<std::uint16_t>(((c >> 9) & 0x7C00) | ((c >> 6) & 0x03E0) | ((c >> 3) & 0x001F));
  }
  std::memcpy(p, &w, 2);
}

inline std::uint32_t Argument(TexArg arg, std::uint32_t diffuse, std::uint32_t current, std::uint32_t texel,
                              std::uint32_t factor) {
  switch (arg) {
  case TexArg::Diffuse:
    return diffuse;
  case TexArg::Current:
    return current;
  case TexArg::Texture:
    return texel;
  case TexArg::Factor:
    return factor;
  }
  return current;
}

// Callers handle Disable beforehand, so the fall-through at the end just completes the function.
inline std::uint32_t Operate(TexOp op, std::uint32_t a1, std::uint32_t a2) {
  switch (op) {
  case TexOp::SelectArg1:
    return a1;
  case TexOp::SelectArg2:
    return a2;
  case TexOp::Modulate:
    return Modulate4(a1, a2);
  case TexOp::Disable:
    break;
  }
  return a2;
}

// Looks at the arguments the operation really uses: SelectArg1 with a texture as its second
// argument does not count as reading one.
inline bool ReadsTexture(TexOp op, TexArg a1, TexArg a2) {
  switch (op) {
  case TexOp::SelectArg1:
    return a1 == TexArg::Texture;
  case TexOp::SelectArg2:
    return a2 == TexArg::Texture;
  case TexOp::Modulate:
    return a1 == TexArg::Texture || a2 == TexArg::Texture;
  case TexOp::Disable:
    break;
  }
  return false;
}

// Gives the factor on a scale of 0 to 255, where 255 means one, applied to all channels alike.
inline std::uint32_t Factor(BlendFactor f, std::uint32_t srcAlpha) {
  switch (f) {
  case BlendFactor::Zero:
    return 0;
  case BlendFactor::One:
    return 255;
  case BlendFactor::SrcAlpha:
    return srcAlpha;
  case BlendFactor::InvSrcAlpha:
    return 255 - srcAlpha;
  }
  return 255;
}

// Every state the device accepts, one pixel at a time.
void GenericSpan(std::uint8_t* dst, int count, const SpanSetup& S, int x, int y) {
  const RasterState& st = *S.state;
  const int bpp = S.format == TargetFormat::X8R8G8B8 ? 4 : 2;
  // Stage 1 needs its own coordinates just when it has a texture. The count is at least one, so
  // index 0 is filled even for an untextured triangle.
  const int textures = S.tex[1].present ? 2 : 1;
  const int segment = S.perspective ? kPerspectiveSegment : kAffineSegment;
  SegmentValues v;
  while (count > 0) {
    const int n = std::min(count, segment);
    EvaluateSegment(S, x, y, n, textures, S.gouraud, v);
    for (int i = 0; i < n; ++i) {
      const std::uint32_t diffuse = S.gouraud ? PackColor(v.c) : S.flatColor;
      std::uint32_t current = diffuse;
      for (int stage = 0; stage < 2; ++stage) {
        const StageState& ss = st.stage[stage];
        // A disabled stage ends the chain, so stage 1 has no effect when stage 0 is off.
        // ChooseSpan and the texture setup in RasterizeTriangle follow the same rule.
        if (ss.colorOp == TexOp::Disable) {
          break;
        }
        const bool hasTexture = S.tex[stage].present;
        const std::uint32_t texel = hasTexture
                                        ? SampleGeneric(S.tex[stage], v.s[stage < textures ? stage : 0],
                                                        v.t[stage < textures ? stage : 0])
                                        : 0;
        // An operation that reads a missing texture passes the current value through.
        std::uint32_t color = current;
        if (hasTexture || !ReadsTexture(ss.colorOp, ss.colorArg1, ss.colorArg2)) {
          color = Operate(ss.colorOp, Argument(ss.colorArg1, diffuse, current, texel, st.textureFactor),
                          Argument(ss.colorArg2, diffuse, current, texel, st.textureFactor));
        }
        // A disabled alpha operation keeps the incoming alpha although the colour operation still
        // runs; the two are decided separately.
        std::uint32_t alpha = current;
        if (ss.alphaOp != TexOp::Disable &&
            (hasTexture || !ReadsTexture(ss.alphaOp, ss.alphaArg1, ss.alphaArg2))) {
          alpha = Operate(ss.alphaOp, Argument(ss.alphaArg1, diffuse, current, texel, st.textureFactor),
                          Argument(ss.alphaArg2, diffuse, current, texel, st.textureFactor));
        }
        current = (color & 0x00FFFFFF) | (alpha & 0xFF000000);
      }
      std::uint8_t* p = dst + i * bpp;
      if (!st.blendEnable) {
        WritePixel(p, S.format, current);
      } else {
        const std::uint32_t sa = current >> 24;
        const std::uint32_t fs = Factor(st.srcBlend, sa);
        const std::uint32_t fd = Factor(st.destBlend, sa);
        const std::uint32_t d = ReadPixel(p, S.format);
        std::uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
          // One rounding of the whole sum, as the specialised routines do.
          const std::uint32_t sum = ((current >> shift) & 255) * fs + ((d >> shift) & 255) * fd;
          // Adding 127 rounds to nearest, as 255 is odd. With both factors at one the quotient
          // reaches 510, hence the limit at 255.
          out |= std::min<std::uint32_t>((sum + 127) / 255, 255) << shift;
        }
        WritePixel(p, S.format, out);
      }
      for (int k = 0; k < textures; ++k) {
        v.s[k] += v.ds[k];
        v.t[k] += v.dt[k];
      }
      if (S.gouraud) {
        for (int k = 0; k < 4; ++k) {
          v.c[k] += v.dc[k];
        }
      }
    }
    x += n;
    count -= n;
    dst += n * bpp;
  }
}

using SpanTable = Rasterizer::SpanFn[kTexModes][kDiffModes][kBlendModes];

// The routines of one instruction set; `oneToOne` holds those for triangles that place texels
// one to one on pixels (the same pixels, fewer steps).
template <template <int, int, int> class Pick> struct SpanTableHolder {
  // Indexed by texture, diffuse and blend mode. Both tables are filled by the constructor and
  // read-only from then on.
  SpanTable table{};
  SpanTable oneToOne{};
  template <int kTex, int kDiff, int kBlend> void Fill() {
    table[kTex][kDiff][kBlend] = Pick<kTex, kDiff, kBlend>::fn;
    oneToOne[kTex][kDiff][kBlend] = Pick<kTex, kDiff, kBlend>::oneToOne;
  }
  template <int kTex, int kDiff> void FillBlends() {
    Fill<kTex, kDiff, kBlendReplace>();
    Fill<kTex, kDiff, kBlendAlpha>();
    Fill<kTex, kDiff, kBlendAdd>();
    Fill<kTex, kDiff, kBlendOneOne>();
  }
  template <int kTex> void FillDiffuse() {
    FillBlends<kTex, kDiffWhite>();
    FillBlends<kTex, kDiffAlphaOnly>();
    FillBlends<kTex, kDiffFlat>();
    FillBlends<kTex, kDiffGouraud>();
  }
  SpanTableHolder() {
    FillDiffuse<kTexNone>();
    FillDiffuse<kTexPointClamp>();
    FillDiffuse<kTexPointWrap>();
    FillDiffuse<kTexLinearClamp>();
    FillDiffuse<kTexLinearWrap>();
  }
};

// This adapter hands a routine to the table as a constant. The plain form has no faster one-to-one
// variant and offers the same routine twice.
template <int kTex, int kDiff, int kBlend> struct PickPlain {
  static constexpr Rasterizer::SpanFn fn = &FastSpanPlain<kTex, kDiff, kBlend>;
  static constexpr Rasterizer::SpanFn oneToOne = fn;
};

#if defined(__SSE2__)
template <int kTex, int kDiff, int kBlend> struct PickSse2 {
  static constexpr Rasterizer::SpanFn fn = &FastSpanSse2<kTex, kDiff, kBlend>;
  static constexpr Rasterizer::SpanFn oneToOne = fn;
};
#else
template <int kTex, int kDiff, int kBlend> using PickSse2 = PickPlain<kTex, kDiff, kBlend>;
#endif

#if defined(__x86_64__) || defined(__i386__)
// DetectSimdLevel tests this macro before it reports AVX2. The header is included inside the
// unnamed namespace, after the helpers and types above, so what it defines is local to this
// translation unit.
#define KIVO_RASTER_AVX2 1
#include "platform/d3d7/RasterSpansAvx2.h"
#else
template <int kTex, int kDiff, int kBlend> using PickAvx2 = PickSse2<kTex, kDiff, kBlend>;
#endif

// The tables are function-local statics, built once on the first call. Where an instruction set is
// missing from the build, its Pick name is an alias of the next simpler one, so each level has a
// usable table.
const SpanTable& FastSpans(SimdLevel level, bool oneToOne) {
  static const SpanTableHolder<PickPlain> plain;
  static const SpanTableHolder<PickSse2> sse2;
  static const SpanTableHolder<PickAvx2> avx2;
  switch (level) {
  case SimdLevel::Plain:
    return oneToOne ? plain.oneToOne : plain.table;
  case SimdLevel::Sse2:
    return oneToOne ? sse2.oneToOne : sse2.table;
  case SimdLevel::Avx2:
    break;
  }
  return oneToOne ? avx2.oneToOne : avx2.table;
}

// Whether an affine triangle samples, at every pixel of the box it covers (columns left..right,
// rows top..bottom), the texel one fixed step from the pixel with all filter weight on it: a quad
// neither turned nor scaled at a whole-pixel offset, also when its slopes are a rounding off.
bool PlacesTexelsOneToOne(const SpanSetup& S, int left, int right, int top, int bottom) {
  if (S.perspective || !S.tex[0].present) {
    return false;
  }
  constexpr std::int64_t kTexel = static_cast<std::int64_t>(kTexScale);
  // What a coordinate holds beyond the pixel's own step; its extremes lie at the box's corners.
  // One texel step over the whole box, and with filtering no weight beyond the texel itself.
  const std::int64_t span = S.tex[0].linear ? 256 : kTexel;
  // Removes the expected step of one texel per pixel and checks that what remains stays inside one
  // texel. With filtering, c = 3 * 65536 + 128 and a step of 65536, the corners all leave 196736;
  // the base is 196608 and the rest 128, below 256, so it holds. A step of 65537 over 300 columns
  // would leave 428 and fail.
  auto holds = [&](const FixedPlane& f, std::int64_t stepX, std::int64_t stepY) {
    const std::int64_t dx[2] = {left - S.ox, right - S.ox};
    const std::int64_t dy[2] = {top - S.oy, bottom - S.oy};
    std::int64_t lo = 0;
    std::int64_t hi = 0;
    for (int i = 0; i < 4; ++i) {
      // The remainder is linear in x and y, so the four corners bound it over the whole box. Bit 0
      // of i picks the column and bit 1 the row.
      const std::int64_t e = f.c + (f.a - stepX) * dx[i & 1] + (f.b - stepY) * dy[i >> 1];
      lo = i == 0 ? e : std::min(lo, e);
      hi = i == 0 ? e : std::max(hi, e);
    }
    const std::int64_t base = FloorDiv(lo, kTexel) * kTexel;
    return hi - base < span;
  };
  return holds(S.fs[0], kTexel, 0) && holds(S.ft[0], 0, kTexel);
}

bool IsPow2(int n) {
  return n > 0 && (n & (n - 1)) == 0;
}

// Returns an absent texture for a null pointer or an empty size, so the later code needs to test
// just the present flag. The filter is left at point sampling, because it is chosen per triangle.
TexInfo MakeTexInfo(const StageState& stage) {
  TexInfo info;
  const RasterTexture* tex = stage.texture;
  if (tex == nullptr || tex->texels == nullptr || tex->width <= 0 || tex->height <= 0) {
    return info;
  }
  info.present = true;
  info.texels = tex->texels;
  info.width = tex->width;
  info.height = tex->height;
  info.pitch = tex->pitch;
  // One flag serves both axes: a 64 by 48 texture takes the remainder in u as well, where the mask
  // would have done.
  info.pow2 = IsPow2(tex->width) && IsPow2(tex->height);
  info.maskU = static_cast<std::uint32_t>(tex->width - 1);
  info.maskV = static_cast<std::uint32_t>(tex->height - 1);
  info.addressU = stage.addressU;
  info.addressV = stage.addressV;
  info.version = tex->version;
  info.opaque = tex->opaque;
  return info;
}

// Whether a later stage's operation leaves the current value as it is.
bool PassesCurrent(TexOp op, TexArg a1, TexArg a2, bool textured) {
  return op == TexOp::Disable || (!textured && ReadsTexture(op, a1, a2)) ||
         (op == TexOp::SelectArg1 && a1 == TexArg::Current) ||
         (op == TexOp::SelectArg2 && a2 == TexArg::Current);
}

// Accepts the two arguments in either order. Current counts as diffuse since this is asked about
// stage 0, where nothing has changed the current value yet.
bool IsTextureTimesDiffuse(TexOp op, TexArg a1, TexArg a2) {
  auto diffuse = [](TexArg a) { return a == TexArg::Diffuse || a == TexArg::Current; };
  return op == TexOp::Modulate &&
         ((a1 == TexArg::Texture && diffuse(a2)) || (a2 == TexArg::Texture && diffuse(a1)));
}

// Vertex with its attributes multiplied by q, so screen-space interpolation is exact.
struct ClipVertex {
  // Positions are already on the screen, so they interpolate linearly as they are; the attributes
  // do so only when multiplied by q. FromClip divides by the interpolated q again.
  float x, y, q;
  float uq[2], vq[2];
  float cq[4];
};

ClipVertex ToClip(const RasterVertex& v) {
  ClipVertex c;
  c.x = v.x;
  c.y = v.y;
  c.q = v.q;
  for (int i = 0; i < 2; ++i) {
    c.uq[i] = v.u[i] * v.q;
    c.vq[i] = v.v[i] * v.q;
  }
  for (int k = 0; k < 4; ++k) {
    // Unpacks the colour in the order a, r, g, b: k = 0 shifts by 24 and k = 3 by 0, the order
    // used by FromClip and the colour planes.
    c.cq[k] = static_cast<float>((v.diffuse >> (24 - 8 * k)) & 255) * v.q;
  }
  return c;
}

RasterVertex FromClip(const ClipVertex& c) {
  RasterVertex v;
  v.x = c.x;
  v.y = c.y;
  v.q = c.q;
  // A zero q yields zero attributes instead of infinities, which would spoil the colour rounding
  // below.
  const float r = c.q != 0 ? 1.0f / c.q : 0.0f;
  for (int i = 0; i < 2; ++i) {
    v.u[i] = c.uq[i] * r;
    v.v[i] = c.vq[i] * r;
  }
  std::uint32_t packed = 0;
  for (int k = 0; k < 4; ++k) {
    const float value = std::clamp(c.cq[k] * r, 0.0f, 255.0f);
    packed |= static_cast<std::uint32_t>(std::lround(value)) << (24 - 8 * k);
  }
  v.diffuse = packed;
  return v;
}

// Interpolates from the inside vertex, so an edge shared by two triangles is cut at one point.
ClipVertex Cut(const ClipVertex& in, const ClipVertex& out, float din, float dout) {
  // The inside distance is at least 0 and the outside one negative, so the divisor is positive and
  // t lies between 0 and 1. Distances of 30 and -10 give t = 0.75.
  const float t = din / (din - dout);
  ClipVertex r;
  auto lerp = [t](float a, float b) { return a + (b - a) * t; };
  r.x = lerp(in.x, out.x);
  r.y = lerp(in.y, out.y);
  r.q = lerp(in.q, out.q);
  for (int i = 0; i < 2; ++i) {
    r.uq[i] = lerp(in.uq[i], out.uq[i]);
    r.vq[i] = lerp(in.vq[i], out.vq[i]);
  }
  for (int k = 0; k < 4; ++k) {
    r.cq[k] = lerp(in.cq[k], out.cq[k]);
  }
  return r;
}

} // namespace

namespace {

// Walks an edge row by row in whole numbers, so no error builds up. The column at the current row
// is q + r / den with 0 <= r < den. Init requires yb > ya, otherwise den would be zero or
// negative.
struct Edge {
  std::int64_t q = 0, r = 0, den = 1, stepQ = 0, stepR = 0;
  // Edge from (xa, ya) down to (xb, yb) in 1/256 pixel, positioned at pixel row `row`.
  void Init(std::int64_t xa, std::int64_t ya, std::int64_t xb, std::int64_t yb, int row) {
    const std::int64_t dy = yb - ya;
    // Corners come in 1/256 pixel while q counts pixels, hence the extra factor. An edge going 1
    // pixel right over 3 rows has den = 196608 and stepR = 65536; after three steps r reaches den
    // and q moves on by one.
    den = dy * kSubPixel;
    const std::int64_t num = xa * dy + (static_cast<std::int64_t>(row) * kSubPixel - ya) * (xb - xa);
    q = FloorDiv(num, den);
    r = num - q * den;
    const std::int64_t step = static_cast<std::int64_t>(kSubPixel) * (xb - xa);
    stepQ = FloorDiv(step, den);
    stepR = step - stepQ * den;
  }
  // First pixel column whose centre is at or right of the edge.
  std::int64_t Ceil() const { return q + (r > 0 ? 1 : 0); }
  void Step() {
    q += stepQ;
    r += stepR;
    // Both r and stepR are below den, so one carry is enough.
    if (r >= den) {
      ++q;
      r -= den;
    }
  }
};

// Gives the first whole pixel at or after a position: 300 / 256 gives 2, and 512 / 256 gives 2 as
// well.
std::int64_t CeilDiv(std::int64_t num, std::int64_t den) {
  return -FloorDiv(-num, den);
}

} // namespace

// One recorded draw: a triangle set up for its span routine, or a clear.
struct RasterJob {
  RasterTarget target;
  bool clear = false;
  std::uint32_t clearColor = 0;
  SpanSetup setup;
  Rasterizer::SpanFn span = nullptr;
  std::int64_t X[3] = {}, Y[3] = {}; // snapped corners, top to bottom
  // Tells which edge bounds the row on the left. The long edge joins the top and bottom corners
  // and is on one side for the whole height.
  bool longIsLeft = false;
  int first = 0, last = 0; // rows drawn, clipped
  // The first row that takes its short side from the lower edge. It is not clipped and may lie
  // outside the rows drawn.
  int rowMid = 0;
  int clipLeft = 0, clipRight = 0;
  // Its pixels come out the same whatever the target held: a clear, or an opaque draw.
  bool replaces = false;
};

namespace {

// Calls fn(y, left, right) for the pixels of each of the job's rows in [from, to) that lie in
// columns [colFrom, colTo); every pixel comes out the same whatever the split.
template <class Fn>
void ForEachRowSpan(const RasterJob& job, int from, int to, int colFrom, int colTo, Fn&& fn) {
  from = std::max(from, job.first);
  to = std::min(to, job.last);
  const int clipLeft = std::max(job.clipLeft, colFrom);
  const int clipRight = std::min(job.clipRight, colTo);
  if (from >= to || clipLeft >= clipRight) {
    return;
  }
  if (job.clear) {
    for (int y = from; y < to; ++y) {
      fn(y, clipLeft, clipRight);
    }
    return;
  }
  // The long edge runs from the top vertex to the bottom one.
  Edge longEdge;
  // The edge is placed directly at the first requested row. Because the arithmetic is exact, this
  // matches stepping down from the top corner, and bands may start at whatever row they like.
  longEdge.Init(job.X[0], job.Y[0], job.X[2], job.Y[2], from);
  auto runRows = [&](int rowFrom, int rowTo, Edge& shortEdge) {
    for (int y = rowFrom; y < rowTo; ++y) {
      const std::int64_t xl = job.longIsLeft ? longEdge.Ceil() : shortEdge.Ceil();
      const std::int64_t xr = job.longIsLeft ? shortEdge.Ceil() : longEdge.Ceil();
      // Rounding both sides up makes the left bound inclusive and the right one exclusive, so two
      // triangles sharing an edge neither overlap nor leave a gap along it.
      const int left = static_cast<int>(std::max<std::int64_t>(xl, clipLeft));
      const int right = static_cast<int>(std::min<std::int64_t>(xr, clipRight));
      if (left < right) {
        fn(y, left, right);
      }
      longEdge.Step();
      shortEdge.Step();
    }
  };
  // Clamping between from and to covers the cases where the requested rows lie entirely above or
  // below the middle corner; one of the two parts is then empty and its edge is not set up, which
  // also keeps Init away from horizontal edges.
  const int topEnd = std::min(std::max(job.rowMid, from), to);
  if (from < topEnd) {
    Edge upper;
    upper.Init(job.X[0], job.Y[0], job.X[1], job.Y[1], from);
    runRows(from, topEnd, upper);
  }
  const int lowerStart = std::max(job.rowMid, from);
  if (lowerStart < to) {
    Edge lower;
    lower.Init(job.X[1], job.Y[1], job.X[2], job.Y[2], lowerStart);
    runRows(lowerStart, to, lower);
  }
}

// Draws the part of a job inside the given rows and columns. Concurrent calls are possible as long
// as their rows differ, since the job is only read and each call writes nothing but its own rows.
void RunJob(const RasterJob& job, int from, int to, int colFrom = 0, int colTo = 1 << 30) {
  const RasterTarget& target = job.target;
  const int bpp = target.format == TargetFormat::X8R8G8B8 ? 4 : 2;
  ForEachRowSpan(job, from, to, colFrom, colTo, [&](int y, int left, int right) {
    // The target's pitch is in bytes, unlike a texture's, so the offset is formed on a byte
    // pointer.
    std::uint8_t* row = target.bits + static_cast<std::ptrdiff_t>(y) * target.pitch + left * bpp;
    if (!job.clear) {
      job.span(row, right - left, job.setup, left, y);
    } else if (bpp == 4) {
      std::uint32_t* p = reinterpret_cast<std::uint32_t*>(row);
      std::fill(p, p + (right - left), job.clearColor);
    } else {
      for (int x = left; x < right; ++x) {
        WritePixel(row + (x - left) * 2, target.format, job.clearColor);
      }
    }
  });
}

// The pixels a job may write, a column wider on each side of a triangle.
RasterRect JobBounds(const RasterJob& job) {
  if (job.clear) {
    return {job.clipLeft, job.first, job.clipRight, job.last};
  }
  const std::int64_t minX = std::min({job.X[0], job.X[1], job.X[2]});
  const std::int64_t maxX = std::max({job.X[0], job.X[1], job.X[2]});
  // The spare columns make the bounds generous; that costs some redrawing at most, whereas bounds
  // too tight would leave stale pixels behind.
  const int left = static_cast<int>(std::max<std::int64_t>(job.clipLeft, FloorDiv(minX, kSubPixel) - 1));
  const int right = static_cast<int>(std::min<std::int64_t>(job.clipRight, CeilDiv(maxX, kSubPixel) + 1));
  return {left, job.first, std::max(left, right), job.last};
}

bool SameTarget(const RasterTarget& a, const RasterTarget& b) {
  return a.bits == b.bits && a.width == b.width && a.height == b.height && a.pitch == b.pitch &&
         a.format == b.format;
}

bool SameTexture(const TexInfo& a, const TexInfo& b) {
  if (a.present != b.present) {
    return false;
  }
  if (!a.present) {
    return true;
  }
  // Equal pointers and sizes do not prove equal texels, so a non-zero matching version is
  // required. Without one the draw counts as changed and is done again.
  return a.version != 0 && a.version == b.version && a.texels == b.texels && a.width == b.width &&
         a.height == b.height && a.pitch == b.pitch && a.maskU == b.maskU && a.maskV == b.maskV &&
         a.pow2 == b.pow2 && a.addressU == b.addressU && a.addressV == b.addressV && a.linear == b.linear;
}

// The state as the spans read it: texture pointers may be stale once recorded.
bool SameState(const RasterState& a, const RasterState& b) {
  RasterState x = a;
  RasterState y = b;
  for (int i = 0; i < 2; ++i) {
    // Textures are compared by SameTexture through the copied fields, so the pointers are blanked
    // in the copies before the comparison.
    x.stage[i].texture = nullptr;
    y.stage[i].texture = nullptr;
  }
  return x == y;
}

// Compares bytes, not values. 0.0 and -0.0 count as different, which at worst causes a redraw, and
// identical NaNs count as equal. It fits arrays of doubles or 64-bit integers, which have no
// padding bytes.
template <class T, std::size_t N> bool SameBits(const T (&a)[N], const T (&b)[N]) {
  return std::memcmp(a, b, sizeof(a)) == 0;
}

// Whether two recorded jobs write the same pixels onto the same target content.
bool SameJob(const RasterJob& a, const RasterJob& b) {
  if (a.clear != b.clear || !SameTarget(a.target, b.target) || a.first != b.first || a.last != b.last ||
      a.clipLeft != b.clipLeft || a.clipRight != b.clipRight) {
    return false;
  }
  // Clears must be decided here: they have no recorded state, and the comparison below follows the
  // state pointer.
  if (a.clear) {
    return a.clearColor == b.clearColor;
  }
  const SpanSetup& s = a.setup;
  const SpanSetup& t = b.setup;
  // Comparing the routine covers texture mode, diffuse mode, blend mode and instruction set at
  // once. The planes and corners then settle the geometry and the attributes.
  return a.span == b.span && SameBits(a.X, b.X) && SameBits(a.Y, b.Y) && a.longIsLeft == b.longIsLeft &&
         a.rowMid == b.rowMid && s.perspective == t.perspective && SameBits(s.s, t.s) && SameBits(s.t, t.t) &&
         SameBits(s.color, t.color) && SameBits(s.bias, t.bias) && SameBits(s.fs, t.fs) &&
         SameBits(s.ft, t.ft) && SameBits(s.fc, t.fc) && std::memcmp(&s.q, &t.q, sizeof(s.q)) == 0 &&
         s.ox == t.ox && s.oy == t.oy && s.flatColor == t.flatColor && s.gouraud == t.gouraud &&
         s.format == t.format && SameTexture(s.tex[0], t.tex[0]) && SameTexture(s.tex[1], t.tex[1]) &&
         SameState(*s.state, *t.state);
}

// Rows per band of deferred drawing: a band of a 1920-pixel target stays in the core's cache.
constexpr int kBandRows = 16;

// Pixels of drawing worth waking one more thread for: below that the wake-up costs more than
// the thread takes off the others.
constexpr std::int64_t kPixelsPerThread = 256 * 1024;

// Negative until first needed; RasterThreads then fills in the default.
std::atomic<int> gRasterThreads{-1};
// A number that was asked for is used for every flush; the default suits it to the work.
std::atomic<bool> gRasterThreadsAsked{false};

// A positive number in the environment counts as asked for and is capped at 256. Other text, zero
// or a negative number falls back to the processor count.
int DefaultThreads() {
  if (const char* env = std::getenv("KIVO_RASTER_THREADS")) {
    const int n = std::atoi(env);
    if (n > 0) {
      gRasterThreadsAsked = true;
      return std::min(n, 256);
    }
  }
  gRasterThreadsAsked = false;
  // hardware_concurrency may report 0 when the count is unknown, so at least one thread is
  // assumed.
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// The pixels a job covers: its triangle's area, or the rows and columns of a clear.
std::int64_t JobPixels(const RasterJob& job) {
  if (job.clear) {
    return static_cast<std::int64_t>(std::max(job.last - job.first, 0)) *
           std::max(job.clipRight - job.clipLeft, 0);
  }
  // Twice the signed area in units of 1/256 by 1/256 pixel. A right triangle of 10 by 10 pixels
  // gives 6553600, and divided by 131072 that is 50. Clipping is ignored, as the number just
  // guides the choice of threads.
  const std::int64_t cross =
      (job.X[1] - job.X[0]) * (job.Y[2] - job.Y[0]) - (job.X[2] - job.X[0]) * (job.Y[1] - job.Y[0]);
  return std::abs(cross) / (2 * static_cast<std::int64_t>(kSubPixel) * kSubPixel);
}

} // namespace

// Zero or less goes back to the default, and with it to a thread count that follows the amount of
// work in each flush.
void SetRasterThreads(int count) {
  if (count <= 0) {
    gRasterThreads = DefaultThreads();
  } else {
    gRasterThreadsAsked = true;
    gRasterThreads = std::min(count, 256);
  }
}

int RasterThreads() {
  int n = gRasterThreads;
  if (n < 0) {
    n = DefaultThreads();
    gRasterThreads = n;
  }
  return n;
}

// Reports AVX2 after asking the processor at run time. SSE2 rests on the compiler's target, since
// a program built for it cannot run without it.
SimdLevel DetectSimdLevel() {
#if defined(KIVO_RASTER_AVX2)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) {
    return SimdLevel::Avx2;
  }
#endif
#if defined(__SSE2__)
  return SimdLevel::Sse2;
#else
  return SimdLevel::Plain;
#endif
}

namespace {
// The process-wide switches below are atomic so that they can be set from another thread. This one
// is read for each triangle on the fast path, so a new limit applies to later draws and not to
// jobs already recorded.
std::atomic<SimdLevel> gSimdLimit{SimdLevel::Avx2};
std::atomic<bool> gReuseAllowed{true};
std::atomic<std::uint64_t> gPartialFlushes{0};
std::atomic<bool> gCheckReuse{false};
std::atomic<std::uint64_t> gReuseMismatches{0};
} // namespace

void LimitSimdLevel(SimdLevel level) {
  gSimdLimit = level;
}

void AllowFrameReuse(bool allow) {
  gReuseAllowed = allow;
}

std::uint64_t PartialFlushCount() {
  return gPartialFlushes;
}

void CheckFrameReuse(bool check) {
  gCheckReuse = check;
}

std::uint64_t FrameReuseMismatches() {
  return gReuseMismatches;
}

// The jobs of one flush and what they point to. Flush swaps the whole object with the previous
// one, so the addresses of recorded states stay valid across the swap.
struct Rasterizer::Recording {
  std::vector<RasterJob> jobs;
  std::size_t used = 0;
  // A deque, because jobs keep pointers into it and push_back on a deque does not move existing
  // elements; a vector would leave them dangling.
  std::deque<RasterState> states;
  bool stateRecorded = false; // the current state's copy is the last of `states`
  std::vector<std::vector<std::uint32_t>> bins;

  // Reuses the slots of earlier flushes, so used and not jobs.size() gives the number of valid
  // jobs. The returned reference holds until the next call, which may grow the vector.
  RasterJob& NewJob() {
    if (used == jobs.size()) {
      jobs.emplace_back();
    }
    RasterJob& job = jobs[used++];
    // Resets what an earlier flush left in the slot; SameJob compares fields that not every draw
    // sets.
    job = RasterJob{};
    return job;
  }
};

Rasterizer::Rasterizer() : mSimd(DetectSimdLevel()) {}

// Draws what is still recorded, so the target and the textures used must outlive the rasterizer or
// be flushed beforehand.
Rasterizer::~Rasterizer() {
  Flush();
}

// Takes the lower of the request and what the processor offers, which relies on the levels being
// declared from weakest to strongest.
void Rasterizer::SetSimdLevel(SimdLevel level) {
  mSimd = std::min(level, DetectSimdLevel());
  mSpanDirty = true;
}

// Switching off draws the recorded jobs first, so that they come before the immediate draws that
// follow.
void Rasterizer::SetDeferred(bool deferred) {
  if (!deferred) {
    Flush();
  } else if (mRecording == nullptr) {
    mRecording = std::make_unique<Recording>();
  }
  mDeferred = deferred;
}

bool Rasterizer::HasPending() const {
  return mRecording != nullptr && mRecording->used > 0;
}

// Copies the state once for a run of triangles drawn with it. SetState clears the flag, and so the
// next triangle makes a new copy.
const RasterState* Rasterizer::RecordedState() {
  if (!mRecording->stateRecorded) {
    mRecording->states.push_back(mState);
    mRecording->stateRecorded = true;
  }
  return &mRecording->states.back();
}

void Rasterizer::SetFrameReuse(bool reuse) {
  mReuse = reuse;
  if (!reuse) {
    mPrevious.reset();
  }
}

// Collects areas that other code wrote into the target, so the next drawing flush repaints them
// even when no job changed. Empty areas are ignored.
void Rasterizer::TargetChangedElsewhere(const RasterRect& area) {
  if (area.left < area.right && area.top < area.bottom) {
    mForeign.push_back(area);
  }
}

// For changes of unknown extent: the next drawing flush then redraws everything.
void Rasterizer::TargetReplacedElsewhere() {
  mForeignUnknown = true;
}

// Whether every pixel a job reaches is also reached by a job that replaces it: then the draws
// give the same pixels whatever the target held before them, and drawing them again changes
// nothing.
bool Rasterizer::ReplacesAllItReaches(const Recording& rec) {
  const RasterTarget& target = rec.jobs[0].target;
  bool anyReplaces = false;
  for (std::size_t i = 0; i < rec.used; ++i) {
    if (!SameTarget(rec.jobs[i].target, target)) {
      return false;
    }
    anyReplaces = anyReplaces || rec.jobs[i].replaces;
  }
  // Without a job that replaces, the jobs reach pixels that none does.
  return anyReplaces && CoverageHolds(rec, nullptr, RasterRect{0, 0, target.width, target.height});
}

// Checks the redrawn rectangles of a partial flush alone, using the bins Flush has just built. It
// must run before the recordings are swapped.
bool Rasterizer::ReplacesWithin(const Recording& rec, const std::vector<int>& bands) {
  for (int b : bands) {
    // Bands below every job have no bin: nothing reaches them.
    if (static_cast<std::size_t>(b) < rec.bins.size() &&
        !CoverageHolds(rec, &rec.bins[static_cast<std::size_t>(b)],
                       mBandDamage[static_cast<std::size_t>(b)])) {
      return false;
    }
  }
  return true;
}

// Marks covered pixels in two bitmaps, one for jobs that replace and one for the rest, and fails
// if a pixel is in the second but not the first. The order of the jobs does not matter: whatever
// comes before a pixel's last replacing job is hidden by it, and so is the former target content.
bool Rasterizer::CoverageHolds(const Recording& rec, const std::vector<std::uint32_t>* jobs,
                               const RasterRect& area) {
  // Whole 64-bit words per row and bitmap: 100 columns need 2, and 4 with both bitmaps, whose
  // words alternate.
  const int words = (area.right - area.left + 63) / 64;
  const std::size_t rowWords = static_cast<std::size_t>(std::max(words, 0)) * 2;
  mCoverage.assign(rowWords * static_cast<std::size_t>(std::max(area.bottom - area.top, 0)), 0);
  auto mark = [&](const RasterJob& job) {
    const int plane = job.replaces ? 1 : 0;
    ForEachRowSpan(job, area.top, area.bottom, area.left, area.right, [&](int y, int left, int right) {
      std::uint64_t* row = mCoverage.data() + static_cast<std::size_t>(y - area.top) * rowWords + plane;
      left -= area.left;
      right -= area.left;
      for (int w = left / 64; w <= (right - 1) / 64; ++w) {
        const int from = std::max(left - w * 64, 0);
        const int to = std::min(right - w * 64, 64);
        // A full word is handled apart, because shifting a 64-bit value by 64 is undefined.
        // Columns 60 to 70 give four bits from bit 60 in word 0 and six bits from bit 0 in word 1.
        const std::uint64_t bits = (to - from == 64 ? ~0ull : ((1ull << (to - from)) - 1) << from);
        row[static_cast<std::size_t>(w) * 2] |= bits;
      }
    });
  };
  if (jobs != nullptr) {
    for (std::uint32_t i : *jobs) {
      mark(rec.jobs[i]);
    }
  } else {
    for (std::size_t i = 0; i < rec.used; ++i) {
      mark(rec.jobs[i]);
    }
  }
  for (std::size_t i = 0; i < mCoverage.size(); i += 2) {
    // Even words hold the blending jobs and odd words the replacing ones, as chosen by plane
    // above.
    if ((mCoverage[i] & ~mCoverage[i + 1]) != 0) {
      return false;
    }
  }
  return true;
}

// Clips an area to the target and grows the rectangle of each band it touches. A band keeps one
// bounding rectangle, so two distant areas in the same band also cause the columns between them to
// be redrawn.
void Rasterizer::AddBandDamage(const RasterRect& area) {
  const RasterTarget& target = mRecording->jobs[0].target;
  const int left = std::max(area.left, 0);
  const int right = std::min(area.right, target.width);
  const int top = std::max(area.top, 0);
  const int bottom = std::min(area.bottom, target.height);
  if (left >= right || top >= bottom) {
    return;
  }
  for (int b = top / kBandRows; b <= (bottom - 1) / kBandRows; ++b) {
    RasterRect& band = mBandDamage[static_cast<std::size_t>(b)];
    const int bandTop = std::max(top, b * kBandRows);
    const int bandBottom = std::min(bottom, (b + 1) * kBandRows);
    if (band.left >= band.right) {
      band = {left, bandTop, right, bandBottom};
    } else {
      band = {std::min(band.left, left), std::min(band.top, bandTop), std::max(band.right, right),
              std::max(band.bottom, bandBottom)};
    }
  }
}

// Returns false when the whole target must be drawn. Otherwise it fills mBandDamage with what to
// redraw; empty rectangles throughout mean that nothing changed.
bool Rasterizer::FindChanges(const Recording& rec) {
  // The previous flush is kept only when its jobs replace every pixel they reach.
  if (!mReuse || !gReuseAllowed || mForeignUnknown || mPrevious == nullptr || mPrevious->used == 0 ||
      !SameTarget(mPrevious->jobs[0].target, rec.jobs[0].target)) {
    return false;
  }
  const Recording& prev = *mPrevious;
  const std::size_t n = prev.used;
  const std::size_t m = rec.used;
  std::size_t same = 0;
  // Skips the jobs both flushes have in common at the front, then at the back. If A B C D became A
  // X C D, one job matches in front and two behind, and the old bounds of B and the new bounds of
  // X are redrawn.
  while (same < n && same < m && SameJob(prev.jobs[same], rec.jobs[same])) {
    ++same;
  }
  std::size_t tail = 0;
  // Limiting the tail by what the front left over keeps a job from being matched twice when the
  // lists repeat or differ in length.
  while (tail < n - same && tail < m - same && SameJob(prev.jobs[n - 1 - tail], rec.jobs[m - 1 - tail])) {
    ++tail;
  }
  const RasterTarget& target = rec.jobs[0].target;
  for (std::size_t i = same; i < m - tail; ++i) {
    if (!SameTarget(rec.jobs[i].target, target)) {
      return false;
    }
  }
  mBandDamage.assign(static_cast<std::size_t>((target.height + kBandRows - 1) / kBandRows), RasterRect{});
  // A job that changed, came or went leaves its old and its new pixels to be drawn again; every
  // other pixel is reached by the same jobs in the same order as before.
  for (std::size_t i = same; i < n - tail; ++i) {
    AddBandDamage(JobBounds(prev.jobs[i]));
  }
  for (std::size_t i = same; i < m - tail; ++i) {
    AddBandDamage(JobBounds(rec.jobs[i]));
  }
  for (const RasterRect& area : mForeign) {
    AddBandDamage(area);
  }
  return true;
}

// Draws the recorded jobs, notes the drawn area in mDamage and decides whether the recording can
// serve as the base of the next comparison. With nothing pending it returns at once and leaves the
// damage and the noted outside changes as they were.
void Rasterizer::Flush() {
  if (!HasPending()) {
    return;
  }
  Recording& rec = *mRecording;
  mDamage.clear();
  // The noted outside changes are consumed by this call, which is why they are cleared right after
  // it, whether or not it found a partial redraw possible.
  const bool partial = FindChanges(rec);
  mForeign.clear();
  mForeignUnknown = false;
  int threads = RasterThreads();
  int rows = 0;
  std::int64_t pixels = 0;
  for (std::size_t i = 0; i < rec.used; ++i) {
    rows = std::max(rows, rec.jobs[i].last);
  }
  std::vector<int> bandsDrawn;
  if (partial) {
    gPartialFlushes.fetch_add(1, std::memory_order_relaxed);
    for (std::size_t b = 0; b < mBandDamage.size(); ++b) {
      const RasterRect& band = mBandDamage[b];
      if (band.left < band.right) {
        bandsDrawn.push_back(static_cast<int>(b));
        pixels += static_cast<std::int64_t>(band.right - band.left) * (band.bottom - band.top);
      }
    }
  } else {
    for (std::size_t i = 0; i < rec.used; ++i) {
      pixels += JobPixels(rec.jobs[i]);
    }
  }
  if (!gRasterThreadsAsked) {
    // A full 1920 by 1080 picture has 2073600 pixels and gets at most 1 + 7 = 8 threads, while a
    // few small triangles stay on the calling one.
    threads = static_cast<int>(std::min<std::int64_t>(threads, 1 + pixels / kPixelsPerThread));
  }
  const int bands = (rows + kBandRows - 1) / kBandRows;
  // The whole redraw the partial one stands for, onto a copy of the target as it is now.
  std::vector<std::uint8_t> whole;
  if (partial && gCheckReuse) {
    const RasterTarget& target = rec.jobs[0].target;
    const std::size_t bytes =
        static_cast<std::size_t>(target.pitch) * static_cast<std::size_t>(target.height);
    whole.assign(target.bits, target.bits + bytes);
    // This has to happen before the partial drawing touches the target. The jobs are copied so
    // that their target can point at the buffer instead.
    for (std::size_t i = 0; i < rec.used; ++i) {
      RasterJob job = rec.jobs[i];
      job.target.bits = whole.data();
      RunJob(job, job.first, job.last);
    }
  }
  // With a single band there is nothing to share out, so the jobs are drawn in order without
  // filling the bins.
  if (!partial && bands <= 1) {
    for (std::size_t i = 0; i < rec.used; ++i) {
      RunJob(rec.jobs[i], rec.jobs[i].first, rec.jobs[i].last);
    }
  } else if (partial && bandsDrawn.empty()) {
    // The same drawing onto the same pixels.
  } else {
    // Each band replays, in order, the jobs that reach it; one thread owns a band at a time, and
    // the band's rows stay in its cache. One thread takes the bands in turn.
    rec.bins.resize(static_cast<std::size_t>(std::max(bands, 1)));
    for (auto& bin : rec.bins) {
      bin.clear();
    }
    for (std::size_t i = 0; i < rec.used; ++i) {
      const RasterJob& job = rec.jobs[i];
      if (job.first >= job.last) {
        continue;
      }
      // A job is listed in each band it touches: rows 10 to 40 go into bands 0, 1 and 2. Adding
      // indices in recording order keeps the drawing order within each band.
      for (int b = job.first / kBandRows; b <= (job.last - 1) / kBandRows; ++b) {
        rec.bins[static_cast<std::size_t>(b)].push_back(static_cast<std::uint32_t>(i));
      }
    }
    if (partial) {
      RasterWorkers::Run(static_cast<int>(bandsDrawn.size()), threads, [&](int k) {
        const int band = bandsDrawn[static_cast<std::size_t>(k)];
        // Damage can lie below the lowest row that the present jobs reach, for example where a
        // former job is gone. Such a band has no bin and nothing to draw.
        if (static_cast<std::size_t>(band) >= rec.bins.size()) {
          return;
        }
        const RasterRect& area = mBandDamage[static_cast<std::size_t>(band)];
        for (std::uint32_t i : rec.bins[static_cast<std::size_t>(band)]) {
          RunJob(rec.jobs[i], area.top, area.bottom, area.left, area.right);
        }
      });
    } else {
      RasterWorkers::Run(bands, threads, [&rec](int band) {
        const int top = band * kBandRows;
        for (std::uint32_t i : rec.bins[static_cast<std::size_t>(band)]) {
          RunJob(rec.jobs[i], top, top + kBandRows);
        }
      });
    }
  }
  // Counts the pixels in which the partial redraw differs from the whole one, comparing all bytes
  // of a pixel.
  if (!whole.empty()) {
    const RasterTarget& target = rec.jobs[0].target;
    const int bpp = target.format == TargetFormat::X8R8G8B8 ? 4 : 2;
    std::uint64_t wrong = 0;
    for (int y = 0; y < target.height; ++y) {
      const std::uint8_t* a = target.bits + static_cast<std::ptrdiff_t>(y) * target.pitch;
      const std::uint8_t* b = whole.data() + static_cast<std::ptrdiff_t>(y) * target.pitch;
      for (int x = 0; x < target.width; ++x) {
        wrong += std::memcmp(a + x * bpp, b + x * bpp, static_cast<std::size_t>(bpp)) != 0;
      }
    }
    gReuseMismatches.fetch_add(wrong, std::memory_order_relaxed);
  }
  if (partial) {
    // Bands of one width, one under the other, make one rectangle.
    for (int b : bandsDrawn) {
      const RasterRect& area = mBandDamage[static_cast<std::size_t>(b)];
      if (!mDamage.empty() && mDamage.back().left == area.left && mDamage.back().right == area.right &&
          mDamage.back().bottom == area.top) {
        mDamage.back().bottom = area.bottom;
      } else {
        mDamage.push_back(area);
      }
    }
  } else {
    // Starts inverted, so that the first non-empty job sets all four sides. If no job has an
    // extent, no damage is reported.
    RasterRect all{1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
    for (std::size_t i = 0; i < rec.used; ++i) {
      const RasterRect r = JobBounds(rec.jobs[i]);
      if (r.left < r.right && r.top < r.bottom) {
        all = {std::min(all.left, r.left), std::min(all.top, r.top), std::max(all.right, r.right),
               std::max(all.bottom, r.bottom)};
      }
    }
    if (all.left < all.right) {
      mDamage.push_back(all);
    }
  }
  // The jobs are kept for the next flush to compare with where redrawing them changes nothing:
  // outside the damage a partial flush's jobs are the previous ones, which did.
  if (mReuse && (partial ? ReplacesWithin(rec, bandsDrawn) : ReplacesAllItReaches(rec))) {
    if (mPrevious == nullptr) {
      mPrevious = std::make_unique<Recording>();
    }
    // The two recordings trade places, which keeps the vectors' memory for the next frame. What is
    // now mRecording holds old jobs until it is reset below.
    std::swap(mRecording, mPrevious);
  } else {
    mPrevious.reset();
  }
  mRecording->used = 0;
  mRecording->states.clear();
  mRecording->stateRecorded = false;
}

// The recorded copy is dropped from use but not altered, since earlier jobs still point at it.
void Rasterizer::SetState(const RasterState& state) {
  mState = state;
  if (mRecording != nullptr) {
    mRecording->stateRecorded = false;
  }
  ChooseSpan();
}

// Decides once per state whether a specialised routine can stand in for GenericSpan, and which
// texture and blend mode it takes. Each early return leaves the generic routine selected; filter
// and diffuse mode depend on the triangle and are settled in RasterizeTriangle.
void Rasterizer::ChooseSpan() {
  mSpanDirty = false;
  const RasterState& st = mState;
  mSpanIsFast = false;
  if (mForceGeneric || mTarget.format != TargetFormat::X8R8G8B8) {
    return;
  }
  const StageState& s0 = st.stage[0];
  const StageState& s1 = st.stage[1];
  const bool s1Textured = s1.texture != nullptr && s1.texture->texels != nullptr && s1.texture->width > 0 &&
                          s1.texture->height > 0;
  // With its colour operation disabled, stage 1 is not run, whatever its alpha operation says.
  // Otherwise both operations must leave the current value alone.
  const bool s1PassesThrough =
      s1.colorOp == TexOp::Disable || (PassesCurrent(s1.colorOp, s1.colorArg1, s1.colorArg2, s1Textured) &&
                                       PassesCurrent(s1.alphaOp, s1.alphaArg1, s1.alphaArg2, s1Textured));
  if (!s1PassesThrough) {
    return;
  }
  int blend = kBlendGeneric;
  // Blending with One and Zero yields the source itself, so it counts as no blending and avoids
  // reading the target.
  if (!st.blendEnable || (st.srcBlend == BlendFactor::One && st.destBlend == BlendFactor::Zero)) {
    blend = kBlendReplace;
  } else if (st.srcBlend == BlendFactor::SrcAlpha && st.destBlend == BlendFactor::InvSrcAlpha) {
    blend = kBlendAlpha;
  } else if (st.srcBlend == BlendFactor::SrcAlpha && st.destBlend == BlendFactor::One) {
    blend = kBlendAdd;
  } else if (st.srcBlend == BlendFactor::One && st.destBlend == BlendFactor::One) {
    blend = kBlendOneOne;
  }
  if (blend == kBlendGeneric) {
    return;
  }
  const bool hasTexture = s0.texture != nullptr && s0.texture->texels != nullptr && s0.texture->width > 0 &&
                          s0.texture->height > 0;
  int tex = kTexNone;
  if (s0.colorOp == TexOp::Disable) {
    tex = kTexNone;
  } else if (IsTextureTimesDiffuse(s0.colorOp, s0.colorArg1, s0.colorArg2) &&
             IsTextureTimesDiffuse(s0.alphaOp, s0.alphaArg1, s0.alphaArg2)) {
    if (hasTexture && s0.texCoordIndex == 0) {
      if (s0.addressU != s0.addressV) {
        return;
      }
      const bool wrap = s0.addressU == Address::Wrap;
      // The fast wrapping samplers mask the index, which works for powers of two alone. Clamped
      // textures of other sizes stay on the fast path.
      if (wrap && !(IsPow2(s0.texture->width) && IsPow2(s0.texture->height))) {
        return;
      }
      tex = wrap ? kTexPointWrap : kTexPointClamp; // linear picked per triangle
    } else if (hasTexture) {
      return;
    }
  } else {
    return;
  }
  mSpanIsFast = true;
  mFastTexMode = tex;
  mFastBlendMode = blend;
}

// Limited by the target alone; the clip rectangle of the state is not applied. The rectangle
// excludes its right column and bottom row.
void Rasterizer::Clear(int left, int top, int right, int bottom, std::uint32_t argb) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, mTarget.width);
  bottom = std::min(bottom, mTarget.height);
  if (mTarget.bits == nullptr || left >= right || top >= bottom) {
    return;
  }
  RasterJob local;
  RasterJob& job = mDeferred ? mRecording->NewJob() : local;
  job.target = mTarget;
  job.clear = true;
  job.replaces = true;
  job.clearColor = argb;
  job.first = top;
  job.last = bottom;
  job.clipLeft = left;
  job.clipRight = right;
  if (!mDeferred) {
    RunJob(job, top, bottom);
  }
}

void Rasterizer::DrawTriangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c) {
  if (mTarget.bits == nullptr) {
    return;
  }
  if (mSpanDirty) {
    ChooseSpan();
  }
  // Must be decided here on the caller's vertex order: RasterizeTriangle sorts the corners, and
  // the winding is lost by then.
  if (mState.cull != Cull::None) {
    const float cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    // With y down, a positive cross product is clockwise on the screen.
    if ((mState.cull == Cull::Clockwise && cross > 0) ||
        (mState.cull == Cull::CounterClockwise && cross < 0)) {
      return;
    }
  }
  const float lo = -kGuardBand;
  const float hiX = static_cast<float>(mTarget.width) + kGuardBand;
  const float hiY = static_cast<float>(mTarget.height) + kGuardBand;
  for (const RasterVertex* v : {&a, &b, &c}) {
    // Written negated so that a NaN coordinate also takes the clipping path, where it counts as
    // outside, and does not reach the integer conversion.
    if (!(v->x >= lo && v->x <= hiX && v->y >= lo && v->y <= hiY)) {
      DrawClippedToGuardBand(a, b, c);
      return;
    }
  }
  RasterizeTriangle(a, b, c);
}

// Cuts the polygon at four planes in turn, swapping the two buffers after each. A triangle gains
// at most one corner per plane and so ends with at most seven, well within the buffers.
void Rasterizer::DrawClippedToGuardBand(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c) {
  ClipVertex bufA[16];
  ClipVertex bufB[16];
  int count = 3;
  bufA[0] = ToClip(a);
  bufA[1] = ToClip(b);
  bufA[2] = ToClip(c);
  const float lo = -kGuardBand;
  const float hiX = static_cast<float>(mTarget.width) + kGuardBand;
  const float hiY = static_cast<float>(mTarget.height) + kGuardBand;
  ClipVertex* in = bufA;
  ClipVertex* out = bufB;
  for (int plane = 0; plane < 4 && count >= 3; ++plane) {
    auto dist = [&](const ClipVertex& v) {
      switch (plane) {
      case 0:
        return v.x - lo;
      case 1:
        return hiX - v.x;
      case 2:
        return v.y - lo;
      default:
        return hiY - v.y;
      }
    };
    int n = 0;
    for (int i = 0; i < count; ++i) {
      const ClipVertex& p = in[(i + count - 1) % count];
      const ClipVertex& q = in[i];
      const float dp = dist(p);
      const float dq = dist(q);
      // NaN distances count as outside.
      const bool pin = dp >= 0;
      const bool qin = dq >= 0;
      // The inside corner is passed first whichever way the edge runs, as Cut expects. The
      // crossing is stored before the corner q, which keeps the polygon in order.
      if (pin != qin && n < 15) {
        out[n++] = pin ? Cut(p, q, dp, dq) : Cut(q, p, dq, dp);
      }
      if (qin && n < 15) {
        out[n++] = q;
      }
    }
    count = n;
    std::swap(in, out);
  }
  if (count < 3) {
    return;
  }
  const RasterVertex first = FromClip(in[0]);
  // The clipped polygon is convex, so a fan from its first corner covers it without overlap.
  for (int i = 1; i + 1 < count; ++i) {
    RasterizeTriangle(first, FromClip(in[i]), FromClip(in[i + 1]));
  }
}

void Rasterizer::RasterizeTriangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c) {
  struct P {
    std::int64_t X, Y;
    const RasterVertex* v;
  };
  P p[3] = {{std::llround(a.x * kSubPixel), std::llround(a.y * kSubPixel), &a},
            {std::llround(b.x * kSubPixel), std::llround(b.y * kSubPixel), &b},
            {std::llround(c.x * kSubPixel), std::llround(c.y * kSubPixel), &c}};
  // Top to bottom, and left to right at equal height, so that the long edge runs from p[0] to p[2]
  // and the result does not depend on the order in which the corners were passed.
  std::sort(p, p + 3, [](const P& l, const P& r) { return l.Y < r.Y || (l.Y == r.Y && l.X < r.X); });
  const std::int64_t cross = (p[1].X - p[0].X) * (p[2].Y - p[0].Y) - (p[2].X - p[0].X) * (p[1].Y - p[0].Y);
  // Covers corners that fell onto one line or point through snapping. Going on would divide by a
  // zero area in the planes.
  if (cross == 0) {
    return;
  }
  const RasterState& st = mState;
  // Pixel centres lie at whole coordinates. A corner at Y = 300, or 1.17 pixels, starts at row 2,
  // and one at Y = 768 ends before row 3, so triangles meeting at a horizontal border do not draw
  // a row twice.
  int rowBegin = static_cast<int>(CeilDiv(p[0].Y, kSubPixel));
  int rowMid = static_cast<int>(CeilDiv(p[1].Y, kSubPixel));
  int rowEnd = static_cast<int>(CeilDiv(p[2].Y, kSubPixel));
  const int clipTop = std::max(st.clipTop, 0);
  const int clipBottom = std::min(st.clipBottom, mTarget.height);
  const int clipLeft = std::max(st.clipLeft, 0);
  const int clipRight = std::min(st.clipRight, mTarget.width);
  const int first = std::max(rowBegin, clipTop);
  const int last = std::min(rowEnd, clipBottom);
  if (first >= last || clipLeft >= clipRight) {
    return;
  }

  // Attribute planes over the snapped positions.
  RasterJob local;
  RasterJob& job = mDeferred ? mRecording->NewJob() : local;
  job.target = mTarget;
  SpanSetup& S = job.setup;
  // mState may change before the flush, so a deferred job refers to a recorded copy. An immediate
  // one is finished before this function returns and can use mState itself.
  S.state = mDeferred ? RecordedState() : &st;
  S.format = mTarget.format;
  const double x0 = p[0].X / double(kSubPixel), y0 = p[0].Y / double(kSubPixel);
  const double x1 = p[1].X / double(kSubPixel), y1 = p[1].Y / double(kSubPixel);
  const double x2 = p[2].X / double(kSubPixel), y2 = p[2].Y / double(kSubPixel);
  const double area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
  auto plane = [&](double a0, double a1, double a2) {
    Plane pl;
    // Solves for the plane through the three corner values. Using the snapped positions makes the
    // plane agree with the edges that are actually walked.
    pl.a = ((a1 - a0) * (y2 - y0) - (a2 - a0) * (y1 - y0)) / area;
    pl.b = ((a2 - a0) * (x1 - x0) - (a1 - a0) * (x2 - x0)) / area;
    pl.c = a0 - pl.a * x0 - pl.b * y0;
    return pl;
  };
  const RasterVertex* v[3] = {p[0].v, p[1].v, p[2].v};
  {
    const double qMax = std::max({std::abs(v[0]->q), std::abs(v[1]->q), std::abs(v[2]->q)});
    const double qMin = std::min({v[0]->q, v[1]->q, v[2]->q});
    const double qTop = std::max({v[0]->q, v[1]->q, v[2]->q});
    // Compares the spread of q with its size. Values of 0.5, 0.5 and 0.500004 differ by less than
    // the allowed 0.000005 and are drawn affinely, with all weights set to 1.
    S.perspective = (qTop - qMin) > kAffineTolerance * qMax;
  }
  const double w0 = S.perspective ? v[0]->q : 1.0;
  const double w1 = S.perspective ? v[1]->q : 1.0;
  const double w2 = S.perspective ? v[2]->q : 1.0;
  if (S.perspective) {
    S.q = plane(w0, w1, w2);
  }

  // Colour: one value for the triangle when all corners agree or shading is flat.
  const std::uint32_t c0 = st.flatShade ? a.diffuse : v[0]->diffuse;
  S.gouraud = !st.flatShade && !(v[0]->diffuse == v[1]->diffuse && v[1]->diffuse == v[2]->diffuse);
  S.flatColor = c0;
  S.ox = static_cast<int>(std::floor(x0));
  S.oy = rowBegin;
  if (S.gouraud) {
    for (int k = 0; k < 4; ++k) {
      const int shift = 24 - 8 * k;
      // The added half makes the shift in PackColor round to nearest. It is multiplied by the
      // weight along with the channel, so the division by q brings it back unchanged.
      auto ch = [&](int i) { return double((v[i]->diffuse >> shift) & 255) * 65536.0 + 32768.0; };
      S.color[k] = plane(ch(0) * w0, ch(1) * w1, ch(2) * w2);
      S.fc[k] = ToFixedPlane(S.color[k], 0.0, S.ox, S.oy);
    }
  }

  // Textures of the stages that sample.
  bool linear[2] = {false, false};
  for (int stage = 0; stage < 2; ++stage) {
    const StageState& ss = st.stage[stage];
    if (ss.colorOp == TexOp::Disable || (stage == 1 && st.stage[0].colorOp == TexOp::Disable)) {
      break;
    }
    S.tex[stage] = MakeTexInfo(ss);
    if (!S.tex[stage].present) {
      continue;
    }
    const int set = ss.texCoordIndex & 1;
    const double W = S.tex[stage].width * kTexScale;
    const double H = S.tex[stage].height * kTexScale;
    S.s[stage] = plane(v[0]->u[set] * W * w0, v[1]->u[set] * W * w1, v[2]->u[set] * W * w2);
    S.t[stage] = plane(v[0]->v[set] * H * w0, v[1]->v[set] * H * w1, v[2]->v[set] * H * w2);
    bool useLinear = ss.magFilter == Filter::Linear;
    if (ss.minFilter != ss.magFilter) {
      // Minification when one pixel covers more than one texel.
      double sa = S.s[stage].a, sb = S.s[stage].b, ta = S.t[stage].a, tb = S.t[stage].b;
      if (S.perspective) {
        // Minification is judged once per triangle, with q taken at its centre, so that one filter
        // applies to all its pixels.
        const double qc = S.q.At((x0 + x1 + x2) / 3, (y0 + y1 + y2) / 3);
        sa /= qc;
        sb /= qc;
        ta /= qc;
        tb /= qc;
      }
      // The determinant is the texture area, in texels, that one pixel covers. A texture drawn at
      // half size on both axes gives 2 * 2 = 4 and takes the minification filter.
      const double texelsPerPixel = std::abs(sa * tb - sb * ta) / (kTexScale * kTexScale);
      if (texelsPerPixel > 1.0) {
        useLinear = ss.minFilter == Filter::Linear;
      }
    }
    linear[stage] = useLinear;
    S.tex[stage].linear = useLinear;
    // Half a texel to the left, and half a 1/256 step to round the filter's weights.
    S.bias[stage] = useLinear ? 32768.0 - 128.0 : 0.0;
    S.fs[stage] = ToFixedPlane(S.s[stage], S.bias[stage], S.ox, S.oy);
    S.ft[stage] = ToFixedPlane(S.t[stage], S.bias[stage], S.ox, S.oy);
  }

  SpanFn span = &GenericSpan;
  if (mSpanIsFast) {
    int tex = mFastTexMode;
    if (tex != kTexNone && linear[0]) {
      tex = tex == kTexPointWrap ? kTexLinearWrap : kTexLinearClamp;
    }
    int diff = kDiffGouraud;
    if (!S.gouraud) {
      diff = c0 == 0xFFFFFFFF ? kDiffWhite : ((c0 & 0x00FFFFFF) == 0x00FFFFFF ? kDiffAlphaOnly : kDiffFlat);
    }
    // Without a texture there is nothing to multiply, so white, alpha-only and flat colours share
    // one routine, which writes flatColor.
    if (tex == kTexNone && diff != kDiffGouraud) {
      diff = kDiffFlat;
    }
    // The columns the triangle may touch, a pixel wider on each side.
    const int left =
        std::max(clipLeft, static_cast<int>(FloorDiv(std::min({p[0].X, p[1].X, p[2].X}), kSubPixel)) - 1);
    const int right =
        std::min(clipRight - 1, static_cast<int>(CeilDiv(std::max({p[0].X, p[1].X, p[2].X}), kSubPixel)) + 1);
    // Judged over the clipped box and not the whole triangle, so a rounding error in the slopes
    // counts only as far as pixels are drawn.
    const bool oneToOne = tex != kTexNone && PlacesTexelsOneToOne(S, left, right, first, last - 1);
    span = FastSpans(std::min(mSimd, gSimdLimit.load(std::memory_order_relaxed)),
                     oneToOne)[tex][diff][mFastBlendMode];
    // An alpha blend replaces the target where the source alpha is 255: with an opaque texture and
    // a white or opaque flat colour. A Gouraud triangle is not examined and counts as blending,
    // which can cost reuse but not correctness.
    const bool opaqueColor = diff == kDiffWhite || (diff == kDiffFlat && (c0 >> 24) == 255);
    job.replaces = mFastBlendMode == kBlendReplace ||
                   (mFastBlendMode == kBlendAlpha && opaqueColor && (tex == kTexNone || S.tex[0].opaque));
  }

  job.span = span;
  for (int k = 0; k < 3; ++k) {
    job.X[k] = p[k].X;
    job.Y[k] = p[k].Y;
  }
  // A positive cross product of the sorted corners puts the middle one on the right: (0, 0), (10,
  // 5), (0, 10) gives 100, and the long edge is on the left.
  job.longIsLeft = cross > 0;
  job.first = first;
  job.last = last;
  job.rowMid = rowMid;
  job.clipLeft = clipLeft;
  job.clipRight = clipRight;
  if (!mDeferred) {
    RunJob(job, first, last);
  }
}

} // namespace d3d7
