// Fills and one-to-one blits into a memory image's pixels.
#include "render/ImageRegistry.h"
#include "render/MemoryImage.h"
#include "render/MemoryImagePixels.h"

#include <cstring>

namespace Kivo {

using namespace PixelMath;

// Changes a memory image's pixels by filling, clearing and copying rectangles at whole-pixel
// positions. Blit drops unsuitable requests, clips the rest and hands matching rectangles to
// BlitNormal or BlitAdditive, which rely on that clipping and check no bounds themselves. Both
// read the source through SourcePixels, which serves palette and 32-bit pictures alike. Each path
// that reaches the pixel loops ends in NoteBitsChanged, after the writes; early returns write no
// pixels.
void MemoryImage::FillRect(const Rect& rect, const Color& color, int) {
  // Callers clip; the image's own bounds are still enforced so that nothing outside is written.
  Rect r = RectIntersection(rect, Rect(0, 0, mWidth, mHeight));
  if (r.mWidth <= 0 || r.mHeight <= 0) {
    return;
  }
  std::uint32_t a = Channel(color.mAlpha);
  // AlphaOver needs an alpha of at least 1: with 0 over a pixel of alpha 0 it would divide by
  // zero.
  if (a == 0) {
    return;
  }
  std::uint32_t* bits = GetBits();
  if (bits == nullptr) {
    return;
  }
  std::uint32_t cr = Channel(color.mRed), cg = Channel(color.mGreen), cb = Channel(color.mBlue);
  for (int y = r.mY; y < r.mY + r.mHeight; ++y) {
    std::uint32_t* row = bits + static_cast<std::size_t>(y) * static_cast<std::size_t>(mWidth) + r.mX;
    // A solid colour replaces the pixel whole, alpha included, so partly transparent pixels become
    // opaque.
    if (a == 255) {
      std::fill(row, row + r.mWidth, Pack(255, cr, cg, cb));
      continue;
    }
    for (int x = 0; x < r.mWidth; ++x) {
      row[x] = AlphaOver(cr, cg, cb, a, row[x]);
    }
  }
  NoteBitsChanged();
}

void MemoryImage::ClearRect(const Rect& rect) {
  Rect r = RectIntersection(rect, Rect(0, 0, mWidth, mHeight));
  if (r.mWidth <= 0 || r.mHeight <= 0) {
    return;
  }
  std::uint32_t* bits = GetBits();
  if (bits == nullptr) {
    return;
  }
  for (int y = r.mY; y < r.mY + r.mHeight; ++y) {
    std::uint32_t* row = bits + static_cast<std::size_t>(y) * static_cast<std::size_t>(mWidth) + r.mX;
    std::fill(row, row + r.mWidth, 0u);
  }
  NoteBitsChanged();
}

void MemoryImage::Blit(Image* source, int x, int y, const Rect& sourceRect, const Color& color,
                       int drawMode) {
  auto* src = dynamic_cast<MemoryImage*>(source);
  if (src == nullptr || (drawMode != DRAWMODE_NORMAL && drawMode != DRAWMODE_ADDITIVE)) {
    return;
  }
  // A source rectangle that reaches outside its image drops the whole blit; only the destination
  // side is clipped.
  if (!InsideImage(sourceRect, src->mWidth, src->mHeight)) {
    return;
  }
  // Keep the destination inside this image, moving the source with it.
  Rect placed(x, y, sourceRect.mWidth, sourceRect.mHeight);
  Rect d = RectIntersection(placed, Rect(0, 0, mWidth, mHeight));
  if (d.mWidth <= 0 || d.mHeight <= 0) {
    return;
  }
  // Example: a 10-wide rectangle placed at x = -3 leaves d.mX = 0 and a width of 7, so the source
  // starts 3 pixels further right.
  Rect s(sourceRect.mX + d.mX - x, sourceRect.mY + d.mY - y, d.mWidth, d.mHeight);
  if (drawMode == DRAWMODE_NORMAL) {
    BlitNormal(src, d.mX, d.mY, s, color);
  } else {
    BlitAdditive(src, d.mX, d.mY, s, color);
  }
}

void MemoryImage::BlitNormal(MemoryImage* src, int x, int y, const Rect& s, const Color& color) {
  std::uint32_t* bits = GetBits();
  if (bits == nullptr) {
    return;
  }
  const bool white = color.IsWhite();
  // These are the destination's flags, not the source's: this path writes alpha 255 without
  // reading the old alpha, which is right only over an opaque image.
  if (white && !mHasAlpha && !mHasTrans) {
    // Run path: whole runs of opaque pixels are copied and transparent ones skipped.
    const std::uint8_t* runs = src->GetAlphaRuns();
    SourcePixels in;
    if (runs == nullptr || !in.Open(*src)) {
      return;
    }
    const std::size_t sw = static_cast<std::size_t>(src->mWidth);
    for (int j = 0; j < s.mHeight; ++j) {
      std::size_t srow = static_cast<std::size_t>(s.mY + j) * sw + static_cast<std::size_t>(s.mX);
      std::uint32_t* out = bits + static_cast<std::size_t>(y + j) * static_cast<std::size_t>(mWidth) + x;
      int i = 0;
      while (i < s.mWidth) {
        // A run may extend beyond the rectangle, so it is cut at the right edge: a run of 5 with 3
        // columns left counts as 3. The loop advances by this value, so each entry read must be at
        // least 1.
        int run = std::min<int>(runs[srow + i], s.mWidth - i);
        // The first pixel's alpha picks the treatment of the whole run: copy at 255, skip at 0,
        // otherwise blend with each pixel's own alpha.
        std::uint32_t a = Alpha(in.At(srow + i));
        if (a == 255) {
          if (in.IsPalette()) {
            for (int k = 0; k < run; ++k) {
              out[i + k] = in.At(srow + i + k);
            }
          } else {
            std::memcpy(out + i, in.bits + srow + i, static_cast<std::size_t>(run) * sizeof(std::uint32_t));
          }
        } else if (a != 0) {
          for (int k = 0; k < run; ++k) {
            std::uint32_t p = in.At(srow + i + k);
            std::uint32_t pa = Alpha(p);
            std::uint32_t d = out[i + k];
            // The weights add up to 256, so no channel can pass 255. With pa = 128, 100 over 200
            // gives 100 + 50 = 150. Each product is truncated separately, so the result can be one
            // lower than AlphaOver's, which truncates the sum.
            std::uint32_t ia = 256 - pa;
            out[i + k] = Pack(255, ((Red(d) * ia) >> 8) + ((Red(p) * pa) >> 8),
                              ((Green(d) * ia) >> 8) + ((Green(p) * pa) >> 8),
                              ((Blue(d) * ia) >> 8) + ((Blue(p) * pa) >> 8));
          }
        }
        i += run;
      }
    }
    NoteBitsChanged();
    return;
  }
  SourcePixels in;
  if (!in.Open(*src)) {
    return;
  }
  const std::size_t sw = static_cast<std::size_t>(src->mWidth);
  const std::uint32_t ca = Channel(color.mAlpha);
  const std::uint32_t tr = Channel(color.mRed), tg = Channel(color.mGreen), tb = Channel(color.mBlue);
  for (int j = 0; j < s.mHeight; ++j) {
    std::size_t srow = static_cast<std::size_t>(s.mY + j) * sw + static_cast<std::size_t>(s.mX);
    std::uint32_t* out = bits + static_cast<std::size_t>(y + j) * static_cast<std::size_t>(mWidth) + x;
    for (int i = 0; i < s.mWidth; ++i) {
      std::uint32_t p = in.At(srow + i);
      if (white) {
        std::uint32_t a = Alpha(p);
        if (a != 0) {
          out[i] = AlphaOver(p, a, out[i]);
        }
        continue;
      }
      // Example: 128 and 128 give 16384 / 255 = 64. Two small nonzero alphas can truncate to 0,
      // which AlphaOver must not receive.
      std::uint32_t a = ca * Alpha(p) / 255;
      if (a == 0) {
        continue;
      }
      out[i] = AlphaOver(Red(p) * tr / 256, Green(p) * tg / 256, Blue(p) * tb / 256, a, out[i]);
    }
  }
  NoteBitsChanged();
}

namespace {

// The template flags settle palette lookup, tint and alpha scaling at compile time, keeping those
// tests out of the pixel loop. Destination alpha is kept in each variant, and fr, fg and fb are
// used only when White is false.
template <bool Palette, bool White, bool ScaleByAlpha>
void AddRows(std::uint32_t* bits, int destWidth, const SourcePixels& in, int x, int y, const Rect& s,
             std::uint32_t fr, std::uint32_t fg, std::uint32_t fb) {
  const std::size_t sw = static_cast<std::size_t>(in.width);
  for (int j = 0; j < s.mHeight; ++j) {
    const std::size_t srow = static_cast<std::size_t>(s.mY + j) * sw + static_cast<std::size_t>(s.mX);
    std::uint32_t* out = bits + static_cast<std::size_t>(y + j) * static_cast<std::size_t>(destWidth) + x;
    for (int i = 0; i < s.mWidth; ++i) {
      std::uint32_t p;
      if constexpr (Palette) {
        p = in.colors[in.indices[srow + i]];
      } else {
        p = in.bits[srow + i];
      }
      const std::uint32_t d = out[i];
      if constexpr (White) {
        // Red and blue share one multiply and one saturating add; the lanes cannot carry into each other.
        std::uint32_t rb = p & 0xFF00FFu;
        std::uint32_t g = p & 0xFF00u;
        if constexpr (ScaleByAlpha) {
          const std::uint32_t pa = Alpha(p);
          // The mask removes the fraction bits that red's product leaves between the lanes. An
          // alpha of 128 turns 200 into 100.
          rb = ((rb * pa) >> 8) & 0xFF00FFu;
          g = ((g * pa) >> 8) & 0xFF00u;
        }
        std::uint32_t srb = (d & 0xFF00FFu) + rb;
        const std::uint32_t over = srb & 0x01000100u;
        // A sum above 255 sets the bit just above its lane; that bit minus itself shifted down by
        // 8 is 0xFF in the lane. For 200 + 100 = 0x12C, the OR and the mask leave 255.
        srb = (srb | (over - (over >> 8))) & 0xFF00FFu;
        std::uint32_t sg = (d & 0xFF00u) + g;
        sg = (sg & 0x10000u) ? 0xFF00u : sg;
        out[i] = (d & 0xFF000000u) | srb | sg;
      } else {
        std::uint32_t ar = (Red(p) * fr) >> 8, ag = (Green(p) * fg) >> 8, ab = (Blue(p) * fb) >> 8;
        if constexpr (ScaleByAlpha) {
          const std::uint32_t pa = Alpha(p);
          ar = (ar * pa) >> 8;
          ag = (ag * pa) >> 8;
          ab = (ab * pa) >> 8;
        }
        out[i] = (d & 0xFF000000u) | (Saturate(Red(d) + ar) << 16) | (Saturate(Green(d) + ag) << 8) |
                 Saturate(Blue(d) + ab);
      }
    }
  }
}

template <bool Palette>
void AddRowsFor(bool white, bool scale, std::uint32_t* bits, int destWidth, const SourcePixels& in, int x,
                int y, const Rect& s, std::uint32_t fr, std::uint32_t fg, std::uint32_t fb) {
  if (white) {
    scale ? AddRows<Palette, true, true>(bits, destWidth, in, x, y, s, fr, fg, fb)
          : AddRows<Palette, true, false>(bits, destWidth, in, x, y, s, fr, fg, fb);
  } else {
    scale ? AddRows<Palette, false, true>(bits, destWidth, in, x, y, s, fr, fg, fb)
          : AddRows<Palette, false, false>(bits, destWidth, in, x, y, s, fr, fg, fb);
  }
}

} // namespace

void MemoryImage::BlitAdditive(MemoryImage* src, int x, int y, const Rect& s, const Color& color) {
  std::uint32_t* bits = GetBits();
  if (bits == nullptr) {
    return;
  }
  // The scan comes before mHasAlpha is read below, since that flag decides whether the source's
  // alpha scales what is added.
  src->ScanAlpha();
  SourcePixels in;
  if (!in.Open(*src)) {
    return;
  }
  const bool white = color.IsWhite();
  const std::uint32_t ca = Channel(color.mAlpha);
  // The colour's alpha is folded into the factors: alpha 128 with red 255 gives 128, and a source
  // red of 200 then adds 200 * 128 >> 8 = 100.
  const std::uint32_t fr = ca * Channel(color.mRed) / 255;
  const std::uint32_t fg = ca * Channel(color.mGreen) / 255;
  const std::uint32_t fb = ca * Channel(color.mBlue) / 255;
  if (in.IsPalette()) {
    AddRowsFor<true>(white, src->mHasAlpha, bits, mWidth, in, x, y, s, fr, fg, fb);
  } else {
    AddRowsFor<false>(white, src->mHasAlpha, bits, mWidth, in, x, y, s, fr, fg, fb);
  }
  NoteBitsChanged();
}

} // namespace Kivo
