/*
 * Cuts a picture into a grid of Direct3D textures and draws parts of it as textured quads or
 * triangles. EnsureTextures compares the picture with the state of the last upload and calls
 * CreateTextures on a difference; that chooses a format, lets BuildGrid lay out the tiles and
 * uploads the pixels. The draw methods need the grid to be ready: DrawRegion and DrawTransformed
 * walk a source rectangle chunk by chunk through MapPointToTile, while the triangle methods share
 * DrawTrianglesOf, which cuts triangles along tile edges. An mFormat of 0 marks the textures as
 * not ready.
 */
#include "render/TextureTiles.h"

#include "render/D3DInterface.h"
#include "render/Matrix3x3.h"
#include "render/MemoryImage.h"

#include <algorithm>
#include <cmath>

namespace Kivo {

namespace {

int BytesPerPixel(int format) {
  switch (format) {
  case 1:
    return 4;
  case 2:
  case 4:
    return 2;
  case 8:
    return 1;
  default:
    return 0;
  }
}

bool Has(int format) {
  return (TextureLimits.Formats & format) != 0;
}

} // namespace

TextureTiles::~TextureTiles() {
  Release();
}

// Textures and palette go back through mSurfaces, the service object remembered by the first
// CreateTextures. Clearing the pointers and the byte count leaves a second call nothing to do.
void TextureTiles::Release() {
  for (TextureTile& tile : mTiles) {
    if (tile.texture != nullptr && mSurfaces != nullptr) {
      mSurfaces->Release(tile.texture);
    }
  }
  mTiles.clear();
  mTextureBytes = 0;
  if (mPalette != nullptr && mSurfaces != nullptr) {
    mSurfaces->Release(mPalette);
  }
  mPalette = nullptr;
}

void TextureTiles::EnsureTextures(MemoryImage* image, IDirect3DDevice7* device,
                                  D3DSurfaceServices* surfaces) {
  // Pixel edits show up through mChangeCount, and the zero format left by a failed or empty build
  // makes each later call try again.
  if (mFormat != 0 && image->mWidth == mWidth && image->mHeight == mHeight &&
      image->mChangeCount == mChangeCount && image->mTextureFlags == mTextureFlags) {
    return;
  }
  CreateTextures(image, device, surfaces);
}

void TextureTiles::CreateTextures(MemoryImage* image, IDirect3DDevice7* device,
                                  D3DSurfaceServices* surfaces) {
  if (mSurfaces == nullptr) {
    mSurfaces = surfaces;
  }
  image->DropSoftwareBuffers();
  image->ScanAlpha();
  int chosen = FormatBit(TextureFormat::A8R8G8B8);
  if (!image->mHasTrans && !image->mHasAlpha && Has(FormatBit(TextureFormat::R5G6B5)) &&
      (image->mTextureFlags & TEXTURE_A8R8G8B8) == 0) {
    chosen = FormatBit(TextureFormat::R5G6B5);
  }
  IDirectDrawPalette* palette = nullptr;
  if (image->mPaletteColors && image->mPaletteIndices && Has(FormatBit(TextureFormat::Palette8))) {
    PaletteEntry entries[256];
    for (int i = 0; i < 256; ++i) {
      const std::uint32_t c = image->mPaletteColors[static_cast<std::size_t>(i)];
      // Splits 0xAARRGGBB into red, green, blue, alpha order: 0x80FF4020 becomes FF, 40, 20, 80.
      entries[i] = {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                    static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 24)};
    }
    if (SUCCEEDED(surfaces->CreatePalette(entries, &palette)) && palette != nullptr) {
      chosen = FormatBit(TextureFormat::Palette8);
    } else {
      palette = nullptr;
      // After one failure the bit is cleared in the shared TextureLimits, so later pictures go
      // straight to a format without a palette.
      TextureLimits.Formats &= ~FormatBit(TextureFormat::Palette8);
    }
  }
  const int a8 = FormatBit(TextureFormat::A8R8G8B8);
  const int a4 = FormatBit(TextureFormat::A4R4G4B4);
  // Only an A8R8G8B8 choice can turn into A4R4G4B4; R5G6B5 and Palette8 stay. With the flag,
  // A4R4G4B4 is taken when it is supported or when A8R8G8B8 is not; without it, just in the latter
  // case.
  if ((image->mTextureFlags & TEXTURE_A4R4G4B4) != 0) {
    if (chosen == a8 && (Has(a4) || !Has(a8))) {
      chosen = a4;
    }
  } else if (chosen == a8 && !Has(a8)) {
    chosen = a4;
  }
  bool create = false;
  // New surfaces are needed when size, format or flags change or when Release has emptied the
  // grid. Otherwise only pixels or palette changed, and the loop below uploads into the tiles that
  // exist.
  if (mWidth != image->mWidth || mHeight != image->mHeight || mFormat != chosen ||
      mTextureFlags != image->mTextureFlags || mTiles.empty()) {
    // Release comes first because it sets mTextureBytes to 0 and drops mPalette; the sizes of
    // palette and tiles are then added from scratch.
    Release();
    mFormat = chosen;
    mTextureFlags = image->mTextureFlags;
    BuildGrid(image);
    create = true;
  }
  // A new palette replaces the old one on the existing tiles too, and is counted once.
  if (mPalette != nullptr && mPalette != palette) {
    surfaces->Release(mPalette);
    mTextureBytes -= 1024;
  }
  mPalette = palette;
  if (mPalette != nullptr) {
    mTextureBytes += 1024;
  }
  if (mTiles.empty()) {
    // A picture without pixels has nothing to draw.
    mFormat = 0;
    return;
  }
  std::size_t index = 0;
  for (int y = 0; y < image->mHeight; y += mTileHeight) {
    // Steps run left to right, then down, the order in which BuildGrid and MapPointToTile index
    // mTiles. Moving by the full tile size gives each tile its origin in the picture.
    for (int x = 0; x < image->mWidth && index < mTiles.size(); x += mTileWidth, ++index) {
      TextureTile& tile = mTiles[index];
      if (create) {
        tile.texture = D3DInterface::CreateTextureSurface(surfaces, device, tile.width, tile.height, chosen);
        if (tile.texture == nullptr) {
          mFormat = 0;
          return;
        }
        mTextureBytes += tile.width * tile.height * BytesPerPixel(chosen);
      }
      if (mPalette != nullptr) {
        surfaces->SetPalette(tile.texture, mPalette);
      }
      D3DInterface::UploadTextureRegion(surfaces, image, tile.texture, x, y, mTileWidth, mTileHeight, chosen);
    }
  }
  mWidth = image->mWidth;
  mHeight = image->mHeight;
  mChangeCount = image->mChangeCount;
  mFormat = chosen;
}

