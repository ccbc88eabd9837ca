// Stretched blits (nearest-pixel and filtered) and the matrix blit of memory images.
#include "render/Matrix3x3.h"

#include "render/FilteredStretchRows.h"
#include "render/FloatToInt.h"
#include "render/MemoryImage.h"
#include "render/MemoryImagePixels.h"
#include "render/NearestStretchRows.h"
#include "render/PolygonFill.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Kivo {

using namespace PixelMath;

namespace {

// Maps the part of destRect left after clipping back into source coordinates, so a clipped stretch
// keeps the scale and position of the whole one. With destRect at x 10 and 100 wide, a source 50
// wide at 0 and a clip leaving x 30 to 49, kx is 0.5, source.mX is 10 and its width is 50 + 0.5 *
// (20 - 100) = 10. Mirrored, the offset counts from the right edge: 10 + 100 - 30 - 20 = 60, so
// source.mX is 30.
bool ClipStretchImpl(const Rect& destRect, const Rect& sourceRect, const Rect& clipRect, Rect& clipped,
                     DoubleRect& source, bool mirrored) {
  clipped = RectIntersection(destRect, clipRect);
  // Tested before the scale factors, which divide by destRect's size.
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

StretchSimd gStretchSimd = DetectStretchSimd();

// Row `j` of a stretch's target rectangle in an image `imageWidth` pixels wide.
std::uint32_t* TargetRow(std::uint32_t* bits, int imageWidth, const Rect& target, int j) {
  // The row offset is formed in size_t so a large image cannot overflow int. target.mY + j must
  // not be negative; both callers pass a rectangle that lies inside the image.
  return bits + static_cast<std::size_t>(target.mY + j) * static_cast<std::size_t>(imageWidth) + target.mX;
}

} // namespace

StretchSimd DetectStretchSimd() {
#if defined(__x86_64__) || defined(__i386__)
  // This also runs as the initializer of gStretchSimd, possibly before the runtime has filled in
  // its CPU data, so that is requested explicitly.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) {
    return StretchSimd::Avx2;
  }
  if (__builtin_cpu_supports("sse2")) {
    return StretchSimd::Sse2;
  }
#endif
  return StretchSimd::Plain;
}

void SetStretchSimd(StretchSimd simd) {
  // A request can lower the level but not raise it above what the processor supports. This depends
  // on the StretchSimd enumerators being declared from least to most capable.
  gStretchSimd = std::min(simd, DetectStretchSimd());
}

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
  // The cast gives null for a null source or another kind of Image, and nothing is drawn.
  auto* src = dynamic_cast<MemoryImage*>(source);
  if (src == nullptr || !InsideImage(sourceRect, src->mWidth, src->mHeight)) {
    return;
  }
  // Cutting the clip to this image first puts `clipped` inside it, so the row loops can write
  // without bounds checks.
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

// Picks one source pixel per target pixel: the columns are worked out once, then a row of picked
// pixels is blended over each target row.
void MemoryImage::StretchFast(MemoryImage* src, const Rect& clipped, const DoubleRect& s, const Color&) {
  std::uint32_t* bits = GetBits();
  SourcePixels in;
  if (bits == nullptr || !in.Open(*src) || src->mWidth <= 0 || src->mHeight <= 0) {
    return;
  }
  // Source pixels per target pixel. A 10-pixel source at x 10 stretched over 20 pixels has a step
  // of 0.5, so the columns run 10, 10, 11, 11, 12 and so on.
  const double wstep = s.mWidth / clipped.mWidth;
  const double hstep = s.mHeight / clipped.mHeight;
  // Sampled columns and rows are kept inside the source so rounding can never read past it.
  std::vector<int> columns(static_cast<std::size_t>(clipped.mWidth));
  for (int i = 0; i < clipped.mWidth; ++i) {
    columns[static_cast<std::size_t>(i)] = std::clamp(TruncateToInt(s.mX + i * wstep), 0, src->mWidth - 1);
  }
  const std::size_t sw = static_cast<std::size_t>(src->mWidth);
  // A source row's picked pixels, made once for the destination rows that repeat it.
  std::vector<std::uint32_t> picked(static_cast<std::size_t>(clipped.mWidth));
  // No clamped row equals -1, so the first pass fills `picked`. Sampled rows do not go backwards,
  // so remembering one row is enough.
  int pickedRow = -1;
  for (int j = 0; j < clipped.mHeight; ++j) {
    const int row = std::clamp(TruncateToInt(s.mY + j * hstep), 0, src->mHeight - 1);
    if (row != pickedRow) {
      pickedRow = row;
      const std::size_t srow = static_cast<std::size_t>(row) * sw;
      for (std::size_t i = 0; i < picked.size(); ++i) {
        picked[i] = in.At(srow + static_cast<std::size_t>(columns[i]));
      }
    }
    std::uint32_t* out = TargetRow(bits, mWidth, clipped, j);
    NearestStretch::BlendRow(gStretchSimd, picked.data(), out, clipped.mWidth);
  }
  NoteBitsChanged();
}

