// The meeting point of the Direct3D device and the DirectDraw stand-in. The device never sees a
// surface's insides: it asks the registered query for pixels, pitch and format, and DirectDraw
// answers IID_IDirect3D7 by calling CreateDirect3D7.
#pragma once

#include "platform/d3d7/D3D7.h"

#include <cstdint>
#include <vector>

struct IDirectDrawSurface7;

struct D3DSurfaceInfo {
  IUnknown* object = nullptr; // the surface itself, for AddRef and Release
  std::uint8_t* bits = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0; // bytes per row
  // The surface's pixel format, as in DDPIXELFORMAT.
  DWORD pixelFlags = 0; // DDPF_RGB 0x40, DDPF_ALPHAPIXELS 0x1, DDPF_PALETTEINDEXED8 0x20
  DWORD bitCount = 0;
  DWORD redMask = 0;
  DWORD greenMask = 0;
  DWORD blueMask = 0;
  DWORD alphaMask = 0;
  DWORD caps = 0; // DDSCAPS_*; textures carry DDSCAPS_TEXTURE 0x1000
  // 8-bit surfaces: the attached palette as 256 packed ARGB values (alpha from peFlags), else null.
  const std::uint32_t* palette = nullptr;
  // A process-wide counter value that changes whenever the pixels or the palette change.
  std::uint64_t version = 0;
  // Called after the device has drawn into the surface, so its version moves on; may be null.
  void (*noteChanged)(IDirectDrawSurface7* surface) = nullptr;
  // Called after the device has rendered recorded draws into these areas; may be null.
  void (*noteRendered)(IDirectDrawSurface7* surface, const RECT* areas, int count) = nullptr;
  // The areas changed after the surface's version `version`; false when not known. May be null.
  bool (*changedSince)(IDirectDrawSurface7* surface, std::uint64_t version,
                       std::vector<RECT>& areas) = nullptr;
  // The surface's owner calls FlushPendingD3DDraws before it touches any surface's pixels, so a
  // device may keep its draws into it for later.
  bool flushesPendingDraws = false;
};

// Fills `info` for a surface of the DirectDraw stand-in; false for anything else.
using D3DSurfaceQuery = bool (*)(IDirectDrawSurface7* surface, D3DSurfaceInfo* info);

// DirectDraw registers its query once; tests may register their own.
void SetD3DSurfaceQuery(D3DSurfaceQuery query);
D3DSurfaceQuery GetD3DSurfaceQuery();
bool QueryD3DSurface(IDirectDrawSurface7* surface, D3DSurfaceInfo* info);

// Devices with recorded draws register a flush; DirectDraw calls FlushPendingD3DDraws before it
// reads, writes, locks or frees a surface. Only the registering thread's draws are flushed: the
// others' surfaces are not this thread's to touch.
void RegisterPendingD3DDraws(void* owner, void (*flush)(void* owner));
void UnregisterPendingD3DDraws(void* owner);
void FlushPendingD3DDraws();

// Called by IDirectDraw7::QueryInterface(IID_IDirect3D7); the object holds a reference to directDraw.
HRESULT CreateDirect3D7(IUnknown* directDraw, IDirect3D7** result);

constexpr DWORD kD3DPixelAlpha = 0x00000001;
constexpr DWORD kD3DPixelPalette8 = 0x00000020;
constexpr DWORD kD3DPixelRGB = 0x00000040;
constexpr DWORD kD3DCapsTexture = 0x00001000;
