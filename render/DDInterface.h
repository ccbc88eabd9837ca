// The display: DirectDraw 7, the screen surfaces, the screen image, the live device images, the
// software cursor and the Direct3D renderer; it sets the display up, describes the screen's pixel
// format to the software loops and presents each frame.
#pragma once

#include "platform/ddraw/DDraw.h"
#include "platform/win32/Windows.h"
#include "render/D3DHost.h"
#include "render/DDSurfaceServices.h"
#include "render/DisplayApp.h"
#include "render/NativeDisplay.h"
#include "render/Ratio.h"
#include "render/Rect.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Kivo {

class D3DInterface;
class DDImage;
class Image;
class MemoryImage;

// Fetched by name from "ddraw.dll"; either may be null.
extern LPDIRECTDRAWCREATE DirectDrawCreateEntry;
extern LPDIRECTDRAWCREATEEX DirectDrawCreateExEntry;
// Loads "ddraw.dll" and fetches the two entry points (the application does it in its constructor).
void LoadDirectDrawEntries();

// The screen's masks satisfy blue < green < red.
extern bool ScreenMasksDescending;

class DDInterface : public NativeDisplay, public D3DHost {
public:
  enum ResultCode {
    RESULT_OK = 0,
    RESULT_FAIL = 1,
    RESULT_DD_CREATE_FAIL = 2,
    RESULT_SURFACE_FAIL = 3,
    RESULT_EXCLUSIVE_FAIL = 4,
    RESULT_DISPCHANGE_FAIL = 5,
    RESULT_INVALID_COLORDEPTH = 6,
    RESULT_UNKNOWN = 7,
  };

  DisplayApp* mApp;
  std::unique_ptr<D3DInterface> mD3D;
  std::unique_ptr<DisplayTester> mTester;
  bool mIs3D = false;
  CRITICAL_SECTION mLock;
  std::atomic<bool> mRedrawing{false}; // read by the cursor thread without the lock
  IDirectDraw* mDirectDraw = nullptr;
  IDirectDraw7* mDirectDraw7 = nullptr;
  IDirectDrawSurface* mPrimary = nullptr;
  IDirectDrawSurface* mBackSurface = nullptr;
  IDirectDrawSurface* mDrawSurface = nullptr;
  int mBufferWidth = 0;
  int mBufferHeight = 0;
  Ratio mBufferAspect{1, 1};
  int mDesktopWidth = 0;
  int mDesktopHeight = 0;
  Ratio mDesktopAspect{1, 1};
  bool mBorders = false;
  int mDisplayWidth = 0;
  int mDisplayHeight = 0;
  Ratio mDisplayAspect{1, 1};
  Rect mPresentRect;
  int mFullScreenDepth = 0;
  int mRefreshRate = 60;
  int mRefreshPeriod = 16;
  std::vector<int> mRedClamp; // 2^(bits+1) - 1 entries each
  std::vector<int> mGreenClamp;
  std::vector<int> mBlueClamp;
  int mRedLevels[256] = {};
  int mGreenLevels[256] = {};
  int mBlueLevels[256] = {};
  bool mInitialized = false;
  HWND mWindow = nullptr;
  bool mWindowed = false;
  DDImage* mScreenImage = nullptr;
  std::set<DDImage*> mImages;
  bool mVideoMemoryDrawing = false;
  int mInitCount = 0;

  // Software cursor.
  int mCursorAreaWidth = 64;
  int mCursorAreaHeight = 64;
  std::atomic<int> mCursorWantX{0}; // written by the cursor thread without the lock
  std::atomic<int> mCursorWantY{0};
  int mCursorX = 0;
  int mCursorY = 0;
  Image* mCursorImage = nullptr;
  float mCursorFrame = 0;
  bool mCursorShown = false;
  IDirectDrawSurface* mCursorSaved = nullptr;
  IDirectDrawSurface* mCursorCompose = nullptr;
  DDImage* mCursorSavedImage = nullptr;
  DDImage* mCursorComposeImage = nullptr;

  std::string mErrorText;