// Resamples in two passes: source rows are summed across into 16-bit slots, then those rows are
// weighted down into each target row and blended. A dest that reaches outside this image is
// refused, not trimmed.
void MemoryImage::StretchFiltered(MemoryImage* src, const Rect& dest, const DoubleRect& s) {
  using namespace FilteredStretch;
  Rect d = RectIntersection(dest, Rect(0, 0, mWidth, mHeight));
  if (src == nullptr || d != dest || dest.mWidth <= 0 || dest.mHeight <= 0) {
    return;
  }
  // The source area is widened to whole pixels, and that whole area is then mapped onto dest. With
  // s.mX 10.25 and width 4.5, left is 10, right is ceil(14.75) = 15 and sw is 5.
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
  const StretchSimd simd = gStretchSimd;
  const bool avx2 = simd == StretchSimd::Avx2;
  // Target pixel i lives in slot i + 1 with four channels per slot, so pixel 0 starts at element
  // 4. That is the + 4 on the row pointers below; the spare slots take in contributions at the
  // edges.
  const std::size_t slots = static_cast<std::size_t>(dest.mWidth) + 4;
  // The totals set the number ranges: 255 * 257 = 65535 just fits the 16-bit horizontal sums, and
  // 65535 * 256 = 16776960 fits the 32-bit vertical ones. Raising 257 would overflow the first
  // pass.
  const std::vector<Contribution> across = Resample(sw, dest.mWidth, 257);
  const std::vector<Contribution> down = Resample(sh, dest.mHeight, 256);
  // The growing path reads in.bits directly as pixels, so palette sources are kept out of it. An
  // empty table selects SumContributions instead.
  const GrowTable growing =
      avx2 && dest.mWidth > sw && !in.IsPalette() ? GrowTable::Make(across, sw) : GrowTable();

  // The horizontal sums of a source row: the weights of a slot total at most 257, so each
  // channel's sum fits 16 bits. Rows are made when first needed and kept while they are used; every
  // row writes the same slots, so the others stay zero.
  struct Row {
    int source = -1;
    std::vector<std::uint16_t> sums;
  };
  Row rows[2];
  for (Row& r : rows) {
    r.sums.assign(slots * 4, 0);
  }
  int nextRow = 0;
  // Returns the sums of a source row, counted from `top`, making them on a miss. The pointer holds
  // good only until its buffer is reused, which can happen on the second miss after it was made.
  auto horizontal = [&](int source) -> const std::uint16_t* {
    for (Row& r : rows) {
      if (r.source == source) {
        return r.sums.data();
      }
    }
    Row& r = rows[nextRow];
    // The two buffers are replaced in turn, whichever was read last.
    nextRow ^= 1;
    r.source = source;
    const std::size_t rowStart =
        static_cast<std::size_t>(top + source) * static_cast<std::size_t>(src->mWidth) + left;
    if (!growing.first.empty()) {
      // This routine is given the address of slot 1, while SumContributions gets slot 0 because
      // its contributions carry their own slot numbers.
      SumGrowingAvx2(in.bits + rowStart, growing, r.sums.data() + 4);
    } else {
      SumContributions(simd, in, rowStart, across, r.sums.data());
    }
    return r.sums.data();
  };

  std::vector<std::uint32_t> sums(slots * 4);
  // `next` only moves forward through `down`, so the contributions must be ordered by slot. Those
  // for slot 0, above the target, are skipped on the first row.
  std::size_t next = 0;
  for (int j = 0; j < dest.mHeight; ++j) {
    // The source rows that reach destination row j (slot j + 1).
    while (next < down.size() && down[next].slot < j + 1) {
      ++next;
    }
    std::uint32_t* out = TargetRow(bits, mWidth, dest, j);
    // The next row of the target is read while this one is worked on.
    if (j + 1 < dest.mHeight) {
      // 16 pixels of 4 bytes make 64 bytes, one usual cache line per prefetch.
      for (int i = 0; i < dest.mWidth; i += 16) {
        __builtin_prefetch(out + mWidth + i);
      }
    }
    std::size_t end = next;
    while (end < down.size() && down[end].slot == j + 1) {
      ++end;
    }
    if (avx2 && end > next && end - next <= 2) {
      const std::uint16_t* h0 = horizontal(down[next].source);
      // With a single source row, the same sums stand in for the second with weight 0 and add
      // nothing.
      const std::uint16_t* h1 = h0;
      std::uint32_t w1 = 0;
      if (end - next == 2) {
        h1 = horizontal(down[next + 1].source);
        w1 = down[next + 1].weight;
        // The other row may have pushed the first one out: make both again when so.
        h0 = horizontal(down[next].source);
      }
      BlendTwoRowsAvx2(h0 + 4, down[next].weight, h1 + 4, w1, out, dest.mWidth);
      next = end;
      continue;
    }
    bool first = true;
    for (; next < end; ++next) {
      // Each row's sums are used up before the next is fetched, so more than two source rows can
      // share the two buffers. `first` marks the row that starts the totals afresh, as `sums`
      // still holds the previous target row.
      AddWeightedRow(simd, horizontal(down[next].source), down[next].weight, sums.data(), slots * 4, first);
      first = false;
    }
    // Without contributions the old totals must be cleared, or the previous target row would be
    // blended again.
    if (first) {
      std::fill(sums.begin(), sums.end(), 0u);
    }
    BlendSums(simd, &sums[4], out, dest.mWidth);
  }
  NoteBitsChanged();
}

