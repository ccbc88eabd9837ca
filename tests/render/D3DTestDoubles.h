// A display and DirectDraw double for the Direct3D renderer: memory surfaces answered through the
// device's surface query, so the renderer's calls reach the real software device.
#pragma once

#include "platform/d3d7/D3DTestHooks.h"
#include "platform/d3d7/SurfaceBridge.h"
#include "render/D3DHost.h"
#include "render/D3DInterface.h"
#include "render/D3DSurfaceServices.h"
#include "tests/d3d7/FakeSurface.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// Handed out under the type IDirectDrawPalette although it is no COM object. The pointer may only
// go back to FakeSurfaces, which casts it; calling a method through it would be undefined.
struct FakePalette {
  Kivo::PaletteEntry entries[256];
};

// The count is kept but never deletes the object, because it lives as a member of FakeHost.
class FakeDirectDraw final : public IUnknown {
public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (riid == IID_IDirect3D7) {
      // Passes itself on as the DirectDraw object behind the new Direct3D interface; other
      // interface ids get a null pointer and E_NOINTERFACE.
      return CreateDirect3D7(this, reinterpret_cast<IDirect3D7**>(object));
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  ULONG refs = 1;
};

// Keeps every surface and palette it creates until it is destroyed itself, so pointers stay valid
// for checks after the renderer has released them.
class FakeSurfaces final : public Kivo::D3DSurfaceServices {
public:
  std::vector<std::unique_ptr<FakeSurface>> created;
  std::vector<std::unique_ptr<FakePalette>> palettes;
  int createCalls = 0;
  int failCreates = 0; // the next n creations fail
  bool failPalettes = false;
  int lockFlags = 0;
  HRESULT lockResult = DD_OK; // what Lock answers
  int released = 0;

  HRESULT CreateTextureSurface(int width, int height, const Kivo::PixelFormatDesc& f,
                               IDirectDrawSurface7** surface) override {
    // Counted before the failure check, so refused creations are included.
    ++createCalls;
    if (failCreates > 0) {
      --failCreates;
      return DDERR_OUTOFVIDEOMEMORY;
    }
    auto s = std::make_unique<FakeSurface>(width, height, static_cast<int>(f.bitCount), f.flags, f.redMask,
                                           f.greenMask, f.blueMask, f.alphaMask, kD3DCapsTexture);
    *surface = s->AsSurface();
    created.push_back(std::move(s));
    return DD_OK;
  }
  HRESULT Lock(IDirectDrawSurface7* surface, DWORD flags, Kivo::LockedSurface* locked) override {
    FakeSurface* s = reinterpret_cast<FakeSurface*>(surface);
    // Stored even when the lock is then refused, so the flags always belong to the latest attempt.
    lockFlags = static_cast<int>(flags);
    if (FAILED(lockResult)) {
      return lockResult;
    }
    // Points straight at the surface's memory, so what the renderer writes is in place before
    // Unlock.
    locked->bits = s->memory.data();
    locked->pitch = s->info.pitch;
    locked->width = s->info.width;
    locked->height = s->info.height;
    return DD_OK;
  }
  HRESULT Unlock(IDirectDrawSurface7* surface) override {
    // Raises the version after every lock, whether or not anything was written, to mark the
    // contents as changed.
    ++reinterpret_cast<FakeSurface*>(surface)->info.version;
    return DD_OK;
  }
  void Release(IDirectDrawSurface7* surface) override {
    reinterpret_cast<FakeSurface*>(surface)->Release();
    ++released;
  }
  HRESULT CreatePalette(const Kivo::PaletteEntry entries[256], IDirectDrawPalette** palette) override {
    if (failPalettes) {
      return DDERR_GENERIC;
    }
    auto p = std::make_unique<FakePalette>();
    // The entries are copied, so the caller's array may go away afterwards.
    std::copy(entries, entries + 256, p->entries);
    *palette = reinterpret_cast<IDirectDrawPalette*>(p.get());
    palettes.push_back(std::move(p));
    return DD_OK;
  }
  HRESULT SetPalette(IDirectDrawSurface7* surface, IDirectDrawPalette* palette) override {
    FakeSurface* s = reinterpret_cast<FakeSurface*>(surface);
    const FakePalette* p = reinterpret_cast<FakePalette*>(palette);
    s->palette.resize(256);
    for (int i = 0; i < 256; ++i) {
      const Kivo::PaletteEntry& e = p->entries[i];
      // The flags byte serves as alpha: flags 0x80 with red 0x20, green 0x40 and blue 0x60 become
      // 0x80204060. The surface gets its own expanded copy.
      s->palette[i] =
          std::uint32_t(e.flags) << 24 | std::uint32_t(e.red) << 16 | std::uint32_t(e.green) << 8 | e.blue;
    }
    ++s->info.version;
    return DD_OK;
  }
  HRESULT GetPaletteEntries(IDirectDrawPalette* palette, Kivo::PaletteEntry entries[256]) override {
    const FakePalette* p = reinterpret_cast<FakePalette*>(palette);
    std::copy(p->entries, p->entries + 256, entries);
    return DD_OK;
  }
  // Adds to the same counter as surface releases, so released is the sum of both.
  void Release(IDirectDrawPalette*) override { ++released; }
};

// Buffer and client sizes start out equal and can be changed separately. The interface receives
// pointers to members of this object, so the host must outlive it.
class FakeHost final : public Kivo::D3DHost {
public:
  explicit FakeHost(int width = 320, int height = 240) : target(FakeSurface::Target32(width, height)) {
    this->width = width;
    this->height = height;
    clientWidth = width;
    clientHeight = height;
  }
  IUnknown* GetDirectDraw7() override { return &directDraw; }
  Kivo::D3DSurfaceServices* GetSurfaceServices() override { return &surfaces; }
  HRESULT QueryDrawSurface7(IDirectDrawSurface7** surface) override {
    if (failDrawSurface) {
      *surface = nullptr;
      return E_NOINTERFACE;
    }
    // The caller receives a reference of its own and has to release it, as COM expects of returned
    // interfaces.
    target->AddRef();
    *surface = target->AsSurface();
    return DD_OK;
  }
  HWND GetWindow() override { return nullptr; }
  void GetClientSize(int& w, int& h) override {
    w = clientWidth;
    h = clientHeight;
  }
  int GetBufferWidth() override { return width; }
  int GetBufferHeight() override { return height; }
  bool IsWindowMinimized() override { return minimized; }
  // Goes back to 0 when each lock has been matched by an unlock.
  void LockDisplay() override { ++locks; }
  void UnlockDisplay() override { --locks; }
  void WriteRuntimeError(const std::string& text) override { runtimeErrors.push_back(text); }

  FakeDirectDraw directDraw;
  FakeSurfaces surfaces;
  std::unique_ptr<FakeSurface> target;
  int width;
  int height;
  int clientWidth = 0;
  int clientHeight = 0;
  bool minimized = false;
  bool failDrawSurface = false;
  int locks = 0;
  std::vector<std::string> runtimeErrors;
};
