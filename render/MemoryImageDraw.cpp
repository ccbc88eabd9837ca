// Fills and one-to-one blits into a memory image's pixels.
#include "render/ImageRegistry.h"
#include "render/MemoryImage.h"
#include "render/MemoryImagePixels.h"

#include <cstring>

namespace Kivo {

using namespace PixelMath;

void MemoryImage::FillRect(const Rect& rect, const Color& color, int) {
  // Callers clip; the image's own bounds are still enforced so that nothing outside is written.
  Rect r = RectIntersection(rect, Rect(0, 0, mWidth, mHeight));
  if (r.mWidth <= 0 || r.mHeight <= 0) {
    return;
  }
  std::uint32_t a = Channel(color.mAlpha);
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
  if (!InsideImage(sourceRect, src->mWidth, src->mHeight)) {
    return;
  }
  // Keep the destination inside this image, moving the source with it.
  Rect placed(x, y, sourceRect.mWidth, sourceRect.mHeight);
  Rect d = RectIntersection(placed, Rect(0, 0, mWidth, mHeight));
  if (d.mWidth <= 0 || d.mHeight <= 0) {
    return;
  }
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
        int run = std::min<int>(runs[srow + i], s.mWidth - i);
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
      std::uint32_t a = ca * Alpha(p) / 255;
      if (a == 0) {
        continue;
      }
      out[i] = AlphaOver(Red(p) * tr / 256, Green(p) * tg / 256, Blue(p) * tb / 256, a, out[i]);
    }
  }
  NoteBitsChanged();
}

void MemoryImage::BlitAdditive(MemoryImage* src, int x, int y, const Rect& s, const Color& color) {
  std::uint32_t* bits = GetBits();
  if (bits == nullptr) {
    return;
  }
  src->ScanAlpha();
  SourcePixels in;
  if (!in.Open(*src)) {
    return;
  }
  const bool scaleByAlpha = src->mHasAlpha;
  const bool white = color.IsWhite();
  const std::uint32_t ca = Channel(color.mAlpha);
  const std::uint32_t fr = white ? 256 : ca * Channel(color.mRed) / 255;
  const std::uint32_t fg = white ? 256 : ca * Channel(color.mGreen) / 255;
  const std::uint32_t fb = white ? 256 : ca * Channel(color.mBlue) / 255;
  const std::size_t sw = static_cast<std::size_t>(src->mWidth);
  for (int j = 0; j < s.mHeight; ++j) {
    std::size_t srow = static_cast<std::size_t>(s.mY + j) * sw + static_cast<std::size_t>(s.mX);
    std::uint32_t* out = bits + static_cast<std::size_t>(y + j) * static_cast<std::size_t>(mWidth) + x;
    for (int i = 0; i < s.mWidth; ++i) {
      std::uint32_t p = in.At(srow + i);
      std::uint32_t ar = Red(p), ag = Green(p), ab = Blue(p);
      if (!white) {
        ar = (ar * fr) >> 8;
        ag = (ag * fg) >> 8;
        ab = (ab * fb) >> 8;
      }
      if (scaleByAlpha) {
        std::uint32_t pa = Alpha(p);
        ar = (ar * pa) >> 8;
        ag = (ag * pa) >> 8;
        ab = (ab * pa) >> 8;
      }
      std::uint32_t d = out[i];
      out[i] = (d & 0xFF000000u) | (Saturate(Red(d) + ar) << 16) | (Saturate(Green(d) + ag) << 8) |
               Saturate(Blue(d) + ab);
    }
  }
  NoteBitsChanged();
}

} // namespace Kivo
