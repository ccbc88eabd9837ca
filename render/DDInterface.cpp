/*
 * Sets up and releases a DirectDraw display and puts finished frames on the screen. InitDisplay
 * first drops what an earlier set-up made, then creates the surfaces, works out where the picture
 * lands and derives the pixel tables used by the image loops. Redraw copies or flips the draw
 * surface to the primary and, where it knows what the screen holds, sends just the areas changed
 * since, tracked by surface versions. Redraw does nothing until a set-up has succeeded. One
 * critical section guards this work; guarded methods call each other, which relies on a thread
 * being able to enter it again.
 */
#include "render/DDInterface.h"

#include "framework/StringUtils.h"
#include "platform/ddraw/SurfaceAccess.h"
#include "render/CriticalSectionGuard.h"
#include "render/D3DInterface.h"
#include "render/DDImage.h"
#include "render/DirectXErrorName.h"

#include <bit>
#include <cstring>

namespace Kivo {

// Both entry points are shared by all displays and stay null when ddraw.dll or the export cannot
// be found. Set-up prefers the Ex entry and turns to the older one when that is null.
LPDIRECTDRAWCREATE DirectDrawCreateEntry = nullptr;
LPDIRECTDRAWCREATEEX DirectDrawCreateExEntry = nullptr;
// True when the primary's masks run red, green, blue from high to low. CreateDisplaySurface sets
// it, and the image loops take their packed shortcuts just when it holds.
bool ScreenMasksDescending = false;

namespace {

// Keeps the entry points, and with them the registration of "ddraw.dll", in every program that
// has a display; the display itself reaches them only by name.
[[gnu::used]] const LPDIRECTDRAWCREATEEX kLinkedEntry = &DirectDrawCreateEx;

unsigned long Ul(int v) {
  return static_cast<unsigned long>(v);
}

// A RECT stores its right and bottom edges as the first pixel outside: position 10, 20 with size
// 30 by 40 becomes 10, 20, 40, 60.
RECT ToRECT(const Rect& r) {
  return RECT{r.mX, r.mY, r.mX + r.mWidth, r.mY + r.mHeight};
}

} // namespace

// Looks for a copy of the library that is already loaded before loading one. The module is not
// freed here, as the stored pointers lead into it.
void LoadDirectDrawEntries() {
  HMODULE module = GetModuleHandleA("ddraw.dll");
  if (module == nullptr) {
    module = LoadLibraryA("ddraw.dll");
  }
  DirectDrawCreateEntry =
      module != nullptr ? reinterpret_cast<LPDIRECTDRAWCREATE>(GetProcAddress(module, "DirectDrawCreate"))
                        : nullptr;
  DirectDrawCreateExEntry =
      module != nullptr ? reinterpret_cast<LPDIRECTDRAWCREATEEX>(GetProcAddress(module, "DirectDrawCreateEx"))
                        : nullptr;
}

// The lock and the Direct3D object exist from here until the destructor, so the other methods use
// both without checking.
DDInterface::DDInterface(DisplayApp* app) : mApp(app), mD3D(std::make_unique<D3DInterface>()) {
  InitializeCriticalSection(&mLock);
  LoadDirectDrawEntries();
}

// The order matters: releasing the display objects needs both the Direct3D object and the lock, so
// mD3D goes after that step and the lock goes last.
DDInterface::~DDInterface() {
  ReleaseDisplayObjects();
  // Images that outlive the display draw in memory from now on instead of reaching a freed one.
  for (DDImage* image : mImages) {
    image->mDisplay = nullptr;
  }
  mImages.clear();
  mD3D.reset();
  mTester.reset();
  DeleteCriticalSection(&mLock);
}

std::string DDInterface::ResultCodeName(int code) {
  switch (code) {
  case RESULT_OK:
    return "RESULT_OK";
  case RESULT_FAIL:
    return "RESULT_FAIL";
  case RESULT_DD_CREATE_FAIL:
    return "RESULT_DD_CREATE_FAIL";
  case RESULT_SURFACE_FAIL:
    return "RESULT_SURFACE_FAIL";
  case RESULT_EXCLUSIVE_FAIL:
    return "RESULT_EXCLUSIVE_FAIL";
  case RESULT_DISPCHANGE_FAIL:
    return "RESULT_DISPCHANGE_FAIL";
  case RESULT_INVALID_COLORDEPTH:
    return "RESULT_INVALID_COLORDEPTH";
  default:
    return "RESULT_UNKNOWN";
  }
}

// Returns true on failure, so callers write their error exit straight after it. Success leaves the
// text of an earlier error in place.
bool DDInterface::CheckDXResult(const std::string& step, HRESULT result) {
  if (SUCCEEDED(result)) {
    return false;
  }
  mErrorText = step + ": " + DirectXErrorName(result);
  return true;
}

bool DDInterface::IsWiderAspect(const Ratio& first, const Ratio& second) {
  return Kivo::IsWiderAspect(first, second);
}

// Screen position of the window's client area, used to turn picture coordinates into primary
// surface coordinates. Without a window it is 0, 0.
POINT DDInterface::ClientOrigin() const {
  POINT origin{0, 0};
  if (mWindow != nullptr) {
    ClientToScreen(mWindow, &origin);
  }
  return origin;
}

// ---- Set-up -----------------------------------------------------------------------------------

int DDInterface::InitDisplay(HWND window, bool windowed) {
  CriticalSectionGuard guard(&mLock);
  return InitDisplayLocked(window, windowed);
}

// Expects the caller to hold the lock. An error return leaves the objects made so far in place;
// the next set-up or the destructor releases them, and mInitialized stays false so that Redraw
// refuses to run.
int DDInterface::InitDisplayLocked(HWND window, bool windowed) {
  mInitialized = false;
  ReleaseDisplayObjects();

  // Starting with an error code covers the case where neither entry point exists: it reaches the
  // check further down and is reported as a failed creation.
  HRESULT created = DDERR_NODIRECTDRAWSUPPORT;
  if (DirectDrawCreateExEntry != nullptr) {
    void* object = nullptr;
    const HRESULT hr = DirectDrawCreateExEntry(nullptr, &object, IID_IDirectDraw7, nullptr);
    if (CheckDXResult("DirectDrawCreateEx", hr)) {
      return RESULT_DD_CREATE_FAIL;
    }
    mDirectDraw7 = static_cast<IDirectDraw7*>(object);
    // Both interfaces are kept: version 7 creates surfaces and serves the hardware test, while the
    // older one sets the cooperative level, the display mode and the clipper.
    created = mDirectDraw7->QueryInterface(IID_IDirectDraw, reinterpret_cast<void**>(&mDirectDraw));
    if (CheckDXResult("QueryrInterface IID_IDirectDraw", created)) {
      return RESULT_DD_CREATE_FAIL;
    }
  } else if (DirectDrawCreateEntry != nullptr) {
    created = DirectDrawCreateEntry(nullptr, &mDirectDraw, nullptr);
  }
  mSurfaceServices.SetDirectDraw(mDirectDraw7);

  // The test may switch mIs3D, which decides the capabilities of the surfaces made below, so it
  // has to come first. The settings are read after the callback and so include what the
  // application changes in it.
  if (RunHardwareTest(window) && mTester->NewVerdict() && mApp != nullptr) {
    mApp->OnHardwareTestResult();
  }

  const DisplaySettings settings = mApp != nullptr ? mApp->GetDisplaySettings() : DisplaySettings{};
  mWindow = window;
  mBufferWidth = settings.width;
  mBufferHeight = settings.height;
  mBufferAspect.Set(mBufferWidth, mBufferHeight);
  mDesktopWidth = GetSystemMetrics(SM_CXSCREEN);
  mDesktopHeight = GetSystemMetrics(SM_CYSCREEN);
  mDesktopAspect.Set(mDesktopWidth, mDesktopHeight);
  // Display and picture start out equal to the buffer; the wide-screen branches below enlarge
  // them.
  mDisplayWidth = mBufferWidth;
  mDisplayHeight = mBufferHeight;
  mDisplayAspect = mBufferAspect;
  mPresentRect = Rect(0, 0, mBufferWidth, mBufferHeight);
  if (mApp != nullptr) {
    mApp->SetPresentationRect(mPresentRect);
  }
  mFullScreenDepth = settings.fullScreenDepth;
  mWindowed = windowed;
  mCursorShown = false;
  DebugPrint("Application requests %4lu x %4lu [%2d:%2d]\n", Ul(mBufferWidth), Ul(mBufferHeight),
             mBufferAspect.mNumerator, mBufferAspect.mDenominator);

  // The failure is reported this late so that the window, sizes and presentation rectangle are
  // already set when the caller gets the error.
  if (CheckDXResult("DirectDrawCreate", created) || mDirectDraw == nullptr) {
    return RESULT_DD_CREATE_FAIL;
  }

  if (!windowed) {
    DebugPrint("Desktop is           %4lu x %4lu [%2d:%2d]\n", Ul(mDesktopWidth), Ul(mDesktopHeight),
               mDesktopAspect.mNumerator, mDesktopAspect.mDenominator);
    // A wider desktop keeps its own mode in 3D instead of being switched to the buffer's size. The
    // buffer is then either widened to the desktop's shape or shown scaled between two bars.
    if (mIs3D && IsWiderAspect(mDesktopAspect, mBufferAspect)) {
      mBorders = true;
      mDisplayWidth = mDesktopWidth;
      mDisplayHeight = mDesktopHeight;
      mDisplayAspect = mDesktopAspect;
      if (settings.widenToAspect) {
        mBufferAspect = mDesktopAspect;
        // The height stays and the width follows the desktop: a buffer 600 high on a 16:9 desktop
        // becomes 16 * 600 / 9 = 1066 wide.
        mBufferWidth = mDesktopAspect.mNumerator * mBufferHeight / mDesktopAspect.mDenominator;
        mPresentRect = Rect(0, 0, mDesktopWidth, mDesktopHeight);
      } else {
        // Scales the picture to the full desktop height and centres it: 800 by 600 on 1920 by 1080
        // becomes 1440 wide, with bars of 240 at either side.
        const int width = mBufferWidth * mDesktopHeight / mBufferHeight;
        mPresentRect = Rect((mDesktopWidth - width) / 2, 0, width, mDesktopHeight);
      }
    }
    DebugPrint("Display is           %4lu x %4lu [%2d:%2d]\n", Ul(mDisplayWidth), Ul(mDisplayHeight),
               mDisplayAspect.mNumerator, mDisplayAspect.mDenominator);
    // DirectDraw asks for exclusive full-screen access before it lets a program change the mode
    // and create a flipping primary.
    if (CheckDXResult("SetCooperativeLevel FullScreen",
                      mDirectDraw->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN))) {
      return RESULT_EXCLUSIVE_FAIL;
    }
    if (CheckDXResult("SetDisplayMode FullScreen",
                      mDirectDraw->SetDisplayMode(static_cast<DWORD>(mDisplayWidth),
                                                  static_cast<DWORD>(mDisplayHeight),
                                                  static_cast<DWORD>(mFullScreenDepth)))) {
      return RESULT_DISPCHANGE_FAIL;
    }
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.dwBackBufferCount = 1;
    desc.ddsCaps.dwCaps =
        DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | (mIs3D ? DDSCAPS_3DDEVICE : 0);
    if (CheckDXResult("CreateSurface FullScreen Primary", CreateDisplaySurface(&desc, &mPrimary))) {
      return RESULT_SURFACE_FAIL;
    }
    DDSCAPS caps{DDSCAPS_BACKBUFFER};
    if (CheckDXResult("GetAttachedSurface", mPrimary->GetAttachedSurface(&caps, &mBackSurface))) {
      return RESULT_SURFACE_FAIL;
    }
    // The picture does not cover the bars, so both surfaces of the flip chain are blacked out
    // once; otherwise old contents would show there.
    if (mBorders) {
      ClearSurface(mPrimary);
      ClearSurface(mBackSurface);
    }
    if (CheckDXResult("CreateSurface FullScreen DrawSurface", CreateDrawSurface())) {
      return RESULT_SURFACE_FAIL;
    }
    if (const int code = CreateClipperFor("CreateClipper FullScreen"); code != RESULT_OK) {
      return code;
    }
    // Without page flipping Redraw copies to the primary, so the surface that GDI draws on is made
    // the visible one.
    if (!settings.pageFlipAllowed) {
      mDirectDraw->FlipToGDISurface();
    }
  } else {
    DebugPrint("Hack aspect is                   [%2d:%2d]\n", settings.hackAspect.mNumerator,
               settings.hackAspect.mDenominator);
    if (settings.useHackAspect && IsWiderAspect(settings.hackAspect, mBufferAspect)) {
      mBorders = true;
      // 800 by 600 with an aspect of 16:9 gives a client area of 1066 by 600. It grows by 133 on
      // either side of the present one, so the window stays centred.
      mDisplayWidth = settings.hackAspect.mNumerator * mBufferHeight / settings.hackAspect.mDenominator;
      mDisplayHeight = mBufferHeight;
      mDisplayAspect = settings.hackAspect;
      const POINT origin = ClientOrigin();
      RECT area;
      area.left = origin.x - (mDisplayWidth - mBufferWidth) / 2;
      area.top = origin.y - (mDisplayHeight - mBufferHeight) / 2;
      area.right = area.left + mDisplayWidth;
      area.bottom = area.top + mDisplayHeight;
      WINDOWINFO info{};
      info.cbSize = sizeof(info);
      GetWindowInfo(window, &info);
      // The area so far describes the client part; this adds frame and caption, because MoveWindow
      // takes the outer size. The limit of 0 then keeps the top left corner from going to negative
      // coordinates.
      AdjustWindowRectEx(&area, info.dwStyle, FALSE, info.dwExStyle);
      MoveWindow(window, std::max<LONG>(area.left, 0), std::max<LONG>(area.top, 0), area.right - area.left,
                 area.bottom - area.top, FALSE);
      if (settings.widenToAspect) {
        mBufferWidth = mDisplayWidth;
        mBufferHeight = mDisplayHeight;
        mBufferAspect = mDisplayAspect;
        mPresentRect = Rect(0, 0, mDisplayWidth, mDisplayHeight);
      } else {
        mPresentRect = Rect((mDisplayWidth - mBufferWidth) / 2, 0, mBufferWidth, mBufferHeight);
      }
    }
    DebugPrint("Window is            %4lu x %4lu [%2d:%2d]\n", Ul(mDisplayWidth), Ul(mDisplayHeight),
               mDisplayAspect.mNumerator, mDisplayAspect.mDenominator);
    mDirectDraw->SetCooperativeLevel(window, DDSCL_NORMAL);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | (mIs3D ? DDSCAPS_3DDEVICE : 0);
    const HRESULT hr = CreateDisplaySurface(&desc, &mPrimary);
    // CreateDisplaySurface gives this code for a desktop that is neither 16 nor 32 bits deep. It
    // is tested before the general check so that the caller can tell a wrong colour depth from a
    // failed surface.
    if (hr == DDERR_INVALIDPIXELFORMAT) {
      return RESULT_INVALID_COLORDEPTH;
    }
    if (CheckDXResult("CreateSurface Windowed Primary", hr)) {
      return RESULT_SURFACE_FAIL;
    }
    if (CheckDXResult("CreateSurface Windowed DrawSurface", CreateDrawSurface())) {
      return RESULT_SURFACE_FAIL;
    }
    if (const int code = CreateClipperFor("CreateClipper Windowed"); code != RESULT_OK) {
      return code;
    }
  }
  // The application keeps its own copy of where the picture lands, for mapping the mouse.
  if (mApp != nullptr) {
    mApp->SetPresentationRect(mPresentRect);
  }
  DebugPrint("Draw buffer is       %4lu x %4lu [%2d:%2d]\n", Ul(mBufferWidth), Ul(mBufferHeight),
             mBufferAspect.mNumerator, mBufferAspect.mDenominator);