  // What the window shows: the draw surface's version and the place it was last shown at whole
  // or in part, for the next present to copy only what changed since.
  bool mPresentedKnown = false;
  std::uint64_t mPresentedVersion = 0;
  RECT mPresentedDest{};
  // Full screen flips: the draw surface's versions the front and the back buffer show (when
  // mFlipsKnown reaches 1 and 2), and where the back buffer shows the cursor.
  int mFlipsKnown = 0;
  std::uint64_t mFrontVersion = 0;
  std::uint64_t mBackVersion = 0;
  Rect mBackCursor;
  RECT mFlipDest{};

  explicit DDInterface(DisplayApp* app);
  DDInterface(const DDInterface&) = delete;
  DDInterface& operator=(const DDInterface&) = delete;
  ~DDInterface() override;

  int InitDisplay(HWND window, bool windowed);
  static std::string ResultCodeName(int code);
  bool CheckDXResult(const std::string& step, HRESULT result);
  DDImage* GetScreenImage() { return mScreenImage; }
  HRESULT CreateDisplaySurface(DDSURFACEDESC2* desc, IDirectDrawSurface** surface);
  void ClearSurface(IDirectDrawSurface* surface);
  bool RunHardwareTest(HWND window);
  void UseVideoMemoryDrawSurface(bool on);
  void RegisterImage(DDImage* image);
  void UnregisterImage(DDImage* image);
  void ReleaseImageTextures(MemoryImage* image);
  void ReleaseDisplayObjects();
  // Presents the draw buffer; `rect` null presents all of it.
  bool Redraw(const Rect* rect);
  // Copies the parts of the draw surface that changed since the last present (and the area of
  // the cursor the screen shows) onto the window; all of it when that is not known.
  HRESULT PresentDrawSurface(const RECT& destRect, const RECT& sourceRect, const Rect& shownCursor,
                             DDBLTFX& fx);
  // The same for full screen: brings the back buffer up to date, draws the cursor and flips.
  HRESULT FlipDrawSurface(const RECT& destRect, const RECT& sourceRect, DDBLTFX& fx);
  // Areas of the draw surface as areas of the screen it is shown on at destRect.
  static std::vector<RECT> ScreenAreas(const std::vector<RECT>& areas, const RECT& destRect,
                                       const RECT& sourceRect);
  static bool IsWiderAspect(const Ratio& first, const Ratio& second);
  // The pixel-format fields, clamp and level tables for a screen of the described format.
  void BuildPixelTables(const DDSURFACEDESC& desc);

  // Software cursor.
  bool SetSoftwareCursorImage(Image* image);
  void SetSoftwareCursorPos(int x, int y);
  void DrawSoftwareCursor(IDirectDrawSurface* target, bool screen);
  void RestoreCursorArea(IDirectDrawSurface* target);
  void MoveSoftwareCursor(IDirectDrawSurface* target, int x, int y);

  // What the Direct3D renderer needs of the display.
  IUnknown* GetDirectDraw7() override { return mDirectDraw7; }
  D3DSurfaceServices* GetSurfaceServices() override { return &mSurfaceServices; }
  HRESULT QueryDrawSurface7(IDirectDrawSurface7** surface) override;
  HWND GetWindow() override { return mWindow; }
  int GetBufferWidth() override { return mBufferWidth; }
  int GetBufferHeight() override { return mBufferHeight; }
  bool IsWindowMinimized() override;
  void GetClientSize(int& width, int& height) override;
  void LockDisplay() override { EnterCriticalSection(&mLock); }
  void UnlockDisplay() override { LeaveCriticalSection(&mLock); }
  void WriteRuntimeError(const std::string& text) override;

private:
  int InitDisplayLocked(HWND window, bool windowed);
  HRESULT CreateDrawSurface();
  int CreateClipperFor(const char* step);
  POINT ClientOrigin() const;
  // Draws the cursor picture into `image` at the area-relative position of the picture rule.
  void DrawCursorPicture(DDImage* image, int offsetX, int offsetY);
  void CursorPicturePosition(int& x, int& y) const;
  Rect CursorArea(int cx, int cy) const;
  // Where the cursor may show: the picture in a window, the whole screen in full screen (the
  // pointer can be over the black bars beside a letterboxed picture).
  Rect CursorBounds() const;
  // Full screen with bars: paints them black again on a surface that may hold an old cursor.
  // Paints the bars beside the picture black; only where they meet `within` when given.
  void ClearBars(IDirectDrawSurface* surface, const Rect* within = nullptr);

  DDSurfaceServices mSurfaceServices;
};

} // namespace Kivo
