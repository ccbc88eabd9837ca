// The drawing context every draw call receives: it translates and clips positions, picks the
// colour handed to the image (the current colour, or white for uncoloured pictures) and calls the
// destination image's drawing operations.
#pragma once

#include "render/GraphicsState.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct _D3DMATRIX;
struct sQuad;

namespace Kivo {

struct Vertex3D;

// 0 centred in the width, 1 right-aligned, any other value left-aligned (callers pass -1).
using TextJustification = int;

class LazyTransform;
class Matrix3x3;

class Graphics : public GraphicsState {
public:
  std::vector<GraphicsState> stateStack;

  // A null image draws into the dummy image.
  explicit Graphics(Image* destination = nullptr);
  // Copies the state; the copy's stack starts empty.
  Graphics(const Graphics& other);
  Graphics& operator=(const Graphics& other);
  virtual ~Graphics();

  std::unique_ptr<Graphics> Clone() const;
  void PushState();
  void PopState();

  Font* GetFont() const { return font; }
  void SetFont(Font* newFont) { font = newFont; }
  void SetColor(const Color& newColor) { color = newColor; }
  void SetColorARGB(std::uint8_t alpha, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    color = Color(red, green, blue, alpha);
  }
  Color& GetColor() { return color; }
  void SetDrawMode(int mode) { drawMode = mode; }
  int GetDrawMode() const { return drawMode; }
  void SetImageTinting(bool on) { imageTinting = on; }
  bool GetImageTinting() const { return imageTinting; }
  void SetQuickStretch(bool on) { quickStretch = on; }
  void SetSmoothSampling(bool on) { smoothSampling = on; }
  // The colour pictures are drawn with: the current colour when tinting, else white.
  const Color& PictureColor() const { return imageTinting ? color : Color::White; }

  void Translate(int dx, int dy);
  void ClearClip();
  void IntersectClip(int x, int y, int width, int height);

  void ClearRect(int x, int y, int width, int height);
  void FillRect(int x, int y, int width, int height);
  void DrawRect(int x, int y, int width, int height);
  void DrawImage(Image* image, int x, int y);
  void DrawImageRegion(Image* image, int x, int y, const Rect& source);
  void DrawImageMirrored(Image* image, int x, int y, const Rect& source);
  void DrawImageStretched(Image* image, const Rect& dest, const Rect& source);
  void DrawImageStretchedMirrored(Image* image, const Rect& dest, const Rect& source, bool mirror);
  void DrawImageFloat(Image* image, float x, float y, const Rect& source);
  // The centre is relative to the picture's top-left; a null source is the whole image.
  void DrawImageRotated(Image* image, float x, float y, float centerX, float centerY, const Rect* source,
                        double angle);
  void DrawImageWithMatrix(Image* image, const Matrix3x3& matrix, const Rect& source, float x, float y);
  // The source centred on (x, y) through the transform.
  void DrawImageTransformed(Image* image, LazyTransform& transform, const Rect& source, float x, float y);
  void DrawImageNineSlice(Image* image, const Rect& dest);
  void DrawImageNineSliceRegion(Image* image, const Rect& dest, const Rect& source);
  void DrawImageCell(Image* image, int x, int y, int cell);
  void DrawImageCellRowCol(Image* image, int x, int y, int row, int column);
  void DrawImageCellTransformed(Image* image, float x, float y, int column, int row,
                                LazyTransform& transform);
  void DrawImageCellFloat(Image* image, float x, float y, int column, int row, bool mirror);

private:
  int TransX(int x) const;
  int TransY(int y) const;

public:
  // Text through the context's font (GraphicsText.cpp); x and y are untranslated, y the baseline.
  void DrawString(const std::string& text, int x, int y);
  // The old colour is packed 0xAARRGGBB; -1 takes the current colour. Returns the span's width.
  int WriteColoredString(const std::string& text, int x, int y, int width, int justification,
                         bool draw = true, int start = 0, int length = -1, int oldColor = -1);
  // -1 when nothing of the line lies below the character limit.
  int WriteColoredLine(const std::string& text, int x, int y, int width, int justification, int start,
                       int length, int limit, int oldColor);
  // Height of the text block from the rectangle's top; a negative limit draws everything.
  int WriteWrappedText(const Rect& rect, const std::string& text, int lineSpacing = -1,
                       int justification = -1, int* widestLine = nullptr, int limit = -1,
                       int* lastLineWidth = nullptr);
  int MeasureWrappedText(int width, const std::string& text, int lineSpacing = -1);

  // The 3D-only group (Graphics3D.cpp): handed to the destination's 3D operations, which only the
  // Direct3D route carries out. Quad columns and rows count from 1.
  void DrawTriangleStrip3D(Image* image, const Vertex3D* vertices, int triangleCount);
  void DrawTriangleStripWrapped3D(Image* image, const Vertex3D* vertices);
  void DrawTriangleStripDualTexture3D(Image* image, const Vertex3D* vertices, Image* secondImage);
  void DrawCellQuad(Image* image, const sQuad& quad, int column, int row);
  void DrawQuadPartial(Image* image, const sQuad& quad, float fraction);
  void DrawDualTextureQuad(Image* image, Image* secondImage, const sQuad& quad, float left, float top,
                           float right, float bottom);
  void DrawQuadTextureOffset(Image* image, const sQuad& quad, float du, float dv);
  void FillRect3D(int x, int y, int width, int height);
  void Begin3DTransforms(const _D3DMATRIX& world, const _D3DMATRIX& projection, const _D3DMATRIX& view);
  void End3DTransforms();
};

} // namespace Kivo
