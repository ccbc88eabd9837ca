// Rotated and fractional-position blits: bilinear sampling stepped in 16.16 fixed point.
#include "render/MemoryImage.h"

#include "render/FloatToInt.h"
#include "render/MemoryImagePixels.h"

#include <cmath>

namespace Kivo {

using namespace PixelMath;

// Draws a source rectangle rotated about a centre or at a fractional position, by walking
// destination pixels and sampling the source bilinearly. BlitRotated validates and clips,
// RotatedBounds gives the destination box, and RotateRows maps each of its rows back into the
// source, where SpanLimit narrows the row to pixels whose four samples exist. The forward mapping
// in RotatedBounds and the backward one in RotateRows must stay inverses, or the box would no
// longer fit the picture.
bool MemoryImage::RotatedBounds(float x, float y, const Rect& sourceRect, const Rect& clipRect, double angle,
                                float centerX, float centerY, DoubleRect& bounds) {
  const float theta = static_cast<float>(angle);
  const float c = std::cos(theta);
  const float s = std::sin(theta);
  const float w = static_cast<float>(sourceRect.mWidth);
  const float h = static_cast<float>(sourceRect.mHeight);
  const float corners[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  double minX = 10000000, minY = 10000000, maxX = -10000000, maxY = -10000000;
  for (const auto& p : corners) {
    // Turns the corner about (x + centerX, y + centerY); with y pointing down, a positive angle
    // turns counterclockwise. A 10 x 4 rectangle with centre 0 and a quarter turn spans x 0 to 4
    // and y -10 to 0, relative to (x, y).
    double px = x + centerX + (p[0] - centerX) * c + (p[1] - centerY) * s;
    double py = y + centerY - (p[0] - centerX) * s + (p[1] - centerY) * c;
    minX = std::min(minX, px);
    maxX = std::max(maxX, px);
    minY = std::min(minY, py);
    maxY = std::max(maxY, py);
  }
  DoubleRect box(minX, minY, maxX - minX, maxY - minY);
  DoubleRect clip(clipRect.mX, clipRect.mY, clipRect.mWidth, clipRect.mHeight);
  bounds = IntersectDoubleRect(box, clip);
  return bounds.mWidth > 0 && bounds.mHeight > 0;
}

void MemoryImage::BlitFloat(Image* source, float x, float y, const Rect& sourceRect, const Rect& clipRect,
                            const Color& color, int drawMode) {
  // At angle 0 the centre cancels out of the mapping, so 0 serves for any picture.
  BlitRotated(source, x, y, sourceRect, clipRect, color, drawMode, 0.0, 0.0f, 0.0f);
}

namespace {

// Narrows [first, last] so that the 2 x 2 footprint stays inside the source rectangle along one
// axis; false when the row has nothing to draw.
bool SpanLimit(std::int64_t p, std::int64_t dp, std::int64_t size, bool vertical, std::int64_t& first,
               std::int64_t& last) {
  const std::int64_t one = 0x10000;
  if (dp > 0) {
    if ((p >> 16) >= size - 1) {
      return false;
    }
    // Example: p = 0, dp = 0x10000 and size = 10 give first = 1 and last = 557057 / 65536 = 8,
    // whose footprint ends on source pixel 9.
    first = std::max(first, std::max<std::int64_t>(0, (one - p) / dp));
    last = std::min(last, (size * one - p - 0x17FFF) / dp);
  } else if (dp < 0) {
    if (p < 0) {
      return false;
    }
    first = std::max(first, (size * one - p - 0x27FFF) / dp);
    last = std::min(last, vertical ? -(p / dp) : (0x7FFF - p) / dp);
  } else if (p < 0 || p >= (size - 1) * one) {
    // Without movement along this axis the whole row is either in or out, and there is no dp to
    // divide by.
    return false;
  }
  return first <= last;
}

struct Tint {
  bool white;
  std::uint32_t alpha, red, green, blue; // the colour
  std::uint32_t addR, addG, addB;        // additive factors alpha x channel / 255
};

template <bool Palette, bool Additive, bool White>
void RotateRows(std::uint32_t* bits, int destWidth, const SourcePixels& in, const Rect& s,
                const DoubleRect& box, float x, float y, float centerX, float centerY, double angle,
                const Tint& tint) {
  const double c = std::cos(angle);
  const double sn = std::sin(angle);
  const std::int64_t du = static_cast<std::int32_t>(c * 65536.0);
  const std::int64_t dv = static_cast<std::int32_t>(sn * 65536.0);
  // The box lies inside the clip, so truncating start and size cannot pass its far edges: a start
  // of 3.7 and a width of 10.9 give columns 3 to 12.
  const int x0 = static_cast<int>(box.mX);
  const int top = static_cast<int>(box.mY);
  const int rows = static_cast<int>(box.mHeight);
  const std::int64_t boxWidth = static_cast<std::int64_t>(box.mWidth);
  const std::int64_t W = s.mWidth;
  const std::int64_t H = s.mHeight;
  const std::size_t sw = static_cast<std::size_t>(in.width);
  const double DX = x0 - centerX - x;
  for (int j = 0; j < rows; ++j) {
    const int row = top + j;
    const double DY = row - centerY - y;
    // Undoes the rotation for the row's first pixel; each step right then adds (cos, sin), held in
    // du and dv. Starting every row from the doubles keeps the truncation error of the steps from
    // building up down the picture.
    const std::int64_t u = TruncateTo<std::int32_t>((DX * c - DY * sn + centerX) * 65536.0);
    const std::int64_t v = TruncateTo<std::int32_t>((DX * sn + DY * c + centerY) * 65536.0);
    std::int64_t first = 0;
    std::int64_t last = boxWidth - 1;
    if (!SpanLimit(u, du, W, false, first, last) || !SpanLimit(v, dv, H, true, first, last)) {
      continue;
    }
    // Truncating divisions may leave one pixel too many at an end; never sample outside.
    auto inside = [&](std::int64_t i) {
      std::int64_t pu = (u + i * du) >> 16;
      std::int64_t pv = (v + i * dv) >> 16;
      return pu >= 0 && pu <= W - 2 && pv >= 0 && pv <= H - 2;
    };
    // Both coordinates change linearly along the row, so the pixels that pass form one unbroken
    // stretch and trimming the ends is enough. If none pass, first exceeds last and nothing is
    // drawn.
    while (first <= last && !inside(first)) {
      ++first;
    }
    while (first <= last && !inside(last)) {
      --last;
    }
    std::uint32_t* out = bits + static_cast<std::size_t>(row) * static_cast<std::size_t>(destWidth) + x0;
    std::int64_t pu = u + first * du;
    std::int64_t pv = v + first * dv;
    for (std::int64_t i = first; i <= last; ++i, pu += du, pv += dv) {
      const std::size_t at =
          static_cast<std::size_t>(s.mY + (pv >> 16)) * sw + static_cast<std::size_t>(s.mX + (pu >> 16));
      std::uint32_t p00, p01, p10, p11;
      if constexpr (Palette) {
        p00 = in.colors[in.indices[at]];
        p01 = in.colors[in.indices[at + 1]];
        p10 = in.colors[in.indices[at + sw]];
        p11 = in.colors[in.indices[at + sw + 1]];
      } else {
        p00 = in.bits[at];
        p01 = in.bits[at + 1];
        p10 = in.bits[at + sw];
        p11 = in.bits[at + sw + 1];
      }
      // The fraction is forced odd, so fx and gx stay within 1..0xFFFF and their products fit 32
      // bits. With a fraction of 0 on both axes, gx * gy would be 0x10000 * 0x10000 and wrap to 0.
      const std::uint32_t fx = (static_cast<std::uint32_t>(pu) & 0xFFFE) + 1;
      const std::uint32_t fy = (static_cast<std::uint32_t>(pv) & 0xFFFE) + 1;
      const std::uint32_t gx = 0x10000 - fx;
      const std::uint32_t gy = 0x10000 - fy;
      // Each weight includes its pixel's alpha, so transparent samples bring in no colour. Midway
      // between four opaque pixels each weight is 63 and T is 252.
      std::uint32_t w00 = (((gx * gy) >> 16) * Alpha(p00)) >> 16;
      std::uint32_t w01 = (((fx * gy) >> 16) * Alpha(p01)) >> 16;
      std::uint32_t w10 = (((gx * fy) >> 16) * Alpha(p10)) >> 16;
      std::uint32_t w11 = (((fx * fy) >> 16) * Alpha(p11)) >> 16;
      // Additive draws skip this because addR, addG and addB already contain the colour's alpha.
      if constexpr (!White && !Additive) {
        w00 = (w00 * tint.alpha) >> 8;
        w01 = (w01 * tint.alpha) >> 8;
        w10 = (w10 * tint.alpha) >> 8;
        w11 = (w11 * tint.alpha) >> 8;
      }
      const std::uint32_t T = w00 + w01 + w10 + w11;
      std::uint32_t sr = Red(p00) * w00 + Red(p01) * w01 + Red(p10) * w10 + Red(p11) * w11;
      std::uint32_t sg = Green(p00) * w00 + Green(p01) * w01 + Green(p10) * w10 + Green(p11) * w11;
      std::uint32_t sb = Blue(p00) * w00 + Blue(p01) * w01 + Blue(p10) * w10 + Blue(p11) * w11;
      std::uint32_t& d = out[i];
      if constexpr (Additive) {
        std::uint32_t ar = sr >> 8, ag = sg >> 8, ab = sb >> 8;
        if constexpr (!White) {
          ar = (ar * tint.addR) >> 8;
          ag = (ag * tint.addG) >> 8;
          ab = (ab * tint.addB) >> 8;
        }
        d = (d & 0xFF000000u) | (Saturate(Red(d) + ar) << 16) | (Saturate(Green(d) + ag) << 8) |
            Saturate(Blue(d) + ab);
        continue;
      } else {
        if constexpr (!White) {
          // Adding 1 lets a channel of 255 leave the sum unchanged.
          sr = (sr * (tint.red + 1)) >> 8;
          sg = (sg * (tint.green + 1)) >> 8;
          sb = (sb * (tint.blue + 1)) >> 8;
        }
        // Must precede the division below: over a pixel of alpha 0, k equals T and would be 0.
        if (T == 0) {
          continue;
        }
        // Truncation takes a few levels from four opaque samples, but untinted they still total at
        // least 251, so they are written as solid.
        if (T > 250) {
          d = Pack(255, Saturate(sr >> 8), Saturate(sg >> 8), Saturate(sb >> 8));
          continue;
        }
        const std::uint32_t da = Alpha(d);
        // k is the combined coverage plus one. Over alpha 0, T = 128 gives k = 128 and a stored
        // alpha of 127; dividing by k undoes the weighting, so a source red of 200 returns as
        // 25600 / 128 = 200. Over alpha 255, k is 256.
        const std::uint32_t k = 256 - (((256 - da) * (256 - T)) >> 8);
        const std::uint32_t keep = 256 - T;
        d = Pack(k - 1, Saturate((((Red(d) * da) >> 8) * keep + (sr & ~0xFFu)) / k),
                 Saturate((((Green(d) * da) >> 8) * keep + (sg & ~0xFFu)) / k),
                 Saturate((((Blue(d) * da) >> 8) * keep + (sb & ~0xFFu)) / k));
      }
    }
  }
}

} // namespace

void MemoryImage::BlitRotated(Image* source, float x, float y, const Rect& sourceRect, const Rect& clipRect,
                              const Color& color, int drawMode, double angle, float centerX, float centerY) {
  auto* src = dynamic_cast<MemoryImage*>(source);
  // Sampling reads 2 x 2 pixels, so a source side below 2 cannot be drawn. Non-finite values would
  // have no defined conversion to the integers used in RotateRows.
  if (src == nullptr || !InsideImage(sourceRect, src->mWidth, src->mHeight) || sourceRect.mWidth < 2 ||
      sourceRect.mHeight < 2 || !std::isfinite(angle) || !std::isfinite(x) || !std::isfinite(y) ||
      !std::isfinite(centerX) || !std::isfinite(centerY)) {
    return;
  }
  // RotateRows writes without checking bounds, so the caller's clip is first cut to this image.
  Rect clip = RectIntersection(clipRect, Rect(0, 0, mWidth, mHeight));
  DoubleRect box;
  if (!RotatedBounds(x, y, sourceRect, clip, angle, centerX, centerY, box)) {
    return;
  }
  std::uint32_t* bits = GetBits();
  SourcePixels in;
  if (bits == nullptr || !in.Open(*src)) {
    return;
  }
  Tint tint{color.IsWhite(),
            Channel(color.mAlpha),
            Channel(color.mRed),
            Channel(color.mGreen),
            Channel(color.mBlue),
            Channel(color.mAlpha) * Channel(color.mRed) / 255,
            Channel(color.mAlpha) * Channel(color.mGreen) / 255,
            Channel(color.mAlpha) * Channel(color.mBlue) / 255};
  // Any mode other than normal adds here, whereas Blit refuses modes it does not know.
  const bool additive = drawMode != DRAWMODE_NORMAL;
  const bool palette = in.IsPalette();
  auto run = [&](auto fn) { fn(bits, mWidth, in, sourceRect, box, x, y, centerX, centerY, angle, tint); };
  if (palette) {
    if (additive) {
      tint.white ? run(RotateRows<true, true, true>) : run(RotateRows<true, true, false>);
    } else {
      tint.white ? run(RotateRows<true, false, true>) : run(RotateRows<true, false, false>);
    }
  } else {
    if (additive) {
      tint.white ? run(RotateRows<false, true, true>) : run(RotateRows<false, true, false>);
    } else {
      tint.white ? run(RotateRows<false, false, true>) : run(RotateRows<false, false, false>);
    }
  }
  NoteBitsChanged();
}

} // namespace Kivo
