// The DirectDraw surface and palette calls of the Direct3D path, one method per call, so the
// texture code reads as the calls it makes. The display's DirectDraw object stands behind it.
#pragma once

#include "platform/win32/Types.h"

#include <cstdint>

struct IDirectDrawSurface7;
struct IDirectDrawPalette;

namespace Kivo {

constexpr DWORD kLockWait = 0x00000001;      // DDLOCK_WAIT
constexpr DWORD kLockReadOnly = 0x00000010;  // DDLOCK_READONLY
constexpr DWORD kLockWriteOnly = 0x00000020; // DDLOCK_WRITEONLY

// One palette entry as DirectDraw keeps it: red, green, blue and a flags byte (here the alpha).
struct PaletteEntry {
  std::uint8_t red, green, blue, flags;
};

// A DDPIXELFORMAT's fields.
struct PixelFormatDesc {
  DWORD size = 32;
  DWORD flags = 0;
  DWORD fourCC = 0;
  DWORD bitCount = 0;
  DWORD redMask = 0;
  DWORD greenMask = 0;
  DWORD blueMask = 0;
  DWORD alphaMask = 0;
};

struct LockedSurface {
  std::uint8_t* bits = nullptr;
  int pitch = 0;
  int width = 0;
  int height = 0;
  PixelFormatDesc format;
};

class D3DSurfaceServices {
public:
  virtual ~D3DSurfaceServices() = default;

  // CreateSurface: caps DDSCAPS_TEXTURE, caps2 DDSCAPS2_D3DTEXTUREMANAGE, the given size and format.
  virtual HRESULT CreateTextureSurface(int width, int height, const PixelFormatDesc& format,
                                       IDirectDrawSurface7** surface) = 0;
  virtual HRESULT Lock(IDirectDrawSurface7* surface, DWORD flags, LockedSurface* locked) = 0;
  virtual HRESULT Unlock(IDirectDrawSurface7* surface) = 0;
  virtual void Release(IDirectDrawSurface7* surface) = 0;
  // CreatePalette with DDPCAPS_8BIT | DDPCAPS_ALLOW256 | DDPCAPS_ALPHA.
  virtual HRESULT CreatePalette(const PaletteEntry entries[256], IDirectDrawPalette** palette) = 0;
  virtual HRESULT SetPalette(IDirectDrawSurface7* surface, IDirectDrawPalette* palette) = 0;
  virtual HRESULT GetPaletteEntries(IDirectDrawPalette* palette, PaletteEntry entries[256]) = 0;
  virtual void Release(IDirectDrawPalette* palette) = 0;
};

} // namespace Kivo