// Builds a quad of sourceRect's size centred on the origin, so the matrix turns and scales it
// about its middle, then moves it to x, y. The corners are in strip order: top left, top right,
// bottom left, bottom right.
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
  // Texture coordinates are fractions of the whole source: a 16-pixel rectangle at x 32 of a
  // 64-pixel image gives u0 0.5 and u1 0.75.
  const float u0 = sourceRect.mX / sw, u1 = (sourceRect.mX + sourceRect.mWidth) / sw;
  const float v0 = sourceRect.mY / sh, v1 = (sourceRect.mY + sourceRect.mHeight) / sh;
  const float corners[4][4] = {
      {-w / 2, -h / 2, u0, v0}, {w / 2, -h / 2, u1, v0}, {-w / 2, h / 2, u0, v1}, {w / 2, h / 2, u1, v1}};
  PolyVertex vertices[4];
  for (int i = 0; i < 4; ++i) {
    float p[2];
    matrix.TransformPoint(p, corners[i]);
    // The half-pixel shift puts pixel centres on whole coordinates. Under an identity matrix, a
    // width of 4 at x 10 spans 7.5 to 11.5, which covers pixels 8 to 11.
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
  // The pitch is in bytes, four per pixel.
  SoftwareMatrixBlit(src, sourceRect, x, y, matrix, clip, color, bits, mWidth * 4, format, linearBlend);
  NoteBitsChanged();
}

} // namespace Kivo
