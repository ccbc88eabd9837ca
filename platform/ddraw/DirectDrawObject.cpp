/*
 * Implements the DirectDraw object behind both interface versions: cooperative level, display
 * mode, mode listing, capabilities and the creation of clippers, palettes and surfaces. A caller
 * first sets a cooperative level, then may set a mode if it is exclusive, and then creates
 * surfaces; the earlier steps are checked by the later ones. The version 1 and version 7 methods
 * convert or forward their arguments to shared code. State lives in a DDState that the surfaces
 * are also given, and changes to it are made under DDMutex. A mode change marks existing surfaces
 * lost instead of touching the monitor.
 */
#include "platform/ddraw/DDObjects.h"
#include "platform/ddraw/DDScreen.h"
#include "platform/ddraw/PixelFormat.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace Kivo::dd {

namespace {

// The DirectDraw state that holds exclusive full screen, if any (one per process).
DDState* gExclusive = nullptr;

// Limits both surface sides and mode sides, which also keeps the later casts from DWORD to int in
// range.
constexpr int kMaxSurfaceSide = 16384;

// A size without a depth; EnumModesCommon combines each one with every entry of kModeDepths.
struct ModeSize {
  int width;
  int height;
};

// The modes we offer: any size can be shown, since the host scales full screen onto the desktop.
constexpr ModeSize kModeSizes[] = {{640, 480},   {800, 600},   {1024, 768},  {1152, 864},  {1280, 720},
                                   {1280, 800},  {1280, 960},  {1280, 1024}, {1366, 768},  {1440, 900},
                                   {1600, 900},  {1600, 1200}, {1680, 1050}, {1920, 1080}, {1920, 1200},
                                   {2560, 1440}, {3840, 2160}};
// These are the depths that are listed. SetDisplayMode also accepts 24.
constexpr int kModeDepths[] = {8, 16, 32};

// Widens a version 1 description so that CreateSurfaceCommon handles one type. dwSize is set anew
// because the source size is wrong for the result. The flags are copied unchanged since their bits
// mean the same in both versions, and fields that version 1 does not have stay zero.
DDSURFACEDESC2 ToDesc2(const DDSURFACEDESC& d) {
  DDSURFACEDESC2 out{};
  out.dwSize = sizeof(DDSURFACEDESC2);
  out.dwFlags = d.dwFlags;
  out.dwHeight = d.dwHeight;
  out.dwWidth = d.dwWidth;
  out.lPitch = d.lPitch;
  out.dwBackBufferCount = d.dwBackBufferCount;
  out.dwMipMapCount = d.dwMipMapCount;
  out.dwAlphaBitDepth = d.dwAlphaBitDepth;
  out.lpSurface = d.lpSurface;
  out.ddckCKDestOverlay = d.ddckCKDestOverlay;
  out.ddckCKDestBlt = d.ddckCKDestBlt;
  out.ddckCKSrcOverlay = d.ddckCKSrcOverlay;
  out.ddckCKSrcBlt = d.ddckCKSrcBlt;
  out.ddpfPixelFormat = d.ddpfPixelFormat;
  out.ddsCaps.dwCaps = d.ddsCaps.dwCaps;
  return out;
}

} // namespace

// Gives the size and depth a new primary would have. A mode counts only while the object is
// exclusive: after SetDisplayMode(800, 600, 16) the answer is 800 by 600 at 16 bits, and after a
// return to the normal level it is the desktop's again. The callers here hold DDMutex.
void DDState::ScreenMode(int& width, int& height, int& bits) {
  const HostDisplayMode desktop = GetDDScreen().Desktop();
  if (exclusive && modeSet) {
    width = modeWidth;
    height = modeHeight;
    bits = modeBits;
  } else {
    width = desktop.width;
    height = desktop.height;
    bits = desktop.bitsPerPixel;
  }
}

// The state is shared because CreateSurfaceCommon hands it to each surface it makes.
DirectDrawObject::DirectDrawObject() : mState(std::make_shared<DDState>()) {}

