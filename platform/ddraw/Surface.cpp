#include "platform/d3d7/SurfaceBridge.h"
#include "platform/ddraw/DDObjects.h"
#include "platform/ddraw/DDScreen.h"
#include "platform/ddraw/PixelFormat.h"
#include "platform/win32/Gdi.h"

#include <algorithm>
#include <cstring>

namespace Kivo::dd {

namespace {

// Rows start on 16-byte boundaries, so the pitch is often wider than the row.
int PitchFor(int width, int bytes) {
  return (width * bytes + 15) & ~15;
}

bool Inside(const RECT& r, int width, int height) {
  return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height;
}

bool Valid(const RECT& r) {
  return r.left < r.right && r.top < r.bottom;
}

bool Intersect(RECT& r, const RECT& with) {
  r.left = std::max(r.left, with.left);
  r.top = std::max(r.top, with.top);
  r.right = std::min(r.right, with.right);
  r.bottom = std::min(r.bottom, with.bottom);
  return Valid(r);
}

// Areas that overlap or touch become their bounding box, so that no pixel is copied twice; when
// they cover most of their bounds, the bounds are copied at once.
std::vector<RECT> MergedAreas(const std::vector<RECT>& areas) {
  std::vector<RECT> merged;
  for (const RECT& area : areas) {
    if (area.left < area.right && area.top < area.bottom) {
      merged.push_back(area);
    }
  }
  auto touch = [](const RECT& a, const RECT& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
  };
  for (bool again = true; again;) {
    again = false;
    for (std::size_t i = 0; i < merged.size(); ++i) {
      for (std::size_t j = i + 1; j < merged.size(); ++j) {
        if (touch(merged[i], merged[j])) {
          merged[i] =
              RECT{std::min(merged[i].left, merged[j].left), std::min(merged[i].top, merged[j].top),
                   std::max(merged[i].right, merged[j].right), std::max(merged[i].bottom, merged[j].bottom)};
          merged.erase(merged.begin() + static_cast<std::ptrdiff_t>(j));
          again = true;
          --j;
        }
      }
    }
  }
  if (merged.size() > 1) {
    RECT bounds = merged[0];
    std::int64_t covered = 0;
    for (const RECT& r : merged) {
      bounds = RECT{std::min(bounds.left, r.left), std::min(bounds.top, r.top),
                    std::max(bounds.right, r.right), std::max(bounds.bottom, r.bottom)};
      covered += static_cast<std::int64_t>(r.right - r.left) * (r.bottom - r.top);
    }
    if (covered * 2 > static_cast<std::int64_t>(bounds.right - bounds.left) * (bounds.bottom - bounds.top)) {
      merged.assign(1, bounds);
    }
  }
  return merged;
}

DWORD PixelMask(const DDPIXELFORMAT& format) {
  return format.dwRGBBitCount >= 32 ? 0xFFFFFFFFu : (1u << format.dwRGBBitCount) - 1;
}

template <typename Pixel> void StretchRow(const Pixel* source, Pixel* out, const std::vector<int>& columns) {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    out[i] = source[columns[i]];
  }
}

// Rows start aligned and a pixel never straddles its size, so the words can be written as such.
template <typename Pixel> void FillPixels(std::uint8_t* p, std::size_t count, Pixel value) {
  auto* out = reinterpret_cast<Pixel*>(p);
  std::fill(out, out + count, value);
}

} // namespace

Surface::Surface(std::shared_ptr<DDState> state, int width, int height, const DDPIXELFORMAT& format,
                 DWORD caps, DWORD caps2)
    : mState(std::move(state)), mWidth(width), mHeight(height),
      mPitch(PitchFor(width, BytesPerPixel(format))), mFormat(format), mCaps(caps), mCaps2(caps2),
      mBits(static_cast<std::size_t>(mPitch) * static_cast<std::size_t>(height)), mVersion(NextVersion()) {
  mChanges.ForgetBefore(mVersion);
  std::lock_guard lock(DDMutex());
  mState->surfaces.push_back(this);
}

Surface::~Surface() {
  std::lock_guard lock(DDMutex());
  if (mDC != nullptr) {
    DeleteDC(mDC);
  }
  for (Surface* back : mBacks) {
    back->mFront = nullptr;
    back->Release();
  }
  if (mFront != nullptr) {
    auto& backs = mFront->mBacks;
    backs.erase(std::remove(backs.begin(), backs.end(), this), backs.end());
  }
  auto& all = mState->surfaces;
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
  if (mState->primary == this) {
    mState->primary = nullptr;
  }
  mState->videoMemoryUsed -= std::min(mState->videoMemoryUsed, mVideoBytes);
}

Surface* Surface::From(IDirectDrawSurface* surface) {
  return dynamic_cast<Surface*>(surface);
}
Surface* Surface::From(IDirectDrawSurface7* surface) {
  return dynamic_cast<Surface*>(surface);
}