  DWORD frequency = 0;
  const HRESULT rate = mDirectDraw->GetMonitorFrequency(&frequency);
  mRefreshRate = static_cast<int>(frequency);
  bool guessed = false;
  // The rate is held between 60 and 100. The lower limit also covers a driver that reports 0,
  // which would otherwise divide by zero below. The period is in whole milliseconds: 16 at 60 Hz
  // and 10 at 100 Hz.
  if (FAILED(rate) || frequency < 60) {
    mRefreshRate = 60;
    guessed = true;
  } else if (frequency > 100) {
    mRefreshRate = 100;
    guessed = true;
  }
  if (guessed && mApp != nullptr) {
    mApp->SetRefreshGuessed(true);
  }
  mRefreshPeriod = 1000 / mRefreshRate;

  // Two system-memory surfaces of the cursor's size, each wrapped in an image: one for the pixels
  // saved from under the cursor and one for composing. ReleaseDisplayObjects deletes the images
  // before it releases the surfaces.
  for (int i = 0; i < 2; ++i) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = static_cast<DWORD>(mCursorAreaWidth);
    desc.dwHeight = static_cast<DWORD>(mCursorAreaHeight);
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    IDirectDrawSurface*& surface = i == 0 ? mCursorSaved : mCursorCompose;
    if (CheckDXResult(i == 0 ? "CreateSurface OldCursorArea" : "CreateSurface NewCursorArea",
                      CreateDisplaySurface(&desc, &surface))) {
      return RESULT_SURFACE_FAIL;
    }
    auto* image = new DDImage(this);
    image->AttachSurface(surface);
    image->ForceAlphaMode(false, false);
    (i == 0 ? mCursorSavedImage : mCursorComposeImage) = image;
  }

  DDSURFACEDESC desc{};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
  // Everything that works on pixels relies on the tables built next, and those are made for 16 and
  // 32 bits alone.
  if (FAILED(mPrimary->GetSurfaceDesc(&desc)) ||
      (desc.ddpfPixelFormat.dwRGBBitCount != 16 && desc.ddpfPixelFormat.dwRGBBitCount != 32)) {
    return RESULT_INVALID_COLORDEPTH;
  }
  BuildPixelTables(desc);
  UseVideoMemoryDrawSurface(mVideoMemoryDrawing);

  // Binding comes last because the renderer takes its draw surface and sizes from this display.
  if (mIs3D && !mD3D->BindToDisplay(this)) {
    mErrorText = "3D init error: " + D3DErrorText;
    return RESULT_UNKNOWN;
  }
  ++mInitCount;
  mInitialized = true;
  return RESULT_OK;
}