// The last Release ends full screen too; without this gExclusive would keep pointing at the state
// of an object that is gone, and other objects would be refused.
DirectDrawObject::~DirectDrawObject() {
  std::lock_guard lock(DDMutex());
  LeaveExclusive();
}

// The caller holds DDMutex. The screen is switched back only if this state is the holder, so an
// object at the normal level cannot end another object's full screen. The window stays recorded;
// the caller replaces it afterwards.
void DirectDrawObject::LeaveExclusive() {
  if (gExclusive == mState.get()) {
    gExclusive = nullptr;
    if (mState->window != nullptr) {
      GetDDScreen().SetFullScreen(mState->window, false);
    }
  }
  mState->exclusive = false;
  mState->modeSet = false;
}

// Both faces share one reference count, so the reference is added to the object whichever face is
// returned. The out pointer is null after an unknown identifier.
HRESULT DirectDrawObject::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) {
    return E_POINTER;
  }
  *object = nullptr;
  if (iid == IID_IUnknown || iid == IID_IDirectDraw) {
    AddRef();
    *object = V1();
    return S_OK;
  }
  if (iid == IID_IDirectDraw7) {
    AddRef();
    *object = V7();
    return S_OK;
  }
  // Direct3D is a separate object made by the factory, which fills the out pointer itself; no
  // reference to this object is added here.
  if (iid == IID_IDirect3D7) {
    Direct3DFactory factory = CurrentDirect3DFactory();
    return factory != nullptr ? factory(V7(), object) : E_NOINTERFACE;
  }
  return E_NOINTERFACE;
}

ULONG DirectDrawObject::AddRef() {
  return ++mRefs;
}

ULONG DirectDrawObject::Release() {
  // The count is kept in a local because the member no longer exists after delete this.
  const ULONG left = --mRefs;
  if (left == 0) {
    delete this;
  }
  return left;
}

// ---- Cooperative level and modes --------------------------------------------------------------

HRESULT DirectDrawObject::SetCooperativeLevel(HWND window, DWORD flags) {
  // Valid flags have exclusive and full screen together, or normal alone. DDSCL_NORMAL (0x08) and
  // 0x11 pass; 0x10, 0x19 and 0 fail. Accepted flags are thus never 0, which lets cooperativeFlags
  // == 0 mean that no level was set.
  const bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
  const bool fullScreen = (flags & DDSCL_FULLSCREEN) != 0;
  const bool normal = (flags & DDSCL_NORMAL) != 0;
  if (exclusive != fullScreen || exclusive == normal) {
    return DDERR_INVALIDPARAMS;
  }
  std::lock_guard lock(DDMutex());
  if (exclusive) {
    if (window == nullptr) {
      return DDERR_INVALIDPARAMS;
    }
    // One state at a time may be exclusive. The present holder passes this test and may call
    // again, for example with different extra flags.
    if (gExclusive != nullptr && gExclusive != mState.get()) {
      return DDERR_EXCLUSIVEMODEALREADYSET;
    }
    // To move to another window, the holder must first return to the normal level, which takes the
    // old window out of full screen.
    if (mState->exclusive && mState->window != window) {
      return DDERR_HWNDALREADYSET;
    }
    gExclusive = mState.get();
    mState->exclusive = true;
    mState->window = window;
    GetDDScreen().SetFullScreen(window, true);
  } else {
    // Must come before the window is replaced, since LeaveExclusive uses the recorded window to
    // end full screen.
    LeaveExclusive();
    mState->window = window;
  }
  mState->cooperativeFlags = flags;
  return DD_OK;
}

HRESULT DirectDrawObject::SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel) {
  return SetDisplayMode(width, height, bitsPerPixel, 0, 0);
}

