// Memory image pixels and the forms derived from them.
#include "render/MemoryImage.h"

#include "render/ImageRegistry.h"
#include "render/NativeDisplay.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Kivo {

namespace {

// Returns null instead of throwing when memory runs out, so callers test the pointer; the trailing
// () zeroes the elements.
template <typename T> std::unique_ptr<T[]> AllocateZeroed(std::size_t count) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[count]());
}

template <typename T> std::unique_ptr<T[]> CopyArray(const std::unique_ptr<T[]>& source, std::size_t count) {
  if (!source) {
    return nullptr;
  }
  std::unique_ptr<T[]> copy(new (std::nothrow) T[count]);
  if (copy && count > 0) {
    std::memcpy(copy.get(), source.get(), count * sizeof(T));
  }
  return copy;
}

// The byte of each pixel: pixels left in its run of equal classes, itself included, capped at 255.
template <typename ClassOf> void BuildRuns(std::uint8_t* runs, int width, int height, ClassOf classOf) {
  for (int y = 0; y < height; ++y) {
    std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    int length = 0;
    int nextClass = -1;
    // Going right to left lets each pixel extend its right neighbour's run: classes 1 1 0 0 0 give
    // 2 1 3 2 1. Starting from class -1 keeps runs within the row, and in a run of 300 the first
    // 46 bytes read 255.
    for (int x = width - 1; x >= 0; --x) {
      int cls = classOf(row + static_cast<std::size_t>(x));
      length = cls == nextClass ? length + 1 : 1;
      nextClass = cls;
      runs[row + static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(std::min(length, 255));
    }
  }
}

// Every partial alpha is one class, so neighbours with alphas 10 and 200 share a run.
int AlphaClass(std::uint32_t alpha) {
  return alpha == 0 ? 0 : alpha == 255 ? 1 : 2;
}

// Multiplies each channel by alpha, then packs it into the display's bits. At alpha 128, 200
// becomes 200 * 129 >> 8 = 100, and a 5-bit channel keeps 100 >> 3 = 12. Alpha 255 changes
// nothing, alpha 0 clears the colour; the alpha itself stays in the top byte.
std::uint32_t ToNative(std::uint32_t argb, const NativeDisplay& d) {
  std::uint32_t a = argb >> 24;
  auto channel = [a](std::uint32_t c, int bits, int shift, std::uint32_t mask) {
    int drop = std::clamp(8 - bits, 0, 8);
    return ((((c * (a + 1)) >> 8) >> drop) << (shift & 31)) & mask;
  };
  return (a << 24) | channel((argb >> 16) & 0xFF, d.mRedBits, d.mRedShift, d.mRedMask) |
         channel((argb >> 8) & 0xFF, d.mGreenBits, d.mGreenShift, d.mGreenMask) |
         channel(argb & 0xFF, d.mBlueBits, d.mBlueShift, d.mBlueMask);
}

// Divides the alpha back out, with loss: the 100 that ToNative made of 200 at alpha 128 returns as
// 100 * 256 / 129 = 198 in an 8-bit channel. Colours under alpha 0 are gone.
std::uint32_t FromNative(std::uint32_t word, const NativeDisplay& d) {
  std::uint32_t a = word >> 24;
  auto channel = [word, a](std::uint32_t mask, int shift, int bits) {
    std::uint32_t f = word & mask;
    std::uint32_t widened = (((f << 8) / (a + 1)) & mask) << 8;
    return (widened >> ((shift + bits) & 31)) & 0xFF;
  };
  return (a << 24) | (channel(d.mRedMask, d.mRedShift, d.mRedBits) << 16) |
         (channel(d.mGreenMask, d.mGreenShift, d.mGreenBits) << 8) |
         channel(d.mBlueMask, d.mBlueShift, d.mBlueBits);
}

} // namespace

bool MemoryImage::IsValidSize(int width, int height) {
  // Each side is also checked alone, since a side of 0 makes the product 0 however long the other
  // is.
  return width >= 0 && height >= 0 &&
         static_cast<std::size_t>(width) * static_cast<std::size_t>(height) <= kMaxPixels &&
         static_cast<std::size_t>(width) <= kMaxPixels && static_cast<std::size_t>(height) <= kMaxPixels;
}

