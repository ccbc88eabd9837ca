// The hardware test's DirectDraw calls made on a real DirectDraw 7 object of our platform.
#pragma once

#include "platform/ddraw/DDraw.h"
#include "render/D3DTesterPlatform.h"

namespace Kivo {

class DDTesterDirectDraw final : public D3DTesterDirectDraw {
public:
  // Takes its own reference to `directDraw`; the object deletes itself at its last Release.
  explicit DDTesterDirectDraw(IDirectDraw7* directDraw);

  // "DirectDrawCreateEx" of the loaded "ddraw.dll"; false when the library or the entry point is missing.
  static bool CreateFromLibrary(D3DTesterDirectDraw** directDraw, HRESULT* result);

  void AddRef() override;
  void Release() override;
  HRESULT GetDeviceIdentifier(std::string& driver, std::string& description, GUID& guid) override;
  HRESULT GetAvailableVidMem(DWORD& total) override;
  HRESULT QueryDirect3D7(IDirect3D7** direct3D) override;
  HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;
  HRESULT CreateRenderSurface(int width, int height, IDirectDrawSurface7** surface) override;
  HRESULT CreateTexture(int width, int height, const PixelFormatDesc& format,
                        IDirectDrawSurface7** surface) override;
  HRESULT Lock(IDirectDrawSurface7* surface, DWORD flags, LockedSurface* locked) override;
  HRESULT Unlock(IDirectDrawSurface7* surface) override;
  void Release(IDirectDrawSurface7* surface) override;

private:
  ~DDTesterDirectDraw() override;
  IDirectDraw7* mDirectDraw;
  int mRefs = 1;
};

} // namespace Kivo