HRESULT DirectDrawObject::SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refreshRate,
                                         DWORD flags) {
  // The VGA flag is accepted but has no effect on the mode that is set.
  if (flags != 0 && flags != DDSDM_STANDARDVGAMODE) {
    return DDERR_INVALIDPARAMS;
  }
  if (width == 0 || height == 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide ||
      (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32)) {
    return DDERR_INVALIDMODE;
  }
  std::lock_guard lock(DDMutex());
  // Tested before the exclusive check so that a caller who skipped SetCooperativeLevel gets the
  // more exact error.
  if (mState->cooperativeFlags == 0) {
    return DDERR_NOCOOPERATIVELEVELSET;
  }
  if (!mState->exclusive) {
    return DDERR_NOEXCLUSIVEMODE;
  }
  const int desktopRefresh = GetDDScreen().Desktop().refreshRate;
  // The monitor keeps its own rate, so a request must name that rate or 0 for no preference. On a
  // 60 Hz desktop 0 and 60 pass and 75 fails.
  if (refreshRate != 0 && static_cast<int>(refreshRate) != desktopRefresh) {
    return DDERR_UNSUPPORTEDMODE;
  }
  // The monitor's mode never changes: the mode only decides the primary's size and depth.
  mState->modeSet = true;
  mState->modeWidth = static_cast<int>(width);
  mState->modeHeight = static_cast<int>(height);
  mState->modeBits = static_cast<int>(bitsPerPixel);
  mState->modeRefresh = desktopRefresh;
  // Applies to every surface of this state, not just the primary, and also when the new mode
  // equals the old one. Callers must restore their surfaces after a successful call.
  for (Surface* surface : mState->surfaces) {
    surface->MarkLost();
  }
  return DD_OK;
}

HRESULT DirectDrawObject::RestoreDisplayMode() {
  std::lock_guard lock(DDMutex());
  // Without a set mode there is nothing to undo, so a second call leaves the surfaces as they are.
  // The object stays exclusive, and ScreenMode reports the desktop again.
  if (mState->modeSet) {
    mState->modeSet = false;
    for (Surface* surface : mState->surfaces) {
      surface->MarkLost();
    }
  }
  return DD_OK;
}

// Serves both description versions because the fields used here have the same names in each. The
// structure is cleared first, so fields without a flag read as zero.
template <typename Desc>
void DirectDrawObject::FillModeDesc(Desc& desc, int width, int height, int bits, int refresh) {
  desc = Desc{};
  desc.dwSize = sizeof(Desc);
  desc.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_REFRESHRATE;
  desc.dwWidth = static_cast<DWORD>(width);
  desc.dwHeight = static_cast<DWORD>(height);
  // Bytes per row without padding: 800 pixels at 16 bits give 800 * 2 = 1600. The depth must be a
  // multiple of 8, or the division loses bits.
  desc.lPitch = width * (bits / 8);
  desc.dwRefreshRate = static_cast<DWORD>(refresh);
  desc.ddpfPixelFormat = ModeFormat(bits);
}

HRESULT DirectDrawObject::GetDisplayMode(LPDDSURFACEDESC desc) {
  // The size test protects against writing a structure of one version into memory meant for the
  // other.
  if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC)) {
    return DDERR_INVALIDPARAMS;
  }
  std::lock_guard lock(DDMutex());
  int width, height, bits;
  mState->ScreenMode(width, height, bits);
  FillModeDesc(*desc, width, height, bits, GetDDScreen().Desktop().refreshRate);
  return DD_OK;
}

HRESULT DirectDrawObject::GetDisplayMode(LPDDSURFACEDESC2 desc) {
  if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC2)) {
    return DDERR_INVALIDPARAMS;
  }
  std::lock_guard lock(DDMutex());
  int width, height, bits;
  mState->ScreenMode(width, height, bits);
  FillModeDesc(*desc, width, height, bits, GetDDScreen().Desktop().refreshRate);
  return DD_OK;
}