std::unique_ptr<std::uint32_t[]> MemoryImage::AllocatePixels(int width, int height) {
  if (!IsValidSize(width, height)) {
    return nullptr;
  }
  std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // The extra word carries the guard value just past the last pixel, so even an image of no pixels
  // gets a buffer.
  auto bits = AllocateZeroed<std::uint32_t>(count + 1);
  if (bits) {
    bits[count] = kGuardWord;
  }
  return bits;
}

std::size_t MemoryImage::PixelCount() const {
  if (mWidth <= 0 || mHeight <= 0) {
    return 0;
  }
  return static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight);
}

MemoryImage::MemoryImage() : MemoryImage(gImageRegistry) {}

MemoryImage::MemoryImage(ImageRegistry* app) : mApp(app) {
  if (mApp != nullptr) {
    mApp->RegisterMemoryImage(this);
  }
}

MemoryImage::MemoryImage(const MemoryImage& other)
    : Image(other), mChangeCount(other.mChangeCount), mTextureFlags(other.mTextureFlags),
      mForced(other.mForced), mHasTrans(other.mHasTrans), mHasAlpha(other.mHasAlpha),
      mVolatile(other.mVolatile), mPurgeWanted(other.mPurgeWanted), mPaletteWanted(other.mPaletteWanted),
      mAlphaScanPending(other.mAlphaScanPending), mApp(other.mApp) {
  // The source is put back as it was, so rebuilding its pixels for the copy is not a visible change.
  MemoryImage& source = const_cast<MemoryImage&>(other);
  bool rebuilt = false;
  // With neither 32-bit nor palette pixels stored, GetBits rebuilds them in the source; they are
  // freed again once copied.
  if (!source.mBits && !(source.mPaletteColors && source.mPaletteIndices)) {
    rebuilt = source.GetBits() != nullptr;
  }
  std::size_t count = PixelCount();
  mBits = CopyArray(source.mBits, count + 1);
  mPaletteColors = CopyArray(source.mPaletteColors, 256);
  mPaletteIndices = CopyArray(source.mPaletteIndices, count);
  // In palette form this array holds 256 converted colours, otherwise one word per pixel.
  mNativePixels = CopyArray(source.mNativePixels, source.mPaletteColors ? 256 : count);
  mRLAlpha = CopyArray(source.mRLAlpha, count);
  mRLAdditive = CopyArray(source.mRLAdditive, count);
  if (rebuilt) {
    source.mBits.reset();
  }
  if (mApp != nullptr) {
    mApp->RegisterMemoryImage(this);
  }
}

MemoryImage::~MemoryImage() {
  if (mApp != nullptr) {
    mApp->UnregisterMemoryImage(this);
  }
}

void MemoryImage::FreePaletteForm() {
  mPaletteIndices.reset();
  mPaletteColors.reset();
}

void MemoryImage::FreeDerived() {
  mNativePixels.reset();
  mRLAlpha.reset();
  mRLAdditive.reset();
}

// Returns pixels in the display's format, made once and kept until the pixels or their form
// change. A palette image gets 256 converted colours, to be read through mPaletteIndices; any
// other gets one word per pixel. If none are kept yet, a null display gives null.
std::uint32_t* MemoryImage::GetNativePixels(const NativeDisplay* display) {
  if (mNativePixels) {
    return mNativePixels.get();
  }
  if (display == nullptr) {
    return nullptr;
  }
  ScanAlpha();
  if (mPaletteColors && mPaletteIndices) {
    auto native = AllocateZeroed<std::uint32_t>(256);
    if (!native) {
      return nullptr;
    }
    for (int i = 0; i < 256; ++i) {
      native[i] = ToNative(mPaletteColors[i], *display);
    }
    mNativePixels = std::move(native);
    return mNativePixels.get();
  }
  std::uint32_t* bits = GetBits();
  if (bits == nullptr) {
    return nullptr;
  }
  std::size_t count = PixelCount();
  auto native = AllocateZeroed<std::uint32_t>(count + 1);
  if (!native) {
    return nullptr;
  }
  for (std::size_t i = 0; i < count; ++i) {
    native[i] = ToNative(bits[i], *display);
  }
  mNativePixels = std::move(native);
  return mNativePixels.get();
}