// The 3D device renders into video memory. Without 3D the surface lies in system memory, where the
// software loops can read pixels back quickly while blending.
HRESULT DDInterface::CreateDrawSurface() {
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  desc.dwWidth = static_cast<DWORD>(mBufferWidth);
  desc.dwHeight = static_cast<DWORD>(mBufferHeight);
  desc.ddsCaps.dwCaps = mIs3D ? DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY | DDSCAPS_3DDEVICE
                              : DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
  return CreateDisplaySurface(&desc, &mDrawSurface);
}

int DDInterface::CreateClipperFor(const char* step) {
  IDirectDrawClipper* clipper = nullptr;
  if (CheckDXResult(step, mDirectDraw->CreateClipper(0, &clipper, nullptr))) {
    return RESULT_FAIL;
  }
  // The clipper keeps copies to the primary inside the window's visible part. SetClipper takes its
  // own reference, so the local one is released in either case.
  if (SUCCEEDED(clipper->SetHWnd(0, mWindow))) {
    mPrimary->SetClipper(clipper);
  }
  clipper->Release();
  return RESULT_OK;
}

void DDInterface::BuildPixelTables(const DDSURFACEDESC& desc) {
  const DDPIXELFORMAT& pf = desc.ddpfPixelFormat;
  mBitsPerPixel = static_cast<int>(pf.dwRGBBitCount);
  mRedMask = pf.dwRBitMask;
  mGreenMask = pf.dwGBitMask;
  mBlueMask = pf.dwBBitMask;
  struct Channel {
    std::uint32_t mask;
    int* shift;
    int* bits;
    std::vector<int>* clamp;
    int* levels;
  } channels[] = {{mRedMask, &mRedShift, &mRedBits, &mRedClamp, mRedLevels},
                  {mGreenMask, &mGreenShift, &mGreenBits, &mGreenClamp, mGreenLevels},
                  {mBlueMask, &mBlueShift, &mBlueBits, &mBlueClamp, mBlueLevels}};
  // Derives shift and width from the mask alone: green 0x07E0 has its lowest bit at 5 and its
  // highest at 10, so the shift is 5 and the width 6.
  for (Channel& c : channels) {
    // An empty mask needs its own case, since counting its trailing zeros gives 32. With width 0
    // the clamp table shrinks to a single entry.
    if (c.mask == 0) {
      *c.shift = 0;
      *c.bits = 0;
    } else {
      *c.shift = std::countr_zero(c.mask);
      *c.bits = (31 - std::countl_zero(c.mask)) - *c.shift + 1;
    }
    // The table covers the sum of two full channels, so additive loops can index it without a
    // check: 6 bits give a maximum of 63 and 127 entries, and sums from 64 to 126 read as 63.
    const int max = (1 << *c.bits) - 1;
    c.clamp->assign(static_cast<std::size_t>(2 * max + 1), 0);
    for (int i = 0; i <= 2 * max; ++i) {
      (*c.clamp)[static_cast<std::size_t>(i)] = std::min(i, max);
    }
    for (std::uint32_t v = 0; v < 256; ++v) {
      // Turns an 8-bit level into a field already in place: 128 in green 0x07E0 gives 258048 / 255
      // = 1011, or 0x3F3, and the mask leaves 0x3E0.
      c.levels[v] = static_cast<int>((v * c.mask / 255) & c.mask);
    }
  }
}

