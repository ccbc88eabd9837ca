/*
 * Keeps a picture as memory pixels, as a DirectDraw surface or both, and converts between them on
 * demand. CreateSurfaceFromBits writes ARGB pixels in the display's layout, with a colour key for
 * transparent ones, and GetBits reads them back. LockPixels and UnlockPixels count nested locks
 * over one real surface lock, whose description all holders share in mLockedDesc. In 3D mode the
 * image that owns the display's draw surface can't be locked, and its drawing goes to the
 * renderer. Whoever drops one form must first know that another holds the current picture.
 */
#include "render/DDImage.h"

#include "render/CriticalSectionGuard.h"
#include "render/D3DInterface.h"
#include "render/DDInterface.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace Kivo {

namespace {

// Null when there is no display or no application; the image is then made without a registry.
ImageRegistry* RegistryOf(DDInterface* display) {
  return display != nullptr && display->mApp != nullptr ? display->mApp->GetImageRegistry() : nullptr;
}

// One 8-bit channel cut to the display's field width and moved to its place.
std::uint32_t ToField(std::uint32_t c, int bits, int shift, std::uint32_t mask) {
  // For a 5-bit field at shift 11, 0xFF loses 3 bits to become 0x1F and lands as 0xF800. Fields of
  // 8 bits or more drop nothing.
  const int drop = bits >= 8 ? 0 : 8 - bits;
  return ((c >> drop) << shift) & mask;
}

} // namespace

// The display is told of the image here and again in the destructor, so it must outlive the image.
DDImage::DDImage(DDInterface* display) : MemoryImage(RegistryOf(display)), mDisplay(display) {
  mLockedDesc.dwSize = sizeof(DDSURFACEDESC);
  if (mDisplay != nullptr) {
    mDisplay->RegisterImage(this);
  }
}

DDImage::~DDImage() {
  if (mSurface != nullptr) {
    // Nested locks share one real lock, so a single Unlock is enough whatever the count.
    if (mLockCount > 0) {
      mSurface->Unlock(nullptr);
    }
    mSurface->Release();
    mSurface = nullptr;
  }
  if (mDisplay != nullptr) {
    // Images made without the application's registry leave the renderer's textured set here.
    if (mTextureTiles != nullptr && mDisplay->mD3D != nullptr) {
      mDisplay->ReleaseImageTextures(this);
    }
    mDisplay->UnregisterImage(this);
  }
}

// True only for the image holding the display's own draw surface. Other images count as plain
// memory or surface images even in 3D mode.
bool DDImage::UsesD3D() const {
  return mDisplay != nullptr && mDisplay->mIs3D && mSurface != nullptr && mSurface == mDisplay->mDrawSurface;
}

bool DDImage::ImageUsesD3D(Image* image) {
  auto* device = dynamic_cast<DDImage*>(image);
  // The cast gives null for a null image and for other image types, so both answer false.
  return device != nullptr && device->UsesD3D();
}

bool DDImage::IsCursorImage() const {
  return mDisplay != nullptr &&
         (this == mDisplay->mCursorSavedImage || this == mDisplay->mCursorComposeImage);
}

// ---- Surface management -----------------------------------------------------------------------