std::uint8_t* MemoryImage::GetAlphaRuns() {
  ScanAlpha();
  if (mRLAlpha) {
    return mRLAlpha.get();
  }
  std::size_t count = PixelCount();
  auto runs = AllocateZeroed<std::uint8_t>(count + 1);
  if (!runs) {
    return nullptr;
  }
  // Each stored form has alpha in its top byte, so any will do; GetBits comes last because it may
  // have to rebuild the pixels.
  if (mPaletteColors && mPaletteIndices) {
    const std::uint32_t* colors = mPaletteColors.get();
    const std::uint8_t* indices = mPaletteIndices.get();
    BuildRuns(runs.get(), mWidth, mHeight,
              [&](std::size_t i) { return AlphaClass(colors[indices[i]] >> 24); });
  } else if (mNativePixels) {
    const std::uint32_t* native = mNativePixels.get();
    BuildRuns(runs.get(), mWidth, mHeight, [&](std::size_t i) { return AlphaClass(native[i] >> 24); });
  } else {
    const std::uint32_t* bits = GetBits();
    if (bits == nullptr) {
      return nullptr;
    }
    BuildRuns(runs.get(), mWidth, mHeight, [&](std::size_t i) { return AlphaClass(bits[i] >> 24); });
  }
  mRLAlpha = std::move(runs);
  return mRLAlpha.get();
}

// Groups pixels by whether any colour is left after multiplying by alpha, since black adds nothing
// in additive drawing. The alpha byte is masked off for that test.
std::uint8_t* MemoryImage::GetAdditiveRuns(const NativeDisplay* display) {
  if (mRLAdditive) {
    return mRLAdditive.get();
  }
  const std::uint32_t* native = GetNativePixels(display);
  if (native == nullptr) {
    return nullptr;
  }
  auto runs = AllocateZeroed<std::uint8_t>(PixelCount() + 1);
  if (!runs) {
    return nullptr;
  }
  if (mPaletteColors && mPaletteIndices) {
    const std::uint8_t* indices = mPaletteIndices.get();
    BuildRuns(runs.get(), mWidth, mHeight,
              [&](std::size_t i) { return (native[indices[i]] & 0xFFFFFF) ? 1 : 0; });
  } else {
    BuildRuns(runs.get(), mWidth, mHeight, [&](std::size_t i) { return (native[i] & 0xFFFFFF) ? 1 : 0; });
  }
  mRLAdditive = std::move(runs);
  return mRLAdditive.get();
}

// Frees the 32-bit pixels once another form can stand in: textures while 3D is on, native pixels
// otherwise. The request is remembered even when nothing can be freed yet, so Reinitialize tries
// again.
void MemoryImage::PurgePixels() {
  mPurgeWanted = true;
  if (mApp != nullptr && mApp->IsHardware3DOn()) {
    if (mTextureTiles == nullptr) {
      return;
    }
  } else {
    if (!mBits && !mPaletteIndices) {
      return;
    }
    // Without native pixels nothing else could stand in for the 32-bit ones.
    if (GetNativePixels(mApp != nullptr ? mApp->GetNativeDisplay() : nullptr) == nullptr) {
      return;
    }
  }
  mBits.reset();
  if (mTextureTiles != nullptr) {
    FreePaletteForm();
  }
}

void MemoryImage::DropSoftwareBuffers() {
  // Rebuild first: the native pixels about to be freed may be the only copy left.
  if (!mBits && !mPaletteIndices) {
    GetBits();
  }
  FreeDerived();
}

void MemoryImage::Drop3DBuffers() {
  if (mApp != nullptr) {
    mApp->ReleaseImageFromDisplay(this);
  }
}

void MemoryImage::DropExtraBuffers() {
  // Software goes first, because its rebuild may have to read the textures that Drop3DBuffers
  // releases.
  DropSoftwareBuffers();
  Drop3DBuffers();
}

void MemoryImage::Reinitialize() {
  // Palette before purge, since the conversion works from the 32-bit pixels a purge frees.
  if (mPaletteWanted) {
    ConvertToPalette();
  }
  if (mPurgeWanted) {
    PurgePixels();
  }
}

// Has to follow a write made through GetBits too; otherwise the native pixels, runs and alpha
// flags go on describing the old pixels.
void MemoryImage::NoteBitsChanged() {
  ++mChangeCount;
  mAlphaScanPending = true;
  FreeDerived();
}