// Four tile sizes are worked out: the full one, one for the right column, one for the bottom row
// and one for the corner where they meet. ComputeTextureTileSize changes its arguments in place,
// so each pair starts from the size wanted.
void TextureTiles::BuildGrid(MemoryImage* image) {
  const int flags = image->mTextureFlags;
  mTileWidth = image->mWidth;
  mTileHeight = image->mHeight;
  D3DInterface::ComputeTextureTileSize(mTileWidth, mTileHeight, false, flags);
  int columnWidth = mTileWidth, columnHeight = mTileHeight;
  const int restX = mTileWidth > 0 ? image->mWidth % mTileWidth : 0;
  if (restX > 0) {
    columnWidth = restX;
    columnHeight = mTileHeight;
    D3DInterface::ComputeTextureTileSize(columnWidth, columnHeight, true, flags);
  }
  int rowWidth = mTileWidth, rowHeight = mTileHeight;
  const int restY = mTileHeight > 0 ? image->mHeight % mTileHeight : 0;
  if (restY > 0) {
    rowWidth = mTileWidth;
    rowHeight = restY;
    D3DInterface::ComputeTextureTileSize(rowWidth, rowHeight, true, flags);
  }
  int lastWidth = columnWidth, lastHeight = rowHeight;
  D3DInterface::ComputeTextureTileSize(lastWidth, lastHeight, true, flags);
  // Rounds up: a picture 300 wide on tiles of 256 gives (300 + 255) / 256 = 2 columns, with restX
  // 44 for the second.
  mColumns = mTileWidth > 0 ? (std::max(image->mWidth, 0) + mTileWidth - 1) / mTileWidth : 0;
  mRows = mTileHeight > 0 ? (std::max(image->mHeight, 0) + mTileHeight - 1) / mTileHeight : 0;
  mTiles.assign(static_cast<std::size_t>(mColumns) * mRows, TextureTile{nullptr, mTileWidth, mTileHeight});
  if (mColumns > 0 && mRows > 0) {
    for (int r = 0; r < mRows; ++r) {
      TextureTile& t = mTiles[static_cast<std::size_t>(r) * mColumns + mColumns - 1];
      t.width = columnWidth;
      t.height = columnHeight;
    }
    // The bottom row is written after the right column and the corner last, since each step
    // overwrites tiles set by the one before.
    for (int c = 0; c < mColumns; ++c) {
      TextureTile& t = mTiles[static_cast<std::size_t>(mRows - 1) * mColumns + c];
      t.width = rowWidth;
      t.height = rowHeight;
    }
    TextureTile& last = mTiles.back();
    last.width = lastWidth;
    last.height = lastHeight;
  }
  // Converts texture coordinates over the whole picture into tile units: 300 / 256 = 1.171875, so
  // u 1 falls 0.171875 into the second column.
  mScaleU = mTileWidth > 0 ? static_cast<float>(image->mWidth) / static_cast<float>(mTileWidth) : 0.0f;
  mScaleV = mTileHeight > 0 ? static_cast<float>(image->mHeight) / static_cast<float>(mTileHeight) : 0.0f;
}

