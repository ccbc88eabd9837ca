// How the frames of one SDL window reach the screen. Without a graphics card (no GPU device, or a
// GL driver that rasterizes in software) a frame is written straight into the window's surface;
// with one it goes through an accelerated renderer that waits for the vertical blank. Either way
// a window shows no more frames than its display refreshes.
#pragma once

#include "platform/host/Host.h"

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace Kivo {

class SdlPresenter {
public:
  using Clock = std::chrono::steady_clock;

  explicit SdlPresenter(SDL_Window* window);
  ~SdlPresenter();
  SdlPresenter(const SdlPresenter&) = delete;
  SdlPresenter& operator=(const SdlPresenter&) = delete;

  // Full screen shows the frames letterboxed on the whole window, at the frames' own aspect;
  // a window shows them on its client area. The window's size may change after this.
  void SetLayout(bool fullScreen, int clientWidth, int clientHeight);

  // Main thread: shows the frame now.
  void Show(const HostFrame& frame);
  // Any thread: keeps a copy of the frame for ShowKept on the main thread.
  void Keep(const HostFrame& frame);
  // Main thread: shows the latest frame again (after Keep, or when the window was exposed).
  void ShowKept();

  // The latest frame, 0x00RRGGBB, packed rows.
  bool Read(std::vector<std::uint32_t>& pixels, int& width, int& height) const;
  int FrameWidth() const { return mFrameWidth; }
  int FrameHeight() const { return mFrameHeight; }

  // A mouse position in window pixels becomes one in frame pixels (the renderer maps its own).
  void MapMouse(int& x, int& y) const;

  // The earliest time the next frame may be shown; the epoch when it may be shown at once.
  Clock::time_point NextSlot() const;

private:
  bool UsesSurface() const { return mRenderer == nullptr; }
  void KeepRows(const HostFrame& frame, bool sameSource);
  // Whether the frame comes from the source the last one came from; notes it for the next.
  bool FollowsLast(const HostFrame& frame);
  // Main thread, surface path: the current window surface, or null.
  SDL_Surface* Surface();
  void ShowOnSurface();
  void ShowWithRenderer();
  // The rectangle of the window that shows the frame, letterboxed at the frame's aspect.
  SDL_Rect Letterbox(int outWidth, int outHeight) const;
  // The frame lives only in the window surface: copy it out before the surface may go.
  void SaveSurfaceFrame();
  void Shown();

  SDL_Window* mWindow;
  SDL_Renderer* mRenderer = nullptr;
  SDL_Texture* mTexture = nullptr;
  int mTextureWidth = 0;
  int mTextureHeight = 0;
  bool mVsync = false;
  bool mFullScreen = false;
  int mClientWidth = 0;
  int mClientHeight = 0;
  int mLogicalWidth = 0;
  int mLogicalHeight = 0;

  // The latest frame: in mFrame, or (written there straight) only in the window surface.
  std::vector<std::uint32_t> mFrame;
  int mFrameWidth = 0;
  int mFrameHeight = 0;
  bool mFrameInSurface = false;
  SDL_Surface* mSurface = nullptr; // the window surface that holds the frame
  SDL_Rect mShownRect{0, 0, 0, 0}; // where the frame was shown, in window pixels

  const void* mLastSource = nullptr;

  Clock::duration mRefreshPeriod;
  Clock::time_point mShowStart{};
  Clock::time_point mLastShown{};
};

} // namespace Kivo