bool DDImage::CreateSurfaceFromBits() {
  if (mSurface != nullptr) {
    return true;
  }
  if (mDisplay == nullptr) {
    return false;
  }
  // A colour key can only show or hide a pixel, so a picture with mHasAlpha set can't become a
  // surface and stays in memory.
  ScanAlpha();
  if (mHasAlpha) {
    return false;
  }
  // Set before anything can fail from here on, so PurgePixels and Reinitialize will try again
  // later.
  mSurfaceWanted = true;
  // The picture is read before the surface exists, so that it comes from memory, not a read-back.
  const std::uint32_t* bits = MemoryImage::GetBits();
  if (bits == nullptr || mWidth <= 0 || mHeight <= 0) {
    return false;
  }

  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  desc.dwWidth = static_cast<DWORD>(mWidth);
  desc.dwHeight = static_cast<DWORD>(mHeight);
  desc.ddsCaps.dwCaps = mWantVideoMemory ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY;

  // Held to the end of the function, so the display lock covers both making the surface and
  // filling it.
  CriticalSectionGuard guard(&mDisplay->mLock);
  IDirectDrawSurface* surface = nullptr;
  if (FAILED(mDisplay->CreateDisplaySurface(&desc, &surface)) || surface == nullptr) {
    return false;
  }
  // Must be stored before LockPixels, which calls EnsureSurface; with mSurface still null, that
  // would come back here to create another one.
  mSurface = surface;
  if (!LockPixels()) {
    // An empty surface must not stand for the picture.
    mSurface->Release();
    mSurface = nullptr;
    return false;
  }

  const DDPIXELFORMAT& pf = mLockedDesc.ddpfPixelFormat;
  const NativeDisplay& d = *mDisplay;
  // Widths and shifts come from the display, the masks from the surface just locked, so both must
  // describe the same layout.
  auto convert = [&](std::uint32_t argb) {
    return ToField((argb >> 16) & 0xFF, d.mRedBits, d.mRedShift, pf.dwRBitMask) |
           ToField((argb >> 8) & 0xFF, d.mGreenBits, d.mGreenShift, pf.dwGBitMask) |
           ToField(argb & 0xFF, d.mBlueBits, d.mBlueShift, pf.dwBBitMask);
  };
  const int bitCount = static_cast<int>(pf.dwRGBBitCount);
  const std::size_t count = PixelCount();
  auto* base = static_cast<std::uint8_t*>(mLockedDesc.lpSurface);
  const int pitch = mLockedDesc.lPitch;

  std::uint32_t key = 0;
  if (mHasTrans) {
    // The first pixel that isn't fully opaque offers its colour as the key. It can stay only if no
    // opaque pixel has the same value.
    std::size_t first = count;
    for (std::size_t i = 0; i < count; ++i) {
      if ((bits[i] >> 24) < 255) {
        first = i;
        break;
      }
    }
    if (bitCount == 16) {
      // Compared after conversion, because different colours can meet in 16 bits: with 5-6-5
      // fields, reds 0x08 and 0x0F both become 0x0800.
      key = first < count ? convert(bits[first]) & 0xFFFF : 0;
      std::vector<bool> used(65536, false);
      bool clash = false;
      for (std::size_t i = 0; i < count; ++i) {
        if ((bits[i] >> 24) == 255) {
          const std::uint32_t v = convert(bits[i]) & 0xFFFF;
          used[v] = true;
          clash = clash || v == key;
        }
      }
      if (clash) {
        // On a clash the lowest value that no opaque pixel uses becomes the key.
        for (std::uint32_t v = 0; v < 65536; ++v) {
          if (!used[v]) {
            key = v;
            break;
          }
        }
      }
    } else {
      key = first < count ? bits[first] : 0;
      // One bit for each 24-bit colour, about 2 MB, held only while the key is chosen.
      std::vector<bool> used(std::size_t{1} << 24, false);
      bool clash = false;
      for (std::size_t i = 0; i < count; ++i) {
        if ((bits[i] >> 24) == 255) {
          const std::uint32_t v = bits[i] & 0xFFFFFF;
          used[v] = true;
          clash = clash || v == key;
        }
      }
      if (clash) {
        for (std::uint32_t v = 0; v < (1u << 24); ++v) {
          if (!used[v]) {
            key = v;
            break;
          }
        }
      }
    }
  }

  for (int y = 0; y < mHeight; ++y) {
    const std::uint32_t* in = bits + static_cast<std::size_t>(y) * static_cast<std::size_t>(mWidth);
    if (bitCount == 16) {
      // Rows are stepped by the surface's pitch, which can be wider than the picture; the low bit
      // is masked off to keep 16-bit access aligned.
      auto* out = reinterpret_cast<std::uint16_t*>(base + static_cast<std::ptrdiff_t>(y) * (pitch & ~1));
      for (int x = 0; x < mWidth; ++x) {
        const bool keyed = mHasTrans && (in[x] >> 24) < 255;
        out[x] = static_cast<std::uint16_t>(keyed ? key : convert(in[x]));
      }
    } else if (bitCount == 32) {
      auto* out = reinterpret_cast<std::uint32_t*>(base + static_cast<std::ptrdiff_t>(y) * (pitch & ~3));
      for (int x = 0; x < mWidth; ++x) {
        const bool keyed = mHasTrans && (in[x] >> 24) < 255;
        out[x] = keyed ? key : convert(in[x]);
      }
    }
  }
  // Low and high are equal, so the key is one colour and not a range. SurfaceCopy uses it to skip
  // pixels, and GetBits to make them transparent again.
  if (mHasTrans) {
    DDCOLORKEY colorKey{key, key};
    mSurface->SetColorKey(DDCKEY_SRCBLT, &colorKey);
  }
  UnlockPixels();
  return true;
}

