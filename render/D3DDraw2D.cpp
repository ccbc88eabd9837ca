// The 2D image operations of the Direct3D path: every blit ends in one of the tiles' two draws.
#include "render/D3DInterface.h"
#include "render/Matrix3x3.h"
#include "render/MemoryImage.h"
#include "render/TextureTiles.h"

namespace Kivo {

// The order matters: the scene has to be open and the image's texture ready before its tiles are
// used. If either fails, the blit is dropped without a report.
void D3DInterface::Blit(MemoryImage* image, float x, float y, const Rect& sourceRect, const Color& color,
                        int drawMode) {
  if (!BeginFrameScene() || !PrepareImageTexture(image)) {
    return;
  }
  SetDrawModeBlend(drawMode);
  image->mTextureTiles->DrawRegion(mDevice, sourceRect, PackD3DColor(color), x, y);
}

// The matrix steps apply in the order written. With a width of 32 and x = 100, the left edge goes
// 0, -32, 32, 132 and the right edge 32, 0, 0, 100, so the picture is flipped yet still fills 100
// to 132.
void D3DInterface::BlitMirrored(MemoryImage* image, float x, float y, const Rect& sourceRect,
                                const Color& color, int drawMode) {
  Matrix3x3 m;
  m.Translate(-static_cast<float>(sourceRect.mWidth), 0);
  m.Scale(-1, 1);
  m.Translate(x, y);
  BlitTransformed(m, image, nullptr, color, drawMode, sourceRect, 0, 0, false);
}

void D3DInterface::BlitFloat(MemoryImage* image, float x, float y, const Rect& sourceRect,
                             const Rect& clipRect, const Color& color, int drawMode) {
  Matrix3x3 m;
  m.Translate(x, y);
  BlitTransformed(m, image, &clipRect, color, drawMode, sourceRect, 0, 0, false);
}

void D3DInterface::BlitStretched(const Rect& destRect, const Rect& sourceRect, MemoryImage* image,
                                 const Rect& clipRect, const Color& color, int drawMode, bool mirror) {
  // The source width and height must not be zero, as both are divisors. A source 64 wide drawn 96
  // wide gives 1.5.
  const float sx = static_cast<float>(destRect.mWidth) / static_cast<float>(sourceRect.mWidth);
  const float sy = static_cast<float>(destRect.mHeight) / static_cast<float>(sourceRect.mHeight);
  Matrix3x3 m;
  if (mirror) {
    // The shift is in source pixels, so it has to come before the scaling. For 64 stretched to 96,
    // the left edge goes 0, -64, 96 and the right edge ends at 0.
    m.Translate(-static_cast<float>(sourceRect.mWidth), 0);
    m.Scale(-sx, sy);
  } else {
    m.Scale(sx, sy);
  }
  m.Translate(static_cast<float>(destRect.mX), static_cast<float>(destRect.mY));
  BlitTransformed(m, image, &clipRect, color, drawMode, sourceRect, 0, 0, false);
}

void D3DInterface::BlitRotated(MemoryImage* image, float x, float y, const Rect& clipRect, const Color& color,
                               int drawMode, float centerX, float centerY, const Rect& sourceRect,
                               double angle) {
  Matrix3x3 m;
  // Moves the centre to the origin, turns, and moves it back with the destination added, so the
  // centre lands on (x + centerX, y + centerY) at any angle.
  m.Translate(-centerX, -centerY);
  m.Rotate(static_cast<float>(angle));
  m.Translate(centerX + x, centerY + y);
  BlitTransformed(m, image, &clipRect, color, drawMode, sourceRect, 0, 0, false);
}

void D3DInterface::BlitTransformed(const Matrix3x3& matrix, MemoryImage* image, const Rect* clipRect,
                                   const Color& color, int drawMode, const Rect& sourceRect, float x, float y,
                                   bool centered) {
  if (!BeginFrameScene() || !PrepareImageTexture(image)) {
    return;
  }
  SetDrawModeBlend(drawMode);
  image->mTextureTiles->DrawTransformed(mDevice, sourceRect, PackD3DColor(color), matrix, clipRect, x, y,
                                        centered);
}

void D3DInterface::FillRect(const Rect& rect, const Color& color, int drawMode) {
  if (!BeginFrameScene()) {
    return;
  }
  SetDrawModeBlend(drawMode);
  const std::uint32_t c = PackD3DColor(color);
  // Direct3D 7 puts pixel centres at whole coordinates, so the edges move back by half a pixel. A
  // rectangle at 10 with width 4 spans 9.5 to 13.5 and covers exactly pixels 10 to 13.
  const float l = static_cast<float>(rect.mX) - 0.5f, t = static_cast<float>(rect.mY) - 0.5f;
  const float r = static_cast<float>(rect.mX + rect.mWidth) - 0.5f;
  const float b = static_cast<float>(rect.mY + rect.mHeight) - 0.5f;
  TLVertex v[4] = {
      {l, t, 0, 1, c, 0, 0, 0}, {l, b, 0, 1, c, 0, 0, 0}, {r, t, 0, 1, c, 0, 0, 0}, {r, b, 0, 1, c, 0, 0, 0}};
  // An earlier blit may have left a texture bound, which would mix into the plain colour.
  CheckD3DResult("SetTexture NULL", mDevice->SetTexture(0, nullptr));
  CheckD3DResult("SetTexture NULL", mDevice->SetTexture(1, nullptr));
  CheckD3DResult("DrawPrimitive (Rect)",
                 mDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, kTLVertexFormat, v, 4, 0));
}

} // namespace Kivo
