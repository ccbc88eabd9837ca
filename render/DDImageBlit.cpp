// One-to-one copies into the device image: routing, and the normal, additive and mirrored loops
// that write into its locked surface.
#include "render/D3DInterface.h"
#include "render/DDImageLoops.h"
#include "render/MemoryImagePixels.h"

namespace Kivo {

using namespace DDLoops;

namespace {

// Draws unscaled copies of an image, plain or mirrored, into this one. The routing methods choose
// Direct3D, the locked surface or the base class's memory pixels; the normal and additive blitters
// then pick a loop. A software loop runs in a fixed order: the source is scanned, its words and
// run table are fetched, the surface is ensured and locked, a view of it is made, the pixels are
// written and the lock is released. The run loops share one walker, which skips invisible runs,
// and differ in the pixel operation they hand it. Rectangles must be checked before a loop starts,
// as none of them clips.
enum RunClass { kSkip = 0, kCopy = 1, kBlend = 2 };

// Walks the rows run by run. `classify` gives a run's class from its first word; `op` gives the
// new pixel from the old one, the source word and the run's class.
template <typename Pixel, typename Classify, typename Op>
void WalkRuns(const View& v, const Words& src, const std::uint8_t* runs, int x, int y, const Rect& sr,
              bool mirrored, Classify classify, Op op) {
  // The run table holds one byte per source pixel and is entered at whatever column the rectangle
  // starts on, so an entry must give the length left from that pixel, not from the start of its
  // run. All pixels of a run must share a class, because only the first word is classified.
  for (int row = 0; row < sr.mHeight; ++row) {
    const int sy = sr.mY + row;
    Pixel* dest = reinterpret_cast<Pixel*>(v.base + static_cast<std::ptrdiff_t>(y + row) * v.pitch);
    const std::uint8_t* runRow = runs + static_cast<std::size_t>(sy) * static_cast<std::size_t>(src.width);
    int col = 0;
    while (col < sr.mWidth) {
      const int sx = sr.mX + col;
      int length = runRow[sx];
      // A zero entry counts as one pixel; without this the column would never advance and the loop
      // would not end.
      if (length <= 0) {
        length = 1;
      }
      // A run may reach past the right edge of the rectangle, so it is cut there. With a width of
      // 10, a run of 8 found at column 6 is drawn as 4 pixels.
      length = std::min(length, sr.mWidth - col);
      const int cls = classify(src.At(sx, sy));
      if (cls != kSkip) {
        for (int k = 0; k < length; ++k) {
          // Mirroring turns only the destination column round; the source is still read left to
          // right, so the same run table serves both directions. With x = 10 and a width of 4,
          // source columns 0 to 3 land on 13, 12, 11 and 10.
          const int dx = mirrored ? x + sr.mWidth - 1 - (col + k) : x + col + k;
          dest[dx] = static_cast<Pixel>(op(static_cast<std::uint32_t>(dest[dx]), src.At(sx + k, sy), cls));
        }
      }
      col += length;
    }
  }
}

// The draw colour with its alpha multiplied in, so that the loops need one factor per channel. Red
// 200 at alpha 128 gives 128 * 200 / 255 = 100.
struct Premultiplied {
  std::uint32_t c[3];
  std::uint32_t alpha;
  bool grey;
  explicit Premultiplied(const Color& color) {
    alpha = static_cast<std::uint32_t>(color.mAlpha);
    const int channels[3] = {color.mRed, color.mGreen, color.mBlue};
    for (int i = 0; i < 3; ++i) {
      c[i] = static_cast<std::uint32_t>(color.mAlpha * channels[i] / 255);
    }
    // Equality is tested after the multiplication, so colours that differ slightly can still count
    // as grey at a low alpha. Grey lets one factor serve several channels in a single
    // multiplication.
    grey = c[0] == c[1] && c[1] == c[2];
  }
};

// Sorts by the top byte, the alpha: 0 is skipped, 255 can replace the old pixel, and 1 to 254 must
// be mixed with it.
int AlphaClass(std::uint32_t n) {
  if (n < 0x01000000u) {
    return kSkip;
  }
  return n >= 0xFF000000u ? kCopy : kBlend;
}

// Adding black changes nothing, so only the colour bits decide and the top byte is ignored. No run
// is ever classed as a copy, since every visible pixel needs the old value.
int AdditiveClass(std::uint32_t n) {
  return (n & 0x00FFFFFFu) == 0 ? kSkip : kBlend;
}

// The normal (alpha) loops over native words and alpha runs, white or colourised.
template <typename Pixel>
void NormalRuns(const View& v, const Words& src, const std::uint8_t* runs, int x, int y, const Rect& sr,
                const Color& color, bool mirrored) {
  // In these two layouts Spread moves the channels apart, leaving free bits above each, so one
  // multiplication by a factor of up to 32 scales all three without one spilling into the next.
  const bool spread = v.layout == Layout::R565 || v.layout == Layout::R555;
  const std::uint32_t spreadMask = spread ? v.SpreadMask() : 0;
  if (color.IsWhite()) {
    WalkRuns<Pixel>(v, src, runs, x, y, sr, mirrored, AlphaClass,
                    [&](std::uint32_t d, std::uint32_t n, int cls) {
                      if (cls == kCopy) {
                        // A 16-bit word keeps the pixel in its low half and the alpha above it, so
                        // the upper half is cut off.
                        return v.Is16() ? (n & 0xFFFFu) : n;
                      }
                      const std::uint32_t a = n >> 24;
                      const std::uint32_t i = 256 - a;
                      if (spread) {
                        // The factor is reduced to 32nds to fit the gaps between spread channels.
                        // Alpha 128 gives 16, so an old channel of 31 becomes 31 * 16 >> 5 = 15
                        // before the source is added.
                        const std::uint32_t f = (256 - a) >> 3;
                        const std::uint32_t blended = ((v.Spread(d) * f) >> 5) & spreadMask;
                        // The source is added without a factor, so its words must already hold
                        // colour scaled by their alpha. The final mask drops the alpha bits that
                        // came along with n.
                        return (View::Pack(blended) + n) & 0xFFFFu;
                      }
                      if (v.layout == Layout::General16) {
                        std::uint32_t out = 0;
                        // With arbitrary masks the channels cannot share a multiplication, so each
                        // is scaled in place and masked to remove the fraction that falls below
                        // it.
                        for (int c = 0; c < 3; ++c) {
                          out += ((d & v.mask[c]) * i >> 8) & v.mask[c];
                        }
                        return (out + n) & 0xFFFFu;
                      }
                      // Red and blue are scaled together because the empty byte above each takes
                      // the product; green goes separately. An old channel of 200 under alpha 128
                      // contributes 200 * 128 >> 8 = 100.
                      return (((d & 0x00FF00FFu) * i >> 8) & 0x00FF00FFu) + n +
                             (((d & 0x0000FF00u) * i >> 8) & 0x0000FF00u);
                    });
    return;
  }
  const Premultiplied p(color);
  const std::uint32_t ca = p.alpha;
  // The factor is cut to five bits for the spread form: an opaque grey of 128 gives 16, which
  // halves a source channel.
  if (p.grey && spread) {
    const std::uint32_t g5 = p.c[0] >> 3;
    WalkRuns<Pixel>(v, src, runs, x, y, sr, mirrored, AlphaClass,
                    [&](std::uint32_t d, std::uint32_t n, int cls) {
                      const std::uint32_t sn = v.Spread(n & 0xFFFF);
                      // Only an opaque source pixel drawn with an opaque colour hides the old
                      // pixel; a lower colour alpha turns copy runs into blends too.
                      if (cls == kCopy && ca == 255) {
                        return View::Pack(((sn * g5) >> 5) & spreadMask);
                      }
                      // The effective alpha is the product of both alphas: 128 and 128 give 64,
                      // leaving the old pixel 192 of 256, or 24 of 32. A colour alpha of 0 gives k
                      // = 0 and a factor of 32, which keeps the old pixel exactly.
                      const std::uint32_t k = (n >> 24) * ca / 255;
                      const std::uint32_t i = 256 - k;
                      return View::Pack(((sn * g5 + v.Spread(d) * (i >> 3)) >> 5) & spreadMask);
                    });
    return;
  }
  // The same grey shortcut at full eight-bit precision, with red and blue in one product and green
  // in another.
  if (p.grey && v.layout == Layout::Bits32) {
    const std::uint32_t g = p.c[0];
    WalkRuns<Pixel>(v, src, runs, x, y, sr, mirrored, AlphaClass,
                    [&](std::uint32_t d, std::uint32_t n, int cls) {
                      if (cls == kCopy && ca == 255) {
                        return ((g * (n & 0x00FF00FFu) >> 8) & 0x00FF00FFu) |
                               (((n & 0x0000FF00u) * g >> 8) & 0x0000FF00u);
                      }
                      const std::uint32_t k = (n >> 24) * ca / 255;
                      const std::uint32_t i = 256 - k;
                      return (((d & 0x00FF00FFu) * i + (n & 0x00FF00FFu) * g) >> 8 & 0x00FF00FFu) |
                             (((d & 0x0000FF00u) * i + (n & 0x0000FF00u) * g) >> 8 & 0x0000FF00u);
                    });
    return;
  }
  // What remains is a tinted colour in any layout, or grey under arbitrary 16-bit masks. Each
  // channel has its own factor and is computed within its mask.
  WalkRuns<Pixel>(v, src, runs, x, y, sr, mirrored, AlphaClass,
                  [&](std::uint32_t d, std::uint32_t n, int cls) {
                    std::uint32_t out = 0;
                    if (cls == kCopy && ca == 255) {
                      for (int c = 0; c < 3; ++c) {
                        out += ((n & v.mask[c]) * p.c[c] >> 8) & v.mask[c];
                      }
                      return out;
                    }
                    const std::uint32_t k = (n >> 24) * ca / 255;
                    const std::uint32_t i = 256 - k;
                    for (int c = 0; c < 3; ++c) {
                      out += (((d & v.mask[c]) * i + (n & v.mask[c]) * p.c[c]) >> 8) & v.mask[c];
                    }
                    return out;
                  });
}

// Adds the source to the old pixel channel by channel and limits the sum by table lookup. The
// source's alpha plays no part here; the colour's alpha acts through the premultiplied factors.
template <typename Pixel>
void AdditiveRuns(const View& v, const Words& src, const std::uint8_t* runs, int x, int y, const Rect& sr,
                  const Color& color, bool mirrored) {
  const bool white = color.IsWhite();
  const Premultiplied p(color);
  WalkRuns<Pixel>(v, src, runs, x, y, sr, mirrored, AdditiveClass,
                  [&](std::uint32_t d, std::uint32_t n, int) {
                    std::uint32_t out = 0;
                    for (int c = 0; c < 3; ++c) {
                      const std::uint32_t m = v.mask[c];
                      const int h = v.shift[c];
                      // The index is the unclamped sum and can reach twice the channel maximum,
                      // 126 for a six-bit channel, so the table must cover that range. For a
                      // colour factor of 128, an old value of 40 and a source value of 30 give 40
                      // + (30 * 128 >> 8) = 55.
                      const std::uint32_t index = white ? ((d & m) + (n & m)) >> h
                                                        : ((d & m) >> h) + ((((n & m) >> h) * p.c[c]) >> 8);
                      out |= static_cast<std::uint32_t>(v.clamp[c][index]) << h;
                    }
                    return out;
                  });
}

// Blends straight from ARGB words, needing neither native words nor a run table. Unlike in the run
// loops, the source colour is not yet scaled by its alpha, so it is weighted here, and every pixel
// is visited.
template <typename Pixel> void VolatileBlend(const View& v, const Words& src, int x, int y, const Rect& sr) {
  const bool descending = ScreenMasksDescending;
  for (int row = 0; row < sr.mHeight; ++row) {
    Pixel* dest = reinterpret_cast<Pixel*>(v.base + static_cast<std::ptrdiff_t>(y + row) * v.pitch) + x;
    for (int col = 0; col < sr.mWidth; ++col) {
      const std::uint32_t c = src.At(sr.mX + col, sr.mY + row);
      const std::uint32_t a = c >> 24;
      const auto d = static_cast<std::uint32_t>(dest[col]);
      std::uint32_t out = 0;
      if (descending && (v.layout == Layout::R565 || v.layout == Layout::R555)) {
        // Builds the spread form directly from the eight-bit channels: blue lowest, red in its
        // usual place and green in the upper half, matching what Spread yields for the old pixel.
        const std::uint32_t t = v.layout == Layout::R565
                                    ? ((c & 0xFC00) << 11) + ((c >> 3) & 0x1F) + ((c >> 8) & 0xF800)
                                    : ((c >> 3) & 0x1F) + ((c >> 9) & 0x7C00) + ((c & 0xF800) << 10);
        const std::uint32_t sd = v.Spread(d);
        // Moves the old value towards the source by the top five bits of alpha. At alpha 128 the
        // weight is 16, so going from 0 to 31 gives 15. Unsigned wrap from a negative difference
        // is cancelled by adding sd back and masking.
        out = View::Pack(((((t - sd) * (c >> 27)) >> 5) + sd) & v.SpreadMask());
      } else if (descending && v.layout == Layout::Bits32) {
        // Same interpolation in 256ths: from 100 to 200 at alpha 128 gives 100 + (100 * 128 >> 8)
        // = 150. A darker source makes the difference wrap, which the addition and mask undo.
        const std::uint32_t rb =
            (((((c & 0x00FF00FFu) - (d & 0x00FF00FFu)) * a) >> 8) + (d & 0x00FF00FFu)) & 0x00FF00FFu;
        const std::uint32_t g = (((((c & 0xFF00u) - (d & 0xFF00u)) * a) >> 8) + (d & 0xFF00u)) & 0xFF00u;
        out = rb | g;
      } else {
        const std::uint32_t c8[3] = {(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF};
        for (int k = 0; k < 3; ++k) {
          const std::uint32_t m = v.mask[k];
          // Multiplying by the mask turns an eight-bit value into a share of that channel's range.
          // For 16-bit masks the whole product fits in 32 bits; with a mask such as 0x00FF0000 it
          // would overflow, so there the shift comes first.
          const std::uint32_t sourcePart = v.Is16() ? (c8[k] * a * m) >> 8 : m * ((c8[k] * a) >> 8);
          out += (((d & m) * (256 - a) + sourcePart + (m >> 1)) >> 8) & m;
        }
      }
      dest[col] = static_cast<Pixel>(out);
    }
  }
}

// Stores source words without reading the old pixels. When keyed, words with a zero top byte are
// left out, so the old picture shows through there.
template <typename Pixel>
void OpaqueCopy(const View& v, const Words& src, int x, int y, const Rect& sr, bool keyed) {
  for (int row = 0; row < sr.mHeight; ++row) {
    Pixel* dest = reinterpret_cast<Pixel*>(v.base + static_cast<std::ptrdiff_t>(y + row) * v.pitch) + x;
    for (int col = 0; col < sr.mWidth; ++col) {
      const std::uint32_t n = src.At(sr.mX + col, sr.mY + row);
      if (!keyed || n >= 0x01000000u) {
        dest[col] = static_cast<Pixel>(n);
      }
    }
  }
}

// RECT wants exclusive right and bottom edges: position 10, 20 with size 30 by 40 becomes 10, 20,
// 40, 60.
RECT ToRECT(int x, int y, int width, int height) {
  return RECT{x, y, x + width, y + height};
}

} // namespace

// The loops do not clip: a rectangle that leaves either picture (which the drawing context never
// passes) is refused rather than read or written past the pixels.
bool DDImage::FitsBlit(const MemoryImage& source, int x, int y, const Rect& sourceRect) const {
  // The copy is unscaled, so the destination takes the source rectangle's size. A blit 20 wide at
  // x = 90 into an image 100 wide is refused whole, not trimmed.
  return PixelMath::InsideImage(sourceRect, source.mWidth, source.mHeight) &&
         PixelMath::InsideImage(Rect(x, y, sourceRect.mWidth, sourceRect.mHeight), mWidth, mHeight);
}

// ---- Routing ----------------------------------------------------------------------------------

void DDImage::Blit(Image* source, int x, int y, const Rect& sourceRect, const Color& color, int drawMode) {
  // Comes first because the choice of route below depends on this image's own mHasTrans and
  // mHasAlpha.
  ScanAlpha();
  auto* memorySource = dynamic_cast<MemoryImage*>(source);
  if (UsesD3D()) {
    auto* deviceSource = dynamic_cast<DDImage*>(source);
    // A surface copy can neither tint, add nor blend, so it needs normal mode, white and a source
    // without alpha. Everything else goes through Direct3D.
    if (deviceSource != nullptr && deviceSource->mSurface != nullptr && drawMode == DRAWMODE_NORMAL &&
        color.IsWhite() && !deviceSource->mHasAlpha) {
      SurfaceCopy(deviceSource, ToRECT(x, y, sourceRect.mWidth, sourceRect.mHeight),
                  ToRECT(sourceRect.mX, sourceRect.mY, sourceRect.mWidth, sourceRect.mHeight));
    } else if (memorySource != nullptr) {
      mDisplay->mD3D->Blit(memorySource, static_cast<float>(x), static_cast<float>(y), sourceRect, color,
                           drawMode);
    }
    return;
  }
  // The surface loops write no alpha result for the destination, so an image that has transparency
  // itself is drawn in memory by the base class. On a 3D display only a cursor image takes the
  // surface route.
  if (mDisplay != nullptr && !mHasTrans && !mHasAlpha && (!mDisplay->mIs3D || IsCursorImage())) {
    if (drawMode == DRAWMODE_NORMAL) {
      BlitNormal(source, x, y, sourceRect, color);
    } else {
      BlitAdditive(source, x, y, sourceRect, color);
    }
    // The picture has changed in the surface, so the memory pixels no longer match it and are
    // given up.
    DiscardMemoryPixels();
    return;
  }
  MemoryImage::Blit(source, x, y, sourceRect, color, drawMode);
}

void DDImage::BlitMirrored(Image* source, int x, int y, const Rect& sourceRect, const Color& color,
                           int drawMode) {
  ScanAlpha();
  if (UsesD3D()) {
    if (auto* memorySource = dynamic_cast<MemoryImage*>(source)) {
      mDisplay->mD3D->BlitMirrored(memorySource, static_cast<float>(x), static_cast<float>(y), sourceRect,
                                   color, drawMode);
    }
    return;
  }
  // There is no fall back to the memory image here, unlike in Blit: without a display nothing is
  // drawn.
  if (mDisplay == nullptr) {
    return;
  }
  if (drawMode == DRAWMODE_NORMAL) {
    BlitMirroredNormal(source, x, y, sourceRect, color);
  } else {
    BlitMirroredAdditive(source, x, y, sourceRect, color);
  }
  DiscardMemoryPixels();
}

// ---- The software blitters --------------------------------------------------------------------

void DDImage::BlitNormal(Image* source, int x, int y, const Rect& sourceRect, const Color& color) {
  auto* src = dynamic_cast<MemoryImage*>(source);
  if (src == nullptr || mDisplay == nullptr || !FitsBlit(*src, x, y, sourceRect)) {
    return;
  }
  // Must precede the tests of mHasAlpha and mHasTrans below, which select the loop.
  src->ScanAlpha();
  auto* deviceSource = dynamic_cast<DDImage*>(source);
  const bool surfaceSource = deviceSource != nullptr && deviceSource->mSurface != nullptr;
  const bool white = color.IsWhite();

  // The volatile loop has no colour factor and reads the old pixels, hence the demand for white
  // and for a surface that may be read. A volatile source that fails this test continues to the
  // routes below.
  if (src->mVolatile && !surfaceSource && white && !mNoReadBack) {
    Words words;
    if (!ArgbWords(*src, words)) {
      return;
    }
    // The surface is ensured only once the source words are in hand, and the lock comes last, so
    // the early returns above leave no lock to release.
    EnsureSurface();
    if (!LockPixels()) {
      return;
    }
    const View v = MakeView(*this, *mDisplay);
    if (v.Is16()) {
      VolatileBlend<std::uint16_t>(v, words, x, y, sourceRect);
    } else if (v.layout == Layout::Bits32) {
      VolatileBlend<std::uint32_t>(v, words, x, y, sourceRect);
    }
    UnlockPixels();
    return;
  }

  // An opaque source with a colour also comes here, because the plain copy cannot tint.
  if (src->mHasAlpha || !white) {
    if (mNoReadBack) {
      return;
    }
    Words words;
    if (!NativeWords(*src, mDisplay, words)) {
      return;
    }
    const std::uint8_t* runs = src->GetAlphaRuns();
    if (runs == nullptr) {
      return;
    }
    EnsureSurface();
    if (!LockPixels()) {
      return;
    }
    const View v = MakeView(*this, *mDisplay);
    if (v.Is16()) {
      NormalRuns<std::uint16_t>(v, words, runs, x, y, sourceRect, color, false);
    } else if (v.layout == Layout::Bits32) {
      NormalRuns<std::uint32_t>(v, words, runs, x, y, sourceRect, color, false);
    }
    UnlockPixels();
    return;
  }

  // Copying between surfaces needs no lock by this method, so it is the one route open to a
  // destination that is never read back. It is passed over when the source wants video memory and
  // this image does not; the words are then copied by the loop below.
  if (surfaceSource && !(deviceSource->mWantVideoMemory && !mWantVideoMemory)) {
    EnsureSurface();
    SurfaceCopy(deviceSource, ToRECT(x, y, sourceRect.mWidth, sourceRect.mHeight),
                ToRECT(sourceRect.mX, sourceRect.mY, sourceRect.mWidth, sourceRect.mHeight));
    return;
  }
  if (mNoReadBack) {
    return;
  }
  Words words;
  if (!NativeWords(*src, mDisplay, words)) {
    return;
  }
  EnsureSurface();
  if (!LockPixels()) {
    return;
  }
  const View v = MakeView(*this, *mDisplay);
  if (v.Is16()) {
    OpaqueCopy<std::uint16_t>(v, words, x, y, sourceRect, src->mHasTrans);
  } else if (v.layout == Layout::Bits32) {
    OpaqueCopy<std::uint32_t>(v, words, x, y, sourceRect, src->mHasTrans);
  }
  UnlockPixels();
}

namespace {

// Brackets a drawing body with the lock. The view is made while the lock is held and must not
// outlive the call. A return inside the body leaves only the body, so the unlock still follows.
template <typename Body> void Locked(DDImage& image, Body body) {
  image.EnsureSurface();
  if (!image.LockPixels()) {
    return;
  }
  body(MakeView(image, *image.mDisplay));
  image.UnlockPixels();
}

} // namespace

void DDImage::BlitThroughRuns(Image* source, int x, int y, const Rect& sourceRect, const Color& color,
                              bool additive, bool mirrored) {
  auto* src = dynamic_cast<MemoryImage*>(source);
  // Both kinds of loop may need the old pixel, so a surface that is never read back is refused
  // before any work is done.
  if (src == nullptr || mDisplay == nullptr || mNoReadBack || !FitsBlit(*src, x, y, sourceRect)) {
    return;
  }
  src->ScanAlpha();
  Words words;
  if (!NativeWords(*src, mDisplay, words)) {
    return;
  }
  // Additive drawing has its own table because its runs are split by black or not black, while the
  // alpha table splits by transparency.
  const std::uint8_t* runs = additive ? src->GetAdditiveRuns(mDisplay) : src->GetAlphaRuns();
  if (runs == nullptr) {
    return;
  }
  Locked(*this, [&](const View& v) {
    // The additive loop looks up every channel in the clamp tables, so without them nothing is
    // drawn.
    if (additive && v.clamp[0] == nullptr) {
      return;
    }
    if (v.Is16()) {
      if (additive) {
        AdditiveRuns<std::uint16_t>(v, words, runs, x, y, sourceRect, color, mirrored);
      } else {
        NormalRuns<std::uint16_t>(v, words, runs, x, y, sourceRect, color, mirrored);
      }
    } else if (v.layout == Layout::Bits32) {
      if (additive) {
        AdditiveRuns<std::uint32_t>(v, words, runs, x, y, sourceRect, color, mirrored);
      } else {
        NormalRuns<std::uint32_t>(v, words, runs, x, y, sourceRect, color, mirrored);
      }
    }
  });
}

void DDImage::BlitAdditive(Image* source, int x, int y, const Rect& sourceRect, const Color& color) {
  BlitThroughRuns(source, x, y, sourceRect, color, true, false);
}

// Even an opaque white source goes through the runs here, unlike in BlitNormal: its words class as
// copies and are stored unchanged, only in reversed columns.
void DDImage::BlitMirroredNormal(Image* source, int x, int y, const Rect& sourceRect, const Color& color) {
  BlitThroughRuns(source, x, y, sourceRect, color, false, true);
}

void DDImage::BlitMirroredAdditive(Image* source, int x, int y, const Rect& sourceRect, const Color& color) {
  BlitThroughRuns(source, x, y, sourceRect, color, true, true);
}

} // namespace Kivo