HRESULT Surface::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) {
    return E_POINTER;
  }
  if (iid == IID_IUnknown || iid == IID_IDirectDrawSurface) {
    AddRef();
    *object = V1();
    return S_OK;
  }
  if (iid == IID_IDirectDrawSurface7) {
    AddRef();
    *object = V7();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG Surface::AddRef() {
  return ++mRefs;
}

ULONG Surface::Release() {
  if (mRefs == 1) {
    // Draws recorded into or from this surface are rendered before its pixels go.
    FlushPendingD3DDraws();
  }
  const ULONG left = --mRefs;
  if (left == 0) {
    delete this;
  }
  return left;
}

void Surface::AttachBackBuffers(std::vector<Surface*> backs) {
  for (Surface* back : backs) {
    back->mFront = this;
  }
  mBacks = std::move(backs);
}

const std::uint32_t* Surface::PaletteColors() const {
  auto* palette = static_cast<Palette*>(mPalette.Get());
  return palette != nullptr ? palette->Colors() : nullptr;
}

void Surface::FillMemory(DDSurfaceMemory& memory) {
  memory.object = static_cast<IDirectDrawSurface7*>(this);
  memory.bits = mBits.data();
  memory.width = mWidth;
  memory.height = mHeight;
  memory.pitch = mPitch;
  memory.format = mFormat;
  memory.caps = mCaps;
  memory.caps2 = mCaps2;
  auto* palette = static_cast<Palette*>(mPalette.Get());
  memory.palette = palette != nullptr ? palette->Colors() : nullptr;
  memory.version = std::max(mVersion, palette != nullptr ? palette->Version() : 0);
}

bool Surface::ChangedSince(std::uint64_t version, std::vector<RECT>& areas) const {
  auto* palette = static_cast<Palette*>(mPalette.Get());
  if (palette != nullptr && palette->Version() > version) {
    areas.assign(1, RECT{0, 0, mWidth, mHeight});
    return true;
  }
  return mChanges.Since(version, areas);
}

// ---- Blits ------------------------------------------------------------------------------------

HRESULT Surface::Blt(LPRECT destRect, IDirectDrawSurface* source, LPRECT sourceRect, DWORD flags,
                     LPDDBLTFX fx) {
  FlushPendingD3DDraws();
  Surface* src = source != nullptr ? From(source) : nullptr;
  if (source != nullptr && src == nullptr) {
    return DDERR_INVALIDOBJECT;
  }
  return BltCommon(destRect, src, sourceRect, flags, fx);
}

HRESULT Surface::Blt(LPRECT destRect, IDirectDrawSurface7* source, LPRECT sourceRect, DWORD flags,
                     LPDDBLTFX fx) {
  FlushPendingD3DDraws();
  Surface* src = source != nullptr ? From(source) : nullptr;
  if (source != nullptr && src == nullptr) {
    return DDERR_INVALIDOBJECT;
  }
  return BltCommon(destRect, src, sourceRect, flags, fx);
}

bool Surface::IsFrontOfScreen() const {
  return mState->primary == this;
}

bool Surface::ClipRect(RECT& dest) {
  if (!Intersect(dest, RECT{0, 0, mWidth, mHeight})) {
    return false;
  }
  auto* clipper = static_cast<Clipper*>(mClipper.Get());
  // In a window the primary is the whole desktop and only the window's client area is ours.
  if (clipper != nullptr && IsFrontOfScreen() && !mState->exclusive && clipper->Window() != nullptr) {
    RECT area;
    if (GetDDScreen().ClientArea(clipper->Window(), area)) {
      return Intersect(dest, area);
    }
  }
  return true;
}

HRESULT Surface::BltCommon(LPRECT destRect, Surface* source, LPRECT sourceRect, DWORD flags, LPDDBLTFX fx) {
  AwaitScreenSlot();
  std::lock_guard lock(DDMutex());
  if (mLost || (source != nullptr && source->mLost)) {
    return DDERR_SURFACELOST;
  }
  if (mLocked || mDC != nullptr || (source != nullptr && (source->mLocked || source->mDC != nullptr))) {
    return DDERR_SURFACEBUSY;
  }
  if ((flags & (DDBLT_COLORFILL | DDBLT_DDFX | DDBLT_KEYSRCOVERRIDE | DDBLT_KEYDESTOVERRIDE)) != 0 &&
      (fx == nullptr || fx->dwSize != sizeof(DDBLTFX))) {
    return DDERR_INVALIDPARAMS;
  }
  if ((flags & DDBLT_DDFX) != 0 && (fx->dwDDFX & ~DDBLTFX_ARITHSTRETCHY) != 0) {
    return DDERR_NOMIRRORHW;
  }
  if ((flags & DDBLT_ROP) != 0) {
    return DDERR_NORASTEROPHW;
  }
  RECT fullDest = destRect != nullptr ? *destRect : RECT{0, 0, mWidth, mHeight};
  if (!Valid(fullDest)) {
    return DDERR_INVALIDRECT;
  }
  if (!mClipper && !Inside(fullDest, mWidth, mHeight)) {
    return DDERR_INVALIDRECT;
  }
  RECT dest = fullDest;
  const bool visible = ClipRect(dest);

  if ((flags & DDBLT_COLORFILL) != 0) {
    if (visible) {
      FillRect(dest, fx->dwFillColor);
      NoteChanged(dest);
      Present(&dest);
    }
    return DD_OK;
  }
  if (source == nullptr) {
    return DDERR_INVALIDPARAMS;
  }
  RECT src = sourceRect != nullptr ? *sourceRect : RECT{0, 0, source->mWidth, source->mHeight};
  if (!Valid(src) || !Inside(src, source->mWidth, source->mHeight)) {
    return DDERR_INVALIDRECT;
  }
  if (!SameFormat(mFormat, source->mFormat)) {
    return DDERR_INVALIDPIXELFORMAT;
  }
  Key sourceKey;
  Key destKey;
  if ((flags & DDBLT_KEYSRCOVERRIDE) != 0) {
    sourceKey =
        Key{true, fx->ddckSrcColorkey.dwColorSpaceLowValue, fx->ddckSrcColorkey.dwColorSpaceHighValue};
  } else if ((flags & DDBLT_KEYSRC) != 0) {
    if (!source->mSourceKey.set) {
      return DDERR_NOCOLORKEY;
    }
    sourceKey = source->mSourceKey;
  }
  if ((flags & DDBLT_KEYDESTOVERRIDE) != 0) {
    destKey =
        Key{true, fx->ddckDestColorkey.dwColorSpaceLowValue, fx->ddckDestColorkey.dwColorSpaceHighValue};
  } else if ((flags & DDBLT_KEYDEST) != 0) {
    if (!mDestKey.set) {
      return DDERR_NOCOLORKEY;
    }
    destKey = mDestKey;
  }
  if (visible) {
    CopyRect(dest, fullDest, source, src, sourceKey.set ? &sourceKey : nullptr,
             destKey.set ? &destKey : nullptr);
    NoteChanged(dest);
    Present(&dest);
  }
  return DD_OK;
}

HRESULT Surface::BltFast(DWORD x, DWORD y, IDirectDrawSurface* source, LPRECT sourceRect, DWORD flags) {
  FlushPendingD3DDraws();
  Surface* src = From(source);
  return src != nullptr ? BltFastCommon(x, y, src, sourceRect, flags) : DDERR_INVALIDOBJECT;
}

HRESULT Surface::BltFast(DWORD x, DWORD y, IDirectDrawSurface7* source, LPRECT sourceRect, DWORD flags) {
  FlushPendingD3DDraws();
  Surface* src = From(source);
  return src != nullptr ? BltFastCommon(x, y, src, sourceRect, flags) : DDERR_INVALIDOBJECT;
}

HRESULT Surface::CopyAreas(Surface* source, const RECT& sourceRect, const RECT& destRect,
                           const std::vector<RECT>& areas) {
  FlushPendingD3DDraws();
  AwaitScreenSlot();
  std::lock_guard lock(DDMutex());
  if (mLost || source->mLost) {
    return DDERR_SURFACELOST;
  }
  if (mLocked || mDC != nullptr || source->mLocked || source->mDC != nullptr) {
    return DDERR_SURFACEBUSY;
  }
  if (!Valid(destRect) || !Valid(sourceRect) || !Inside(sourceRect, source->mWidth, source->mHeight) ||
      destRect.left >= destRect.right || destRect.top >= destRect.bottom ||
      sourceRect.left >= sourceRect.right || sourceRect.top >= sourceRect.bottom) {
    return DDERR_INVALIDRECT;
  }
  if (!mClipper && !Inside(destRect, mWidth, mHeight)) {
    return DDERR_INVALIDRECT;
  }
  if (!SameFormat(mFormat, source->mFormat)) {
    return DDERR_INVALIDPIXELFORMAT;
  }
  std::vector<RECT> changed;
  for (RECT dest : MergedAreas(areas)) {
    if (!Intersect(dest, destRect) || !ClipRect(dest) || dest.left >= dest.right || dest.top >= dest.bottom) {
      continue;
    }
    CopyRect(dest, destRect, source, sourceRect, nullptr, nullptr);
    NoteChanged(dest);
    changed.push_back(dest);
  }
  if (!changed.empty()) {
    Present(changed.data(), static_cast<int>(changed.size()));
  }
  return DD_OK;
}

HRESULT Surface::BltFastCommon(DWORD x, DWORD y, Surface* source, LPRECT sourceRect, DWORD flags) {
  AwaitScreenSlot();
  std::lock_guard lock(DDMutex());
  if (mClipper) {
    return DDERR_BLTFASTCANTCLIP;
  }
  if (mLost || source->mLost) {
    return DDERR_SURFACELOST;
  }
  if (mLocked || mDC != nullptr || source->mLocked || source->mDC != nullptr) {
    return DDERR_SURFACEBUSY;
  }
  RECT src = sourceRect != nullptr ? *sourceRect : RECT{0, 0, source->mWidth, source->mHeight};
  if (!Valid(src) || !Inside(src, source->mWidth, source->mHeight)) {
    return DDERR_INVALIDRECT;
  }
  if (x > static_cast<DWORD>(mWidth) || y > static_cast<DWORD>(mHeight)) {
    return DDERR_INVALIDRECT;
  }
  const RECT dest{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x) + (src.right - src.left),
                  static_cast<LONG>(y) + (src.bottom - src.top)};
  if (!Inside(dest, mWidth, mHeight)) {
    return DDERR_INVALIDRECT;
  }
  if (!SameFormat(mFormat, source->mFormat)) {
    return DDERR_INVALIDPIXELFORMAT;
  }
  const Key* sourceKey = nullptr;
  const Key* destKey = nullptr;
  if ((flags & DDBLTFAST_SRCCOLORKEY) != 0) {
    if (!source->mSourceKey.set) {
      return DDERR_NOCOLORKEY;
    }
    sourceKey = &source->mSourceKey;
  }
  if ((flags & DDBLTFAST_DESTCOLORKEY) != 0) {
    if (!mDestKey.set) {
      return DDERR_NOCOLORKEY;
    }
    destKey = &mDestKey;
  }
  CopyRect(dest, dest, source, src, sourceKey, destKey);
  NoteChanged(dest);
  Present(&dest);
  return DD_OK;
}