// Can still return null, for a picture with mHasAlpha or when creation fails, so callers have to
// check.
IDirectDrawSurface* DDImage::EnsureSurface() {
  if (mSurface == nullptr) {
    CreateSurfaceFromBits();
  }
  return mSurface;
}

void DDImage::DropSurface() {
  if (mSurface == nullptr) {
    return;
  }
  // With no palette form, memory pixels or textures, the surface holds the only copy, so it is
  // read back before it goes.
  if (!mPaletteColors && !mBits && mTextureTiles == nullptr) {
    GetBits();
  }
  if (mLockCount > 0) {
    mSurface->Unlock(nullptr);
    mLockCount = 0;
  }
  mSurface->Release();
  mSurface = nullptr;
}

// For use after drawing on the surface, when the memory forms are out of date. If the surface
// doesn't hold the picture, this loses it.
void DDImage::DiscardMemoryPixels() {
  mBits.reset();
  FreeDerived();
  FreePaletteForm();
}

bool DDImage::LockPixels() {
  if (UsesD3D()) {
    return false;
  }
  // Only the outermost lock reaches the surface. EnsureSurface may build it here, taking and
  // releasing a lock of its own, so the count is back at zero before the real Lock.
  if (mLockCount == 0) {
    mLockedDesc = DDSURFACEDESC{};
    mLockedDesc.dwSize = sizeof(DDSURFACEDESC);
    IDirectDrawSurface* surface = EnsureSurface();
    if (surface == nullptr || FAILED(surface->Lock(nullptr, &mLockedDesc, DDLOCK_WAIT, nullptr))) {
      return false;
    }
  }
  ++mLockCount;
  return true;
}

// Pairs with a successful LockPixels; only the last of nested calls unlocks the surface. An extra
// call changes nothing and still returns true.
bool DDImage::UnlockPixels() {
  if (UsesD3D()) {
    return false;
  }
  if (mLockCount > 0 && --mLockCount == 0 && mSurface != nullptr) {
    mSurface->Unlock(nullptr);
  }
  return true;
}

void DDImage::AttachSurface(IDirectDrawSurface* surface) {
  if (surface != nullptr) {
    // Taken before the old surface is released, so attaching the same surface again can't destroy
    // it in between.
    surface->AddRef();
  }
  if (mSurface != nullptr) {
    mSurface->Release();
  }
  // Marks the surface as coming from outside: purging, dropping buffers and changed bits then
  // leave it in place.
  mSurfaceGiven = true;
  mSurface = surface;
  mNoReadBack = false;
  mLockCount = 0;
  if (surface != nullptr) {
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof(desc);
    // The image takes the surface's size; if the query fails, the old size stays.
    if (SUCCEEDED(surface->GetSurfaceDesc(&desc))) {
      mWidth = static_cast<int>(desc.dwWidth);
      mHeight = static_cast<int>(desc.dwHeight);
    }
  }
}