// Creates a surface and hands it out through the oldest interface, whichever DirectDraw version
// made it. On success the caller owns one reference; once the parameters are accepted, a failure
// leaves the pointer null.
HRESULT DDInterface::CreateDisplaySurface(DDSURFACEDESC2* desc, IDirectDrawSurface** surface) {
  CriticalSectionGuard guard(&mLock);
  if (desc == nullptr || surface == nullptr) {
    return DDERR_INVALIDPARAMS;
  }
  *surface = nullptr;
  HRESULT hr;
  if (mDirectDraw7 != nullptr) {
    IDirectDrawSurface7* made = nullptr;
    hr = mDirectDraw7->CreateSurface(desc, &made, nullptr);
    if (FAILED(hr)) {
      return hr;
    }
    hr = made->QueryInterface(IID_IDirectDrawSurface, reinterpret_cast<void**>(surface));
    // The query gave the caller a reference of its own, so the version 7 one is dropped whether or
    // not the query worked.
    made->Release();
    if (FAILED(hr)) {
      *surface = nullptr;
      return hr;
    }
  } else if (mDirectDraw != nullptr) {
    // The older structure has another size and layout, so the description is copied field by field
    // instead of being cast.
    DDSURFACEDESC v1{};
    v1.dwSize = sizeof(v1);
    v1.dwFlags = desc->dwFlags;
    v1.dwHeight = desc->dwHeight;
    v1.dwWidth = desc->dwWidth;
    v1.lPitch = desc->lPitch;
    v1.dwBackBufferCount = desc->dwBackBufferCount;
    v1.dwMipMapCount = desc->dwMipMapCount;
    v1.dwAlphaBitDepth = desc->dwAlphaBitDepth;
    v1.dwReserved = desc->dwReserved;
    v1.lpSurface = desc->lpSurface;
    v1.ddpfPixelFormat = desc->ddpfPixelFormat;
    v1.ddsCaps.dwCaps = desc->ddsCaps.dwCaps;
    hr = mDirectDraw->CreateSurface(&v1, surface, nullptr);
    if (FAILED(hr)) {
      *surface = nullptr;
      return hr;
    }
  } else {
    return DDERR_NOTINITIALIZED;
  }
  // The format is judged by the primary; before there is one, by the new surface itself. An
  // unsupported depth therefore already fails at the first surface.
  IDirectDrawSurface* primary = mPrimary != nullptr ? mPrimary : *surface;
  DDSURFACEDESC primaryDesc{};
  primaryDesc.dwSize = sizeof(primaryDesc);
  primaryDesc.dwFlags = DDSD_PIXELFORMAT;
  primary->GetSurfaceDesc(&primaryDesc);
  const DDPIXELFORMAT& pf = primaryDesc.ddpfPixelFormat;
  ScreenMasksDescending = pf.dwBBitMask < pf.dwGBitMask && pf.dwGBitMask < pf.dwRBitMask;
  if (pf.dwRGBBitCount != 16 && pf.dwRGBBitCount != 32) {
    (*surface)->Release();
    *surface = nullptr;
    return DDERR_INVALIDPIXELFORMAT;
  }
  return hr;
}