void Surface::FillRect(const RECT& dest, DWORD color) {
  const int bytes = BytesPerPixel(mFormat);
  const std::size_t count = static_cast<std::size_t>(dest.right - dest.left);
  for (LONG y = dest.top; y < dest.bottom; ++y) {
    std::uint8_t* p = mBits.data() + static_cast<std::ptrdiff_t>(y) * mPitch + dest.left * bytes;
    // Whole pixels where they fit in a word: the letterboxed screen clears its bars every frame.
    if (bytes == 4) {
      FillPixels(p, count, static_cast<std::uint32_t>(color));
    } else if (bytes == 2) {
      FillPixels(p, count, static_cast<std::uint16_t>(color));
    } else {
      for (std::size_t x = 0; x < count; ++x, p += bytes) {
        WritePixel(p, bytes, color);
      }
    }
  }
}

// Nearest neighbour over the whole (unclipped) destination, so that clipping never shifts the
// picture: destination column d samples source column left + floor((d + 0.5) * sw / dw).
void Surface::CopyRect(const RECT& dest, const RECT& fullDest, Surface* source, const RECT& sourceRect,
                       const Key* sourceKey, const Key* destKey) {
  const int bytes = BytesPerPixel(mFormat);
  const DWORD mask = PixelMask(mFormat);
  const std::int64_t dw = fullDest.right - fullDest.left;
  const std::int64_t dh = fullDest.bottom - fullDest.top;
  const std::int64_t sw = sourceRect.right - sourceRect.left;
  const std::int64_t sh = sourceRect.bottom - sourceRect.top;

  // A blit within one surface reads a copy, so that overlapping areas come out right.
  std::vector<std::uint8_t> copy;
  const std::uint8_t* srcBits = source->mBits.data();
  if (source == this) {
    copy = mBits;
    srcBits = copy.data();
  }
  std::vector<int> columns(static_cast<std::size_t>(dest.right - dest.left));
  for (LONG x = dest.left; x < dest.right; ++x) {
    const std::int64_t d = x - fullDest.left;
    columns[static_cast<std::size_t>(x - dest.left)] =
        static_cast<int>(sourceRect.left + (2 * d + 1) * sw / (2 * dw));
  }
  std::ptrdiff_t lastSourceRow = -1;
  for (LONG y = dest.top; y < dest.bottom; ++y) {
    const std::int64_t d = y - fullDest.top;
    const auto sy = static_cast<std::ptrdiff_t>(sourceRect.top + (2 * d + 1) * sh / (2 * dh));
    const std::uint8_t* srcRow = srcBits + sy * source->mPitch;
    std::uint8_t* p = mBits.data() + static_cast<std::ptrdiff_t>(y) * mPitch + dest.left * bytes;
    if (sourceKey == nullptr && destKey == nullptr && sw == dw) {
      std::memmove(p, srcRow + columns[0] * bytes, columns.size() * static_cast<std::size_t>(bytes));
      continue;
    }
    if (sourceKey == nullptr && destKey == nullptr && (bytes == 4 || bytes == 2)) {
      // A plain stretch (the letterboxed screen): whole pixels, and a row that repeats the one
      // above it is copied from there.
      if (y > dest.top && sy == lastSourceRow) {
        std::memcpy(p, p - mPitch, columns.size() * static_cast<std::size_t>(bytes));
        continue;
      }
      lastSourceRow = sy;
      if (bytes == 4) {
        StretchRow(reinterpret_cast<const std::uint32_t*>(srcRow), reinterpret_cast<std::uint32_t*>(p),
                   columns);
      } else {
        StretchRow(reinterpret_cast<const std::uint16_t*>(srcRow), reinterpret_cast<std::uint16_t*>(p),
                   columns);
      }
      continue;
    }
    for (int sx : columns) {
      const std::uint32_t v = ReadPixel(srcRow + sx * bytes, bytes) & mask;
      const bool skipSource = sourceKey != nullptr && v >= sourceKey->low && v <= sourceKey->high;
      bool skipDest = false;
      if (destKey != nullptr) {
        const std::uint32_t d0 = ReadPixel(p, bytes) & mask;
        skipDest = !(d0 >= destKey->low && d0 <= destKey->high);
      }
      if (!skipSource && !skipDest) {
        WritePixel(p, bytes, v);
      }
      p += bytes;
    }
  }
}