// Lists modes by depth, then by width and height. With no filter and a desktop size already in the
// table, the callback is called 17 * 3 = 51 times. DDMutex is not taken here, so the callback may
// call back into DirectDraw from any thread without waiting on this function.
template <typename Desc, typename Callback>
HRESULT DirectDrawObject::EnumModesCommon(DWORD flags, const Desc* filter, LPVOID context,
                                          Callback callback) {
  if (callback == nullptr || (flags & ~(DDEDM_REFRESHRATES | DDEDM_STANDARDVGAMODES)) != 0) {
    return DDERR_INVALIDPARAMS;
  }
  const HostDisplayMode desktop = GetDDScreen().Desktop();
  std::vector<ModeSize> sizes(std::begin(kModeSizes), std::end(kModeSizes));
  // The desktop's own size is added if the table lacks it, so it can always be offered, and the
  // test avoids listing it twice.
  if (std::none_of(sizes.begin(), sizes.end(), [&](const ModeSize& s) {
        return s.width == desktop.width && s.height == desktop.height;
      })) {
    sizes.push_back({desktop.width, desktop.height});
  }
  // The added size sits at the end until this sort: 1366 by 900 moves between 1366 by 768 and 1440
  // by 900.
  std::sort(sizes.begin(), sizes.end(), [](const ModeSize& a, const ModeSize& b) {
    return a.width != b.width ? a.width < b.width : a.height < b.height;
  });
  for (int bits : kModeDepths) {
    for (const ModeSize& size : sizes) {
      if (filter != nullptr) {
        if ((filter->dwFlags & DDSD_WIDTH) != 0 && filter->dwWidth != static_cast<DWORD>(size.width)) {
          continue;
        }
        if ((filter->dwFlags & DDSD_HEIGHT) != 0 && filter->dwHeight != static_cast<DWORD>(size.height)) {
          continue;
        }
        // Compares the bit count alone. Masks in the filter are ignored, so a 5-5-5 request also
        // matches the 16-bit modes.
        if ((filter->dwFlags & DDSD_PIXELFORMAT) != 0 &&
            filter->ddpfPixelFormat.dwRGBBitCount != static_cast<DWORD>(bits)) {
          continue;
        }
        // A filter rate of 0 means any rate; another value must equal the desktop's, since no
        // other rate is offered.
        if ((filter->dwFlags & DDSD_REFRESHRATE) != 0 && filter->dwRefreshRate != 0 &&
            filter->dwRefreshRate != static_cast<DWORD>(desktop.refreshRate)) {
          continue;
        }
      }
      Desc desc;
      // The rate is 0 unless DDEDM_REFRESHRATES was passed, though the description flags it as
      // present in both cases.
      FillModeDesc(desc, size.width, size.height, bits,
                   (flags & DDEDM_REFRESHRATES) != 0 ? desktop.refreshRate : 0);
      // Stopping early is the caller's choice, so it counts as success. The description is rebuilt
      // for each call, and changes made by the callback do not carry over.
      if (callback(&desc, context) == DDENUMRET_CANCEL) {
        return DD_OK;
      }
    }
  }
  return DD_OK;
}

HRESULT DirectDrawObject::EnumDisplayModes(DWORD flags, LPDDSURFACEDESC desc, LPVOID context,
                                           LPDDENUMMODESCALLBACK callback) {
  return EnumModesCommon(flags, desc, context, callback);
}

HRESULT DirectDrawObject::EnumDisplayModes(DWORD flags, LPDDSURFACEDESC2 desc, LPVOID context,
                                           LPDDENUMMODESCALLBACK2 callback) {
  return EnumModesCommon(flags, desc, context, callback);
}

HRESULT DirectDrawObject::GetMonitorFrequency(LPDWORD frequency) {
  if (frequency == nullptr) {
    return DDERR_INVALIDPARAMS;
  }
  const int rate = GetDDScreen().Desktop().refreshRate;
  // The host may not know its rate. Reporting 0 with an error keeps a caller from dividing by it
  // unawares.
  if (rate <= 0) {
    *frequency = 0;
    return DDERR_UNSUPPORTED;
  }
  *frequency = static_cast<DWORD>(rate);
  return DD_OK;
}

