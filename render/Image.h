// The root of the image hierarchy: size, cel grid, animation record and the virtual drawing
// interface the drawing context calls. The base draws nothing (the outline composes fills).
#pragma once

#include "render/Color.h"
#include "render/DrawMode.h"
#include "render/ImageAnimation.h"
#include "render/Rect.h"

#include <memory>
#include <string>

struct _D3DMATRIX;

namespace Kivo {

class Matrix3x3;
struct Vertex3D;

class Image {
public:
  std::string mPath; // file the picture came from
  int mWidth = 0;
  int mHeight = 0;
  int mCelRows = 1;
  int mCelColumns = 1;
  std::unique_ptr<ImageAnimation> mFrameAnimation;

  Image() = default;
  // Copies size, cel grid and a deep copy of the animation; the path stays empty.
  Image(const Image& other);
  Image& operator=(const Image& other);
  virtual ~Image();

  int GetWidth() const { return mWidth; }
  int GetHeight() const { return mHeight; }
  int GetCellHeight() const { return mCelRows != 0 ? mHeight / mCelRows : 0; }
  int GetCellWidth() const { return mCelColumns != 0 ? mWidth / mCelColumns : 0; }
  // The cel at (row, column); false when the grid has no such cel.
  bool GetCelRect(int row, int column, Rect& out) const;
  void CopyCellLayoutTo(Image* target) const;

  // The drawing interface, in slot order. Rectangles are destination pixels; `source` may be null.
  virtual void FillRect(const Rect& rect, const Color& color, int drawMode);
  // Outline one pixel wider and higher than `rect`, as four FillRect calls.
  virtual void DrawRect(const Rect& rect, const Color& color, int drawMode);
  virtual void ClearRect(const Rect& rect);
  virtual void Blit(Image* source, int x, int y, const Rect& sourceRect, const Color& color, int drawMode);
  virtual void BlitFloat(Image* source, float x, float y, const Rect& sourceRect, const Rect& clipRect,
                         const Color& color, int drawMode);
  virtual void BlitRotated(Image* source, float x, float y, const Rect& sourceRect, const Rect& clipRect,
                           const Color& color, int drawMode, double angle, float centerX, float centerY);
  virtual void BlitStretched(Image* source, const Rect& destRect, const Rect& sourceRect,
                             const Rect& clipRect, const Color& color, int drawMode, bool fast);
  virtual void BlitTransformed(Image* source, float x, float y, const Matrix3x3& matrix, const Rect& clipRect,
                               const Color& color, int drawMode, const Rect& sourceRect, bool linearBlend);
  virtual void BlitMirrored(Image* source, int x, int y, const Rect& sourceRect, const Color& color,
                            int drawMode);
  virtual void BlitStretchedMirrored(Image* source, const Rect& destRect, const Rect& sourceRect,
                                     const Rect& clipRect, const Color& color, int drawMode, bool fast);
  // The 3D-only group: drawn through Direct3D alone, nothing on the software path.
  virtual void DrawTriangleStrip3D(Image* source, const Vertex3D* vertices, int triangleCount,
                                   const Rect& clipRect, const Color& color, int drawMode, float offsetX,
                                   float offsetY, bool linearBlend);
  virtual void DrawTriangleStripWrapped3D(Image* source, const Vertex3D* vertices, int triangleCount,
                                          const Rect& clipRect, const Color& color, int drawMode,
                                          float offsetX, float offsetY, bool linearBlend);
  virtual void Begin3DTransforms(const _D3DMATRIX& world, const _D3DMATRIX& projection,
                                 const _D3DMATRIX& view);
  virtual void End3DTransforms();
  virtual void FillRect3D(const Rect& rect, const Color& color, int drawMode);
  // The fill of `rect` (already inside `clip`), drawn where it falls but never outside `clip`.
  virtual void FillRect3DClipped(const Rect& rect, const Rect& clip, const Color& color, int drawMode);
  virtual void DrawTriangleStripDualTexture3D(Image* source, const Vertex3D* vertices, int triangleCount,
                                              const Rect& clipRect, const Color& color, int drawMode,
                                              Image* secondImage, float offsetX, float offsetY,
                                              bool linearBlend);
};

// The 0 x 0 target of a drawing context made without an image; every draw into it does nothing.
extern Image DummyImage;

} // namespace Kivo