// ---- Flipping chains --------------------------------------------------------------------------

HRESULT Surface::Flip(IDirectDrawSurface* override, DWORD) {
  FlushPendingD3DDraws();
  Surface* target = override != nullptr ? From(override) : nullptr;
  if (override != nullptr && target == nullptr) {
    return DDERR_INVALIDOBJECT;
  }
  return FlipCommon(target, nullptr);
}

HRESULT Surface::Flip(IDirectDrawSurface7* override, DWORD) {
  FlushPendingD3DDraws();
  Surface* target = override != nullptr ? From(override) : nullptr;
  if (override != nullptr && target == nullptr) {
    return DDERR_INVALIDOBJECT;
  }
  return FlipCommon(target, nullptr);
}

HRESULT Surface::FlipShowing(const std::vector<RECT>& changed) {
  FlushPendingD3DDraws();
  return FlipCommon(nullptr, &changed);
}

HRESULT Surface::FlipCommon(Surface* override, const std::vector<RECT>* changed) {
  AwaitScreenSlot();
  std::lock_guard lock(DDMutex());
  if ((mCaps & DDSCAPS_FLIP) == 0 || mBacks.empty()) {
    return DDERR_NOTFLIPPABLE;
  }
  if (override != nullptr && override != mBacks.front()) {
    return DDERR_INVALIDPARAMS;
  }
  if (mLost) {
    return DDERR_SURFACELOST;
  }
  if (mLocked || mDC != nullptr) {
    return DDERR_SURFACEBUSY;
  }
  for (Surface* back : mBacks) {
    if (back->mLocked || back->mDC != nullptr) {
      return DDERR_SURFACEBUSY;
    }
  }
  // The first back buffer comes to the front; the old front goes to the end of the chain.
  std::swap(mBits, mBacks.front()->mBits);
  for (std::size_t i = 0; i + 1 < mBacks.size(); ++i) {
    std::swap(mBacks[i]->mBits, mBacks[i + 1]->mBits);
  }
  NoteChanged();
  for (Surface* back : mBacks) {
    back->NoteChanged();
  }
  const std::vector<RECT> parts = changed != nullptr ? MergedAreas(*changed) : std::vector<RECT>{};
  if (changed == nullptr) {
    Present();
  } else if (!parts.empty()) {
    Present(parts.data(), static_cast<int>(parts.size()));
  }
  return DD_OK;
}

