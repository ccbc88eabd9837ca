// The Direct3D path's surface and palette calls, made on the display's DirectDraw 7 object.
#pragma once

#include "platform/ddraw/DDraw.h"
#include "render/D3DSurfaceServices.h"

namespace Kivo {

// The description of a texture surface of the given pixel format; `caps2` chooses the texture management.
DDSURFACEDESC2 TextureSurfaceDesc(int width, int height, const PixelFormatDesc& format, DWORD caps2);
// Locks the whole surface and describes its memory.
HRESULT LockWholeSurface(IDirectDrawSurface7* surface, DWORD flags, LockedSurface* locked);

class DDSurfaceServices : public D3DSurfaceServices {
public:
  // The object the calls go to (not owned); null makes every creation fail.
  void SetDirectDraw(IDirectDraw7* directDraw) { mDirectDraw = directDraw; }

  HRESULT CreateTextureSurface(int width, int height, const PixelFormatDesc& format,
                               IDirectDrawSurface7** surface) override;
  HRESULT Lock(IDirectDrawSurface7* surface, DWORD flags, LockedSurface* locked) override;
  HRESULT Unlock(IDirectDrawSurface7* surface) override;
  void Release(IDirectDrawSurface7* surface) override;
  HRESULT CreatePalette(const PaletteEntry entries[256], IDirectDrawPalette** palette) override;
  HRESULT SetPalette(IDirectDrawSurface7* surface, IDirectDrawPalette* palette) override;
  HRESULT GetPaletteEntries(IDirectDrawPalette* palette, PaletteEntry entries[256]) override;
  void Release(IDirectDrawPalette* palette) override;

private:
  IDirectDraw7* mDirectDraw = nullptr;
};

} // namespace Kivo