// width and height come in as the wanted size and go out cut to what this tile holds. With tiles
// 256 wide, sourceX 250 and width 20 give localX 250 and right 256, so width becomes 6 and uL
// 250/256; the caller asks again at 256 for the other 14. Both are left unchanged when null is
// returned.
IDirectDrawSurface7* TextureTiles::MapPointToTile(int sourceX, int sourceY, int& width, int& height,
                                                  float& uL, float& vT, float& uR, float& vB) const {
  if (sourceX < 0 || sourceY < 0 || sourceX >= mWidth || sourceY >= mHeight || mTileWidth <= 0 ||
      mTileHeight <= 0) {
    return nullptr;
  }
  const int column = sourceX / mTileWidth;
  const int row = sourceY / mTileHeight;
  // A point beyond the grid has no tile; the chunk is skipped rather than read out of bounds.
  if (column >= mColumns || row >= mRows) {
    return nullptr;
  }
  const TextureTile& tile = mTiles[static_cast<std::size_t>(row) * mColumns + column];
  const int localX = sourceX % mTileWidth;
  const int localY = sourceY % mTileHeight;
  const int right = std::min(localX + width, tile.width);
  const int bottom = std::min(localY + height, tile.height);
  width = right - localX;
  height = bottom - localY;
  uL = static_cast<float>(localX) / static_cast<float>(tile.width);
  vT = static_cast<float>(localY) / static_cast<float>(tile.height);
  uR = static_cast<float>(right) / static_cast<float>(tile.width);
  vB = static_cast<float>(bottom) / static_cast<float>(tile.height);
  return tile.texture;
}