HRESULT Surface::GetAttachedSurface(LPDDSCAPS caps, IDirectDrawSurface** surface) {
  if (caps == nullptr || surface == nullptr) {
    return DDERR_INVALIDPARAMS;
  }
  DDSCAPS2 caps2{};
  caps2.dwCaps = caps->dwCaps;
  IDirectDrawSurface7* found = nullptr;
  const HRESULT hr = GetAttachedSurface(&caps2, &found);
  *surface = found != nullptr ? From(found)->V1() : nullptr;
  return hr;
}

HRESULT Surface::GetAttachedSurface(LPDDSCAPS2 caps, IDirectDrawSurface7** surface) {
  if (caps == nullptr || surface == nullptr) {
    return DDERR_INVALIDPARAMS;
  }
  std::lock_guard lock(DDMutex());
  *surface = nullptr;
  if (mBacks.empty() || (caps->dwCaps & (DDSCAPS_BACKBUFFER | DDSCAPS_FLIP)) == 0) {
    return DDERR_NOTFOUND;
  }
  Surface* back = mBacks.front();
  back->AddRef();
  *surface = back->V7();
  return DD_OK;
}

// ---- Descriptions -----------------------------------------------------------------------------

HRESULT Surface::GetCaps(LPDDSCAPS caps) {
  if (caps == nullptr) {
    return DDERR_INVALIDPARAMS;
  }
  caps->dwCaps = mCaps;
  return DD_OK;
}