HRESULT DirectDrawObject::WaitForVerticalBlank(DWORD flags, HANDLE) {
  if (flags == DDWAITVB_BLOCKBEGINEVENT) {
    return DDERR_UNSUPPORTED;
  }
  if (flags != DDWAITVB_BLOCKBEGIN && flags != DDWAITVB_BLOCKEND) {
    return DDERR_INVALIDPARAMS;
  }
  // The blank is the start of each refresh period of the steady clock.
  const int rate = std::max(1, GetDDScreen().Desktop().refreshRate);
  using namespace std::chrono;
  // At 60 Hz the period is about 16.67 ms. The rate is at least 1 here, which rules out a division
  // by zero.
  const auto period = duration_cast<steady_clock::duration>(duration<double>(1.0 / rate));
  const auto now = steady_clock::now().time_since_epoch();
  // Rounds down to whole periods and adds one. If the clock stands at 40 ms with a 16.67 ms
  // period, two have passed, the next starts at 50 ms and the sleep is about 10 ms. Exactly on a
  // boundary it waits a full period, so calls in a row are paced to the rate.
  const auto next = (now / period + 1) * period;
  std::this_thread::sleep_for(next - now);
  return DD_OK;
}

HRESULT DirectDrawObject::FlipToGDISurface() {
  // Every front buffer is what the host shows, so the desktop's own surface is always in front.
  std::lock_guard lock(DDMutex());
  // The condition groups as (primary or exclusive): either one is enough for success.
  return mState->primary != nullptr || mState->exclusive ? DD_OK : DDERR_NOTFOUND;
}

HRESULT DirectDrawObject::TestCooperativeLevel() {
  std::lock_guard lock(DDMutex());
  // The same test as in SetCooperativeLevel, but with the error for a lost exclusive mode. If
  // nobody is exclusive, or this object is, the answer is DD_OK.
  if (gExclusive != nullptr && gExclusive != mState.get()) {
    return DDERR_NOEXCLUSIVEMODE;
  }
  return DD_OK;
}

HRESULT DirectDrawObject::RestoreAllSurfaces() {
  std::lock_guard lock(DDMutex());
  for (Surface* surface : mState->surfaces) {
    surface->Restore();
  }
  return DD_OK;
}

// ---- Capabilities -----------------------------------------------------------------------------

HRESULT DirectDrawObject::GetCaps(LPDDCAPS driverCaps, LPDDCAPS helCaps) {
  if (driverCaps == nullptr && helCaps == nullptr) {
    return DDERR_INVALIDPARAMS;
  }
  // Both sizes are checked before either structure is written, so a failed call changes neither.
  for (LPDDCAPS caps : {driverCaps, helCaps}) {
    if (caps != nullptr && caps->dwSize != sizeof(DDCAPS)) {
      return DDERR_INVALIDPARAMS;
    }
  }
  std::lock_guard lock(DDMutex());
  // Driver and emulation layer get identical answers. Either pointer may be null, but not both.
  for (LPDDCAPS caps : {driverCaps, helCaps}) {
    if (caps == nullptr) {
      continue;
    }
    *caps = DDCAPS{};
    caps->dwSize = sizeof(DDCAPS);
    caps->dwCaps = DDCAPS_BLT | DDCAPS_BLTSTRETCH | DDCAPS_BLTCOLORFILL | DDCAPS_COLORKEY | DDCAPS_PALETTE |
                   DDCAPS_CANCLIP | DDCAPS_CANCLIPSTRETCHED | DDCAPS_CANBLTSYSMEM;
    caps->dwCKeyCaps = DDCKEYCAPS_SRCBLT;
    caps->dwPalCaps = DDPCAPS_8BIT | DDPCAPS_ALLOW256 | DDPCAPS_ALPHA;
    caps->dwVidMemTotal = static_cast<DWORD>(kVideoMemoryTotal);
    // The total is unsigned, so the amount used is capped at the total first; otherwise a larger
    // value would wrap to a huge free amount.
    caps->dwVidMemFree =
        static_cast<DWORD>(kVideoMemoryTotal - std::min(kVideoMemoryTotal, mState->videoMemoryUsed));
    caps->ddsCaps.dwCaps = DDSCAPS_BACKBUFFER | DDSCAPS_COMPLEX | DDSCAPS_FLIP | DDSCAPS_FRONTBUFFER |
                           DDSCAPS_OFFSCREENPLAIN | DDSCAPS_PALETTE | DDSCAPS_PRIMARYSURFACE |
                           DDSCAPS_SYSTEMMEMORY | DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY |
                           DDSCAPS_LOCALVIDMEM;
    caps->ddsOldCaps.dwCaps = caps->ddsCaps.dwCaps;
  }
  return DD_OK;
}