// ---- Refinements of the memory image ----------------------------------------------------------

void DDImage::PurgePixels() {
  if (mSurfaceGiven) {
    return;
  }
  // Kept as a lasting wish: when the renderer first makes textures for this image, it reads the
  // flag and purges again after the upload.
  mPurgeWanted = true;
  // The alpha flags are found while the pixels are still there; they decide below whether a
  // surface can hold the picture.
  ScanAlpha();
  if (mDisplay != nullptr && mDisplay->mIs3D) {
    DropSurface();
    MemoryImage::PurgePixels();
  } else if (mSurfaceWanted && CreateSurfaceFromBits()) {
    mBits.reset();
    FreePaletteForm();
  } else {
    MemoryImage::PurgePixels();
  }
}

void DDImage::DropExtraBuffers() {
  if (mSurfaceGiven) {
    return;
  }
  MemoryImage::DropExtraBuffers();
  DropSurface();
}

void DDImage::Reinitialize() {
  MemoryImage::Reinitialize();
  if (mSurfaceWanted) {
    CreateSurfaceFromBits();
  }
}

// The surface is released directly and not through DropSurface, which might read the old picture
// back into memory. After Create, for one, mBits is empty and the old surface must not refill it.
void DDImage::NoteBitsChanged() {
  MemoryImage::NoteBitsChanged();
  // The memory pixels are newer; an attached surface stays, since nothing here may drop it.
  if (mSurface != nullptr && !mSurfaceGiven) {
    if (mLockCount > 0) {
      mSurface->Unlock(nullptr);
      mLockCount = 0;
    }
    mSurface->Release();
    mSurface = nullptr;
  }
}

void DDImage::ScanAlpha() {
  // While a surface exists the alpha flags keep their earlier values, since the memory pixels may
  // already be gone.
  if (mSurface == nullptr) {
    MemoryImage::ScanAlpha();
  }
}

void DDImage::DropNativeData() {
  if (mSurfaceGiven) {
    return;
  }
  MemoryImage::DropNativeData();
  DropSurface();
}

void DDImage::Create(int width, int height) {
  // A bad size leaves the old picture untouched.
  if (!IsValidSize(width, height)) {
    return;
  }
  mBits.reset();
  // A colour table of the old size must not be read back at the new one.
  FreePaletteForm();
  mWidth = width;
  mHeight = height;
  // Comes last, so that the surface of the old size is released too, unless it was attached from
  // outside.
  NoteBitsChanged();
}