HRESULT Surface::GetCaps(LPDDSCAPS2 caps) {
  if (caps == nullptr) {
    return DDERR_INVALIDPARAMS;
  }
  *caps = DDSCAPS2{};
  caps->dwCaps = mCaps;
  caps->dwCaps2 = mCaps2;
  return DD_OK;
}

HRESULT Surface::GetPixelFormat(LPDDPIXELFORMAT format) {
  if (format == nullptr) {
    return DDERR_INVALIDPARAMS;
  }
  *format = mFormat;
  return DD_OK;
}

template <typename Desc> void Surface::FillDesc(Desc& desc) {
  const DWORD size = desc.dwSize;
  desc = Desc{};
  desc.dwSize = size;
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
  desc.dwWidth = static_cast<DWORD>(mWidth);
  desc.dwHeight = static_cast<DWORD>(mHeight);
  desc.lPitch = mPitch;
  desc.ddpfPixelFormat = mFormat;
  desc.ddsCaps.dwCaps = mCaps;
  if constexpr (requires { desc.ddsCaps.dwCaps2; }) {
    desc.ddsCaps.dwCaps2 = mCaps2;
  }
  if (!mBacks.empty()) {
    desc.dwFlags |= DDSD_BACKBUFFERCOUNT;
    desc.dwBackBufferCount = static_cast<DWORD>(mBacks.size());
  }
  if (mSourceKey.set) {
    desc.dwFlags |= DDSD_CKSRCBLT;
    desc.ddckCKSrcBlt = DDCOLORKEY{mSourceKey.low, mSourceKey.high};
  }
  if (mDestKey.set) {
    desc.dwFlags |= DDSD_CKDESTBLT;
    desc.ddckCKDestBlt = DDCOLORKEY{mDestKey.low, mDestKey.high};
  }
}

HRESULT Surface::GetSurfaceDesc(LPDDSURFACEDESC desc) {
  if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC)) {
    return DDERR_INVALIDPARAMS;
  }
  std::lock_guard lock(DDMutex());
  FillDesc(*desc);
  return DD_OK;
}

HRESULT Surface::GetSurfaceDesc(LPDDSURFACEDESC2 desc) {
  if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC2)) {
    return DDERR_INVALIDPARAMS;
  }
  std::lock_guard lock(DDMutex());
  FillDesc(*desc);
  return DD_OK;
}

// ---- Locking ----------------------------------------------------------------------------------

HRESULT Surface::LockCommon(LPRECT rect, DWORD flags, LPVOID& bits) {
  if (mLost) {
    return DDERR_SURFACELOST;
  }
  if (mLocked || mDC != nullptr) {
    return DDERR_SURFACEBUSY;
  }
  RECT r = rect != nullptr ? *rect : RECT{0, 0, mWidth, mHeight};
  if (!Valid(r) || !Inside(r, mWidth, mHeight)) {
    return DDERR_INVALIDRECT;
  }
  mLocked = true;
  mLockReadOnly = (flags & DDLOCK_READONLY) != 0;
  mLockRect = r;
  bits = mBits.data() + static_cast<std::ptrdiff_t>(r.top) * mPitch + r.left * BytesPerPixel(mFormat);
  return DD_OK;
}

HRESULT Surface::Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD flags, HANDLE) {
  FlushPendingD3DDraws();
  if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC)) {
    return DDERR_INVALIDPARAMS;
  }
  std::lock_guard lock(DDMutex());
  LPVOID bits = nullptr;
  const HRESULT hr = LockCommon(rect, flags, bits);
  if (SUCCEEDED(hr)) {
    FillDesc(*desc);
    desc->dwFlags |= DDSD_LPSURFACE;
    desc->lpSurface = bits;
  }
  return hr;
}

HRESULT Surface::Lock(LPRECT rect, LPDDSURFACEDESC2 desc, DWORD flags, HANDLE) {
  FlushPendingD3DDraws();
  if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC2)) {
    return DDERR_INVALIDPARAMS;
  }
  std::lock_guard lock(DDMutex());
  LPVOID bits = nullptr;
  const HRESULT hr = LockCommon(rect, flags, bits);
  if (SUCCEEDED(hr)) {
    FillDesc(*desc);
    desc->dwFlags |= DDSD_LPSURFACE;
    desc->lpSurface = bits;
  }
  return hr;
}