HRESULT DirectDrawObject::GetAvailableVidMem(LPDDSCAPS2 caps, LPDWORD total, LPDWORD free) {
  // The capabilities must be given, but their bits are not examined: the answer is the same for
  // textures and other surfaces.
  if (caps == nullptr || (total == nullptr && free == nullptr)) {
    return DDERR_INVALIDPARAMS;
  }
  std::lock_guard lock(DDMutex());
  if (total != nullptr) {
    *total = static_cast<DWORD>(kVideoMemoryTotal);
  }
  if (free != nullptr) {
    *free = static_cast<DWORD>(kVideoMemoryTotal - std::min(kVideoMemoryTotal, mState->videoMemoryUsed));
  }
  return DD_OK;
}

HRESULT DirectDrawObject::GetDeviceIdentifier(DDDEVICEIDENTIFIER2* identifier, DWORD flags) {
  if (identifier == nullptr || (flags & ~DDGDI_GETHOSTIDENTIFIER) != 0) {
    return DDERR_INVALIDPARAMS;
  }
  *identifier = DDDEVICEIDENTIFIER2{};
  std::snprintf(identifier->szDriver, sizeof(identifier->szDriver), "%s", "kivo-soft.drv");
  std::snprintf(identifier->szDescription, sizeof(identifier->szDescription), "%s",
                "Kivo software display adapter");
  // Four 16-bit parts packed from the top: major 1 in bits 48 to 63 and build 1 in the lowest, so
  // version 1.0.0.1.
  identifier->liDriverVersion.QuadPart = (1LL << 48) | 1;
  identifier->guidDeviceIdentifier =
      GUID{0x4b69766f, 0x5344, 0x4444, {0x9a, 0x21, 0x6b, 0x69, 0x76, 0x6f, 0x64, 0x64}};
  return DD_OK;
}

// ---- Objects ----------------------------------------------------------------------------------

HRESULT DirectDrawObject::CreateClipper(DWORD flags, IDirectDrawClipper** clipper, IUnknown* outer) {
  if (outer != nullptr) {
    return CLASS_E_NOAGGREGATION;
  }
  if (clipper == nullptr || flags != 0) {
    return DDERR_INVALIDPARAMS;
  }
  *clipper = new Clipper();
  return DD_OK;
}

HRESULT DirectDrawObject::CreatePalette(DWORD flags, PALETTEENTRY* entries, IDirectDrawPalette** palette,
                                        IUnknown* outer) {
  if (outer != nullptr) {
    return CLASS_E_NOAGGREGATION;
  }
  if (palette == nullptr || entries == nullptr) {
    return DDERR_INVALIDPARAMS;
  }
  const DWORD sizes = flags & (DDPCAPS_1BIT | DDPCAPS_2BIT | DDPCAPS_4BIT | DDPCAPS_8BIT);
  // Exactly one size flag must be set. Clearing the lowest bit shows a second one: 8 bits alone is
  // 4 & 3 = 0 and passes, while 4 and 8 bits together are 5 & 4 = 4 and fail.
  if (sizes == 0 || (sizes & (sizes - 1)) != 0) {
    return DDERR_INVALIDPARAMS;
  }
  *palette = new Palette(flags, entries);
  return DD_OK;
}