void DDInterface::ClearSurface(IDirectDrawSurface* surface) {
  if (surface == nullptr) {
    return;
  }
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof(desc);
  if (FAILED(surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr))) {
    return;
  }
  auto* row = static_cast<std::uint8_t*>(desc.lpSurface);
  // Rows are cleared to the visible width and advanced by the pitch, which may be larger than the
  // width in bytes.
  const std::size_t bytes = static_cast<std::size_t>(desc.dwWidth) * (desc.ddpfPixelFormat.dwRGBBitCount / 8);
  for (DWORD y = 0; y < desc.dwHeight; ++y, row += desc.lPitch) {
    std::fill(row, row + bytes, std::uint8_t{0});
  }
  surface->Unlock(nullptr);
}

// Runs once in the life of the display, as the tester is kept until the destructor. The result
// tells whether the test ran in this call, not whether the hardware passed.
bool DDInterface::RunHardwareTest(HWND window) {
  if (mTester != nullptr || mApp == nullptr) {
    return false;
  }
  const DisplaySettings settings = mApp->GetDisplaySettings();
  if (!settings.autoEnable3D && !settings.forceHardwareTest) {
    return false;
  }
  mTester = mApp->CreateHardwareTester();
  if (mTester == nullptr) {
    return false;
  }
  mTester->SetVideoMemoryLimits(settings.minVideoMemoryMB, settings.recommendedVideoMemoryMB);
  mTester->Run(mDirectDraw7, window);
  const std::string failure = mTester->FailureReason();
  const std::string warning = mTester->Warning();
  // Switching 3D on takes the automatic setting and a result with neither failure nor warning. A
  // failure switches it off. A warning does so just with a new verdict; with an old one mIs3D
  // stays as it was.
  if (settings.autoEnable3D && failure.empty() && warning.empty()) {
    mIs3D = true;
  }
  if (!failure.empty()) {
    mIs3D = false;
  }
  if (mTester->NewVerdict() && (!failure.empty() || !warning.empty())) {
    mIs3D = false;
  }
  return true;
}