HRESULT Surface::UnlockCommon() {
  std::lock_guard lock(DDMutex());
  if (!mLocked) {
    return DDERR_NOTLOCKED;
  }
  mLocked = false;
  if (!mLockReadOnly) {
    NoteChanged(mLockRect);
    Present(&mLockRect);
  }
  return DD_OK;
}

HRESULT Surface::Unlock(LPVOID) {
  return UnlockCommon();
}
HRESULT Surface::Unlock(LPRECT) {
  return UnlockCommon();
}

// ---- Device contexts --------------------------------------------------------------------------

HRESULT Surface::GetDC(HDC* dc) {
  FlushPendingD3DDraws();
  if (dc == nullptr) {
    return DDERR_INVALIDPARAMS;
  }
  std::lock_guard lock(DDMutex());
  *dc = nullptr;
  if (mLost) {
    return DDERR_SURFACELOST;
  }
  if (mDC != nullptr) {
    return DDERR_DCALREADYCREATED;
  }
  if (mLocked) {
    return DDERR_SURFACEBUSY;
  }
  GdiPixelFormat format;
  if (SameFormat(mFormat, ModeFormat(32))) {
    format = GdiPixelFormat::XRGB8888;
  } else if (SameFormat(mFormat, ModeFormat(16))) {
    format = GdiPixelFormat::RGB565;
  } else if (SameFormat(mFormat, RgbFormat(16, 0x7C00, 0x03E0, 0x001F))) {
    format = GdiPixelFormat::RGB555;
  } else {
    return DDERR_CANTCREATEDC;
  }
  mDC = CreatePixelMemoryDC(mBits.data(), mWidth, mHeight, mPitch, format);
  if (mDC == nullptr) {
    return DDERR_CANTCREATEDC;
  }
  *dc = mDC;
  return DD_OK;
}

HRESULT Surface::ReleaseDC(HDC dc) {
  std::lock_guard lock(DDMutex());
  if (mDC == nullptr || dc != mDC) {
    return DDERR_NODC;
  }
  DeleteDC(mDC);
  mDC = nullptr;
  NoteChanged();
  Present();
  return DD_OK;
}

// ---- Keys, clippers, palettes, loss -----------------------------------------------------------

HRESULT Surface::GetColorKey(DWORD flags, LPDDCOLORKEY key) {
  if (key == nullptr) {
    return DDERR_INVALIDPARAMS;
  }
  std::lock_guard lock(DDMutex());
  const Key* k = nullptr;
  if (flags == DDCKEY_SRCBLT) {
    k = &mSourceKey;
  } else if (flags == DDCKEY_DESTBLT) {
    k = &mDestKey;
  } else {
    return DDERR_INVALIDPARAMS;
  }
  if (!k->set) {
    return DDERR_NOCOLORKEY;
  }
  *key = DDCOLORKEY{k->low, k->high};
  return DD_OK;
}

HRESULT Surface::SetColorKey(DWORD flags, LPDDCOLORKEY key) {
  std::lock_guard lock(DDMutex());
  const DWORD which = flags & ~DDCKEY_COLORSPACE;
  Key* k = nullptr;
  if (which == DDCKEY_SRCBLT) {
    k = &mSourceKey;
  } else if (which == DDCKEY_DESTBLT) {
    k = &mDestKey;
  } else {
    return DDERR_INVALIDPARAMS;
  }
  if (key == nullptr) {
    *k = Key{};
    return DD_OK;
  }
  const DWORD mask = PixelMask(mFormat);
  const DWORD low = key->dwColorSpaceLowValue & mask;
  // Without DDCKEY_COLORSPACE the key is a single colour.
  const DWORD high = (flags & DDCKEY_COLORSPACE) != 0 ? key->dwColorSpaceHighValue & mask : low;
  if (high < low) {
    return DDERR_INVALIDPARAMS;
  }
  *k = Key{true, low, high};
  return DD_OK;
}

HRESULT Surface::GetClipper(IDirectDrawClipper** clipper) {
  if (clipper == nullptr) {
    return DDERR_INVALIDPARAMS;
  }
  std::lock_guard lock(DDMutex());
  *clipper = mClipper.Get();
  if (*clipper == nullptr) {
    return DDERR_NOCLIPPERATTACHED;
  }
  (*clipper)->AddRef();
  return DD_OK;
}

HRESULT Surface::SetClipper(IDirectDrawClipper* clipper) {
  if (clipper != nullptr && dynamic_cast<Clipper*>(clipper) == nullptr) {
    return DDERR_INVALIDOBJECT;
  }
  std::lock_guard lock(DDMutex());
  mClipper.Reset(clipper);
  return DD_OK;
}

HRESULT Surface::GetPalette(IDirectDrawPalette** palette) {
  if (palette == nullptr) {
    return DDERR_INVALIDPARAMS;
  }
  std::lock_guard lock(DDMutex());
  *palette = mPalette.Get();
  if (*palette == nullptr) {
    return DDERR_NOPALETTEATTACHED;
  }
  (*palette)->AddRef();
  return DD_OK;
}