// Memory pixels win if present, then the base class when there is no surface, and only then a
// read-back. Null is returned when read-back is forbidden, the lock fails or memory runs out. The
// result is stored in mBits, so the next call returns at once.
std::uint32_t* DDImage::GetBits() {
  if (mBits) {
    return mBits.get();
  }
  if (mSurface == nullptr) {
    return MemoryImage::GetBits();
  }
  if (mNoReadBack || mDisplay == nullptr || !LockPixels()) {
    return nullptr;
  }
  auto bits = AllocatePixels(mWidth, mHeight);
  const int bitCount = static_cast<int>(mLockedDesc.ddpfPixelFormat.dwRGBBitCount);
  if (bits && (bitCount == 16 || bitCount == 32)) {
    const NativeDisplay& d = *mDisplay;
    auto channel = [](std::uint32_t word, int shift, int fieldBits) {
      // Moves a field to the top of its byte, and the mask removes the fields above it. For 0xF800
      // in 5-6-5, red gives 0xF8, while green gives 0x1F00, cut to 0.
      return ((word >> shift) << (8 - fieldBits)) & 255;
    };
    const auto* base = static_cast<const std::uint8_t*>(mLockedDesc.lpSurface);
    const int pitch = mLockedDesc.lPitch;
    // The key's pixels were transparent in the picture and come back so.
    DDCOLORKEY colorKey{};
    // Without a colour key the call fails, and all pixels read come back opaque.
    const bool keyed = mSurface->GetColorKey(DDCKEY_SRCBLT, &colorKey) == DD_OK;
    // At 32 bits the top byte holds no colour, so it is left out of the comparison.
    const std::uint32_t keyMask = bitCount == 16 ? 0xFFFFu : 0xFFFFFFu;
    const std::uint32_t key = colorKey.dwColorSpaceLowValue & keyMask;
    // Only what both the picture and the surface cover is read; the rest stays zero.
    const int width = std::min(mWidth, static_cast<int>(mLockedDesc.dwWidth));
    const int height = std::min(mHeight, static_cast<int>(mLockedDesc.dwHeight));
    for (int y = 0; y < height; ++y) {
      std::uint32_t* out = bits.get() + static_cast<std::size_t>(y) * static_cast<std::size_t>(mWidth);
      for (int x = 0; x < width; ++x) {
        std::uint32_t word;
        if (bitCount == 16) {
          word =
              reinterpret_cast<const std::uint16_t*>(base + static_cast<std::ptrdiff_t>(y) * (pitch & ~1))[x];
        } else {
          word =
              reinterpret_cast<const std::uint32_t*>(base + static_cast<std::ptrdiff_t>(y) * (pitch & ~3))[x];
        }
        const std::uint32_t alpha = keyed && (word & keyMask) == key ? 0u : 0xFF000000u;
        out[x] = alpha | (channel(word, d.mRedShift, d.mRedBits) << 16) |
                 (channel(word, d.mGreenShift, d.mGreenBits) << 8) | channel(word, d.mBlueShift, d.mBlueBits);
      }
    }
  }
  UnlockPixels();
  mBits = std::move(bits);
  return mBits.get();
}

bool DDImage::ConvertToPalette() {
  if (!MemoryImage::ConvertToPalette()) {
    return false;
  }
  // Only after a successful conversion, when the palette form holds the picture; on failure the
  // surface stays.
  DropSurface();
  return true;
}

// ---- Fill dispatch and the Direct3D-only operations --------------------------------------------

void DDImage::FillRect(const Rect& rect, const Color& color, int drawMode) {
  if (UsesD3D()) {
    mDisplay->mD3D->FillRect(rect, color, drawMode);
    return;
  }
  ScanAlpha();
  // A fill on the surface is left to opaque pictures in 2D mode. Pictures with alpha or
  // transparent pixels, and those in 3D mode, are filled in memory.
  if (mHasAlpha || mHasTrans || (mDisplay != nullptr && mDisplay->mIs3D) || mDisplay == nullptr) {
    MemoryImage::FillRect(rect, color, drawMode);
    return;
  }
  if (drawMode == DRAWMODE_NORMAL) {
    FillRectNormal(rect, color);
  } else if (drawMode == DRAWMODE_ADDITIVE) {
    FillRectAdditive(rect, color);
  }
  DiscardMemoryPixels();
}

// Does nothing unless this image is the 3D draw surface. The scissor is renderer state, so it is
// set for this one call and cleared again, or later drawing would be clipped too. A source that is
// no MemoryImage reaches the renderer as null.
void DDImage::DrawTriangleStrip3D(Image* source, const Vertex3D* vertices, int triangleCount,
                                  const Rect& clipRect, const Color& color, int drawMode, float offsetX,
                                  float offsetY, bool) {
  if (UsesD3D()) {
    mDisplay->mD3D->SetScissor(&clipRect);
    mDisplay->mD3D->DrawTriangleStrip3D(dynamic_cast<MemoryImage*>(source), vertices, triangleCount, color,
                                        drawMode, offsetX, offsetY);
    mDisplay->mD3D->SetScissor(nullptr);
  }
}

void DDImage::DrawTriangleStripWrapped3D(Image* source, const Vertex3D* vertices, int triangleCount,
                                         const Rect& clipRect, const Color& color, int drawMode,
                                         float offsetX, float offsetY, bool) {
  if (UsesD3D()) {
    mDisplay->mD3D->SetScissor(&clipRect);
    mDisplay->mD3D->DrawTriangleStripWrapped3D(dynamic_cast<MemoryImage*>(source), vertices, triangleCount,
                                               color, drawMode, offsetX, offsetY);
    mDisplay->mD3D->SetScissor(nullptr);
  }
}

