// The drawing context every draw call receives: it translates and clips positions, picks the
// colour handed to the image (the current colour, or white for uncoloured pictures) and calls the
// destination image's drawing operations.
#pragma once

#include "render/GraphicsState.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Kivo {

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
};

} // namespace Kivo
