// The objects behind the DirectDraw interfaces. Surfaces are plain memory; the primary surface's
// pictures go to the screen (DDScreen) whenever something reaches it.
#pragma once

#include "platform/d3d7/D3D7.h"
#include "platform/ddraw/ChangeLog.h"
#include "platform/ddraw/DDraw.h"
#include "platform/ddraw/SurfaceAccess.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Kivo::dd {

class Surface;

// A process-wide counter: every change of pixels or palette takes a new value.
std::uint64_t NextVersion();

// Answers QueryInterface(IID_IDirect3D7): the registered factory, else the Direct3D device.
Direct3DFactory CurrentDirect3DFactory();
void ConnectDirect3D();

// Guards every object of every DirectDraw: the cursor thread blits onto the primary.
std::recursive_mutex& DDMutex();

// Holds one COM reference.
template <typename T> class Ref {
public:
  Ref() = default;
  explicit Ref(T* object) : mObject(object) {
    if (mObject != nullptr) {
      mObject->AddRef();
    }
  }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  ~Ref() { Reset(); }
  void Reset(T* object = nullptr) {
    if (object != nullptr) {
      object->AddRef();
    }
    T* old = mObject;
    mObject = object;
    if (old != nullptr) {
      old->Release();
    }
  }
  T* Get() const { return mObject; }
  explicit operator bool() const { return mObject != nullptr; }

private:
  T* mObject = nullptr;
};

// State shared by a DirectDraw object and its surfaces, which may outlive it.
struct DDState {
  HWND window = nullptr;
  DWORD cooperativeFlags = 0;
  bool exclusive = false;
  bool modeSet = false;
  int modeWidth = 0;
  int modeHeight = 0;
  int modeBits = 0;
  int modeRefresh = 0;
  std::vector<Surface*> surfaces; // every live surface, for marking them lost
  Surface* primary = nullptr;
  std::uint64_t videoMemoryUsed = 0;

  // The size and depth a primary surface gets now: the set mode in exclusive mode, else the desktop.
  void ScreenMode(int& width, int& height, int& bits);
};

constexpr std::uint64_t kVideoMemoryTotal = 256ull << 20;

class Clipper final : public IDirectDrawClipper {
public:
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetHWnd(HWND* window) override;
  HRESULT IsClipListChanged(BOOL* changed) override;
  HRESULT SetHWnd(DWORD flags, HWND window) override;

  HWND Window() const { return mWindow.load(); }

private:
  std::atomic<ULONG> mRefs{1};
  std::atomic<HWND> mWindow{nullptr};
};

class Palette final : public IDirectDrawPalette {
public:
  Palette(DWORD caps, const PALETTEENTRY* entries);

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetCaps(LPDWORD caps) override;
  HRESULT GetEntries(DWORD flags, DWORD base, DWORD count, PALETTEENTRY* entries) override;
  HRESULT SetEntries(DWORD flags, DWORD start, DWORD count, const PALETTEENTRY* entries) override;

  // 256 ARGB words; alpha from peFlags for palettes made with DDPCAPS_ALPHA, else 255.
  const std::uint32_t* Colors() const { return mColors.data(); }
  std::uint64_t Version() const { return mVersion; }
  int Size() const { return mSize; }

private:
  std::atomic<ULONG> mRefs{1};
  DWORD mCaps;
  int mSize;
  std::array<PALETTEENTRY, 256> mEntries{};
  std::array<std::uint32_t, 256> mColors{};
  std::uint64_t mVersion = 0;
};

class Surface final : public IDirectDrawSurface, public IDirectDrawSurface7 {
public:
  Surface(std::shared_ptr<DDState> state, int width, int height, const DDPIXELFORMAT& format, DWORD caps,
          DWORD caps2);
  ~Surface() override;

