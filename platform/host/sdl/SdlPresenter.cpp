/*
 * Puts frames of 32-bit pixels on an SDL window, either by writing into the window surface or
 * through a renderer and a streaming texture; the constructor picks the way and it stays for the
 * object's life. Show writes a frame straight into a surface of the same size, and otherwise
 * stores it in mFrame and scales it from there, while Keep stores it for a later ShowKept. The
 * latest frame therefore lives in one of two places, and mFrameInSurface says which; code that may
 * lose the surface has to respect that. A finished show records its start time, from which
 * NextSlot works out the earliest time for the next.
 */
#include "platform/host/sdl/SdlPresenter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace Kivo {

namespace {

// Set on stored pixels, because the top byte of an incoming frame word is arbitrary and an ARGB
// surface would take it as alpha.
constexpr std::uint32_t kOpaque = 0xFF000000u;

// A GL driver that rasterizes on the processor would spend threads on every frame for what one
// copy into the window surface does.
bool IsSoftwareGl(const char* renderer) {
  // Matched as case-sensitive substrings, since drivers add details such as the vector width to
  // the name.
  static const char* const kSoftware[] = {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "SWR"};
  for (const char* name : kSoftware) {
    if (std::strstr(renderer, name) != nullptr) {
      return true;
    }
  }
  return false;
}

// Once per process: a hidden GL window tells whether a graphics card draws.
bool HasHardwareGl() {
  SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (probe == nullptr) {
    return false;
  }
  bool hardware = false;
  // Creating the context also makes it current, which glGetString needs to answer. A failure at
  // any step leaves the result false, and so leads to the surface path.
  if (SDL_GLContext context = SDL_GL_CreateContext(probe)) {
    using GetString = const unsigned char* (*)(unsigned name);
    constexpr unsigned kGlRenderer = 0x1F01;
    // Fetched at run time, so the program needs no link to a GL library for this one call.
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const auto* name = getString != nullptr ? reinterpret_cast<const char*>(getString(kGlRenderer)) : nullptr;
    hardware = name != nullptr && !IsSoftwareGl(name);
    SDL_GL_DeleteContext(context);
  }
  SDL_DestroyWindow(probe);
  return hardware;
}

// Without a device node of a graphics card any GL would be a software one; asking it would load
// it and leave its threads behind.
bool HasGraphicsDevice() {
  return access("/dev/dri", F_OK) == 0 || access("/dev/nvidiactl", F_OK) == 0;
}

bool UseRenderer() {
  // The static is set on the first call and kept, so a hint changed later has no effect on windows
  // made afterwards.
  static const bool use = [] {
    // A renderer named by SDL's own hint is the user's choice.
    const char* hint = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    // The order spares work: a named renderer skips the probe altogether, and the look for a
    // device node comes before the probe because the probe loads GL.
    if ((hint != nullptr && *hint != 0) || (HasGraphicsDevice() && HasHardwareGl())) {
      return true;
    }
    // SDL would otherwise put the window surface itself on a GL texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return false;
  }();
  return use;
}

SdlPresenter::Clock::duration RefreshPeriodOf(SDL_Window* window) {
  // Gives the time between two refreshes of the display the window is on now. 144 Hz gives 6944444
  // ns; an unknown display, or a mode that reports a rate of 0, counts as 60 Hz, which is 16666666
  // ns.
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window);
  int rate = 0;
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0) {
    rate = mode.refresh_rate;
  }
  if (rate <= 0) {
    rate = 60;
  }
  return std::chrono::duration_cast<SdlPresenter::Clock::duration>(
      std::chrono::nanoseconds(1000000000LL / rate));
}

// Formats whose pixels are our frames' words (the top byte aside).
bool IsFrameFormat(Uint32 format) {
  // SDL's RGB888 is a 32-bit format with an unused top byte, not a packed 24-bit one.
  return format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
}

