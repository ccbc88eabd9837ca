// The textures of one image: a grid of power-of-two tiles kept in step with the image's pixels,
// and the drawing of source rectangles and triangles across them.
#pragma once

#include "platform/d3d7/D3D7.h"
#include "render/D3DSurfaceServices.h"
#include "render/Rect.h"
#include "render/Vertex3D.h"

#include <cstdint>
#include <vector>

namespace Kivo {

class Matrix3x3;
class MemoryImage;

struct TextureTile {
  IDirectDrawSurface7* texture = nullptr;
  int width = 0;
  int height = 0;
};

class TextureTiles {
public:
  std::vector<TextureTile> mTiles; // row by row
  IDirectDrawPalette* mPalette = nullptr;
  int mWidth = 0;
  int mHeight = 0;
  int mColumns = 0;
  int mRows = 0;
  int mTileWidth = 64;
  int mTileHeight = 64;
  int mChangeCount = 0;
  int mTextureBytes = 0;
  float mScaleU = 0;
  float mScaleV = 0;
  int mFormat = 0; // TextureFormat; 0 means no usable textures
  int mTextureFlags = 0;
  D3DSurfaceServices* mSurfaces = nullptr; // releases the textures and the palette

  TextureTiles() = default;
  TextureTiles(const TextureTiles&) = delete;
  TextureTiles& operator=(const TextureTiles&) = delete;
  ~TextureTiles();

  void Release();
  void EnsureTextures(MemoryImage* image, IDirect3DDevice7* device, D3DSurfaceServices* surfaces);
  void CreateTextures(MemoryImage* image, IDirect3DDevice7* device, D3DSurfaceServices* surfaces);
  void BuildGrid(MemoryImage* image);
  // Null when the point lies outside the grid.
  IDirectDrawSurface7* MapPointToTile(int sourceX, int sourceY, int& width, int& height, float& uL, float& vT,
                                      float& uR, float& vB) const;
  void DrawRegion(IDirect3DDevice7* device, const Rect& sourceRect, std::uint32_t color, float x, float y);
  void DrawTransformed(IDirect3DDevice7* device, const Rect& sourceRect, std::uint32_t color,
                       const Matrix3x3& matrix, const Rect* clipRect, float x, float y, bool centered);

  void DrawTriangles3D(IDirect3DDevice7* device, const Vertex3D* list, int triangleCount, std::uint32_t color,
                       float tx, float ty);
  void DrawTrianglesWrapped3D(IDirect3DDevice7* device, const Vertex3D* list, int triangleCount,
                              std::uint32_t color, float tx, float ty);
  void DrawTrianglesDualTexture3D(IDirect3DDevice7* device, const Vertex3D* list, int triangleCount,
                                  std::uint32_t color, TextureTiles* second, float tx, float ty);

private:
  enum class Kind { Plain, Wrapped, Dual };
  void DrawTrianglesOf(Kind kind, IDirect3DDevice7* device, const Vertex3D* list, int triangleCount,
                       std::uint32_t color, TextureTiles* second, float tx, float ty);
};

} // namespace Kivo