  // Both interfaces share one reference count.
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT Blt(LPRECT destRect, IDirectDrawSurface* source, LPRECT sourceRect, DWORD flags,
              LPDDBLTFX fx) override;
  HRESULT Blt(LPRECT destRect, IDirectDrawSurface7* source, LPRECT sourceRect, DWORD flags,
              LPDDBLTFX fx) override;
  HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface* source, LPRECT sourceRect, DWORD flags) override;
  HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface7* source, LPRECT sourceRect, DWORD flags) override;
  HRESULT Flip(IDirectDrawSurface* override, DWORD flags) override;
  HRESULT Flip(IDirectDrawSurface7* override, DWORD flags) override;
  HRESULT GetAttachedSurface(LPDDSCAPS caps, IDirectDrawSurface** surface) override;
  HRESULT GetAttachedSurface(LPDDSCAPS2 caps, IDirectDrawSurface7** surface) override;
  HRESULT GetCaps(LPDDSCAPS caps) override;
  HRESULT GetCaps(LPDDSCAPS2 caps) override;
  HRESULT GetClipper(IDirectDrawClipper** clipper) override;
  HRESULT GetColorKey(DWORD flags, LPDDCOLORKEY key) override;
  HRESULT GetDC(HDC* dc) override;
  HRESULT GetPalette(IDirectDrawPalette** palette) override;
  HRESULT GetPixelFormat(LPDDPIXELFORMAT format) override;
  HRESULT GetSurfaceDesc(LPDDSURFACEDESC desc) override;
  HRESULT GetSurfaceDesc(LPDDSURFACEDESC2 desc) override;
  HRESULT IsLost() override;
  HRESULT Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD flags, HANDLE event) override;
  HRESULT Lock(LPRECT rect, LPDDSURFACEDESC2 desc, DWORD flags, HANDLE event) override;
  HRESULT ReleaseDC(HDC dc) override;
  HRESULT Restore() override;
  HRESULT SetClipper(IDirectDrawClipper* clipper) override;
  HRESULT SetColorKey(DWORD flags, LPDDCOLORKEY key) override;
  HRESULT SetPalette(IDirectDrawPalette* palette) override;
  HRESULT Unlock(LPVOID surfaceData) override;
  HRESULT Unlock(LPRECT rect) override;

  // Our own.
  static Surface* From(IDirectDrawSurface* surface);
  static Surface* From(IDirectDrawSurface7* surface);
  IDirectDrawSurface* V1() { return static_cast<IDirectDrawSurface*>(this); }
  IDirectDrawSurface7* V7() { return static_cast<IDirectDrawSurface7*>(this); }

  // Builds a flip chain: `backs` become this front buffer's back buffers, in flip order.
  void AttachBackBuffers(std::vector<Surface*> backs);
  void MarkLost() { mLost = true; }
  void FillMemory(DDSurfaceMemory& memory);
  void NoteChanged() { NoteChanged(RECT{0, 0, mWidth, mHeight}); }
  void NoteChanged(const RECT& area) {
    mVersion = NextVersion();
    mChanges.Note(mVersion, area);
  }
  // The parts in `areas` (this surface's pixels) of a blit of the source's sourceRect onto
  // destRect, clipped as a blit is, shown at once when this is the screen.
  HRESULT CopyAreas(Surface* source, const RECT& sourceRect, const RECT& destRect,
                    const std::vector<RECT>& areas);
  // Flips, showing only the areas that differ from the picture shown before.
  HRESULT FlipShowing(const std::vector<RECT>& changed);
  // The areas whose pixels changed after `version`; false when not known.
  bool ChangedSince(std::uint64_t version, std::vector<RECT>& areas) const;
  std::uint64_t VideoBytes() const { return mVideoBytes; }
  void SetVideoBytes(std::uint64_t bytes) { mVideoBytes = bytes; }