void MemoryImage::ScanAlpha() {
  if (!mAlphaScanPending || mForced) {
    return;
  }
  mHasAlpha = false;
  if (mBits) {
    mHasTrans = false;
    const std::uint32_t* bits = mBits.get();
    std::size_t count = PixelCount();
    for (std::size_t i = 0; i < count; ++i) {
      std::uint32_t a = bits[i] >> 24;
      // Alpha 0 sets one flag and 1 to 254 the other, so an image with only 255 ends with both
      // false.
      if (a == 0) {
        mHasTrans = true;
      } else if (a != 255) {
        mHasAlpha = true;
      }
    }
  } else if (mPaletteColors) {
    mHasTrans = false;
    for (int i = 0; i < 256; ++i) {
      std::uint32_t a = mPaletteColors[i] >> 24;
      if (a == 0) {
        mHasTrans = true;
      } else if (a != 255) {
        mHasAlpha = true;
      }
    }
  } else {
    mHasTrans = true;
  }
  mAlphaScanPending = false;
}

void MemoryImage::DropNativeData() {
  if (!mBits && !mPaletteIndices) {
    GetBits();
  }
  // The alpha runs stay, as they do not depend on the display's format.
  mNativePixels.reset();
  mRLAdditive.reset();
}

void MemoryImage::ClearBits() {
  std::uint32_t* bits = GetBits();
  if (bits == nullptr) {
    return;
  }
  std::fill(bits, bits + PixelCount(), 0u);
  NoteBitsChanged();
}

// Passing the image's own buffer does nothing, so edits made in place need NoteBitsChanged
// instead. A null pointer is accepted only for an empty size. A refusal, failed allocation
// included, leaves the image as it was.
void MemoryImage::SetBits(const std::uint32_t* bits, int width, int height, bool scan) {
  if (bits != nullptr && bits == mBits.get()) {
    return;
  }
  if (!IsValidSize(width, height)) {
    return;
  }
  std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (bits == nullptr && count > 0) {
    return;
  }
  if (width != mWidth || height != mHeight || !mBits) {
    auto fresh = AllocatePixels(width, height);
    if (!fresh) {
      return;
    }
    mBits = std::move(fresh);
    mWidth = width;
    mHeight = height;
  }
  FreePaletteForm();
  if (count > 0) {
    std::memcpy(mBits.get(), bits, count * sizeof(std::uint32_t));
  }
  mBits[count] = kGuardWord;
  NoteBitsChanged();
  if (scan) {
    ScanAlpha();
  }
}

// Sets the new size without allocating; the pixels come with the first GetBits. NoteBitsChanged
// also drops the native pixels, which GetBits would otherwise read at the new size.
void MemoryImage::Create(int width, int height) {
  if (!IsValidSize(width, height)) {
    return;
  }
  mBits.reset();
  // A colour table of the old size must not be read back at the new one.
  FreePaletteForm();
  mHasTrans = true;
  mHasAlpha = true;
  mWidth = width;
  mHeight = height;
  NoteBitsChanged();
}

// Returns the 32-bit pixels, rebuilt if needed from the palette form, else the native pixels, else
// the textures; with none of these they start zeroed. Null means a size out of range or no memory.
std::uint32_t* MemoryImage::GetBits() {
  if (mBits) {
    return mBits.get();
  }
  auto bits = AllocatePixels(mWidth, mHeight);
  if (!bits) {
    return nullptr;
  }
  std::size_t count = PixelCount();
  if (mPaletteColors && mPaletteIndices) {
    const std::uint32_t* colors = mPaletteColors.get();
    const std::uint8_t* indices = mPaletteIndices.get();
    for (std::size_t i = 0; i < count; ++i) {
      bits[i] = colors[indices[i]];
    }
    // The caller may write to the pixels and the palette would not follow, so only one form is
    // kept. The native array goes too: it holds 256 colours and would be taken for one word per
    // pixel.
    FreePaletteForm();
    mNativePixels.reset();
    mBits = std::move(bits);
    return mBits.get();
  }
  const NativeDisplay* display = mApp != nullptr ? mApp->GetNativeDisplay() : nullptr;
  if (mNativePixels && display != nullptr) {
    const std::uint32_t* native = mNativePixels.get();
    for (std::size_t i = 0; i < count; ++i) {
      bits[i] = FromNative(native[i], *display);
    }
    mBits = std::move(bits);
    return mBits.get();
  }
  // Stored before the call because ReadTextureBits works on the image itself. If that fails, a
  // partial result is wiped and the guard word restored.
  mBits = std::move(bits);
  if (mTextureTiles != nullptr && mApp != nullptr && !mApp->ReadTextureBits(this)) {
    std::fill(mBits.get(), mBits.get() + count, 0u);
    mBits[count] = kGuardWord;
  }
  return mBits.get();
}