// The frame's changed parts, clipped to it; the whole frame when it does not say.
std::vector<SDL_Rect> ChangedParts(const HostFrame& frame) {
  std::vector<SDL_Rect> parts;
  if (frame.changed == nullptr) {
    parts.push_back(SDL_Rect{0, 0, frame.width, frame.height});
    return parts;
  }
  // Clipping keeps the later copies inside both buffers. In a 640x480 frame, a rectangle at (-10,
  // 470) of 30x20 becomes (0, 470) of 20x10. Rectangles wholly outside are dropped, so the list
  // can end up empty, which means nothing changed and not the whole frame.
  for (int i = 0; i < frame.changedCount; ++i) {
    const HostRect& r = frame.changed[i];
    const int left = std::max(r.x, 0);
    const int top = std::max(r.y, 0);
    const int right = std::min(r.x + r.width, frame.width);
    const int bottom = std::min(r.y + r.height, frame.height);
    if (left < right && top < bottom) {
      parts.push_back(SDL_Rect{left, top, right - left, bottom - top});
    }
  }
  return parts;
}

// Copies a part of a frame (0x??RRGGBB words) into the same place of surface pixels.
void WriteFrame(const std::uint32_t* pixels, int pitch, const SDL_Rect& part, SDL_Surface* surface) {
  // Nothing is clipped here: the part must lie inside both the frame and the surface, and a
  // surface that needs locking must be locked already.
  const Uint32 format = surface->format->format;
  const int width = part.w;
  const int height = part.h;
  // The offsets are counted in bytes because a pitch is in bytes and may be larger than the width
  // times 4. The surface has its own pitch and may use a different pixel size.
  const auto* in = reinterpret_cast<const unsigned char*>(pixels) +
                   static_cast<std::ptrdiff_t>(part.y) * pitch + static_cast<std::ptrdiff_t>(part.x) * 4;
  auto* out = static_cast<unsigned char*>(surface->pixels) +
              static_cast<std::ptrdiff_t>(part.y) * surface->pitch +
              static_cast<std::ptrdiff_t>(part.x) * surface->format->BytesPerPixel;
  pixels = reinterpret_cast<const std::uint32_t*>(in);
  if (format == SDL_PIXELFORMAT_RGB888) {
    for (int y = 0; y < height; ++y, in += pitch, out += surface->pitch) {
      // This format ignores the top byte, so rows can be copied without touching the pixels.
      std::memcpy(out, in, static_cast<std::size_t>(width) * 4);
    }
  } else if (format == SDL_PIXELFORMAT_ARGB8888) {
    for (int y = 0; y < height; ++y, in += pitch, out += surface->pitch) {
      const auto* source = reinterpret_cast<const std::uint32_t*>(in);
      auto* dest = reinterpret_cast<std::uint32_t*>(out);
      for (int x = 0; x < width; ++x) {
        dest[x] = source[x] | kOpaque;
      }
    }
  } else {
    // Other formats, such as 16-bit surfaces, are converted by SDL; pixels was moved to the part's
    // first word above for this call.
    SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_RGB888, pixels, pitch, format, out, surface->pitch);
  }
}

} // namespace

SdlPresenter::SdlPresenter(SDL_Window* window) : mWindow(window), mRefreshPeriod(RefreshPeriodOf(window)) {
  // UseRenderer must run before the first SDL_GetWindowSurface below, as it may set the hint that
  // governs how SDL builds that surface.
  if (UseRenderer()) {
    mRenderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (mRenderer == nullptr) {
      // Without an accelerated renderer that syncs, whatever renderer SDL offers will do. If this
      // fails too, mRenderer stays null and the surface is tried.
      mRenderer = SDL_CreateRenderer(window, -1, 0);
    }
  }
  // A null mRenderer selects the surface path from here on, so the surface is tried out now; the
  // software renderer is the last resort when the window cannot have one.
  if (mRenderer == nullptr && SDL_GetWindowSurface(window) == nullptr) {
    mRenderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  }
  SDL_RendererInfo info{};
  // The flags are read back from the renderer because asking for vertical sync does not mean
  // getting it, and NextSlot paces by hand without it.
  if (mRenderer != nullptr && SDL_GetRendererInfo(mRenderer, &info) == 0) {
    mVsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  }
}