void DDInterface::UseVideoMemoryDrawSurface(bool on) {
  CriticalSectionGuard guard(&mLock);
  mVideoMemoryDrawing = on;
  // Full screen already has a back surface from the flip chain; a window gets one here. If video
  // memory refuses, drawing stays on the ordinary draw surface.
  if (mBackSurface == nullptr) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = static_cast<DWORD>(mBufferWidth);
    desc.dwHeight = static_cast<DWORD>(mBufferHeight);
    desc.ddsCaps.dwCaps = DDSCAPS_VIDEOMEMORY;
    if (FAILED(CreateDisplaySurface(&desc, &mBackSurface))) {
      mVideoMemoryDrawing = false;
    }
  }
  // The screen image is built anew because its surface may change between the back and the draw
  // surface. In video memory it is marked mNoReadBack, which makes the fills and the rotated blit
  // return without drawing.
  delete mScreenImage;
  mScreenImage = new DDImage(this);
  mScreenImage->AttachSurface(mVideoMemoryDrawing ? mBackSurface : mDrawSurface);
  mScreenImage->mNoReadBack = mVideoMemoryDrawing;
  mScreenImage->mWantVideoMemory = mVideoMemoryDrawing;
  mScreenImage->ForceAlphaMode(false, false);
}

// The destructor walks this set to cut the link of images that outlive the display, so an image
// has to be taken out before it is destroyed.
void DDInterface::RegisterImage(DDImage* image) {
  CriticalSectionGuard guard(&mLock);
  mImages.insert(image);
}

void DDInterface::UnregisterImage(DDImage* image) {
  CriticalSectionGuard guard(&mLock);
  mImages.erase(image);
}

void DDInterface::ReleaseImageTextures(MemoryImage* image) {
  mD3D->ReleaseImageTexture(image);
}

// Takes everything down in reverse order of dependence: 3D objects, images, their surfaces, then
// DirectDraw itself. Each pointer is nulled, so a second call finds nothing left. Clearing the
// presented and flip records makes the next present send the whole picture.
void DDInterface::ReleaseDisplayObjects() {
  CriticalSectionGuard guard(&mLock);
  mInitialized = false;
  mPresentedKnown = false;
  mFlipsKnown = 0;
  mD3D->ReleaseAll3D();
  delete mCursorSavedImage;
  mCursorSavedImage = nullptr;
  delete mCursorComposeImage;
  mCursorComposeImage = nullptr;
  for (IDirectDrawSurface** surface : {&mCursorSaved, &mCursorCompose}) {
    if (*surface != nullptr) {
      (*surface)->Release();
      *surface = nullptr;
    }
  }
  delete mScreenImage;
  mScreenImage = nullptr;
  for (IDirectDrawSurface** surface : {&mDrawSurface, &mBackSurface, &mPrimary}) {
    if (*surface != nullptr) {
      (*surface)->Release();
      *surface = nullptr;
    }
  }
  if (mDirectDraw != nullptr) {
    // Gives up exclusive access before the object goes.
    mDirectDraw->SetCooperativeLevel(mWindow, DDSCL_NORMAL);
    mDirectDraw->Release();
    mDirectDraw = nullptr;
  }
  if (mDirectDraw7 != nullptr) {
    mDirectDraw7->Release();
    mDirectDraw7 = nullptr;
  }
  // The services were given the version 7 object at set-up, so they must let go of it now that it
  // is released.
  mSurfaceServices.SetDirectDraw(nullptr);
}

// ---- Present ----------------------------------------------------------------------------------