private:
  struct Key {
    bool set = false;
    DWORD low = 0;
    DWORD high = 0;
  };

  HRESULT BltCommon(LPRECT destRect, Surface* source, LPRECT sourceRect, DWORD flags, LPDDBLTFX fx);
  HRESULT BltFastCommon(DWORD x, DWORD y, Surface* source, LPRECT sourceRect, DWORD flags);
  HRESULT FlipCommon(Surface* override, const std::vector<RECT>* changed);
  HRESULT LockCommon(LPRECT rect, DWORD flags, LPVOID& bits);
  HRESULT UnlockCommon();
  template <typename Desc> void FillDesc(Desc& desc);
  // Clips `dest` to what the surface may be drawn in; false when nothing is left.
  bool ClipRect(RECT& dest);
  void CopyRect(const RECT& dest, const RECT& fullDest, Surface* source, const RECT& sourceRect,
                const Key* sourceKey, const Key* destKey);
  void FillRect(const RECT& dest, DWORD color);
  bool IsFrontOfScreen() const;
  // Shows the primary's picture in its window.
  // `changed`: the `count` areas that differ from the picture shown before; null for all of it.
  void Present(const RECT* changed = nullptr, int count = 1);
  void AwaitScreenSlot();
  HWND ScreenWindow() const;
  const std::uint32_t* PaletteColors() const;

  std::atomic<ULONG> mRefs{1};
  std::shared_ptr<DDState> mState;
  int mWidth;
  int mHeight;
  int mPitch;
  DDPIXELFORMAT mFormat;
  DWORD mCaps;
  DWORD mCaps2;
  std::vector<std::uint8_t> mBits;
  Key mSourceKey;
  Key mDestKey;
  Ref<IDirectDrawClipper> mClipper;
  Ref<IDirectDrawPalette> mPalette;
  std::vector<Surface*> mBacks; // a front buffer's back buffers, one reference each
  Surface* mFront = nullptr;    // a back buffer's front buffer
  bool mLocked = false;
  bool mLockReadOnly = false;
  RECT mLockRect{};
  HDC mDC = nullptr;
  bool mLost = false;
  std::uint64_t mVersion;
  ChangeLog mChanges;
  std::uint64_t mVideoBytes = 0;
};

class DirectDrawObject final : public IDirectDraw, public IDirectDraw7 {
public:
  DirectDrawObject();
  ~DirectDrawObject() override;

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** clipper, IUnknown* outer) override;
  HRESULT CreatePalette(DWORD flags, PALETTEENTRY* entries, IDirectDrawPalette** palette,
                        IUnknown* outer) override;
  HRESULT CreateSurface(LPDDSURFACEDESC desc, IDirectDrawSurface** surface, IUnknown* outer) override;
  HRESULT CreateSurface(LPDDSURFACEDESC2 desc, IDirectDrawSurface7** surface, IUnknown* outer) override;
  HRESULT EnumDisplayModes(DWORD flags, LPDDSURFACEDESC desc, LPVOID context,
                           LPDDENUMMODESCALLBACK callback) override;
  HRESULT EnumDisplayModes(DWORD flags, LPDDSURFACEDESC2 desc, LPVOID context,
                           LPDDENUMMODESCALLBACK2 callback) override;
  HRESULT FlipToGDISurface() override;
  HRESULT GetCaps(LPDDCAPS driverCaps, LPDDCAPS helCaps) override;
  HRESULT GetDisplayMode(LPDDSURFACEDESC desc) override;
  HRESULT GetDisplayMode(LPDDSURFACEDESC2 desc) override;
  HRESULT GetMonitorFrequency(LPDWORD frequency) override;
  HRESULT RestoreDisplayMode() override;
  HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;
  HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel) override;
  HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refreshRate,
                         DWORD flags) override;
  HRESULT WaitForVerticalBlank(DWORD flags, HANDLE event) override;
  HRESULT GetAvailableVidMem(LPDDSCAPS2 caps, LPDWORD total, LPDWORD free) override;
  HRESULT RestoreAllSurfaces() override;
  HRESULT TestCooperativeLevel() override;
  HRESULT GetDeviceIdentifier(DDDEVICEIDENTIFIER2* identifier, DWORD flags) override;

  IDirectDraw* V1() { return static_cast<IDirectDraw*>(this); }
  IDirectDraw7* V7() { return static_cast<IDirectDraw7*>(this); }

private:
  // The description is a DDSURFACEDESC2 (a version-1 one is copied into one first).
  HRESULT CreateSurfaceCommon(const DDSURFACEDESC2& desc, Surface** surface);
  template <typename Desc, typename Callback>
  HRESULT EnumModesCommon(DWORD flags, const Desc* filter, LPVOID context, Callback callback);
  template <typename Desc> void FillModeDesc(Desc& desc, int width, int height, int bits, int refresh);
  void LeaveExclusive();

  std::atomic<ULONG> mRefs{1};
  std::shared_ptr<DDState> mState;
};

} // namespace Kivo::dd
