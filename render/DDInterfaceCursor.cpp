// The software cursor: drawn into each presented frame, and moved on the primary surface between
// frames by restoring the screen under the old position and saving it under the new one.
#include "render/CriticalSectionGuard.h"
#include "render/DDImage.h"
#include "render/DDInterface.h"
#include "render/Graphics.h"

namespace Kivo {

namespace {

// Right and bottom are exclusive, as Blt expects: x 10 and width 64 give left 10 and right 74.
RECT ToCursorRECT(const Rect& r) {
  return RECT{r.mX, r.mY, r.mX + r.mWidth, r.mY + r.mHeight};
}

Rect Moved(const Rect& r, int dx, int dy) {
  return Rect(r.mX + dx, r.mY + dy, r.mWidth, r.mHeight);
}

// A missing surface comes back as a failure code, so callers can pass surfaces that were never
// created. DDBLT_WAIT retries while the blitter is busy instead of failing. Callers pass
// rectangles of equal size, because Blt would stretch otherwise.
HRESULT Copy(IDirectDrawSurface* to, const Rect& toRect, IDirectDrawSurface* from, const Rect& fromRect) {
  if (to == nullptr || from == nullptr) {
    return DDERR_INVALIDPARAMS;
  }
  DDBLTFX fx{};
  fx.dwSize = sizeof(fx);
  RECT d = ToCursorRECT(toRect);
  RECT s = ToCursorRECT(fromRect);
  return to->Blt(&d, from, &s, DDBLT_WAIT, &fx);
}

} // namespace

// The area is centred on the pointer: with the default 64 by 64 size, a pointer at (100, 100)
// covers 68 up to but not including 132 on both axes.
Rect DDInterface::CursorArea(int cx, int cy) const {
  return Rect(cx - mCursorAreaWidth / 2, cy - mCursorAreaHeight / 2, mCursorAreaWidth, mCursorAreaHeight);
}

Rect DDInterface::CursorBounds() const {
  return mWindowed ? mPresentRect : Rect(0, 0, mDisplayWidth, mDisplayHeight);
}

void DDInterface::ClearBars(IDirectDrawSurface* surface, const Rect* within) {
  if (!mBorders || mWindowed || surface == nullptr) {
    return;
  }
  const Rect& p = mPresentRect;
  // Top and bottom bars take the full width and the side bars only the picture's height, so the
  // corners are painted once. A 1280x960 picture at y 32 on a 1280x1024 display gives two bars 32
  // high and two side bars of width 0, which are skipped below.
  const Rect bars[4] = {
      Rect(0, 0, mDisplayWidth, p.mY),
      Rect(0, p.mY + p.mHeight, mDisplayWidth, mDisplayHeight - p.mY - p.mHeight),
      Rect(0, p.mY, p.mX, p.mHeight),
      Rect(p.mX + p.mWidth, p.mY, mDisplayWidth - p.mX - p.mWidth, p.mHeight),
  };
  DDBLTFX fx{};
  fx.dwSize = sizeof(fx);
  fx.dwFillColor = 0;
  for (Rect bar : bars) {
    if (within != nullptr) {
      bar = RectIntersection(bar, *within);
    }
    if (bar.mWidth > 0 && bar.mHeight > 0) {
      RECT r = ToCursorRECT(bar);
      surface->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    }
  }
}

// Centres one cel in the cursor area; cels are stacked vertically, so only the height is divided.
// Needs a non-null mCursorImage, which the drawing methods check first. A picture larger than the
// area gives a negative position.
void DDInterface::CursorPicturePosition(int& x, int& y) const {
  const int w = mCursorImage->GetWidth();
  const int h = mCursorImage->GetHeight();
  const int rows = mCursorImage->mCelRows;
  if (rows < 2) {
    x = (mCursorAreaWidth - w) / 2;
    y = (mCursorAreaHeight - h) / 2;
  } else {
    x = (mCursorAreaWidth - w) >> 1;
    y = (mCursorAreaHeight - h / rows) >> 1;
  }
}

void DDInterface::DrawCursorPicture(DDImage* image, int offsetX, int offsetY) {
  if (image == nullptr) {
    return;
  }
  int x = 0;
  int y = 0;
  CursorPicturePosition(x, y);
  Graphics g(image);
  if (mCursorImage->mCelRows < 2) {
    g.DrawImage(mCursorImage, x + offsetX, y + offsetY);
  } else {
    g.DrawImageCell(mCursorImage, x + offsetX, y + offsetY, static_cast<int>(mCursorFrame));
  }
}

// Only swaps the pointer and reports whether it changed; the new picture appears at the next draw
// or move. The old image is not released here.
bool DDInterface::SetSoftwareCursorImage(Image* image) {
  CriticalSectionGuard guard(&mLock);
  if (image == mCursorImage) {
    return false;
  }
  mCursorImage = image;
  return true;
}

void DDInterface::SetSoftwareCursorPos(int x, int y) {
  // Stored before the check below, so the latest position is kept even when a present is running
  // and the move is skipped.
  mCursorWantX = x;
  mCursorWantY = y;
  // Returns instead of waiting for the lock while a frame is being presented.
  if (mRedrawing) {
    return;
  }
  CriticalSectionGuard guard(&mLock);
  if (mCursorShown) {
    MoveSoftwareCursor(mPrimary, x, y);
  } else {
    mCursorX = x;
    mCursorY = y;
    DrawSoftwareCursor(mPrimary, true);
  }
}

void DDInterface::DrawSoftwareCursor(IDirectDrawSurface* target, bool screen) {
  CriticalSectionGuard guard(&mLock);
  if (mCursorImage == nullptr || mPrimary == nullptr || mCursorSaved == nullptr || target == nullptr) {
    mCursorShown = false;
    return;
  }
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof(desc);
  mPrimary->GetSurfaceDesc(&desc);
  const Rect primary(0, 0, static_cast<int>(desc.dwWidth), static_cast<int>(desc.dwHeight));

  const Rect area = CursorArea(mCursorX, mCursorY);
  Rect visible = RectIntersection(area, CursorBounds());
  // Offset of the visible part inside the cursor area. In full screen, a pointer at x 10 has its
  // area start at -22, so dx is 22 and 42 columns remain.
  int dx = visible.mX - area.mX;
  int dy = visible.mY - area.mY;
  if (screen) {
    const POINT origin = ClientOrigin();
    visible = Moved(visible, origin.x, origin.y);
  }
  // The background must be saved before anything is drawn, since restoring and moving both rely on
  // it.
  HRESULT hr = Copy(mCursorSaved, Rect(dx, dy, visible.mWidth, visible.mHeight), target, visible);
  // Blt can reject a rectangle that leaves the surface, as when the window is partly off screen.
  // The retry clips to the primary and shifts the offset equally: a left edge at -10 adds 10 to
  // dx.
  if (FAILED(hr)) {
    const Rect clipped = RectIntersection(visible, primary);
    dx += clipped.mX - visible.mX;
    dy += clipped.mY - visible.mY;
    visible = clipped;
    hr = Copy(mCursorSaved, Rect(dx, dy, visible.mWidth, visible.mHeight), target, visible);
  }
  mCursorShown = SUCCEEDED(hr);

  const int rows = mCursorImage->mCelRows;
  if (rows >= 2) {
    // Each draw advances 0.3 of a cel, so a cel lasts three or four draws. Wrapping before the
    // picture is drawn keeps the index below the row count.
    mCursorFrame = static_cast<float>(static_cast<double>(mCursorFrame) + 0.3);
    if (static_cast<int>(mCursorFrame) >= rows) {
      mCursorFrame = 0;
    }
  }
  if (target == mDrawSurface && !mIs3D) {
    DrawCursorPicture(mScreenImage, mCursorX - mCursorAreaWidth / 2, mCursorY - mCursorAreaHeight / 2);
    return;
  }
  // Background and picture are joined off screen and reach the target in one blit, so the cursor
  // does not flicker.
  const Rect part(dx, dy, visible.mWidth, visible.mHeight);
  Copy(mCursorCompose, part, mCursorSaved, part);
  DrawCursorPicture(mCursorComposeImage, 0, 0);
  Copy(target, visible, mCursorCompose, part);
}

// Puts the saved background back at the current position, in buffer coordinates without the window
// origin. Clearing mCursorShown makes a second call do nothing.
void DDInterface::RestoreCursorArea(IDirectDrawSurface* target) {
  CriticalSectionGuard guard(&mLock);
  if (!mCursorShown || mPrimary == nullptr) {
    return;
  }
  const Rect area = CursorArea(mCursorX, mCursorY);
  const Rect visible = RectIntersection(area, Rect(0, 0, mBufferWidth, mBufferHeight));
  Copy(target, visible, mCursorSaved,
       Rect(visible.mX - area.mX, visible.mY - area.mY, visible.mWidth, visible.mHeight));
  mCursorShown = false;
}

// Moves the cursor on the screen without a bare moment in between. mCursorSaved holds the
// background of the old area and mCursorCompose collects that of the new one; the order of the
// copies matters throughout.
void DDInterface::MoveSoftwareCursor(IDirectDrawSurface* target, int x, int y) {
  CriticalSectionGuard guard(&mLock);
  if (mCursorImage == nullptr || mPrimary == nullptr || target == nullptr) {
    mCursorShown = false;
    return;
  }
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof(desc);
  mPrimary->GetSurfaceDesc(&desc);
  const Rect primary(0, 0, static_cast<int>(desc.dwWidth), static_cast<int>(desc.dwHeight));
  const POINT origin = ClientOrigin();

  const Rect oldArea = CursorArea(mCursorX, mCursorY);
  const Rect bounds = CursorBounds();
  const Rect oldVisible = RectIntersection(oldArea, bounds);
  const Rect oldPart(oldVisible.mX - oldArea.mX, oldVisible.mY - oldArea.mY, oldVisible.mWidth,
                     oldVisible.mHeight);
  const Rect oldScreen = Moved(oldVisible, origin.x, origin.y);

  const Rect newArea = CursorArea(x, y);
  const Rect newVisible = RectIntersection(newArea, bounds);
  Rect newPart(newVisible.mX - newArea.mX, newVisible.mY - newArea.mY, newVisible.mWidth, newVisible.mHeight);
  Rect newScreen = Moved(newVisible, origin.x, origin.y);

  if (FAILED(Copy(mCursorCompose, newPart, target, newScreen))) {
    const Rect clipped = RectIntersection(newScreen, primary);
    newPart = Rect(newPart.mX + clipped.mX - newScreen.mX, newPart.mY + clipped.mY - newScreen.mY,
                   clipped.mWidth, clipped.mHeight);
    newScreen = clipped;
    Copy(mCursorCompose, newPart, target, newScreen);
  }

  // Where the areas overlap the screen still shows the old cursor; its true background is saved.
  const Rect overlap =
      RectIntersection(Rect(0, 0, mCursorAreaWidth, mCursorAreaHeight),
                       Rect(x - mCursorX, y - mCursorY, mCursorAreaWidth, mCursorAreaHeight));
  if (overlap.mWidth > 0 || overlap.mHeight > 0) {
    Copy(mCursorCompose, Moved(overlap, mCursorX - x, mCursorY - y), mCursorSaved, overlap);
    // Must follow the copy above, which needs the clean background. With the new picture drawn in,
    // putting the old area back erases the old cursor and already shows the overlapping part of
    // the new one.
    DrawCursorPicture(mCursorSavedImage, x - mCursorX, y - mCursorY);
  }
  Copy(target, oldScreen, mCursorSaved, oldPart);
  const Rect whole(0, 0, mCursorAreaWidth, mCursorAreaHeight);
  // Taken before the picture goes into mCursorCompose, so mCursorSaved again holds background
  // only.
  Copy(mCursorSaved, whole, mCursorCompose, whole);
  DrawCursorPicture(mCursorComposeImage, 0, 0);
  Copy(target, newScreen, mCursorCompose, newPart);
  mCursorX = x;
  mCursorY = y;
}

} // namespace Kivo
