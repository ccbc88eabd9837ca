/*
 * Draws rectangles and pictures on a destination image. Drawing calls add the current translation
 * to their coordinates and hand the work to destImage; some cut the area to clipRect here, others
 * pass the clip down with the call. The state lives in GraphicsState, which is what PushState
 * saves and what a copy takes over. The nine-slice code relies on such copies to narrow the clip
 * for each band, and the cell calls look up a rectangle in the picture's grid and pass it to the
 * general picture calls.
 */
#include "render/Graphics.h"

#include "render/FloatToInt.h"
#include "render/Image.h"
#include "render/LazyTransform.h"

#include <algorithm>

#include "render/DDImage.h"

namespace Kivo {

namespace {

// Device images on a Direct3D display draw through Direct3D.
bool ImageDrawsThroughD3D(Image* image) {
  return DDImage::ImageUsesD3D(image);
}

// Negative sizes count as empty too, so none of them reaches a blit.
bool IsEmpty(const Rect& r) {
  return r.mWidth <= 0 || r.mHeight <= 0;
}

} // namespace

// A null destination is replaced by DummyImage, so the drawing methods can use destImage without a
// test. The clip starts as the whole destination.
Graphics::Graphics(Image* destination) {
  destImage = destination != nullptr ? destination : &DummyImage;
  clipRect = Rect(0, 0, destImage->GetWidth(), destImage->GetHeight());
  destIs3D = destImage != &DummyImage && ImageDrawsThroughD3D(destImage);
}

// Only the current state is copied. The new object starts with an empty stack and cannot pop what
// was pushed on the other.
Graphics::Graphics(const Graphics& other) : GraphicsState(other) {}

// The saved states belong to the state being replaced, so they are dropped. Without the self test,
// assigning an object to itself would lose its stack.
Graphics& Graphics::operator=(const Graphics& other) {
  if (this != &other) {
    static_cast<GraphicsState&>(*this) = other;
    stateStack.clear();
  }
  return *this;
}

Graphics::~Graphics() = default;

std::unique_ptr<Graphics> Graphics::Clone() const {
  return std::make_unique<Graphics>(*this);
}

void Graphics::PushState() {
  stateStack.push_back(static_cast<const GraphicsState&>(*this));
}

// A pop without a matching push leaves the state as it is.
void Graphics::PopState() {
  if (stateStack.empty()) {
    return;
  }
  static_cast<GraphicsState&>(*this) = stateStack.back();
  stateStack.pop_back();
}

// The translation may hold a fraction, and the sum is cut only at the end: 2.5 plus 3 gives pixel
// 5.
int Graphics::TransX(int x) const {
  return TruncateToInt(transX + static_cast<float>(x));
}
int Graphics::TransY(int y) const {
  return TruncateToInt(transY + static_cast<float>(y));
}

void Graphics::Translate(int dx, int dy) {
  transX += static_cast<float>(dx);
  transY += static_cast<float>(dy);
}

// Goes back to the full destination whatever the translation, undoing every narrowing made in this
// state. To return to an outer clip, use PushState and PopState.
void Graphics::ClearClip() {
  clipRect = Rect(0, 0, destImage->GetWidth(), destImage->GetHeight());
}

// Can only shrink the clip. The result is kept in destination pixels, so a later Translate does
// not move it.
void Graphics::IntersectClip(int x, int y, int width, int height) {
  clipRect = RectIntersection(clipRect, Rect(TransX(x), TransY(y), width, height));
}

void Graphics::ClearRect(int x, int y, int width, int height) {
  destImage->ClearRect(RectIntersection(Rect(TransX(x), TransY(y), width, height), clipRect));
}

void Graphics::FillRect(int x, int y, int width, int height) {
  if (color.mAlpha == 0) {
    return;
  }
  destImage->FillRect(RectIntersection(Rect(TransX(x), TransY(y), width, height), clipRect), color, drawMode);
}

// The outline covers one pixel more than the given size each way: width 10 and height 5 touch
// columns 0 to 10 and rows 0 to 5. The image's DrawRect gets no clip, so it is used only when the
// whole outline is visible; otherwise four fills do the work, each clipped by FillRect.
void Graphics::DrawRect(int x, int y, int width, int height) {
  if (color.mAlpha == 0) {
    return;
  }
  Rect outline(TransX(x), TransY(y), width + 1, height + 1);
  if (RectIntersection(outline, clipRect) == outline) {
    destImage->DrawRect(Rect(outline.mX, outline.mY, width, height), color, drawMode);
    return;
  }
  FillRect(x, y, width + 1, 1);
  FillRect(x, y + height, width + 1, 1);
  // The sides leave out the corner rows, which would otherwise be blended twice with a translucent
  // colour. For height 5 they cover rows 1 to 4.
  FillRect(x, y + 1, 1, height - 1);
  FillRect(x + width, y + 1, 1, height - 1);
}

void Graphics::DrawImage(Image* image, int x, int y) {
  if (image == nullptr) {
    return;
  }
  int X = TransX(x);
  int Y = TransY(y);
  // What the clip removes at the left or top must also be skipped in the source. With X at -3, a
  // picture 10 wide and a clip from 0, drawing starts at 0 with source column 3 and width 7.
  Rect r = RectIntersection(Rect(X, Y, image->GetWidth(), image->GetHeight()), clipRect);
  if (IsEmpty(r)) {
    return;
  }
  destImage->Blit(image, r.mX, r.mY, Rect(r.mX - X, r.mY - Y, r.mWidth, r.mHeight), PictureColor(), drawMode);
}

namespace {

// Source rectangles reaching outside the picture would make the unclipped blitters read outside it.
bool SourceInside(const Image& image, const Rect& source) {
  // The sums are made in long long so that large values cannot wrap and pass. A source that ends
  // exactly at the picture's edge is inside.
  return source.mX >= 0 && source.mY >= 0 && source.mWidth >= 0 && source.mHeight >= 0 &&
         static_cast<long long>(source.mX) + source.mWidth <= image.GetWidth() &&
         static_cast<long long>(source.mY) + source.mHeight <= image.GetHeight();
}

} // namespace

// A source that reaches outside the picture draws nothing at all; it is not trimmed.
void Graphics::DrawImageRegion(Image* image, int x, int y, const Rect& source) {
  if (image == nullptr || !SourceInside(*image, source)) {
    return;
  }
  int X = TransX(x);
  int Y = TransY(y);
  Rect r = RectIntersection(Rect(X, Y, source.mWidth, source.mHeight), clipRect);
  if (IsEmpty(r)) {
    return;
  }
  destImage->Blit(image, r.mX, r.mY, Rect(source.mX + r.mX - X, source.mY + r.mY - Y, r.mWidth, r.mHeight),
                  PictureColor(), drawMode);
}

void Graphics::DrawImageMirrored(Image* image, int x, int y, const Rect& source) {
  if (image == nullptr || !SourceInside(*image, source)) {
    return;
  }
  int X = TransX(x);
  int Y = TransY(y);
  Rect r = RectIntersection(Rect(X, Y, source.mWidth, source.mHeight), clipRect);
  if (IsEmpty(r)) {
    return;
  }
  // Pixels clipped at the left of the screen come from the right end of a mirrored source. For a
  // source at 0 with width 10 and three pixels clipped at the left, the cut starts at 10 - 3 - 7 =
  // 0 and keeps columns 0 to 6.
  Rect cut(source.mX + source.mWidth - (r.mX - X) - r.mWidth, source.mY + r.mY - Y, r.mWidth, r.mHeight);
  destImage->BlitMirrored(image, r.mX, r.mY, cut, PictureColor(), drawMode);
}

void Graphics::DrawImageStretched(Image* image, const Rect& dest, const Rect& source) {
  if (image == nullptr) {
    return;
  }
  Rect d(TransX(dest.mX), TransY(dest.mY), dest.mWidth, dest.mHeight);
  // The clip is passed down and the source left whole, because under scaling a clip edge can fall
  // between two source pixels.
  destImage->BlitStretched(image, d, source, clipRect, PictureColor(), drawMode, quickStretch);
}

void Graphics::DrawImageStretchedMirrored(Image* image, const Rect& dest, const Rect& source, bool mirror) {
  if (!mirror) {
    DrawImageStretched(image, dest, source);
    return;
  }
  if (image == nullptr) {
    return;
  }
  Rect d(TransX(dest.mX), TransY(dest.mY), dest.mWidth, dest.mHeight);
  destImage->BlitStretchedMirrored(image, d, source, clipRect, PictureColor(), drawMode, quickStretch);
}

// The position keeps its fraction all the way to the blit, unlike in the calls that go through
// TransX and TransY.
void Graphics::DrawImageFloat(Image* image, float x, float y, const Rect& source) {
  if (image == nullptr) {
    return;
  }
  destImage->BlitFloat(image, transX + x, transY + y, source, clipRect, PictureColor(), drawMode);
}

void Graphics::DrawImageRotated(Image* image, float x, float y, float centerX, float centerY,
                                const Rect* source, double angle) {
  if (image == nullptr) {
    return;
  }
  Rect whole(0, 0, image->GetWidth(), image->GetHeight());
  // The centre is not translated, as it is measured from the picture's corner:
  // DrawImageTransformed passes half the source size.
  destImage->BlitRotated(image, transX + x, transY + y, source != nullptr ? *source : whole, clipRect,
                         PictureColor(), drawMode, angle, centerX, centerY);
}

void Graphics::DrawImageWithMatrix(Image* image, const Matrix3x3& matrix, const Rect& source, float x,
                                   float y) {
  if (image == nullptr) {
    return;
  }
  destImage->BlitTransformed(image, transX + x, transY + y, matrix, clipRect, PictureColor(), drawMode,
                             source, smoothSampling);
}

// Draws with the source's centre at (x, y), using the simplest call that can do it. The rotation
// branch reads only the angle and the scale branch only the two factors, so a transform that
// combines them must be marked complex to be drawn in full.
void Graphics::DrawImageTransformed(Image* image, LazyTransform& transform, const Rect& source, float x,
                                    float y) {
  if (image == nullptr) {
    return;
  }
  if (transform.complex || ImageDrawsThroughD3D(destImage)) {
    DrawImageWithMatrix(image, transform.GetMatrix(), source, x, y);
    return;
  }
  float hw = static_cast<float>(source.mWidth) * 0.5f;
  float hh = static_cast<float>(source.mHeight) * 0.5f;
  if (transform.hasRotation) {
    DrawImageRotated(image, x - hw + 0.5f, y - hh + 0.5f, hw, hh, &source, transform.angle);
  } else if (transform.hasScale) {
    float sx = transform.scaleX;
    float sy = transform.scaleY;
    if (sx == -1.0f && sy == 1.0f) {
      DrawImageMirrored(image, TruncateToInt(x - hw + 0.5f), TruncateToInt(y - hh + 0.5f), source);
      return;
    }
    // Only a factor of exactly -1 counts as a mirror here, and the width then stays unscaled. A 20
    // by 10 source at (50, 50) with scales 2 and 1 gives sw 20 and sh 5, so the destination is
    // (30, 45, 40, 10).
    bool mirror = sx == -1.0f;
    float sw = mirror ? hw : sx * hw;
    float sh = sy * hh;
    Rect dest(TruncateToInt(x - sw), TruncateToInt(y - sh), TruncateToInt(2.0f * sw),
              TruncateToInt(2.0f * sh));
    DrawImageStretchedMirrored(image, dest, source, mirror);
  } else {
    DrawImageFloat(image, x - hw + 0.5f, y - hh + 0.5f, source);
  }
}

void Graphics::DrawImageNineSlice(Image* image, const Rect& dest) {
  if (image == nullptr) {
    return;
  }
  DrawImageNineSliceRegion(image, dest, Rect(0, 0, image->GetWidth(), image->GetHeight()));
}

namespace {

// Geometry beyond this is refused: the tile arithmetic stays far from int overflow.
constexpr int kMaxNineSliceExtent = 1 << 28;

// The tiles [first, last) of a row of `count` tiles of `size` pixels starting at destination
// `origin` that can touch [clipStart, clipStart + clipLength); the others would draw nothing.
void VisibleTiles(long long origin, int size, int count, int clipStart, int clipLength, int& first,
                  int& last) {
  // Division cuts towards zero, so a tile of margin is added at each end before clamping. With
  // origin 0, size 10, eight tiles and a clip from 25 to 45, the range is tiles 1 to 5; tiles 2 to
  // 4 are visible and the clip removes the others.
  long long lo = (static_cast<long long>(clipStart) - origin) / size - 1;
  long long hi = (static_cast<long long>(clipStart) + clipLength - origin) / size + 2;
  first = static_cast<int>(std::clamp<long long>(lo, 0, count));
  last = static_cast<int>(std::clamp<long long>(hi, 0, count));
}

} // namespace

// Draws the corners once at their own size and repeats the edges and the middle to fill the rest,
// without scaling.
void Graphics::DrawImageNineSliceRegion(Image* image, const Rect& dest, const Rect& source) {
  if (image == nullptr || source.mWidth <= 0 || source.mHeight <= 0) {
    return;
  }
  for (int v :
       {dest.mX, dest.mY, dest.mWidth, dest.mHeight, source.mX, source.mY, source.mWidth, source.mHeight}) {
    if (v > kMaxNineSliceExtent || v < -kMaxNineSliceExtent) {
      return;
    }
  }
  const int sx = source.mX, sy = source.mY, dx = dest.mX, dy = dest.mY, dw = dest.mWidth, dh = dest.mHeight;
  // The middle takes the remainder: 10 splits into 3, 4 and 3, and a width of 1 or 2 is all
  // middle. As the source is not empty, mw and mh are at least 1 and can be divided by below.
  const int cw = source.mWidth / 3;
  const int ch = source.mHeight / 3;
  const int mw = source.mWidth - 2 * cw;
  const int mh = source.mHeight - 2 * ch;

  DrawImageRegion(image, dx, dy, Rect(sx, sy, cw, ch));
  DrawImageRegion(image, dx + dw - cw, dy, Rect(sx + cw + mw, sy, cw, ch));
  DrawImageRegion(image, dx, dy + dh - ch, Rect(sx, sy + ch + mh, cw, ch));
  DrawImageRegion(image, dx + dw - cw, dy + dh - ch, Rect(sx + cw + mw, sy + ch + mh, cw, ch));

  // Rounded up so that a part tile fills the end. With dw 25, cw 3 and mw 4, the 19 pixels between
  // the corners need five tiles, the last showing three columns.
  const int columns = (dw - 2 * cw + mw - 1) / mw;
  const int rows = (dh - 2 * ch + mh - 1) / mh;

  // The copy's narrower clip cuts the last tile before it runs into the right corner, and this
  // object's own clip stays unchanged.
  Graphics band(*this);
  band.IntersectClip(dx + cw, dy, dw - 2 * cw, dh);
  int first = 0, last = 0;
  // The origin is translated because clipRect is in destination pixels. DrawImageRegion below gets
  // untranslated positions, as it adds the translation itself.
  VisibleTiles(TransX(dx + cw), mw, columns, band.clipRect.mX, band.clipRect.mWidth, first, last);
  for (int i = first; i < last; ++i) {
    band.DrawImageRegion(image, dx + cw + i * mw, dy, Rect(sx + cw, sy, mw, ch));
    band.DrawImageRegion(image, dx + cw + i * mw, dy + dh - ch, Rect(sx + cw, sy + ch + mh, mw, ch));
  }
  Graphics sides(*this);
  sides.IntersectClip(dx, dy + ch, dw, dh - 2 * ch);
  VisibleTiles(TransY(dy + ch), mh, rows, sides.clipRect.mY, sides.clipRect.mHeight, first, last);
  for (int j = first; j < last; ++j) {
    sides.DrawImageRegion(image, dx, dy + ch + j * mh, Rect(sx, sy + ch, cw, mh));
    sides.DrawImageRegion(image, dx + dw - cw, dy + ch + j * mh, Rect(sx + cw + mw, sy + ch, cw, mh));
  }
  Graphics centre(*this);
  centre.IntersectClip(dx + cw, dy + ch, dw - 2 * cw, dh - 2 * ch);
  int firstColumn = 0, lastColumn = 0, firstRow = 0, lastRow = 0;
  VisibleTiles(TransX(dx + cw), mw, columns, centre.clipRect.mX, centre.clipRect.mWidth, firstColumn,
               lastColumn);
  VisibleTiles(TransY(dy + ch), mh, rows, centre.clipRect.mY, centre.clipRect.mHeight, firstRow, lastRow);
  for (int i = firstColumn; i < lastColumn; ++i) {
    for (int j = firstRow; j < lastRow; ++j) {
      centre.DrawImageRegion(image, dx + cw + i * mw, dy + ch + j * mh, Rect(sx + cw, sy + ch, mw, mh));
    }
  }
}

// Cells are numbered along the rows: with four columns, cell 6 is row 1, column 2. The column test
// also guards the division.
void Graphics::DrawImageCell(Image* image, int x, int y, int cell) {
  if (image == nullptr || image->mCelColumns <= 0) {
    return;
  }
  DrawImageCellRowCol(image, x, y, cell / image->mCelColumns, cell % image->mCelColumns);
}

void Graphics::DrawImageCellRowCol(Image* image, int x, int y, int row, int column) {
  Rect cel;
  if (image == nullptr || !image->GetCelRect(row, column, cel)) {
    return;
  }
  DrawImageRegion(image, x, y, cel);
}

// Takes the column before the row, the reverse of DrawImageCellRowCol, and (x, y) is the cell's
// centre.
void Graphics::DrawImageCellTransformed(Image* image, float x, float y, int column, int row,
                                        LazyTransform& transform) {
  Rect cel;
  if (image == nullptr || !image->GetCelRect(row, column, cel)) {
    return;
  }
  DrawImageTransformed(image, transform, cel, x, y);
}

// Here (x, y) is the cell's top left corner. A mirrored cell lands on whole pixels, since
// DrawImageMirrored takes ints, while the plain one keeps its fraction.
void Graphics::DrawImageCellFloat(Image* image, float x, float y, int column, int row, bool mirror) {
  Rect cel;
  if (image == nullptr || !image->GetCelRect(row, column, cel)) {
    return;
  }
  if (mirror) {
    DrawImageMirrored(image, TruncateToInt(x), TruncateToInt(y), cel);
  } else {
    DrawImageFloat(image, x, y, cel);
  }
}

} // namespace Kivo
