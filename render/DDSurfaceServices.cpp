/*
 * Creates textures and palettes through a borrowed IDirectDraw7 pointer and translates between
 * DirectDraw's structures and the renderer's own. CreateTextureSurface and CreatePalette need a
 * non-null object from SetDirectDraw; the other methods work directly on the surface or palette
 * passed in. A created object carries a reference that the caller gives up through Release.
 */
#include "render/DDSurfaceServices.h"

namespace Kivo {

DDSURFACEDESC2 TextureSurfaceDesc(int width, int height, const PixelFormatDesc& format, DWORD caps2) {
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof(desc);
  // DirectDraw reads only the fields named by these flags, so a field added below needs its DDSD_
  // flag here too.
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  desc.dwWidth = static_cast<DWORD>(width);
  desc.dwHeight = static_cast<DWORD>(height);
  desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
  desc.ddsCaps.dwCaps2 = caps2;
  desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
  desc.ddpfPixelFormat.dwFlags = format.flags;
  desc.ddpfPixelFormat.dwFourCC = format.fourCC;
  desc.ddpfPixelFormat.dwRGBBitCount = format.bitCount;
  desc.ddpfPixelFormat.dwRBitMask = format.redMask;
  desc.ddpfPixelFormat.dwGBitMask = format.greenMask;
  desc.ddpfPixelFormat.dwBBitMask = format.blueMask;
  desc.ddpfPixelFormat.dwRGBAlphaBitMask = format.alphaMask;
  return desc;
}

HRESULT LockWholeSurface(IDirectDrawSurface7* surface, DWORD flags, LockedSurface* locked) {
  if (surface == nullptr || locked == nullptr) {
    return DDERR_INVALIDPARAMS;
  }
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof(desc);
  // The null rectangle selects the whole surface. A failure returns before `locked` is touched.
  const HRESULT hr = surface->Lock(nullptr, &desc, flags, nullptr);
  if (FAILED(hr)) {
    return hr;
  }
  // The pointer is valid only until Unlock. Row y starts at bits + y * pitch, and the pitch may
  // exceed the pixel data: 100 pixels of 16 bits take 200 bytes, but the pitch could be 256.
  locked->bits = static_cast<std::uint8_t*>(desc.lpSurface);
  locked->pitch = desc.lPitch;
  locked->width = static_cast<int>(desc.dwWidth);
  locked->height = static_cast<int>(desc.dwHeight);
  const DDPIXELFORMAT& f = desc.ddpfPixelFormat;
  locked->format = {f.dwSize,     f.dwFlags,    f.dwFourCC,   f.dwRGBBitCount,
                    f.dwRBitMask, f.dwGBitMask, f.dwBBitMask, f.dwRGBAlphaBitMask};
  return hr;
}

HRESULT DDSurfaceServices::CreateTextureSurface(int width, int height, const PixelFormatDesc& format,
                                                IDirectDrawSurface7** surface) {
  if (surface == nullptr) {
    return DDERR_INVALIDPARAMS;
  }
  *surface = nullptr;
  if (mDirectDraw == nullptr) {
    return DDERR_NOTINITIALIZED;
  }
  // This flag leaves moving the texture in and out of video memory to Direct3D, not the driver.
  DDSURFACEDESC2 desc = TextureSurfaceDesc(width, height, format, DDSCAPS2_D3DTEXTUREMANAGE);
  return mDirectDraw->CreateSurface(&desc, surface, nullptr);
}

HRESULT DDSurfaceServices::Lock(IDirectDrawSurface7* surface, DWORD flags, LockedSurface* locked) {
  return LockWholeSurface(surface, flags, locked);
}

HRESULT DDSurfaceServices::Unlock(IDirectDrawSurface7* surface) {
  // The null rectangle matches the whole-surface lock taken by Lock.
  return surface != nullptr ? surface->Unlock(nullptr) : DDERR_INVALIDPARAMS;
}

void DDSurfaceServices::Release(IDirectDrawSurface7* surface) {
  if (surface != nullptr) {
    surface->Release();
  }
}

HRESULT DDSurfaceServices::CreatePalette(const PaletteEntry entries[256], IDirectDrawPalette** palette) {
  if (palette == nullptr || entries == nullptr) {
    return DDERR_INVALIDPARAMS;
  }
  *palette = nullptr;
  if (mDirectDraw == nullptr) {
    return DDERR_NOTINITIALIZED;
  }
  PALETTEENTRY converted[256];
  for (int i = 0; i < 256; ++i) {
    converted[i] = PALETTEENTRY{entries[i].red, entries[i].green, entries[i].blue, entries[i].flags};
  }
  // ALLOW256 makes all 256 entries definable, and ALPHA makes DirectDraw read each entry's flags
  // byte as its alpha.
  return mDirectDraw->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256 | DDPCAPS_ALPHA, converted, palette,
                                    nullptr);
}

HRESULT DDSurfaceServices::SetPalette(IDirectDrawSurface7* surface, IDirectDrawPalette* palette) {
  // A null palette is passed on, which detaches the current one.
  return surface != nullptr ? surface->SetPalette(palette) : DDERR_INVALIDPARAMS;
}

HRESULT DDSurfaceServices::GetPaletteEntries(IDirectDrawPalette* palette, PaletteEntry entries[256]) {
  if (palette == nullptr || entries == nullptr) {
    return DDERR_INVALIDPARAMS;
  }
  PALETTEENTRY read[256];
  // Read into a local array first, so a failed call leaves the caller's entries unchanged.
  const HRESULT hr = palette->GetEntries(0, 0, 256, read);
  if (SUCCEEDED(hr)) {
    for (int i = 0; i < 256; ++i) {
      entries[i] = PaletteEntry{read[i].peRed, read[i].peGreen, read[i].peBlue, read[i].peFlags};
    }
  }
  return hr;
}

void DDSurfaceServices::Release(IDirectDrawPalette* palette) {
  if (palette != nullptr) {
    palette->Release();
  }
}

} // namespace Kivo