bool DDInterface::Redraw(const Rect* rect) {
  CriticalSectionGuard guard(&mLock);
  if (!mInitialized) {
    return false;
  }
  DDBLTFX fx{};
  fx.dwSize = sizeof(fx);
  mRedrawing = true;
  if (mIs3D) {
    // A recorded 3D error turns 3D off and fails this redraw; the display has to be set up again
    // to get surfaces made for drawing without it.
    if (!D3DErrorText.empty()) {
      mRedrawing = false;
      mIs3D = false;
      return false;
    }
    mD3D->EndFrameScene();
  }
  Rect dest = mPresentRect;
  Rect source(0, 0, mBufferWidth, mBufferHeight);
  // A partial rectangle uses the same coordinates for buffer and picture. With borders the picture
  // is moved or scaled, so the whole of it is sent instead.
  if (rect != nullptr && !mBorders) {
    dest = *rect;
    source = *rect;
  }
  if (mBorders) {
    fx.dwDDFX = DDBLTFX_ARITHSTRETCHY;
  }
  const POINT origin = ClientOrigin();
  dest.mX += origin.x;
  dest.mY += origin.y;
  RECT destRect = ToRECT(dest);
  RECT sourceRect = ToRECT(source);

  DDSURFACEDESC pending{};
  pending.dwSize = sizeof(pending);
  // The lock waits until the draw surface is free of pending work and is given back at once; no
  // pixel is read.
  if (mDrawSurface != nullptr &&
      SUCCEEDED(mDrawSurface->Lock(nullptr, &pending, DDLOCK_WAIT | DDLOCK_READONLY, nullptr))) {
    mDrawSurface->Unlock(nullptr);
  }

  const DisplaySettings settings = mApp != nullptr ? mApp->GetDisplaySettings() : DisplaySettings{};
  const char* step;
  HRESULT hr;
  if (mWindowed) {
    step = "Redraw Windowed";
    mFlipsKnown = 0;
    // The screen may show the cursor where the cursor thread last moved it.
    const Rect shownCursor = CursorArea(mCursorX, mCursorY);
    // The old cursor area was taken before this change. It has to be repainted even where the draw
    // surface itself did not change.
    mCursorX = mCursorWantX;
    mCursorY = mCursorWantY;
    if (mVideoMemoryDrawing) {
      mPresentedKnown = false;
      DrawSoftwareCursor(mBackSurface, false);
      hr = mPrimary->Blt(&destRect, mBackSurface, &sourceRect, DDBLT_WAIT, &fx);
    } else {
      DrawSoftwareCursor(mDrawSurface, false);
      // Restoring the area under the cursor concerns the draw surface alone, so the flag is
      // remembered here and set again afterwards for the cursor that is still on the screen.
      const bool drawn = mCursorShown;
      // A partial copy leaves the recorded version as it was, so the next whole present counts
      // these areas as changed and sends them again.
      hr = rect == nullptr ? PresentDrawSurface(destRect, sourceRect, shownCursor, fx)
                           : mPrimary->Blt(&destRect, mDrawSurface, &sourceRect, DDBLT_WAIT, &fx);
      if (drawn) {
        // The screen keeps the cursor and the saved area under it stays valid for the cursor thread.
        RestoreCursorArea(mDrawSurface);
        mCursorShown = true;
      }
    }
  } else if (settings.pageFlipAllowed && (mApp == nullptr || !mApp->IsPopupShowing())) {
    mPresentedKnown = false;
    hr = FlipDrawSurface(destRect, sourceRect, fx);
    mRedrawing = false;
    return !CheckDXResult("Redraw FullScreen Flip", hr);
  } else {
    mPresentedKnown = false;
    mFlipsKnown = 0;
    step = "Redraw FullScreen Blt";
    hr = mPrimary->Blt(&destRect, mDrawSurface, &sourceRect, DDBLT_WAIT, &fx);
  }
  mRedrawing = false;
  return !CheckDXResult(step, hr);
}

HRESULT DDInterface::PresentDrawSurface(const RECT& destRect, const RECT& sourceRect, const Rect& shownCursor,
                                        DDBLTFX& fx) {
  std::vector<RECT> changed;
  std::uint64_t version = 0;
  // The version query stands first because && stops at the first false operand: even when the rest
  // fails, version must be filled in for the full copy below.
  const bool known = DDSurfaceChangedSince(mDrawSurface, mPresentedVersion, changed, version) &&
                     mPresentedKnown && std::memcmp(&mPresentedDest, &destRect, sizeof(RECT)) == 0;
  // Cleared before the copy and set again on success, so a failed copy leads to a full one next
  // time.
  mPresentedKnown = false;
  if (!known) {
    const HRESULT hr = mPrimary->Blt(const_cast<RECT*>(&destRect), mDrawSurface,
                                     const_cast<RECT*>(&sourceRect), DDBLT_WAIT, &fx);
    if (SUCCEEDED(hr)) {
      mPresentedKnown = true;
      mPresentedVersion = version;
      mPresentedDest = destRect;
    }
    return hr;
  }
  // The cursor on the screen may have been moved by the cursor thread, which leaves no change in
  // the draw surface. The area is in buffer coordinates and is mapped together with the others.
  changed.push_back(RECT{shownCursor.mX, shownCursor.mY, shownCursor.mX + shownCursor.mWidth,
                         shownCursor.mY + shownCursor.mHeight});
  const HRESULT hr =
      DDBltAreas(mPrimary, destRect, mDrawSurface, sourceRect, ScreenAreas(changed, destRect, sourceRect));
  if (SUCCEEDED(hr)) {
    mPresentedKnown = true;
    mPresentedVersion = version;
    mPresentedDest = destRect;
  }
  return hr;
}

std::vector<RECT> DDInterface::ScreenAreas(const std::vector<RECT>& areas, const RECT& destRect,
                                           const RECT& sourceRect) {
  // A pixel wider each way when stretched.
  const std::int64_t sw = sourceRect.right - sourceRect.left;
  const std::int64_t sh = sourceRect.bottom - sourceRect.top;
  const std::int64_t dw = destRect.right - destRect.left;
  const std::int64_t dh = destRect.bottom - destRect.top;
  std::vector<RECT> screen;
  // Guards the divisions below; an empty source gives no areas.
  if (sw <= 0 || sh <= 0) {
    return screen;
  }
  const LONG grow = sw == dw && sh == dh ? 0 : 1;
  for (const RECT& r : areas) {
    // Left and top round down, right and bottom round up, and stretching adds a pixel for
    // filtering. Scaled from 800 to 1440 with the picture at 240, columns 3 to 5 become 245 to
    // 249, and then 244 to 250.
    screen.push_back(
        RECT{static_cast<LONG>(destRect.left + (r.left - sourceRect.left) * dw / sw) - grow,
             static_cast<LONG>(destRect.top + (r.top - sourceRect.top) * dh / sh) - grow,
             static_cast<LONG>(destRect.left + ((r.right - sourceRect.left) * dw + sw - 1) / sw) + grow,
             static_cast<LONG>(destRect.top + ((r.bottom - sourceRect.top) * dh + sh - 1) / sh) + grow});
  }
  return screen;
}