// The texture goes first: destroying a renderer also frees its textures, so the other order would
// free it twice. The window is not destroyed here and must outlive this object.
SdlPresenter::~SdlPresenter() {
  if (mTexture != nullptr) {
    SDL_DestroyTexture(mTexture);
  }
  if (mRenderer != nullptr) {
    SDL_DestroyRenderer(mRenderer);
  }
}

void SdlPresenter::SetLayout(bool fullScreen, int clientWidth, int clientHeight) {
  // Must come first: a new layout usually brings a new window size, and SDL then replaces the
  // surface that may hold the sole copy of the frame.
  SaveSurfaceFrame();
  mFullScreen = fullScreen;
  mClientWidth = std::max(clientWidth, 1);
  mClientHeight = std::max(clientHeight, 1);
  // Read again because the window may now be on a display with another refresh rate.
  mRefreshPeriod = RefreshPeriodOf(mWindow);
}

void SdlPresenter::Show(const HostFrame& frame) {
  mShowStart = Clock::now();
  // FollowsLast replaces the remembered source, so it is called once per frame and its answer is
  // handed on to KeepRows.
  const bool sameSource = FollowsLast(frame);
  if (!UsesSurface()) {
    KeepRows(frame, sameSource);
    ShowWithRenderer();
    return;
  }
  SDL_Surface* surface = Surface();
  // A frame of another size has to be scaled, which needs it in mFrame as the source.
  if (surface == nullptr || surface->w != frame.width || surface->h != frame.height) {
    KeepRows(frame, sameSource);
    ShowOnSurface();
    return;
  }
  // The common case: the frame goes straight into the window surface, only its changed parts
  // when the surface holds the frame before it.
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
    return;
  }
  // Changed parts suffice only if this very surface still holds the previous frame, at the same
  // size and from the same source. After KeepRows, for one, mFrameInSurface is false and the next
  // frame is written whole.
  const bool follows = mFrameInSurface && mSurface == surface && mFrameWidth == frame.width &&
                       mFrameHeight == frame.height && sameSource;
  HostFrame whole = frame;
  if (!follows) {
    whole.changed = nullptr;
  }
  const std::vector<SDL_Rect> parts = ChangedParts(whole);
  for (const SDL_Rect& part : parts) {
    WriteFrame(frame.pixels, frame.pitch, part, surface);
  }
  if (SDL_MUSTLOCK(surface)) {
    SDL_UnlockSurface(surface);
  }
  mFrameWidth = frame.width;
  mFrameHeight = frame.height;
  mFrameInSurface = true;
  mSurface = surface;
  mShownRect = SDL_Rect{0, 0, frame.width, frame.height};
  if (whole.changed != nullptr) {
    SDL_UpdateWindowSurfaceRects(mWindow, parts.data(), static_cast<int>(parts.size()));
  } else {
    SDL_UpdateWindowSurface(mWindow);
  }
  Shown();
}

bool SdlPresenter::FollowsLast(const HostFrame& frame) {
  // A frame's changes count only against the last frame from the same pixels.
  const bool follows = frame.source != nullptr && frame.source == mLastSource;
  // Noted even when null, so a frame without a source also breaks the chain for the one after it.
  mLastSource = frame.source;
  return follows;
}

void SdlPresenter::Keep(const HostFrame& frame) {
  // Nothing in here locks: the caller has to keep this call apart from the showing and reading
  // ones when they run on different threads.
  KeepRows(frame, FollowsLast(frame));
}

