/*
 * Keeps an image's size, cel grid and animation record, and gives the drawing interface its
 * default behaviour. Most drawing operations are empty, so an image that overrides none of them
 * accepts every call and changes nothing. DrawRect and FillRect3DClipped instead forward to
 * FillRect and FillRect3D, so a subclass that supplies those fills gets both as well. Copying and
 * assigning take over the layout, not any drawn content.
 */
#include "render/Image.h"

namespace Kivo {

Image DummyImage;

Image::Image(const Image& other)
    : mWidth(other.mWidth), mHeight(other.mHeight), mCelRows(other.mCelRows), mCelColumns(other.mCelColumns),
      mFrameAnimation(other.mFrameAnimation ? std::make_unique<ImageAnimation>(*other.mFrameAnimation)
                                            : nullptr) {}

Image& Image::operator=(const Image& other) {
  // Without this check, assigning an image to itself would clear its path.
  if (this != &other) {
    mPath.clear();
    mWidth = other.mWidth;
    mHeight = other.mHeight;
    other.CopyCellLayoutTo(this);
  }
  return *this;
}

Image::~Image() = default;

// On failure the output rectangle is left as it was. Cel sizes are whole pixels: a width of 100
// with 3 columns gives cels 33 wide, column 2 starts at 66 and the last pixel column belongs to no
// cel.
bool Image::GetCelRect(int row, int column, Rect& out) const {
  if (row < 0 || row >= mCelRows || column < 0 || column >= mCelColumns) {
    return false;
  }
  int celWidth = GetCellWidth();
  int celHeight = GetCellHeight();
  out = Rect(column * celWidth, row * celHeight, celWidth, celHeight);
  return true;
}

void Image::CopyCellLayoutTo(Image* target) const {
  if (target == nullptr || target == this) {
    return;
  }
  target->mCelColumns = mCelColumns;
  target->mCelRows = mCelRows;
  // The target gets its own copy of the animation, or loses the one it had when this image has
  // none.
  target->mFrameAnimation = mFrameAnimation ? std::make_unique<ImageAnimation>(*mFrameAnimation) : nullptr;
}

void Image::FillRect(const Rect&, const Color&, int) {}

// The sides start one below the top and stop before the bottom row, so corners are not filled
// twice, which would show with a translucent colour. A rectangle at (10, 20) sized 5 x 4 fills x
// 10 to 15 at y 20 and 24, and y 21 to 23 at x 10 and 15.
void Image::DrawRect(const Rect& rect, const Color& color, int drawMode) {
  FillRect(Rect(rect.mX, rect.mY, rect.mWidth + 1, 1), color, drawMode);
  FillRect(Rect(rect.mX, rect.mY + rect.mHeight, rect.mWidth + 1, 1), color, drawMode);
  FillRect(Rect(rect.mX, rect.mY + 1, 1, rect.mHeight - 1), color, drawMode);
  FillRect(Rect(rect.mX + rect.mWidth, rect.mY + 1, 1, rect.mHeight - 1), color, drawMode);
}

void Image::ClearRect(const Rect&) {}
void Image::Blit(Image*, int, int, const Rect&, const Color&, int) {}
void Image::BlitFloat(Image*, float, float, const Rect&, const Rect&, const Color&, int) {}
void Image::BlitRotated(Image*, float, float, const Rect&, const Rect&, const Color&, int, double, float,
                        float) {}
void Image::BlitStretched(Image*, const Rect&, const Rect&, const Rect&, const Color&, int, bool) {}
void Image::BlitTransformed(Image*, float, float, const Matrix3x3&, const Rect&, const Color&, int,
                            const Rect&, bool) {}
void Image::BlitMirrored(Image*, int, int, const Rect&, const Color&, int) {}
void Image::BlitStretchedMirrored(Image*, const Rect&, const Rect&, const Rect&, const Color&, int, bool) {}
void Image::DrawTriangleStrip3D(Image*, const Vertex3D*, int, const Rect&, const Color&, int, float, float,
                                bool) {}
void Image::DrawTriangleStripWrapped3D(Image*, const Vertex3D*, int, const Rect&, const Color&, int, float,
                                       float, bool) {}
void Image::Begin3DTransforms(const _D3DMATRIX&, const _D3DMATRIX&, const _D3DMATRIX&) {}
void Image::End3DTransforms() {}
void Image::FillRect3D(const Rect&, const Color&, int) {}

// The clip can be dropped here because the caller has already cut the rectangle to it.
void Image::FillRect3DClipped(const Rect& rect, const Rect&, const Color& color, int drawMode) {
  FillRect3D(rect, color, drawMode);
}
void Image::DrawTriangleStripDualTexture3D(Image*, const Vertex3D*, int, const Rect&, const Color&, int,
                                           Image*, float, float, bool) {}

} // namespace Kivo
