// Stretched blits (nearest-pixel and filtered) and the matrix blit of memory images.
#include "render/Matrix3x3.h"

#include "render/FloatToInt.h"
#include "render/MemoryImage.h"
#include "render/MemoryImagePixels.h"
#include "render/PolygonFill.h"

#include <cmath>
#include <vector>

namespace Kivo {

using namespace PixelMath;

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

struct Sums {
  std::uint32_t b, g, r, a;
};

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
  const std::vector<Contribution> down = Resample(sh, dest.mHeight, 256);

  // Horizontal pass: one row of sums per source row.
  std::vector<Sums> first(static_cast<std::size_t>(sh) * slots, Sums{0, 0, 0, 0});
  for (int row = 0; row < sh; ++row) {
    const std::size_t srow =
        static_cast<std::size_t>(top + row) * static_cast<std::size_t>(src->mWidth) + left;
    Sums* sums = &first[static_cast<std::size_t>(row) * slots];
    for (const Contribution& c : across) {
      const std::uint32_t p = in.At(srow + static_cast<std::size_t>(c.source));
      Sums& t = sums[c.slot];
      t.b += Blue(p) * c.weight;
      t.g += Green(p) * c.weight;
      t.r += Red(p) * c.weight;
      t.a += Alpha(p) * c.weight;
    }
  }
  // Vertical pass over the rows of the first.
  std::vector<Sums> second((static_cast<std::size_t>(dest.mHeight) + 4) * slots, Sums{0, 0, 0, 0});
  for (const Contribution& c : down) {
    const Sums* from = &first[static_cast<std::size_t>(c.source) * slots];
    Sums* to = &second[static_cast<std::size_t>(c.slot) * slots];
    for (std::size_t i = 0; i < slots; ++i) {
      to[i].b += from[i].b * c.weight;
      to[i].g += from[i].g * c.weight;
      to[i].r += from[i].r * c.weight;
      to[i].a += from[i].a * c.weight;
    }
  }
  for (int j = 0; j < dest.mHeight; ++j) {
    const Sums* sums = &second[static_cast<std::size_t>(j + 1) * slots + 1];
    std::uint32_t* out =
        bits + static_cast<std::size_t>(dest.mY + j) * static_cast<std::size_t>(mWidth) + dest.mX;
    for (int i = 0; i < dest.mWidth; ++i) {
      const std::uint32_t t = Saturate(sums[i].a >> 16);
      if (t == 0) {
        continue;
      }
      const std::uint32_t p = out[i];
      const std::uint32_t keep = 256 - t;
      const std::uint32_t da = Alpha(p);
      out[i] = Pack(da + (255 - da) * t / 255,
                    Saturate(((t * Saturate(sums[i].r >> 16)) >> 8) + ((Red(p) * keep) >> 8)),
                    Saturate(((t * Saturate(sums[i].g >> 16)) >> 8) + ((Green(p) * keep) >> 8)),
                    Saturate(((t * Saturate(sums[i].b >> 16)) >> 8) + ((Blue(p) * keep) >> 8)));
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