HRESULT DirectDrawObject::CreateSurface(LPDDSURFACEDESC desc, IDirectDrawSurface** surface, IUnknown* outer) {
  if (outer != nullptr) {
    return CLASS_E_NOAGGREGATION;
  }
  if (desc == nullptr || surface == nullptr || desc->dwSize != sizeof(DDSURFACEDESC)) {
    return DDERR_INVALIDPARAMS;
  }
  *surface = nullptr;
  Surface* made = nullptr;
  const HRESULT hr = CreateSurfaceCommon(ToDesc2(*desc), &made);
  if (SUCCEEDED(hr)) {
    *surface = made->V1();
  }
  return hr;
}

HRESULT DirectDrawObject::CreateSurface(LPDDSURFACEDESC2 desc, IDirectDrawSurface7** surface,
                                        IUnknown* outer) {
  if (outer != nullptr) {
    return CLASS_E_NOAGGREGATION;
  }
  if (desc == nullptr || surface == nullptr || desc->dwSize != sizeof(DDSURFACEDESC2)) {
    return DDERR_INVALIDPARAMS;
  }
  *surface = nullptr;
  Surface* made = nullptr;
  const HRESULT hr = CreateSurfaceCommon(*desc, &made);
  if (SUCCEEDED(hr)) {
    *surface = made->V7();
  }
  return hr;
}