void MemoryImage::ForceAlphaMode(bool hasTrans, bool hasAlpha) {
  // From here on ScanAlpha leaves the flags alone.
  mForced = true;
  mHasTrans = hasTrans;
  mHasAlpha = hasAlpha;
}

void MemoryImage::SetVolatile(bool isVolatile) {
  mVolatile = isVolatile;
}

// With more than 256 colours this fails and keeps the 32-bit pixels; mPaletteWanted is cleared so
// that Reinitialize does not try again.
bool MemoryImage::ConvertToPalette() {
  ScanAlpha();
  if (mPaletteColors) {
    return true;
  }
  const std::uint32_t* bits = GetBits();
  if (bits == nullptr) {
    return false;
  }
  std::size_t count = PixelCount();
  auto indices = AllocateZeroed<std::uint8_t>(count + 1);
  auto colors = AllocateZeroed<std::uint32_t>(256);
  if (!indices || !colors || !BuildPalette(bits, indices.get(), mWidth, mHeight, colors.get())) {
    mPaletteWanted = false;
    return false;
  }
  // Unused entries repeat the first colour so that scanning all 256 finds only colours in use.
  if (count > 0) {
    // An entry left at 0 would have alpha 0 and make ScanAlpha see transparency in an opaque
    // image.
    std::uint32_t used[256] = {};
    for (std::size_t i = 0; i < count; ++i) {
      used[indices[i]] = 1;
    }
    for (int i = 1; i < 256; ++i) {
      if (!used[i]) {
        colors[i] = colors[0];
      }
    }
  }
  mPaletteIndices = std::move(indices);
  mPaletteColors = std::move(colors);
  mBits.reset();
  // These were one word per pixel; the next GetNativePixels converts the 256 colours instead. The
  // runs stay right, as no pixel changed colour.
  mNativePixels.reset();
  mPaletteWanted = true;
  return true;
}

// Numbers colours by first appearance and finds them again by binary search in a sorted copy.
// Pixels 9 5 9 7 give colours 9 5 7 and indices 0 1 0 2, with sorted at 5 7 9 and sortedIndex at 1
// 2 0. An empty image succeeds and writes nothing.
bool BuildPalette(const std::uint32_t* pixels, std::uint8_t* indices, int width, int height,
                  std::uint32_t* colors) {
  if (width <= 0 || height <= 0) {
    return true;
  }
  std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::uint32_t sorted[256];
  std::uint8_t sortedIndex[256];
  sorted[0] = pixels[0];
  sortedIndex[0] = 0;
  colors[0] = pixels[0];
  indices[0] = 0;
  int n = 1;
  for (std::size_t p = 1; p < count; ++p) {
    std::uint32_t color = pixels[p];
    int low = 0;
    int high = n - 1;
    bool found = false;
    while (low <= high) {
      int middle = (low + high) / 2;
      if (color < sorted[middle]) {
        high = middle - 1;
      } else if (color > sorted[middle]) {
        low = middle + 1;
      } else {
        indices[p] = sortedIndex[middle];
        found = true;
        break;
      }
    }
    if (found) {
      continue;
    }
    // A 257th colour fails with both outputs partly filled. Past this test n is at most 255, so
    // the shifted arrays and the byte index have room.
    if (n == 256) {
      return false;
    }
    // The search ends with low at the first larger colour, the place that keeps sorted in order.
    int at = low;
    if (at < n && color > sorted[at]) {
      ++at;
    }
    std::memmove(&sorted[at + 1], &sorted[at], static_cast<std::size_t>(n - at) * sizeof(sorted[0]));
    std::memmove(&sortedIndex[at + 1], &sortedIndex[at], static_cast<std::size_t>(n - at));
    sorted[at] = color;
    sortedIndex[at] = static_cast<std::uint8_t>(n);
    colors[n] = color;
    indices[p] = static_cast<std::uint8_t>(n);
    ++n;
  }
  return true;
}

} // namespace Kivo