void SdlPresenter::KeepRows(const HostFrame& frame, bool sameSource) {
  // Only the changed parts when the kept frame is the one before.
  const bool follows = !mFrameInSurface && !mFrame.empty() && mFrameWidth == frame.width &&
                       mFrameHeight == frame.height && sameSource;
  HostFrame whole = frame;
  if (!follows) {
    whole.changed = nullptr;
  }
  // Cleared only after the test above, which needs to know where the previous frame was: one that
  // went to the surface left mFrame out of date.
  mFrameInSurface = false;
  mSurface = nullptr;
  // At an unchanged size this keeps the old pixels, on which a copy of just the changed parts
  // relies.
  mFrame.resize(static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height));
  for (const SDL_Rect& part : ChangedParts(whole)) {
    const auto* row = reinterpret_cast<const unsigned char*>(frame.pixels) +
                      static_cast<std::ptrdiff_t>(part.y) * frame.pitch +
                      static_cast<std::ptrdiff_t>(part.x) * 4;
    // The source advances by its pitch while mFrame is packed: at width 640, row 2 of a part that
    // starts at x 10 begins at index 1290.
    for (int y = part.y; y < part.y + part.h; ++y, row += frame.pitch) {
      const auto* source = reinterpret_cast<const std::uint32_t*>(row);
      std::uint32_t* dest =
          mFrame.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width) + part.x;
      for (int x = 0; x < part.w; ++x) {
        dest[x] = source[x] | kOpaque;
      }
    }
  }
  mFrameWidth = frame.width;
  mFrameHeight = frame.height;
}

void SdlPresenter::ShowKept() {
  mShowStart = Clock::now();
  if (mFrameInSurface) {
    // The flag is tested again because Surface clears it when SDL has made a new surface; the
    // frame is then gone and nothing is shown until another arrives.
    if (Surface() != nullptr && mFrameInSurface) {
      SDL_UpdateWindowSurface(mWindow);
      Shown();
    }
    return;
  }
  if (mFrame.empty()) {
    return;
  }
  UsesSurface() ? ShowOnSurface() : ShowWithRenderer();
}

SDL_Surface* SdlPresenter::Surface() {
  SDL_Surface* surface = SDL_GetWindowSurface(mWindow);
  // The old surface is compared by address and never read, as SDL has freed it by now. Zeroing the
  // size makes Read report that there is no frame.
  if (mFrameInSurface && surface != mSurface) {
    // SDL made a new surface (the window changed size) and the frame went with the old one.
    mFrameInSurface = false;
    mSurface = nullptr;
    mFrameWidth = 0;
    mFrameHeight = 0;
  }
  return surface;
}

SDL_Rect SdlPresenter::Letterbox(int outWidth, int outHeight) const {
  if (mFrameWidth <= 0 || mFrameHeight <= 0 || outWidth <= 0 || outHeight <= 0) {
    return SDL_Rect{0, 0, outWidth, outHeight};
  }
  // As SDL's renderer places a logical size: the frame as large as it fits, centred.
  const double want = static_cast<double>(mFrameWidth) / mFrameHeight;
  const double real = static_cast<double>(outWidth) / outHeight;
  // The tolerance lets nearly equal aspects fill the window instead of leaving a bar one pixel
  // wide through rounding.
  if (std::fabs(want - real) < 0.0001) {
    return SDL_Rect{0, 0, outWidth, outHeight};
  }
  // A frame wider than the window gets bars above and below: 640x480 in 800x1000 scales by 1.25 to
  // a height of 600, placed at y 200.
  if (want > real) {
    const int height =
        static_cast<int>(std::floor(mFrameHeight * (static_cast<double>(outWidth) / mFrameWidth)));
    return SDL_Rect{0, (outHeight - height) / 2, outWidth, height};
  }
  // A narrower one gets bars at the sides: 640x480 in 1920x1080 scales by 2.25 to a width of 1440,
  // placed at x 240.
  const int width =
      static_cast<int>(std::floor(mFrameWidth * (static_cast<double>(outHeight) / mFrameHeight)));
  return SDL_Rect{(outWidth - width) / 2, 0, width, outHeight};
}