// Shared by both versions. Every check comes before the first allocation, so a refused request has
// no surface or memory charge to undo, and result is written on success alone.
HRESULT DirectDrawObject::CreateSurfaceCommon(const DDSURFACEDESC2& desc, Surface** result) {
  std::lock_guard lock(DDMutex());
  if (mState->cooperativeFlags == 0) {
    return DDERR_NOCOOPERATIVELEVELSET;
  }
  // Without DDSD_CAPS the field may hold anything, so it is ignored and the surface becomes a
  // plain offscreen one.
  DWORD caps = (desc.dwFlags & DDSD_CAPS) != 0 ? desc.ddsCaps.dwCaps : DDSCAPS_OFFSCREENPLAIN;
  const DWORD caps2 = (desc.dwFlags & DDSD_CAPS) != 0 ? desc.ddsCaps.dwCaps2 : 0;
  if ((caps & DDSCAPS_SYSTEMMEMORY) != 0 && (caps & DDSCAPS_VIDEOMEMORY) != 0) {
    return DDERR_INVALIDCAPS;
  }
  // A managed texture has its place chosen by the manager, so a request that also names system or
  // video memory contradicts itself.
  if ((caps2 & (DDSCAPS2_TEXTUREMANAGE | DDSCAPS2_D3DTEXTUREMANAGE)) != 0 &&
      ((caps & DDSCAPS_TEXTURE) == 0 || (caps & (DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY)) != 0)) {
    return DDERR_INVALIDCAPS;
  }
  const bool primary = (caps & DDSCAPS_PRIMARYSURFACE) != 0;
  const bool flip = (caps & DDSCAPS_FLIP) != 0;
  int width = 0;
  int height = 0;
  DDPIXELFORMAT format{};
  int backCount = 0;
  if (primary) {
    // The primary takes its size and format from ScreenMode; a description that tries to give them
    // is refused, not ignored.
    if ((desc.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT)) != 0) {
      return DDERR_INVALIDPARAMS;
    }
    if (mState->primary != nullptr) {
      return DDERR_PRIMARYSURFACEALREADYEXISTS;
    }
    int bits = 0;
    mState->ScreenMode(width, height, bits);
    format = ModeFormat(bits);
    if (flip) {
      // A flipping primary has to declare itself complex and name at least one back buffer.
      // Exclusive mode is checked next, and the upper limit of three last.
      if ((caps & DDSCAPS_COMPLEX) == 0 || (desc.dwFlags & DDSD_BACKBUFFERCOUNT) == 0 ||
          desc.dwBackBufferCount == 0) {
        return DDERR_INVALIDCAPS;
      }
      if (!mState->exclusive) {
        return DDERR_NOEXCLUSIVEMODE;
      }
      if (desc.dwBackBufferCount > 3) {
        return DDERR_INVALIDPARAMS;
      }
      backCount = static_cast<int>(desc.dwBackBufferCount);
    }
    caps |= DDSCAPS_VISIBLE | (flip ? DDSCAPS_FRONTBUFFER : 0);
  } else {
    if (flip) {
      return DDERR_INVALIDCAPS;
    }
    // Both sides must be flagged and non-zero; a value in dwWidth without DDSD_WIDTH does not
    // count.
    if ((desc.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT) || desc.dwWidth == 0 ||
        desc.dwHeight == 0) {
      return DDERR_INVALIDPARAMS;
    }
    if (desc.dwWidth > kMaxSurfaceSide || desc.dwHeight > kMaxSurfaceSide) {
      return DDERR_TOOBIGSIZE;
    }
    width = static_cast<int>(desc.dwWidth);
    height = static_cast<int>(desc.dwHeight);
    if ((desc.dwFlags & DDSD_PIXELFORMAT) != 0) {
      format = desc.ddpfPixelFormat;
      format.dwSize = sizeof(DDPIXELFORMAT);
      if (!IsSupportedFormat(format)) {
        return DDERR_INVALIDPIXELFORMAT;
      }
      if ((format.dwFlags & DDPF_PALETTEINDEXED8) != 0) {
        format = ModeFormat(8);
      }
    } else {
      // With no format given, the surface matches the current screen depth, which is also what a
      // primary made now would have. The size from ScreenMode is not used.
      int w, h, bits;
      mState->ScreenMode(w, h, bits);
      format = ModeFormat(bits);
    }
  }
  // Video memory is the default place. A surface stays out of it if system memory was named or a
  // texture manager is in charge.
  if ((caps & DDSCAPS_SYSTEMMEMORY) == 0 &&
      (caps2 & (DDSCAPS2_TEXTUREMANAGE | DDSCAPS2_D3DTEXTUREMANAGE)) == 0) {
    caps |= DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;
  }
  const bool video = (caps & DDSCAPS_VIDEOMEMORY) != 0;
  // Counts the whole chain: 640 by 480 at 16 bits with two back buffers takes 640 * 480 * 2 * 3 =
  // 1,843,200 bytes. 64 bits are needed, as 16384 by 16384 at 4 bytes and four surfaces is 2^32.
  const std::uint64_t bytes = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) *
                              static_cast<std::uint64_t>(BytesPerPixel(format)) *
                              static_cast<std::uint64_t>(1 + backCount);
  if (video && mState->videoMemoryUsed + bytes > kVideoMemoryTotal) {
    return DDERR_OUTOFVIDEOMEMORY;
  }

  auto* surface = new Surface(mState, width, height, format, caps, caps2);
  if (video) {
    // The front surface carries the charge for the full chain. The back buffers made below are not
    // given a share, or the memory would be counted twice.
    surface->SetVideoBytes(bytes);
    mState->videoMemoryUsed += bytes;
  }
  if (backCount > 0) {
    std::vector<Surface*> backs;
    for (int i = 0; i < backCount; ++i) {
      // Back buffers keep the chain's other capabilities, such as DDSCAPS_FLIP and the memory
      // type, but lose the bits that mark the visible front. Only the first is marked
      // DDSCAPS_BACKBUFFER.
      const DWORD backCaps = (caps & ~(DDSCAPS_PRIMARYSURFACE | DDSCAPS_VISIBLE | DDSCAPS_FRONTBUFFER)) |
                             (i == 0 ? DDSCAPS_BACKBUFFER : 0);
      backs.push_back(new Surface(mState, width, height, format, backCaps, caps2));
    }
    surface->AttachBackBuffers(std::move(backs));
  }
  // Recording it makes the next request for a primary on this state fail with
  // DDERR_PRIMARYSURFACEALREADYEXISTS and lets FlipToGDISurface succeed.
  if (primary) {
    mState->primary = surface;
  }
  *result = surface;
  return DD_OK;
}

} // namespace Kivo::dd
