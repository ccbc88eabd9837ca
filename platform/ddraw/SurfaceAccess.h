// What the Direct3D device needs of our DirectDraw beyond its interfaces: the memory behind a
// surface, and a way to answer QueryInterface(IID_IDirect3D7) on the DirectDraw object.
#pragma once

#include "platform/ddraw/DDraw.h"

#include <cstdint>
#include <vector>

namespace Kivo {

struct DDSurfaceMemory {
  IUnknown* object = nullptr; // the surface itself, for AddRef and Release
  std::uint8_t* bits = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0; // bytes per row
  DDPIXELFORMAT format{};
  DWORD caps = 0;  // DDSCAPS_*
  DWORD caps2 = 0; // DDSCAPS2_*
  // 8-bit surfaces: the attached palette as 256 ARGB words (alpha from peFlags), else null.
  const std::uint32_t* palette = nullptr;
  // Changes whenever the pixels or the palette change (process-wide counter).
  std::uint64_t version = 0;
};

// Fills `memory` for a surface of our DirectDraw; false for null or any other object. The memory
// stays valid while the caller holds a reference to the surface.
bool GetDDSurfaceMemory(IDirectDrawSurface7* surface, DDSurfaceMemory& memory);
bool GetDDSurfaceMemory(IDirectDrawSurface* surface, DDSurfaceMemory& memory);

// For code that writes a surface's pixels without Lock (rendering into it): moves its version on.
void NoteDDSurfaceChanged(IDirectDrawSurface7* surface);
// The same for the areas given only.
void NoteDDSurfaceChanged(IDirectDrawSurface7* surface, const RECT* areas, int count);

// The areas of a surface whose pixels changed after its version `version`, Direct3D drawing
// waiting for it rendered first; false when that is not known (take it all as changed). `now`
// gets the version the surface has.
bool DDSurfaceChangedSince(IDirectDrawSurface* surface, std::uint64_t version, std::vector<RECT>& areas,
                           std::uint64_t& now);

// The parts in `areas` (pixels of `dest`) of a blit of the source's sourceRect onto destRect,
// shown in one picture when `dest` is the screen.
HRESULT DDBltAreas(IDirectDrawSurface* dest, const RECT& destRect, IDirectDrawSurface* source,
                   const RECT& sourceRect, const std::vector<RECT>& areas);

// Flips a primary surface and shows only `changed`: where the new picture differs from the old.
HRESULT DDFlipShowing(IDirectDrawSurface* primary, const std::vector<RECT>& changed);

// Answers IDirectDraw7::QueryInterface(IID_IDirect3D7); `directDraw` is the IDirectDraw7 asking,
// and the new object should hold a reference to it. Null (the default) is the Direct3D device of
// platform/d3d7 (CreateDirect3D7); tests install their own.
using Direct3DFactory = HRESULT (*)(IUnknown* directDraw, void** direct3D);
void SetDirect3DFactory(Direct3DFactory factory);

} // namespace Kivo