HRESULT DDInterface::FlipDrawSurface(const RECT& destRect, const RECT& sourceRect, DDBLTFX& fx) {
  // The front shows the cursor where the cursor thread last moved it.
  const Rect frontCursor = CursorArea(mCursorX, mCursorY);
  auto asRECT = [](const Rect& r) { return RECT{r.mX, r.mY, r.mX + r.mWidth, r.mY + r.mHeight}; };
  const bool sameDest = std::memcmp(&mFlipDest, &destRect, sizeof(RECT)) == 0;
  std::vector<RECT> sinceBack;
  std::vector<RECT> sinceFront;
  std::uint64_t version = 0;
  // The two surfaces swap roles at each flip, so the back one holds the picture before the one on
  // show. Its contents are known after two recorded flips, those of the front after one.
  const bool backKnown = mFlipsKnown >= 2 && sameDest && !mVideoMemoryDrawing &&
                         DDSurfaceChangedSince(mDrawSurface, mBackVersion, sinceBack, version);
  const bool frontKnown = mFlipsKnown >= 1 && sameDest && !mVideoMemoryDrawing &&
                          DDSurfaceChangedSince(mDrawSurface, mFrontVersion, sinceFront, version);
  // The query may have been skipped by the conditions above, so the current version is fetched
  // here for the records made after the flip.
  if (!frontKnown) {
    std::vector<RECT> ignored;
    DDSurfaceChangedSince(mDrawSurface, 0, ignored, version);
  }
  // A flip that fails returns with this at 0, and the next one then copies everything.
  mFlipsKnown = 0;
  if (!mVideoMemoryDrawing) {
    if (backKnown) {
      std::vector<RECT> areas = ScreenAreas(sinceBack, destRect, sourceRect);
      // The cursor was drawn on this surface and not on the draw surface, so its old area is
      // missing from the list of changes.
      areas.push_back(asRECT(mBackCursor));
      DDBltAreas(mBackSurface, destRect, mDrawSurface, sourceRect, areas);
    } else {
      mBackSurface->Blt(const_cast<RECT*>(&destRect), mDrawSurface, const_cast<RECT*>(&sourceRect),
                        DDBLT_WAIT, &fx);
    }
  }
  mCursorX = mCursorWantX;
  mCursorY = mCursorWantY;
  // The picture covers only its rectangle: a cursor drawn over the bars of this surface before
  // it was last flipped away is still there.
  ClearBars(mBackSurface, backKnown ? &mBackCursor : nullptr);
  DrawSoftwareCursor(mBackSurface, false);
  HRESULT hr;
  if (frontKnown) {
    // What differs between the picture on show and the new one: the changed areas, the cursor's
    // old place and its new one.
    std::vector<RECT> shown = ScreenAreas(sinceFront, destRect, sourceRect);
    shown.push_back(asRECT(frontCursor));
    shown.push_back(asRECT(CursorArea(mCursorX, mCursorY)));
    hr = DDFlipShowing(mPrimary, shown);
  } else {
    hr = mPrimary->Flip(nullptr, DDFLIP_WAIT);
  }
  if (SUCCEEDED(hr) && !mVideoMemoryDrawing) {
    // After the swap the old front is the new back, so its version and cursor area move along with
    // it.
    mBackVersion = mFrontVersion;
    mFrontVersion = version;
    mBackCursor = frontCursor;
    mFlipDest = destRect;
    // With an unchanged destination the first flip records 1 and the second 2, so the third is the
    // first that can update the back surface by areas.
    mFlipsKnown = frontKnown ? 2 : 1;
  }
  return hr;
}

// ---- What the Direct3D renderer asks of the display -------------------------------------------

HRESULT DDInterface::QueryDrawSurface7(IDirectDrawSurface7** surface) {
  if (surface == nullptr) {
    return DDERR_INVALIDPARAMS;
  }
  *surface = nullptr;
  if (mDrawSurface == nullptr) {
    return DDERR_NOTINITIALIZED;
  }
  // QueryInterface adds a reference, which the caller has to release.
  return mDrawSurface->QueryInterface(IID_IDirectDrawSurface7, reinterpret_cast<void**>(surface));
}

bool DDInterface::IsWindowMinimized() {
  return mWindow != nullptr && IsIconic(mWindow) != FALSE;
}

void DDInterface::GetClientSize(int& width, int& height) {
  RECT client{};
  // Falls back to the buffer's size when there is no window or it cannot be measured.
  if (mWindow == nullptr || !GetClientRect(mWindow, &client)) {
    width = mBufferWidth;
    height = mBufferHeight;
    return;
  }
  width = client.right - client.left;
  height = client.bottom - client.top;
}

void DDInterface::WriteRuntimeError(const std::string& text) {
  if (mApp != nullptr) {
    mApp->WriteRuntimeError(text);
  }
}

} // namespace Kivo