void TextureTiles::DrawRegion(IDirect3DDevice7* device, const Rect& sourceRect, std::uint32_t color, float x,
                              float y) {
  if (sourceRect.mWidth <= 0 || sourceRect.mHeight <= 0) {
    return;
  }
  int sourceY = sourceRect.mY;
  int offsetY = 0;
  int remainingH = sourceRect.mHeight;
  while (remainingH > 0) {
    int sourceX = sourceRect.mX;
    int offsetX = 0;
    int remainingW = sourceRect.mWidth;
    int rowHeight = 0;
    while (remainingW > 0) {
      int w = remainingW, h = remainingH;
      float uL, vT, uR, vB;
      IDirectDrawSurface7* texture = MapPointToTile(sourceX, sourceY, w, h, uL, vT, uR, vB);
      if (texture == nullptr || w <= 0 || h <= 0) {
        // Ends the whole draw. A chunk without width or height would not lower the remaining size,
        // and the loops would never finish.
        return;
      }
      // Direct3D 7 puts pixel centres on whole coordinates, so the half pixel lines up texels with
      // pixels.
      const float left = x - 0.5f + static_cast<float>(offsetX);
      const float top = y - 0.5f + static_cast<float>(offsetY);
      TLVertex v[4] = {{left, top, 0, 1, color, 0, uL, vT},
                       {left, top + static_cast<float>(h), 0, 1, color, 0, uL, vB},
                       {left + static_cast<float>(w), top, 0, 1, color, 0, uR, vT},
                       {left + static_cast<float>(w), top + static_cast<float>(h), 0, 1, color, 0, uR, vB}};
      D3DInterface::CheckD3DResult("SetTexture gTexture", device->SetTexture(0, texture));
      D3DInterface::CheckD3DResult("SetTexture2 0", device->SetTexture(1, nullptr));
      D3DInterface::CheckD3DResult("DrawPrimitive (Tri) 1",
                                   device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kTLVertexFormat, v, 4, 0));
      sourceX += w;
      offsetX += w;
      remainingW -= w;
      rowHeight = h;
    }
    sourceY += rowHeight;
    offsetY += rowHeight;
    remainingH -= rowHeight;
  }
}

void TextureTiles::DrawTransformed(IDirect3DDevice7* device, const Rect& sourceRect, std::uint32_t color,
                                   const Matrix3x3& matrix, const Rect* clipRect, float x, float y,
                                   bool centered) {
  if (sourceRect.mWidth <= 0 || sourceRect.mHeight <= 0) {
    return;
  }
  // Centred drawing puts the origin of the matrix in the middle of the source rectangle: a width
  // of 40 runs from -20 to 20, so a rotation turns about the centre. Otherwise the top left corner
  // is the origin.
  const float startX = centered ? -static_cast<float>(sourceRect.mWidth) / 2 : 0.0f;
  const float startY = centered ? -static_cast<float>(sourceRect.mHeight) / 2 : 0.0f;
  const float d = centered ? 0.0f : 0.5f;
  int sourceY = sourceRect.mY;
  float offsetY = startY;
  int remainingH = sourceRect.mHeight;
  while (remainingH > 0) {
    int sourceX = sourceRect.mX;
    float offsetX = startX;
    int remainingW = sourceRect.mWidth;
    int rowHeight = 0;
    while (remainingW > 0) {
      int w = remainingW, h = remainingH;
      float uL, vT, uR, vB;
      IDirectDrawSurface7* texture = MapPointToTile(sourceX, sourceY, w, h, uL, vT, uR, vB);
      if (texture == nullptr || w <= 0 || h <= 0) {
        return;
      }
      const float corners[4][2] = {{offsetX, offsetY},
                                   {offsetX, offsetY + static_cast<float>(h)},
                                   {offsetX + static_cast<float>(w), offsetY},
                                   {offsetX + static_cast<float>(w), offsetY + static_cast<float>(h)}};
      const float uv[4][2] = {{uL, vT}, {uL, vB}, {uR, vT}, {uR, vB}};
      TLVertex v[4];
      bool needsClip = false;
      for (int i = 0; i < 4; ++i) {
        float p[2];
        matrix.TransformPoint(p, corners[i]);
        v[i] = {p[0] + x - d, p[1] + y - d, 0, 1, color, 0, uv[i][0], uv[i][1]};
        if (clipRect != nullptr) {
          const float right = static_cast<float>(clipRect->mX + clipRect->mWidth);
          const float bottom = static_cast<float>(clipRect->mY + clipRect->mHeight);
          // Right and bottom are excluded, so a corner exactly on them goes to the clipper.
          // Written as a negated test, a NaN coordinate counts as outside too.
          if (!(v[i].x >= static_cast<float>(clipRect->mX) && v[i].x < right &&
                v[i].y >= static_cast<float>(clipRect->mY) && v[i].y < bottom)) {
            needsClip = true;
          }
        }
      }
      D3DInterface::CheckD3DResult("SetTexture gTexture", device->SetTexture(0, texture));
      D3DInterface::CheckD3DResult("SetTexture2 0", device->SetTexture(1, nullptr));
      if (!needsClip) {
        D3DInterface::CheckD3DResult("DrawPrimitive (Tri) 3",
                                     device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kTLVertexFormat, v, 4, 0));
      } else {
        VertexList<TLVertex> polygon;
        // Corners are taken round the outline, 0, 1, 3, 2; the strip order would make a crossed
        // polygon.
        polygon.Append(v[0]);
        polygon.Append(v[1]);
        polygon.Append(v[3]);
        polygon.Append(v[2]);
        D3DInterface::DrawClippedPolygon(*clipRect, polygon, device);
      }
      sourceX += w;
      offsetX += static_cast<float>(w);
      remainingW -= w;
      rowHeight = h;
    }
    sourceY += rowHeight;
    offsetY += static_cast<float>(rowHeight);
    remainingH -= rowHeight;
  }
}