HRESULT Surface::SetPalette(IDirectDrawPalette* palette) {
  FlushPendingD3DDraws();
  if (palette != nullptr && dynamic_cast<Palette*>(palette) == nullptr) {
    return DDERR_INVALIDOBJECT;
  }
  std::lock_guard lock(DDMutex());
  if ((mFormat.dwFlags & DDPF_PALETTEINDEXED8) == 0) {
    return DDERR_NOTPALETTIZED;
  }
  mPalette.Reset(palette);
  NoteChanged();
  Present();
  return DD_OK;
}

HRESULT Surface::IsLost() {
  std::lock_guard lock(DDMutex());
  return mLost ? DDERR_SURFACELOST : DD_OK;
}

HRESULT Surface::Restore() {
  FlushPendingD3DDraws();
  std::lock_guard lock(DDMutex());
  mLost = false;
  for (Surface* back : mBacks) {
    back->mLost = false;
  }
  return DD_OK;
}

// ---- The screen -------------------------------------------------------------------------------

HWND Surface::ScreenWindow() const {
  auto* clipper = static_cast<Clipper*>(mClipper.Get());
  return clipper != nullptr && clipper->Window() != nullptr ? clipper->Window() : mState->window;
}

// The screen shows a new picture no more often than the display refreshes. The wait comes before
// the DirectDraw lock is taken, so that no other thread waits with the one presenting.
void Surface::AwaitScreenSlot() {
  HWND window = nullptr;
  {
    std::lock_guard lock(DDMutex());
    if (!IsFrontOfScreen()) {
      return;
    }
    window = ScreenWindow();
  }
  if (window != nullptr) {
    GetDDScreen().AwaitFrameSlot(window);
  }
}

void Surface::Present(const RECT* changed, int count) {
  if (!IsFrontOfScreen()) {
    return;
  }
  HWND window = ScreenWindow();
  if (window == nullptr) {
    return;
  }
  DDScreen& screen = GetDDScreen();
  RECT area{0, 0, mWidth, mHeight};
  if (!mState->exclusive && !screen.ClientArea(window, area)) {
    return;
  }
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  if (width <= 0 || height <= 0) {
    return;
  }
  HostFrame picture;
  picture.width = width;
  picture.height = height;
  picture.source = this;
  std::vector<HostRect> parts;
  if (changed != nullptr) {
    for (int i = 0; i < count; ++i) {
      RECT shown = changed[i];
      if (Intersect(shown, area) && shown.left < shown.right && shown.top < shown.bottom) {
        parts.push_back(HostRect{shown.left - area.left, shown.top - area.top, shown.right - shown.left,
                                 shown.bottom - shown.top});
      }
    }
    if (parts.empty()) {
      return;
    }
    picture.changed = parts.data();
    picture.changedCount = static_cast<int>(parts.size());
  }
  const bool direct = SameFormat(mFormat, ModeFormat(32));
  if (direct && area.left >= 0 && area.top >= 0 && area.right <= mWidth && area.bottom <= mHeight) {
    // The screen's own pixels are the frame: the host copies them once.
    picture.pixels =
        reinterpret_cast<const std::uint32_t*>(mBits.data() + static_cast<std::ptrdiff_t>(area.top) * mPitch +
                                               static_cast<std::ptrdiff_t>(area.left) * 4);
    picture.pitch = mPitch;
    screen.Present(window, picture);
    return;
  }
  // The part of the window outside the desktop stays black.
  std::vector<std::uint32_t> frame(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  const int bytes = BytesPerPixel(mFormat);
  const std::uint32_t* palette = PaletteColors();
  const int firstX = std::max(0, -static_cast<int>(area.left));
  const int endX = std::min(width, mWidth - static_cast<int>(area.left));
  for (int y = std::max(0, -static_cast<int>(area.top)); y < height && firstX < endX; ++y) {
    const int sy = area.top + y;
    if (sy >= mHeight) {
      break;
    }
    const std::uint8_t* row = mBits.data() + static_cast<std::ptrdiff_t>(sy) * mPitch;
    std::uint32_t* out = frame.data() + static_cast<std::ptrdiff_t>(y) * width;
    if (direct) {
      std::memcpy(out + firstX, row + (area.left + firstX) * 4, static_cast<std::size_t>(endX - firstX) * 4);
      continue;
    }
    for (int x = firstX; x < endX; ++x) {
      out[x] = PixelToRgb(ReadPixel(row + (area.left + x) * bytes, bytes), mFormat, palette);
    }
  }
  picture.pixels = frame.data();
  picture.pitch = width * 4;
  screen.Present(window, picture);
}

} // namespace Kivo::dd