void SdlPresenter::ShowOnSurface() {
  SDL_Surface* surface = Surface();
  if (surface == nullptr || mFrame.empty()) {
    return;
  }
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
    return;
  }
  if (surface->w == mFrameWidth && surface->h == mFrameHeight) {
    WriteFrame(mFrame.data(), mFrameWidth * 4, SDL_Rect{0, 0, mFrameWidth, mFrameHeight}, surface);
    mShownRect = SDL_Rect{0, 0, mFrameWidth, mFrameHeight};
  } else {
    const SDL_Rect dest = Letterbox(surface->w, surface->h);
    const Uint32 format = surface->format->format;
    // This surface borrows the pixels of mFrame without copying them, and freeing it leaves them
    // alone. It takes the window's format where it can, because the linear stretch needs both
    // formats equal.
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
        mFrame.data(), mFrameWidth, mFrameHeight, 32, mFrameWidth * 4,
        IsFrameFormat(format) ? format : static_cast<Uint32>(SDL_PIXELFORMAT_RGB888));
    if (source != nullptr) {
      SDL_Rect target = dest;
      // Linear where the formats allow it; otherwise SDL's converting nearest-pixel blit.
      if (!IsFrameFormat(format) || SDL_SoftStretchLinear(source, nullptr, surface, &target) != 0) {
        // SDL may write the clipped rectangle back into target, so each attempt starts from dest,
        // which the bars below also need intact.
        target = dest;
        SDL_BlitScaled(source, nullptr, surface, &target);
      }
      SDL_FreeSurface(source);
    }
    const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
    // The stretch leaves the bars untouched, so old pixels would show there. With the picture at x
    // 240 and 1440 wide on 1920x1080, the first two bars have height 0 and are skipped, and the
    // others cover x 0 to 239 and 1680 to 1919.
    const SDL_Rect bars[4] = {
        {0, 0, surface->w, dest.y},
        {0, dest.y + dest.h, surface->w, surface->h - dest.y - dest.h},
        {0, dest.y, dest.x, dest.h},
        {dest.x + dest.w, dest.y, surface->w - dest.x - dest.w, dest.h},
    };
    for (const SDL_Rect& bar : bars) {
      if (bar.w > 0 && bar.h > 0) {
        SDL_FillRect(surface, &bar, black);
      }
    }
    mShownRect = dest;
  }
  if (SDL_MUSTLOCK(surface)) {
    SDL_UnlockSurface(surface);
  }
  SDL_UpdateWindowSurface(mWindow);
  Shown();
}

void SdlPresenter::ShowWithRenderer() {
  if (mRenderer == nullptr || mFrame.empty()) {
    return;
  }
  // Full screen shows the frames as the display mode they were made for; the renderer scales
  // and maps mouse positions back into their pixels.
  const int logicalWidth = mFullScreen ? mFrameWidth : mClientWidth;
  const int logicalHeight = mFullScreen ? mFrameHeight : mClientHeight;
  // The logical size is set again only when it changes, which for full screen means when the frame
  // size does.
  if (logicalWidth != mLogicalWidth || logicalHeight != mLogicalHeight) {
    SDL_RenderSetLogicalSize(mRenderer, logicalWidth, logicalHeight);
    mLogicalWidth = logicalWidth;
    mLogicalHeight = logicalHeight;
  }
  if (mTexture == nullptr || mTextureWidth != mFrameWidth || mTextureHeight != mFrameHeight) {
    if (mTexture != nullptr) {
      SDL_DestroyTexture(mTexture);
    }
    mTexture = SDL_CreateTexture(mRenderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, mFrameWidth,
                                 mFrameHeight);
    mTextureWidth = mFrameWidth;
    mTextureHeight = mFrameHeight;
    if (mTexture != nullptr) {
      SDL_SetTextureScaleMode(mTexture, SDL_ScaleModeLinear);
    }
  }
  if (mTexture == nullptr) {
    return;
  }
  // The texture is refreshed whole, whatever parts changed; rows of mFrame are packed, hence the
  // pitch of four bytes per pixel.
  SDL_UpdateTexture(mTexture, nullptr, mFrame.data(), mFrameWidth * 4);
  SDL_SetRenderDrawColor(mRenderer, 0, 0, 0, 255);
  // Clearing ignores the viewport and so blackens the letterbox bars too, while the copy fills
  // just the logical area.
  SDL_RenderClear(mRenderer);
  SDL_RenderCopy(mRenderer, mTexture, nullptr, nullptr);
  SDL_RenderPresent(mRenderer);
  Shown();
}