void TextureTiles::DrawTriangles3D(IDirect3DDevice7* device, const Vertex3D* list, int triangleCount,
                                   std::uint32_t color, float tx, float ty) {
  DrawTrianglesOf(Kind::Plain, device, list, triangleCount, color, nullptr, tx, ty);
}

void TextureTiles::DrawTrianglesWrapped3D(IDirect3DDevice7* device, const Vertex3D* list, int triangleCount,
                                          std::uint32_t color, float tx, float ty) {
  DrawTrianglesOf(Kind::Wrapped, device, list, triangleCount, color, nullptr, tx, ty);
}

void TextureTiles::DrawTrianglesDualTexture3D(IDirect3DDevice7* device, const Vertex3D* list,
                                              int triangleCount, std::uint32_t color, TextureTiles* second,
                                              float tx, float ty) {
  DrawTrianglesOf(Kind::Dual, device, list, triangleCount, color, second, tx, ty);
}

// Has two paths: a picture that fits one tile is sent in batches, a larger one is cut triangle by
// triangle against the grid. Both share convert and secondStage, and the wrap mode and second
// stage switched on here are switched off again at the end.
void TextureTiles::DrawTrianglesOf(Kind kind, IDirect3DDevice7* device, const Vertex3D* list,
                                   int triangleCount, std::uint32_t color, TextureTiles* second, float tx,
                                   float ty) {
  if (mTiles.empty() || triangleCount <= 0 ||
      (kind == Kind::Dual && (second == nullptr || second->mTiles.empty()))) {
    return;
  }
  const bool dual = kind == Kind::Dual;
  auto convert = [&](const Vertex3D& in) {
    D3DVertex out;
    // Half a pixel left and up on the screen, as every screen-space draw: y runs upwards here.
    out.x = in.x + tx - 0.5f;
    out.y = in.y + ty + 0.5f;
    out.z = in.z;
    // A vertex colour of 0 means none was given, and the colour of the call is used.
    out.diffuse = in.color != 0 ? in.color : color;
    out.u = in.u * mScaleU;
    out.v = in.v * mScaleV;
    out.u2 = dual ? in.u2 : 0.0f;
    out.v2 = dual ? in.v2 : 0.0f;
    return out;
  };
  // Without a second picture stage 1 is emptied. With one, it reads the second coordinate set, u2
  // and v2, and multiplies alpha, while the colour is its first argument alone.
  auto secondStage = [&]() {
    if (!dual) {
      D3DInterface::CheckD3DResult("SetTexture2 0", device->SetTexture(1, nullptr));
      return;
    }
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    D3DInterface::CheckD3DResult("SetTexture gTexture", device->SetTexture(1, second->mTiles[0].texture));
    device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
  };
  // Wrapping lets coordinates beyond 1 repeat the texture; clamping is set again before returning,
  // as the other draws here leave the address mode alone.
  if (kind == Kind::Wrapped) {
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
  }
  if (mScaleU <= 1 && mScaleV <= 1) {
    D3DInterface::CheckD3DResult("SetTexture gTexture", device->SetTexture(0, mTiles[0].texture));
    secondStage();
    // Room for 100 triangles of 3 vertices. 250 triangles go out as 100, 100 and 50, the last by
    // the test for the final index.
    D3DVertex batch[300];
    int inBatch = 0;
    for (int t = 0; t < triangleCount; ++t) {
      for (int k = 0; k < 3; ++k) {
        batch[inBatch * 3 + k] = convert(list[t * 3 + k]);
      }
      ++inBatch;
      if (inBatch == 100 || t == triangleCount - 1) {
        D3DInterface::CheckD3DResult("DrawPrimitive (TriList)",
                                     device->DrawPrimitive(D3DPT_TRIANGLELIST, kD3DVertexFormat, batch,
                                                           static_cast<DWORD>(inBatch * 3), 0));
        inBatch = 0;
      }
    }
  } else {
    const float firstW = static_cast<float>(mTiles[0].width);
    const float firstH = static_cast<float>(mTiles[0].height);
    for (int t = 0; t < triangleCount; ++t) {
      D3DVertex tri[3];
      float minU = mScaleU, minV = mScaleV, maxU = 0, maxV = 0;
      for (int k = 0; k < 3; ++k) {
        tri[k] = convert(list[t * 3 + k]);
        minU = std::min(minU, tri[k].u);
        minV = std::min(minV, tri[k].v);
        maxU = std::max(maxU, tri[k].u);
        maxV = std::max(maxV, tri[k].v);
      }
      // Finds the tiles the triangle can touch: u from 0.5 to 1.17 gives floor 0 and ceil 2, so
      // columns 0 and 1. The limits keep coordinates outside the picture from indexing past
      // mTiles.
      const int c0 = std::max(static_cast<int>(std::floor(minU)), 0);
      const int c1 = std::min(static_cast<int>(std::ceil(maxU)), mColumns);
      const int r0 = std::max(static_cast<int>(std::floor(minV)), 0);
      const int r1 = std::min(static_cast<int>(std::ceil(maxV)), mRows);
      for (int row = r0; row < r1; ++row) {
        for (int column = c0; column < c1; ++column) {
          const TextureTile& tile = mTiles[static_cast<std::size_t>(row) * mColumns + column];
          VertexList<D3DVertex> polygon;
          for (D3DVertex v : tri) {
            // Shifts the coordinates so that this tile runs from 0 to 1, the range
            // ClipPolygonToUnitUV cuts to.
            v.u -= static_cast<float>(column);
            v.v -= static_cast<float>(row);
            if (dual) {
              v.u2 -= static_cast<float>(column);
              v.v2 -= static_cast<float>(row);
            }
            // The last row and column may have another texture size, so coordinates in full tile
            // units are rescaled. With a full tile of 256 and a last one of 64, pixel 300 is at
            // 1.171875 - 1 = 0.171875, times 256/64 = 0.6875, which is 44/64.
            if (row == mRows - 1) {
              v.v *= firstH / static_cast<float>(tile.height);
            }
            if (column == mColumns - 1) {
              v.u *= firstW / static_cast<float>(tile.width);
            }
            polygon.Append(v);
          }
          D3DInterface::ClipPolygonToUnitUV(polygon);
          // Fewer than three points left means the triangle has no area in this tile. Cutting a
          // triangle to a square leaves a convex polygon, which a fan from its first point fills.
          if (polygon.Count() > 2) {
            D3DInterface::CheckD3DResult("SetTexture gTexture", device->SetTexture(0, tile.texture));
            secondStage();
            D3DInterface::CheckD3DResult("DrawPrimitive (Tri) 4",
                                         device->DrawPrimitive(D3DPT_TRIANGLEFAN, kD3DVertexFormat,
                                                               polygon.Data(),
                                                               static_cast<DWORD>(polygon.Count()), 0));
          }
        }
      }
    }
  }
  if (kind == Kind::Wrapped) {
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
  }
  if (dual) {
    // Left on, the second stage would colour every later draw with an empty texture's white.
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    // Unbinding also drops the device's reference to the second picture's texture.
    D3DInterface::CheckD3DResult("SetTexture2 0", device->SetTexture(1, nullptr));
  }
}

} // namespace Kivo
