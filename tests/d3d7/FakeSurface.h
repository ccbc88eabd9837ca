// Memory surfaces standing in for DirectDraw's, answered through the device's surface query.
#pragma once

#include "platform/d3d7/SurfaceBridge.h"

#include <cstdint>
#include <cstring>
#include <vector>

// The count is kept but deletes nothing, so whoever created the surface must free it. The info
// holds pointers to this object and its buffer: do not copy a surface or resize its memory.
struct FakeSurface final : IUnknown {
  int refs = 1;
  D3DSurfaceInfo info;
  std::vector<std::uint8_t> memory;
  std::vector<std::uint32_t> palette;

  FakeSurface(int w, int h, int bits, DWORD flags, DWORD r, DWORD g, DWORD b, DWORD a, DWORD caps) {
    info.width = w;
    info.height = h;
    info.bitCount = static_cast<DWORD>(bits);
    // For example, 64 pixels of 32 bits give 64 * 32 / 8 + 8 = 264 bytes per row.
    info.pitch = w * bits / 8 + 8; // rows with padding, as real surfaces may have
    info.pixelFlags = flags;
    info.redMask = r;
    info.greenMask = g;
    info.blueMask = b;
    info.alphaMask = a;
    info.caps = caps;
    memory.assign(static_cast<std::size_t>(info.pitch) * h, 0);
    info.bits = memory.data();
    info.object = this;
    info.version = 1;
  }

  static FakeSurface* Target32(int w, int h) {
    // No alpha mask and no texture capability, so the device accepts it as a target but refuses it
    // in SetTexture.
    return new FakeSurface(w, h, 32, kD3DPixelRGB, 0xFF0000, 0xFF00, 0xFF, 0, 0x2000);
  }
  static FakeSurface* Texture32(int w, int h) {
    return new FakeSurface(w, h, 32, kD3DPixelRGB | kD3DPixelAlpha, 0xFF0000, 0xFF00, 0xFF, 0xFF000000,
                           kD3DCapsTexture);
  }

  HRESULT QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG Release() override { return static_cast<ULONG>(--refs); } // owned by the test

  // Serves as a handle. Only the IUnknown methods may be called through it, since the object has
  // no others.
  IDirectDrawSurface7* AsSurface() { return reinterpret_cast<IDirectDrawSurface7*>(this); }

  std::uint32_t Pixel32(int x, int y) const {
    std::uint32_t v;
    std::memcpy(&v, memory.data() + static_cast<std::size_t>(y) * info.pitch + x * 4, 4);
    return v;
  }
  void SetPixel32(int x, int y, std::uint32_t v) {
    std::memcpy(memory.data() + static_cast<std::size_t>(y) * info.pitch + x * 4, &v, 4);
    // Tells the device that a converted copy of this surface is out of date.
    ++info.version;
  }
  void SetPixel16(int x, int y, std::uint16_t v) {
    std::memcpy(memory.data() + static_cast<std::size_t>(y) * info.pitch + x * 2, &v, 2);
    ++info.version;
  }

  static bool Query(IDirectDrawSurface7* surface, D3DSurfaceInfo* out) {
    auto* fake = reinterpret_cast<FakeSurface*>(surface);
    *out = fake->info;
    // Looked up at each query, because tests fill the palette after construction.
    out->palette = fake->palette.empty() ? nullptr : fake->palette.data();
    out->noteChanged = &FakeSurface::Changed;
    return true;
  }

  static void Changed(IDirectDrawSurface7* surface) {
    ++reinterpret_cast<FakeSurface*>(surface)->info.version;
  }
};

// Installs the fake surfaces' query for a scope and puts the previous one back.
struct FakeSurfaceQueryScope {
  // Member initialisers run before the constructor body, so this saves the old query before it is
  // replaced.
  D3DSurfaceQuery previous = GetD3DSurfaceQuery();
  FakeSurfaceQueryScope() { SetD3DSurfaceQuery(&FakeSurface::Query); }
  ~FakeSurfaceQueryScope() { SetD3DSurfaceQuery(previous); }
  // A copy would restore the previous query twice, the first time while the scope is still in use.
  FakeSurfaceQueryScope(const FakeSurfaceQueryScope&) = delete;
  FakeSurfaceQueryScope& operator=(const FakeSurfaceQueryScope&) = delete;
};
