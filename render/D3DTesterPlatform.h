// What the hardware test needs of DirectDraw and of the application, one method per call.
// The display's DirectDraw object and the application provide them; tests use doubles.
#pragma once

#include "platform/d3d7/D3D7.h"
#include "render/D3DSurfaceServices.h"

#include <string>

namespace Kivo {

// One DirectDraw 7 object as the hardware test uses it.
class D3DTesterDirectDraw {
public:
  virtual ~D3DTesterDirectDraw() = default;
  virtual void AddRef() = 0;
  virtual void Release() = 0;
  // GetDeviceIdentifier(flags 0): szDriver, szDescription, guidDeviceIdentifier.
  virtual HRESULT GetDeviceIdentifier(std::string& driver, std::string& description, GUID& guid) = 0;
  // GetAvailableVidMem for DDSCAPS_VIDEOMEMORY: the total.
  virtual HRESULT GetAvailableVidMem(DWORD& total) = 0;
  virtual HRESULT QueryDirect3D7(IDirect3D7** direct3D) = 0;
  virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
  // DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, caps DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE.
  virtual HRESULT CreateRenderSurface(int width, int height, IDirectDrawSurface7** surface) = 0;
  // DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT, DDSCAPS_TEXTURE, DDSCAPS2_TEXTUREMANAGE.
  virtual HRESULT CreateTexture(int width, int height, const PixelFormatDesc& format,
                                IDirectDrawSurface7** surface) = 0;
  virtual HRESULT Lock(IDirectDrawSurface7* surface, DWORD flags, LockedSurface* locked) = 0;
  virtual HRESULT Unlock(IDirectDrawSurface7* surface) = 0;
  virtual void Release(IDirectDrawSurface7* surface) = 0;
};

class D3DTesterHost {
public:
  virtual ~D3DTesterHost() = default;
  // The application's registryKey.
  virtual std::string RegistryKey() = 0;
  virtual bool IsPlayingDemo() = 0;
  virtual void DemoExchangeString(std::string& value) = 0;
  virtual void DemoExchangeBool(bool& value) = 0;
  // "DirectDrawCreateEx" of the loaded "ddraw.dll"; false when the entry point is missing.
  virtual bool CreateDirectDraw(D3DTesterDirectDraw** directDraw, HRESULT* result) = 0;
};

constexpr DWORD kCooperativeNormal = 0x00000008; // DDSCL_NORMAL

} // namespace Kivo