// The image interface names the matrix by its tag, the renderer by its type: the same 16 floats.
void DDImage::Begin3DTransforms(const _D3DMATRIX& world, const _D3DMATRIX& projection,
                                const _D3DMATRIX& view) {
  if (UsesD3D()) {
    mDisplay->mD3D->Begin3DTransforms(reinterpret_cast<const D3DMATRIX&>(world),
                                      reinterpret_cast<const D3DMATRIX&>(projection),
                                      reinterpret_cast<const D3DMATRIX&>(view));
  }
}

void DDImage::End3DTransforms() {
  if (UsesD3D()) {
    mDisplay->mD3D->End3DTransforms();
  }
}

void DDImage::FillRect3D(const Rect& rect, const Color& color, int drawMode) {
  if (UsesD3D()) {
    mDisplay->mD3D->FillRect3D(rect, color, drawMode);
  }
}

// The 3D fill lands half a pixel off its rectangle, so it can reach one row past the clip.
void DDImage::FillRect3DClipped(const Rect& rect, const Rect& clip, const Color& color, int drawMode) {
  if (UsesD3D()) {
    mDisplay->mD3D->SetScissor(&clip);
    // FillRect3D takes no clip of its own, so the scissor set around it does the cutting.
    mDisplay->mD3D->FillRect3D(rect, color, drawMode);
    mDisplay->mD3D->SetScissor(nullptr);
  }
}

void DDImage::DrawTriangleStripDualTexture3D(Image* source, const Vertex3D* vertices, int triangleCount,
                                             const Rect& clipRect, const Color& color, int drawMode,
                                             Image* secondImage, float offsetX, float offsetY, bool) {
  if (UsesD3D()) {
    mDisplay->mD3D->SetScissor(&clipRect);
    // Both images go through the cast, so either can reach the renderer as null.
    mDisplay->mD3D->DrawTriangleStripDualTexture3D(dynamic_cast<MemoryImage*>(source), vertices,
                                                   triangleCount, color, drawMode,
                                                   dynamic_cast<MemoryImage*>(secondImage), offsetX, offsetY);
    mDisplay->mD3D->SetScissor(nullptr);
  }
}

// Copies surface to surface, building the source's surface if needed. This image must already have
// one, otherwise nothing is drawn.
void DDImage::SurfaceCopy(DDImage* source, const RECT& dest, const RECT& sourceRect) {
  IDirectDrawSurface* from = source->EnsureSurface();
  if (from == nullptr || mSurface == nullptr) {
    return;
  }
  const bool locked = mLockCount > 0;
  // DirectDraw won't blit to a locked surface, so a held lock is opened for the copy and taken
  // again after it. The count stays as it was, so the holders' own unlocks still match.
  if (locked) {
    mSurface->Unlock(nullptr);
  }
  DDBLTFX fx{};
  fx.dwSize = sizeof(fx);
  // Blt takes pointers to non-const rectangles, so it is given copies.
  RECT d = dest;
  RECT s = sourceRect;
  mSurface->Blt(&d, from, &s, DDBLT_WAIT | (source->mHasTrans ? DDBLT_KEYSRC : 0), &fx);
  if (locked) {
    // The new lock may place the pixels at another address, so a pointer taken from mLockedDesc
    // before the copy has to be fetched again.
    mLockedDesc = DDSURFACEDESC{};
    mLockedDesc.dwSize = sizeof(DDSURFACEDESC);
    if (FAILED(mSurface->Lock(nullptr, &mLockedDesc, DDLOCK_WAIT, nullptr))) {
      // The surface is no longer locked, so the count is cleared and the holders' later
      // UnlockPixels calls won't unlock it again.
      mLockCount = 0;
    }
  }
}

} // namespace Kivo