bool SdlPresenter::Read(std::vector<std::uint32_t>& pixels, int& width, int& height) const {
  if (mFrameWidth <= 0 || mFrameHeight <= 0 || (!mFrameInSurface && mFrame.empty())) {
    return false;
  }
  pixels.resize(static_cast<std::size_t>(mFrameWidth) * static_cast<std::size_t>(mFrameHeight));
  if (mFrameInSurface) {
    if (mSurface == nullptr) {
      return false;
    }
    // Reads back from the surface in its own format, so a 16-bit surface returns colours of
    // reduced precision.
    SDL_ConvertPixels(mFrameWidth, mFrameHeight, mSurface->format->format, mSurface->pixels, mSurface->pitch,
                      SDL_PIXELFORMAT_RGB888, pixels.data(), mFrameWidth * 4);
  } else {
    pixels = mFrame;
  }
  for (std::uint32_t& p : pixels) {
    // mFrame holds opaque pixels and the conversion may leave a top byte as well, so it is cleared
    // for both sources.
    p &= 0x00FFFFFFu;
  }
  width = mFrameWidth;
  height = mFrameHeight;
  return true;
}

void SdlPresenter::SaveSurfaceFrame() {
  if (!mFrameInSurface) {
    return;
  }
  std::vector<std::uint32_t> pixels;
  int width = 0;
  int height = 0;
  // Read strips the top byte, while mFrame is kept opaque, so it is set again. The frame size
  // stays valid, as the copy has the same one.
  if (Read(pixels, width, height)) {
    for (std::uint32_t& p : pixels) {
      p |= kOpaque;
    }
    mFrame = std::move(pixels);
  }
  mFrameInSurface = false;
  mSurface = nullptr;
}

void SdlPresenter::MapMouse(int& x, int& y) const {
  if (!UsesSurface() || mShownRect.w <= 0 || mShownRect.h <= 0 || mFrameWidth <= 0 || mFrameHeight <= 0) {
    return;
  }
  if (mShownRect.x == 0 && mShownRect.y == 0 && mShownRect.w == mFrameWidth && mShownRect.h == mFrameHeight) {
    return;
  }
  // With the picture at x 240, 1440 wide, showing 640 pixels, window x 960 becomes 720 * 640 /
  // 1440 = 320. Rounding down rather than toward zero turns x 239 into -1, so a position on the
  // left bar does not pass for the first column.
  x = static_cast<int>(std::floor((x - mShownRect.x) * static_cast<double>(mFrameWidth) / mShownRect.w));
  y = static_cast<int>(std::floor((y - mShownRect.y) * static_cast<double>(mFrameHeight) / mShownRect.h));
}

SdlPresenter::Clock::time_point SdlPresenter::NextSlot() const {
  // A renderer that waits for the vertical blank paces itself.
  if (mVsync || mLastShown == Clock::time_point{}) {
    return Clock::time_point{};
  }
  return mLastShown + mRefreshPeriod;
}

// Refresh periods run from the start of one show to the next, as vertical blanks follow each other.
void SdlPresenter::Shown() {
  // Counting from the end would add the time of the copy to each period: 4 ms of work at 60 Hz
  // would stretch 16.7 ms to 20.7.
  mLastShown = mShowStart;
}

} // namespace Kivo
