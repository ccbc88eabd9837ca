// Rectangle fills written straight into the device image's locked surface.
#include "render/DDImageLoops.h"
#include "render/MemoryImagePixels.h"

namespace Kivo {

using namespace DDLoops;

namespace {

// The pitch counts bytes, so the row is found through the byte pointer and mX is added after the
// cast, in pixels. Nothing is clipped here: the caller has to pass a rectangle that lies inside
// the surface.
template <typename Pixel, typename Op> void ForEachPixel(const View& v, const Rect& rect, Op op) {
  for (int y = rect.mY; y < rect.mY + rect.mHeight; ++y) {
    Pixel* row = reinterpret_cast<Pixel*>(v.base + static_cast<std::ptrdiff_t>(y) * v.pitch) + rect.mX;
    for (int x = 0; x < rect.mWidth; ++x) {
      row[x] = static_cast<Pixel>(op(static_cast<std::uint32_t>(row[x])));
    }
  }
}

} // namespace

void DDImage::FillRectNormal(const Rect& rect, const Color& color) {
  if (mNoReadBack || mDisplay == nullptr || !PixelMath::InsideImage(rect, mWidth, mHeight)) {
    return;
  }
  EnsureSurface();
  if (!LockPixels()) {
    return;
  }
  const View v = MakeView(*this, *mDisplay);
  const std::uint32_t c[3] = {static_cast<std::uint32_t>(color.mRed),
                              static_cast<std::uint32_t>(color.mGreen),
                              static_cast<std::uint32_t>(color.mBlue)};
  const auto a = static_cast<std::uint32_t>(color.mAlpha);
  if (v.layout != Layout::None && rect.mWidth > 0 && rect.mHeight > 0) {
    if (a == 255) {
      std::uint32_t value = 0;
      for (int i = 0; i < 3; ++i) {
        // Adding 1 to the colour lets 255 reach the full field: with mask 0xF800, 256 * mask >> 8
        // gives 0xF800 back, while 128 gives 0x7CF8, which the final mask cuts to 0x7800.
        value |= ((c[i] + 1) * v.mask[i] >> 8) & v.mask[i];
      }
      if (v.Is16()) {
        ForEachPixel<std::uint16_t>(v, rect, [value](std::uint32_t) { return value; });
      } else {
        ForEachPixel<std::uint32_t>(v, rect, [value](std::uint32_t) { return value; });
      }
    } else if (v.Is16()) {
      std::uint32_t s = 0;
      for (int i = 0; i < 3; ++i) {
        s += ((((c[i] * a + 128) >> 8) + 1) * v.mask[i] >> 8) & v.mask[i];
      }
      ForEachPixel<std::uint16_t>(v, rect, [&](std::uint32_t d) {
        std::uint32_t out = s;
        for (int i = 0; i < 3; ++i) {
          out += ((((d & v.mask[i]) * (256 - a)) + v.mask[i]) >> 8) & v.mask[i];
        }
        return out;
      });
    } else {
      std::uint32_t s = 0;
      for (int i = 0; i < 3; ++i) {
        s += ((((c[i] * a + 127) >> 8) + 1) * v.mask[i] >> 8) & v.mask[i];
      }
      ForEachPixel<std::uint32_t>(v, rect, [&](std::uint32_t d) {
        std::uint32_t out = s;
        for (int i = 0; i < 3; ++i) {
          // Unlike the 16-bit branch, this adds no mask before the shift, because here the
          // rounding could carry into the next channel. White at alpha 127 over white gives 127 +
          // 128 = 255; with the extra mask the second term would be 129 and the sum 256.
          out += (((d & v.mask[i]) * (256 - a)) >> 8) & v.mask[i];
        }
        return out;
      });
    }
  }
  UnlockPixels();
}

void DDImage::FillRectAdditive(const Rect& rect, const Color& color) {
  if (mNoReadBack || mDisplay == nullptr || !PixelMath::InsideImage(rect, mWidth, mHeight)) {
    return;
  }
  EnsureSurface();
  if (!LockPixels()) {
    return;
  }
  const View v = MakeView(*this, *mDisplay);
  if (v.layout != Layout::None && v.clamp[0] != nullptr && rect.mWidth > 0 && rect.mHeight > 0) {
    const std::uint32_t c[3] = {static_cast<std::uint32_t>(color.mRed),
                                static_cast<std::uint32_t>(color.mGreen),
                                static_cast<std::uint32_t>(color.mBlue)};
    const auto a = static_cast<std::uint32_t>(color.mAlpha);
    std::uint32_t add[3];
    for (int i = 0; i < 3; ++i) {
      // Alpha scales the colour once for the whole rectangle, then the 8-bit result is cut to the
      // channel's width: alpha 128 with colour 255 gives 128, which adds 16 to a 5-bit channel.
      add[i] = ((a * c[i]) / 255) >> (8 - v.bits[i]);
    }
    auto op = [&](std::uint32_t d) {
      std::uint32_t out = 0;
      for (int i = 0; i < 3; ++i) {
        // The sum of two 5-bit values reaches 62 at most, the last index of the clamp table, which
        // holds sums above 31 at 31.
        out |= static_cast<std::uint32_t>(v.clamp[i][((d & v.mask[i]) >> v.shift[i]) + add[i]]) << v.shift[i];
      }
      return out;
    };
    if (v.Is16()) {
      ForEachPixel<std::uint16_t>(v, rect, op);
    } else {
      ForEachPixel<std::uint32_t>(v, rect, op);
    }
  }
  UnlockPixels();
}

} // namespace Kivo
