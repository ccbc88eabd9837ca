// The device image's copies that do not map pixels one to one: at a fractional position, rotated,
// stretched and through a matrix.
#include "render/D3DInterface.h"
#include "render/DDImageLoops.h"
#include "render/MemoryImagePixels.h"

#include <cmath>

namespace Kivo {

using namespace DDLoops;

namespace {

// The division truncates: alpha 128 with channel 200 gives 25600 / 255 = 100.
std::uint32_t Premultiply(int alpha, int channel) {
  return static_cast<std::uint32_t>(alpha * channel / 255);
}

// The 565 or 555 spread form of an 0x00RRGGBB word.
std::uint32_t SpreadOfRgb(std::uint32_t c, Layout layout) {
  // Green moves to the upper half while red and blue stay in the lower one, which leaves at least
  // five empty bits above each field. One multiplication by a weight of up to 32 can then scale
  // all three channels without one running into the next.
  return layout == Layout::R565 ? ((c & 0xFC00) << 11) + ((c >> 3) & 0x1F) + ((c >> 8) & 0xF800)
                                : ((c >> 3) & 0x1F) + ((c >> 9) & 0x7C00) + ((c & 0xF800) << 10);
}

// What stays the same for every pixel of one rotated blit. The two pointers are borrowed from
// locals of RotatedSoftware and must outlive the scan. The white flag has no effect on additive
// drawing, which multiplies by the colour in any case.
struct RotatedParams {
  const View* view;
  const Words* source;
  Rect sourceRect;
  Color color;
  bool additive;
  bool white;
};

// One destination pixel from the bilinear sample at (u, v), 16.16 relative to the source rectangle.
std::uint32_t RotatedPixel(const RotatedParams& p, std::uint32_t d, int u, int v) {
  const View& view = *p.view;
  // The sample reads this texel and its right and lower neighbours without a bounds check, so u
  // and v must stay below the last column and row. RotatedScan limits its steps to keep that true.
  const int iu = (u >> 16) + p.sourceRect.mX;
  const int iv = (v >> 16) + p.sourceRect.mY;
  const std::uint32_t px[4] = {p.source->At(iu, iv), p.source->At(iu + 1, iv), p.source->At(iu, iv + 1),
                               p.source->At(iu + 1, iv + 1)};
  // Forcing the lowest bit on keeps the fraction between 1 and 0xFFFF. With a fraction of 0 in
  // both directions, the first product below would be 0x10000 * 0x10000, which wraps to 0 in 32
  // bits and would lose the texel.
  const std::uint32_t fx = (static_cast<std::uint32_t>(u) & 0xFFFE) + 1;
  const std::uint32_t fy = (static_cast<std::uint32_t>(v) & 0xFFFE) + 1;
  const std::uint32_t b[4] = {((0x10000 - fx) * (0x10000 - fy)) >> 16, (fx * (0x10000 - fy)) >> 16,
                              ((0x10000 - fx) * fy) >> 16, (fx * fy) >> 16};
  const bool colourised = !p.additive && !p.white;
  const auto colorAlpha = static_cast<std::uint32_t>(p.color.mAlpha);
  std::uint32_t w[4];
  std::uint32_t total = 0;
  for (int k = 0; k < 4; ++k) {
    // Each weight combines the bilinear share with the texel's own alpha, on a scale of 256.
    // Halfway between four opaque texels each weight truncates to 63, so the total is 252 and the
    // destination keeps 4/256.
    w[k] = (b[k] * (px[k] >> 24)) >> 16;
    if (colourised) {
      w[k] = (w[k] * colorAlpha) >> 8;
    }
    total += w[k];
  }
  const std::uint32_t dw = 256 - total;
  std::uint32_t sum[3] = {0, 0, 0}; // channel fields in place, times the weights
  std::uint32_t sum8[3] = {0, 0, 0};
  for (int k = 0; k < 4; ++k) {
    sum[0] += (px[k] & 0x00FF0000u) * w[k];
    sum[1] += (px[k] & 0x0000FF00u) * w[k];
    sum[2] += (px[k] & 0x000000FFu) * w[k];
    sum8[0] += ((px[k] >> 16) & 0xFF) * w[k];
    sum8[1] += ((px[k] >> 8) & 0xFF) * w[k];
    sum8[2] += (px[k] & 0xFF) * w[k];
  }
  // The bit just above each channel's product of 8-bit field and 8-bit weight. Subtracting the
  // channel's width gives the shift that leaves a value of that width: for 5-bit red, 32 - 5 = 27.
  const int top[3] = {32, 24, 16};
  std::uint32_t out = 0;
  if (p.additive) {
    const std::uint32_t c[3] = {Premultiply(p.color.mAlpha, p.color.mRed),
                                Premultiply(p.color.mAlpha, p.color.mGreen),
                                Premultiply(p.color.mAlpha, p.color.mBlue)};
    for (int k = 0; k < 3; ++k) {
      const int dshift = top[k] - view.bits[k];
      const std::uint32_t field = (d & view.mask[k]) >> view.shift[k];
      // Red's weighted sum already uses the top of the 32 bits, so it is shifted down before the
      // colour is multiplied in. Green and blue have room for the product and keep their precision
      // by shifting afterwards.
      const std::uint32_t added = k == 0 ? ((sum[0] >> dshift) * c[0]) >> 8 : (sum[k] * c[k]) >> (dshift + 8);
      out |= static_cast<std::uint32_t>(view.clamp[k][added + field]) << view.shift[k];
    }
    return out;
  }
  if (colourised) {
    const int channel[3] = {p.color.mRed, p.color.mGreen, p.color.mBlue};
    for (int k = 0; k < 3; ++k) {
      const int dshift = top[k] - view.bits[k];
      // The weight's 8 bits are dropped first to make room for the colour factor. That factor is
      // channel + 1, so 255 multiplies by 256 and leaves the channel at full strength.
      out |= ((((sum[k] >> 8) * static_cast<std::uint32_t>(channel[k] + 1)) >> dshift) << view.shift[k]) +
             ((((d & view.mask[k]) * dw) >> 8) & view.mask[k]);
    }
    return out;
  }
  const bool spread = view.layout == Layout::R565 || view.layout == Layout::R555;
  if (ScreenMasksDescending && spread) {
    const std::uint32_t rgb = ((sum8[0] >> 8) << 16) | ((sum8[1] >> 8) << 8) | (sum8[2] >> 8);
    const std::uint32_t t = SpreadOfRgb(rgb, view.layout);
    // The destination weight is cut to 5 bits, at most 256 >> 3 = 32, so that the spread pixel can
    // be scaled in one multiplication. Pack then folds green back between red and blue.
    return View::Pack((((view.Spread(d) * (dw >> 3)) >> 5) & view.SpreadMask()) + t);
  }
  // With 32 bits and descending masks the channels are taken as plain bytes at 16, 8 and 0,
  // without using the view's masks and shifts. Other layouts fall through to the general loop
  // below.
  if (ScreenMasksDescending && view.layout == Layout::Bits32) {
    const std::uint32_t dc[3] = {(d >> 16) & 0xFF, (d >> 8) & 0xFF, d & 0xFF};
    std::uint32_t ch[3];
    for (int k = 0; k < 3; ++k) {
      ch[k] = (sum8[k] >> 8) + ((dc[k] * dw) >> 8);
    }
    return (ch[0] << 16) | (ch[1] << 8) | ch[2];
  }
  for (int k = 0; k < 3; ++k) {
    const int dshift = top[k] - view.bits[k];
    out |= ((sum[k] >> dshift) << view.shift[k]) + ((((d & view.mask[k]) * dw) >> 8) & view.mask[k]);
  }
  return out;
}

template <typename Pixel>
void RotatedScan(const RotatedParams& p, const DoubleRect& bounds, float x, float y, double angle, float cx,
                 float cy) {
  // The scan walks destination rows and maps them back into the source. One step to the right
  // moves the sample by (cos, sin) in 16.16, so a row needs just a start point, a step and the
  // range of steps whose samples lie inside the source.
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const int du = static_cast<int>(c * 65536);
  const int dv = static_cast<int>(s * 65536);
  const int x0 = static_cast<int>(bounds.mX);
  const int y0 = static_cast<int>(bounds.mY);
  const int last = static_cast<int>(bounds.mWidth - 1.0);
  const int w = p.sourceRect.mWidth;
  const int h = p.sourceRect.mHeight;
  const View& view = *p.view;
  for (int r = 0; r < bounds.mHeight; ++r) {
    const int row = y0 + r;
    const float a = static_cast<float>(x0) - cx - x;
    const float b = static_cast<float>(row) - cy - y;
    // The point is taken relative to the rotation centre, turned, and moved back by the centre.
    // Without rotation this leaves x0 - x: a picture at 9.5 drawn from column 10 starts at u =
    // 0.5, or 0x8000.
    const int u0 = static_cast<int>((a * c - b * s + cx) * 65536);
    const int v0 = static_cast<int>((a * s + b * c + cy) * 65536);
    int s0 = 0;
    int e0 = last;
    if (du <= -1) {
      if (u0 < 0) {
        continue;
      }
      // Dividing by a negative step swaps the limits: the source's right edge now sets the first
      // step and its left edge the last.
      s0 = std::max(s0, ((w << 16) - u0 - 0x27FFF) / du);
      e0 = std::min(e0, (0x7FFF - u0) / du);
    } else if (du >= 1) {
      if ((u0 >> 16) >= w - 1) {
        continue;
      }
      s0 = std::max(s0, (0x10000 - u0) / du);
      // The last step must leave a column to the right for the bilinear read. For w = 64, u0 =
      // 0x8000 and du = 0x10000 this gives 62, where u is 62.5 and the sample reads columns 62 and
      // 63.
      e0 = std::min(e0, ((w << 16) - u0 - 0x17FFF) / du);
    } else if (u0 < 0 || u0 >= (w << 16) - 0x10000) {
      continue;
    }
    if (dv <= -1) {
      if (v0 < 0) {
        continue;
      }
      s0 = std::max(s0, ((h << 16) - v0 - 0x27FFF) / dv);
      e0 = std::min(e0, -(v0 / dv));
    } else if (dv >= 1) {
      if ((v0 >> 16) >= h - 1) {
        continue;
      }
      s0 = std::max(s0, (0x10000 - v0) / dv);
      e0 = std::min(e0, ((h << 16) - v0 - 0x17FFF) / dv);
    } else if (v0 < 0 || v0 >= (h << 16) - 0x10000) {
      continue;
    }
    if (s0 > e0) {
      continue;
    }
    Pixel* dest = reinterpret_cast<Pixel*>(view.base + static_cast<std::ptrdiff_t>(row) * view.pitch) + x0;
    for (int i = s0; i <= e0; ++i) {
      dest[i] =
          static_cast<Pixel>(RotatedPixel(p, static_cast<std::uint32_t>(dest[i]), u0 + i * du, v0 + i * dv));
    }
  }
}

template <typename Pixel>
void StretchRows(const View& v, const Words& src, const Rect& sourceBounds, const Rect& clipped,
                 const DoubleRect& s, const Color& color, int drawMode, bool mirrored) {
  // Nearest-pixel stepping in 16.16: 32 source columns over 64 destination columns give a step of
  // 0x8000, so each source column is used twice.
  const int stepX = static_cast<int>(s.mWidth * 65536 / clipped.mWidth);
  const int stepY = static_cast<int>(s.mHeight * 65536 / clipped.mHeight);
  int ry = static_cast<int>(s.mY * 65536);
  const int rx0 = static_cast<int>(s.mX * 65536);
  const bool white = color.IsWhite();
  const auto ca = static_cast<std::uint32_t>(color.mAlpha);
  const std::uint32_t c[3] = {Premultiply(color.mAlpha, color.mRed), Premultiply(color.mAlpha, color.mGreen),
                              Premultiply(color.mAlpha, color.mBlue)};
  const int maxX = sourceBounds.mX + sourceBounds.mWidth - 1;
  const int maxY = sourceBounds.mY + sourceBounds.mHeight - 1;
  for (int row = 0; row < clipped.mHeight; ++row, ry += stepY) {
    Pixel* dest = reinterpret_cast<Pixel*>(v.base + static_cast<std::ptrdiff_t>(clipped.mY + row) * v.pitch);
    // The clamp catches positions that rounding puts past an edge. StretchFastSoftware passes the
    // whole source image as the limit, not the source rectangle.
    const int sy = std::clamp(ry >> 16, sourceBounds.mY, maxY);
    int rx = rx0;
    for (int col = 0; col < clipped.mWidth; ++col, rx += stepX) {
      const int sx = std::clamp(rx >> 16, sourceBounds.mX, maxX);
      const std::uint32_t n = src.At(sx, sy);
      // Mirroring leaves the source walk alone and fills the row from its right end: with
      // clipped.mX 10 and width 4, column 0 lands on 13.
      Pixel& out = dest[mirrored ? clipped.mX + clipped.mWidth - 1 - col : clipped.mX + col];
      const auto d = static_cast<std::uint32_t>(out);
      std::uint32_t result = 0;
      if (drawMode == DRAWMODE_ADDITIVE) {
        if (n == 0) {
          continue;
        }
        for (int k = 0; k < 3; ++k) {
          const std::uint32_t m = v.mask[k];
          const int h = v.shift[k];
          const std::uint32_t index =
              white ? ((d & m) + (n & m)) >> h : ((d & m) >> h) + ((((n & m) >> h) * c[k]) >> 8);
          result |= static_cast<std::uint32_t>(v.clamp[k][index]) << h;
        }
      } else if (white) {
        // A native word has its alpha in the top byte and colours already multiplied by it, so the
        // word is added as it is and just the destination is scaled. For 16-bit pixels the final
        // cast drops the alpha byte.
        const std::uint32_t a = n >> 24;
        if (a == 0) {
          continue;
        }
        for (int k = 0; k < 3; ++k) {
          result += ((d & v.mask[k]) * (256 - a) >> 8) & v.mask[k];
        }
        result += n;
      } else {
        // Texel alpha and colour alpha combine into the share taken from the destination: 128 and
        // 128 give 64. The source needs no further alpha factor, since both its fields and c are
        // already multiplied by theirs.
        const std::uint32_t k2 = (n >> 24) * ca / 255;
        if (k2 == 0) {
          continue;
        }
        for (int k = 0; k < 3; ++k) {
          result += (((d & v.mask[k]) * (256 - k2) + (n & v.mask[k]) * c[k]) >> 8) & v.mask[k];
        }
      }
      out = static_cast<Pixel>(result);
    }
  }
}

} // namespace

void DDImage::BlitFloat(Image* source, float x, float y, const Rect& sourceRect, const Rect& clipRect,
                        const Color& color, int drawMode) {
  if (UsesD3D()) {
    auto* src = dynamic_cast<MemoryImage*>(source);
    if (src == nullptr) {
      return;
    }
    const DoubleRect r(x, y, sourceRect.mWidth, sourceRect.mHeight);
    const DoubleRect clip(clipRect.mX, clipRect.mY, clipRect.mWidth, clipRect.mHeight);
    const DoubleRect visible = IntersectDoubleRect(r, clip);
    // The intersection cannot be larger than the picture, so equal sizes mean that nothing is
    // clipped and the plain blit will do. An empty intersection draws nothing.
    if (visible.mWidth == r.mWidth && visible.mHeight == r.mHeight) {
      mDisplay->mD3D->Blit(src, x, y, sourceRect, color, drawMode);
    } else if (visible.mWidth != 0 && visible.mHeight != 0) {
      mDisplay->mD3D->BlitFloat(src, x, y, sourceRect, clipRect, color, drawMode);
    }
    return;
  }
  // Without Direct3D, a rotation by 0 gives the fractional position its bilinear sampling.
  BlitRotated(source, x, y, sourceRect, clipRect, color, drawMode, 0.0, 0.0f, 0.0f);
}

void DDImage::BlitRotated(Image* source, float x, float y, const Rect& sourceRect, const Rect& clipRect,
                          const Color& color, int drawMode, double angle, float centerX, float centerY) {
  // Blending reads the destination, which an image marked mNoReadBack does not allow.
  if (mNoReadBack) {
    return;
  }
  ScanAlpha();
  if (UsesD3D()) {
    if (auto* src = dynamic_cast<MemoryImage*>(source)) {
      mDisplay->mD3D->BlitRotated(src, x, y, clipRect, color, drawMode, centerX, centerY, sourceRect, angle);
    }
    return;
  }
  // The loops in this file blend colour channels and work out no alpha for the destination, so an
  // image with transparency of its own goes to the base class. ScanAlpha has to run before these
  // flags are read.
  if (mHasTrans || mHasAlpha || mDisplay == nullptr || mDisplay->mIs3D) {
    MemoryImage::BlitRotated(source, x, y, sourceRect, clipRect, color, drawMode, angle, centerX, centerY);
    return;
  }
  auto* src = dynamic_cast<MemoryImage*>(source);
  if (src == nullptr) {
    return;
  }
  RotatedSoftware(src, x, y, sourceRect, clipRect, color, drawMode, angle, centerX, centerY);
}

void DDImage::RotatedSoftware(MemoryImage* src, float x, float y, const Rect& sourceRect,
                              const Rect& clipRect, const Color& color, int drawMode, double angle,
                              float centerX, float centerY) {
  DoubleRect bounds;
  // RotatedScan writes without checking the surface's edges, so the clip is cut to the image
  // before the bounds are worked out from it.
  const Rect clip = RectIntersection(clipRect, Rect(0, 0, mWidth, mHeight));
  if (!PixelMath::InsideImage(sourceRect, src->mWidth, src->mHeight) ||
      !RotatedBounds(x, y, sourceRect, clip, angle, centerX, centerY, bounds)) {
    return;
  }
  src->ScanAlpha();
  Words words;
  // The lock comes last in this condition, so a source without pixels returns with nothing to
  // unlock.
  if (!ArgbWords(*src, words) || !LockPixels()) {
    return;
  }
  const View v = MakeView(*this, *mDisplay);
  const RotatedParams p{&v, &words, sourceRect, color, drawMode != DRAWMODE_NORMAL, color.IsWhite()};
  if (!p.additive || v.clamp[0] != nullptr) {
    if (v.Is16()) {
      RotatedScan<std::uint16_t>(p, bounds, x, y, angle, centerX, centerY);
    } else if (v.layout == Layout::Bits32) {
      RotatedScan<std::uint32_t>(p, bounds, x, y, angle, centerX, centerY);
    }
  }
  UnlockPixels();
  DiscardMemoryPixels();
}

void DDImage::BlitStretched(Image* source, const Rect& destRect, const Rect& sourceRect, const Rect& clipRect,
                            const Color& color, int drawMode, bool fast) {
  ScanAlpha();
  auto* src = dynamic_cast<MemoryImage*>(source);
  if (UsesD3D()) {
    if (src != nullptr) {
      mDisplay->mD3D->BlitStretched(destRect, sourceRect, src, clipRect, color, drawMode, false);
    }
    return;
  }
  if (src == nullptr || mDisplay == nullptr ||
      !PixelMath::InsideImage(sourceRect, src->mWidth, src->mHeight)) {
    return;
  }
  const Rect clip = RectIntersection(clipRect, Rect(0, 0, mWidth, mHeight));
  Rect clipped;
  DoubleRect s;
  if (!ClipStretch(destRect, sourceRect, clip, clipped, s) || s.mWidth <= 0 || s.mHeight <= 0) {
    return;
  }
  if (!fast) {
    if (mHasTrans || mHasAlpha || mDisplay->mIs3D) {
      MemoryImage::BlitStretched(source, destRect, sourceRect, clipRect, color, drawMode, false);
      return;
    }
    MemoryImage temporary(nullptr);
    temporary.Create(clipped.mWidth, clipped.mHeight);
    // Just the visible part is resampled, at its final size; Blit then applies colour and draw
    // mode one to one.
    temporary.StretchFiltered(src, Rect(0, 0, clipped.mWidth, clipped.mHeight), s);
    Blit(&temporary, clipped.mX, clipped.mY, Rect(0, 0, clipped.mWidth, clipped.mHeight), color, drawMode);
    DiscardMemoryPixels();
    return;
  }
  auto* deviceSource = dynamic_cast<DDImage*>(source);
  // A surface copy can neither tint nor blend, so it is used just for an opaque device source
  // drawn in white and normal mode. Its source edges are cut to whole pixels: 2.7 with width 5.6
  // becomes 2 to 8.
  if (deviceSource != nullptr && color.IsWhite() && drawMode == DRAWMODE_NORMAL && !deviceSource->mHasAlpha &&
      deviceSource->EnsureSurface() != nullptr && EnsureSurface() != nullptr) {
    // Read before the copy because the lock count may differ afterwards. The memory pixels are
    // kept in one case: the image was locked on entry and is no longer locked after the copy.
    const bool locked = mLockCount > 0;
    SurfaceCopy(deviceSource,
                RECT{clipped.mX, clipped.mY, clipped.mX + clipped.mWidth, clipped.mY + clipped.mHeight},
                RECT{static_cast<LONG>(s.mX), static_cast<LONG>(s.mY), static_cast<LONG>(s.mX + s.mWidth),
                     static_cast<LONG>(s.mY + s.mHeight)});
    if (!locked || mLockCount > 0) {
      DiscardMemoryPixels();
    }
    return;
  }
  StretchFastSoftware(src, clipped, s, color, drawMode, false);
}

// The unnamed last parameter is ignored: in software a mirrored stretch takes the nearest-pixel
// path whatever the caller asks for.
void DDImage::BlitStretchedMirrored(Image* source, const Rect& destRect, const Rect& sourceRect,
                                    const Rect& clipRect, const Color& color, int drawMode, bool) {
  auto* src = dynamic_cast<MemoryImage*>(source);
  if (UsesD3D()) {
    if (src != nullptr) {
      mDisplay->mD3D->BlitStretched(destRect, sourceRect, src, clipRect, color, drawMode, true);
    }
    return;
  }
  if (src == nullptr || mDisplay == nullptr ||
      !PixelMath::InsideImage(sourceRect, src->mWidth, src->mHeight)) {
    return;
  }
  const Rect clip = RectIntersection(clipRect, Rect(0, 0, mWidth, mHeight));
  Rect clipped;
  DoubleRect s;
  if (!ClipStretchMirrored(destRect, sourceRect, clip, clipped, s) || s.mWidth <= 0 || s.mHeight <= 0) {
    return;
  }
  StretchFastSoftware(src, clipped, s, color, drawMode, true);
}

void DDImage::StretchFastSoftware(MemoryImage* src, const Rect& clipped, const DoubleRect& s,
                                  const Color& color, int drawMode, bool mirrored) {
  src->ScanAlpha();
  Words words;
  // An empty source has to stop here, because StretchRows would otherwise call std::clamp with an
  // upper limit of -1 below its lower limit of 0.
  if (!NativeWords(*src, mDisplay, words) || src->mWidth <= 0 || src->mHeight <= 0) {
    return;
  }
  EnsureSurface();
  if (!LockPixels()) {
    return;
  }
  const View v = MakeView(*this, *mDisplay);
  const Rect bounds(0, 0, src->mWidth, src->mHeight);
  if (drawMode != DRAWMODE_ADDITIVE || v.clamp[0] != nullptr) {
    if (v.Is16()) {
      StretchRows<std::uint16_t>(v, words, bounds, clipped, s, color, drawMode, mirrored);
    } else if (v.layout == Layout::Bits32) {
      StretchRows<std::uint32_t>(v, words, bounds, clipped, s, color, drawMode, mirrored);
    }
  }
  UnlockPixels();
  DiscardMemoryPixels();
}

void DDImage::BlitTransformed(Image* source, float x, float y, const Matrix3x3& matrix, const Rect& clipRect,
                              const Color& color, int drawMode, const Rect& sourceRect, bool linearBlend) {
  auto* src = dynamic_cast<MemoryImage*>(source);
  if (UsesD3D()) {
    if (src != nullptr) {
      mDisplay->mD3D->BlitTransformed(matrix, src, &clipRect, color, drawMode, sourceRect, x, y, true);
    }
    return;
  }
  if (src == nullptr || mDisplay == nullptr) {
    return;
  }
  EnsureSurface();
  if (!LockPixels()) {
    return;
  }
  const DDPIXELFORMAT& pf = mLockedDesc.ddpfPixelFormat;
  // A 16-bit surface must match all three masks to get a format code, while for 32 bits the depth
  // alone decides. Other layouts pass 0 on to SoftwareMatrixBlit.
  int format = 0;
  if (pf.dwRGBBitCount == 32) {
    format = POLY_FORMAT_888;
  } else if (pf.dwRGBBitCount == 16 && pf.dwRBitMask == 0xF800 && pf.dwGBitMask == 0x07E0 &&
             pf.dwBBitMask == 0x001F) {
    format = POLY_FORMAT_565;
  } else if (pf.dwRGBBitCount == 16 && pf.dwRBitMask == 0x7C00 && pf.dwGBitMask == 0x03E0 &&
             pf.dwBBitMask == 0x001F) {
    format = POLY_FORMAT_555;
  }
  SoftwareMatrixBlit(src, sourceRect, x, y, matrix, clipRect, color, mLockedDesc.lpSurface,
                     mLockedDesc.lPitch, format, linearBlend);
  UnlockPixels();
  DiscardMemoryPixels();
}

} // namespace Kivo
