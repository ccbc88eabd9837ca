// The 3D-only operations: strips of depth-carrying vertices in the centred space, y upwards.
#include "render/D3DInterface.h"
#include "render/MemoryImage.h"
#include "render/TextureTiles.h"

#include <algorithm>

namespace Kivo {

// Expands a strip into separate triangles and hands them to DrawList in batches. The strip must
// hold triangleCount + 2 vertices, with x counted from the target's left edge and y negated.
void D3DInterface::DrawStrip(ListKind kind, MemoryImage* image, const Vertex3D* strip, int triangleCount,
                             const Color& color, int drawMode, MemoryImage* second, float tx, float ty) {
  if (triangleCount <= 0) {
    return;
  }
  const float hw = static_cast<float>(mTargetWidth / 2);
  const float hh = static_cast<float>(mTargetHeight / 2);
  // Room for one batch: 100 triangles of three vertices.
  Vertex3D list[300];
  for (int first = 0; first < triangleCount; first += 100) {
    // The last batch takes what is left: 250 triangles go out as 100, 100 and 50.
    const int batch = std::min(100, triangleCount - first);
    for (int k = 0; k < batch; ++k) {
      for (int j = 0; j < 3; ++j) {
        // Triangle n uses strip vertices n, n + 1 and n + 2. The index counts from the start of
        // the strip, so a new batch reads the shared vertices again and no gap opens between
        // batches. The winding still alternates as in the strip; culling by winding would drop
        // every second triangle.
        Vertex3D v = strip[first + k + j];
        // Moves the origin to the middle of the target, on a copy, so the caller's strip is not
        // altered. On an 800 by 600 target, (460, -110) becomes (60, 190).
        v.x -= hw;
        v.y += hh;
        list[3 * k + j] = v;
      }
    }
    DrawList(kind, image, list, batch, color, drawMode, second, tx, ty);
  }
}

// Expects vertices already in the centred space and does not shift them. Strips arrive here after
// DrawStrip has converted them, while the list methods pass the caller's vertices straight on.
void D3DInterface::DrawList(ListKind kind, MemoryImage* image, const Vertex3D* list, int triangleCount,
                            const Color& color, int drawMode, MemoryImage* second, float tx, float ty) {
  if (!BeginFrameScene() || !PrepareImageTexture(image)) {
    return;
  }
  // Only the dual kind needs the second image; without it, or without its texture, nothing is
  // drawn.
  if (kind == ListKind::Dual && (second == nullptr || !PrepareImageTexture(second))) {
    return;
  }
  SetDrawModeBlend(drawMode);
  const std::uint32_t c = PackD3DColor(color);
  switch (kind) {
  case ListKind::Plain:
    image->mTextureTiles->DrawTriangles3D(mDevice, list, triangleCount, c, tx, ty);
    break;
  case ListKind::Wrapped:
    image->mTextureTiles->DrawTrianglesWrapped3D(mDevice, list, triangleCount, c, tx, ty);
    break;
  case ListKind::Dual:
    image->mTextureTiles->DrawTrianglesDualTexture3D(mDevice, list, triangleCount, c, second->mTextureTiles,
                                                     tx, ty);
    break;
  }
}

void D3DInterface::DrawTriangleStrip3D(MemoryImage* image, const Vertex3D* strip, int triangleCount,
                                       const Color& color, int drawMode, float tx, float ty) {
  DrawStrip(ListKind::Plain, image, strip, triangleCount, color, drawMode, nullptr, tx, ty);
}

void D3DInterface::DrawTriangleStripWrapped3D(MemoryImage* image, const Vertex3D* strip, int triangleCount,
                                              const Color& color, int drawMode, float tx, float ty) {
  DrawStrip(ListKind::Wrapped, image, strip, triangleCount, color, drawMode, nullptr, tx, ty);
}

void D3DInterface::DrawTriangleStripDualTexture3D(MemoryImage* image, const Vertex3D* strip,
                                                  int triangleCount, const Color& color, int drawMode,
                                                  MemoryImage* second, float tx, float ty) {
  DrawStrip(ListKind::Dual, image, strip, triangleCount, color, drawMode, second, tx, ty);
}

// Unlike the strip version, this takes centred coordinates, three vertices for each triangle, and
// passes the whole list on in one call.
void D3DInterface::DrawTriangleList3D(MemoryImage* image, const Vertex3D* list, int triangleCount,
                                      const Color& color, int drawMode, float tx, float ty) {
  DrawList(ListKind::Plain, image, list, triangleCount, color, drawMode, nullptr, tx, ty);
}

void D3DInterface::DrawTriangleListWrapped3D(MemoryImage* image, const Vertex3D* list, int triangleCount,
                                             const Color& color, int drawMode, float tx, float ty) {
  DrawList(ListKind::Wrapped, image, list, triangleCount, color, drawMode, nullptr, tx, ty);
}

void D3DInterface::DrawTriangleListDualTexture3D(MemoryImage* image, const Vertex3D* list, int triangleCount,
                                                 const Color& color, int drawMode, MemoryImage* second,
                                                 float tx, float ty) {
  DrawList(ListKind::Dual, image, list, triangleCount, color, drawMode, second, tx, ty);
}

// Saves the device's three matrices and sets new ones until End3DTransforms. There is room for one
// saved set, so the pairs must not nest: a second Begin would overwrite the matrices to be
// restored.
void D3DInterface::Begin3DTransforms(const D3DMATRIX& world, const D3DMATRIX& projection,
                                     const D3DMATRIX& view) {
  if (mDevice == nullptr) {
    return;
  }
  mDevice->SetRenderState(D3DRENDERSTATE_ZENABLE, TRUE);
  mDevice->GetTransform(D3DTRANSFORMSTATE_WORLD, &mSavedWorld);
  mDevice->GetTransform(D3DTRANSFORMSTATE_PROJECTION, &mSavedProjection);
  mDevice->GetTransform(D3DTRANSFORMSTATE_VIEW, &mSavedView);
  // The parameters are const, while SetTransform takes a pointer to a non-const matrix, hence the
  // local copies.
  D3DMATRIX w = world, p = projection, v = view;
  mDevice->SetTransform(D3DTRANSFORMSTATE_WORLD, &w);
  mDevice->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &p);
  mDevice->SetTransform(D3DTRANSFORMSTATE_VIEW, &v);
}

// Must follow a Begin3DTransforms, since it loads whatever that call saved.
void D3DInterface::End3DTransforms() {
  if (mDevice == nullptr) {
    return;
  }
  mDevice->SetTransform(D3DTRANSFORMSTATE_WORLD, &mSavedWorld);
  mDevice->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &mSavedProjection);
  mDevice->SetTransform(D3DTRANSFORMSTATE_VIEW, &mSavedView);
  // Depth testing is switched off, not returned to an earlier state, so the 2D drawing that
  // follows runs without it.
  mDevice->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
}

void D3DInterface::SetScissor(const Rect* clip) {
  if (mDevice == nullptr) {
    return;
  }
  if (clip == nullptr) {
    mDevice->SetRenderState(D3DRENDERSTATE_SCISSORTESTENABLE, FALSE);
    return;
  }
  // A negative width or height is treated as zero, giving an empty rectangle and not one with
  // swapped edges: x = 10 with width -5 has left and right both at 10.
  const RECT r{clip->mX, clip->mY, clip->mX + std::max(clip->mWidth, 0),
               clip->mY + std::max(clip->mHeight, 0)};
  // The rectangle is set before the test is enabled, so the test does not start with an earlier
  // rectangle.
  mDevice->SetScissorRect(&r);
  mDevice->SetRenderState(D3DRENDERSTATE_SCISSORTESTENABLE, TRUE);
}

// Takes the rectangle in screen pixels but emits untransformed vertices, so the matrices in force
// on the device decide where it appears.
void D3DInterface::FillRect3D(const Rect& rect, const Color& color, int drawMode) {
  if (!BeginFrameScene()) {
    return;
  }
  SetDrawModeBlend(drawMode);
  const float X = static_cast<float>(rect.mX - mTargetWidth / 2);
  // B is the bottom edge, because y grows upwards in this space. On an 800 by 600 target, the
  // rectangle (10, 20, 100, 50) gets X = -390 and B = 230, and its top lies at 280.
  const float B = static_cast<float>(mTargetHeight / 2 - rect.mY - rect.mHeight);
  const float w = static_cast<float>(rect.mWidth), h = static_cast<float>(rect.mHeight);
  const std::uint32_t c = PackD3DColor(color);
  // Half a pixel left and up on the screen: y runs upwards here.
  D3DVertex v[4] = {{X - 0.5f, B + 0.5f, 0, c, 0, 0, 0, 0},
                    {X - 0.5f, B + h + 0.5f, 0, c, 0, 0, 0, 0},
                    {X + w - 0.5f, B + 0.5f, 0, c, 0, 0, 0, 0},
                    {X + w - 0.5f, B + h + 0.5f, 0, c, 0, 0, 0, 0}};
  // Both stages are emptied so that the vertex colour alone fills the rectangle.
  CheckD3DResult("SetTexture NULL", mDevice->SetTexture(0, nullptr));
  CheckD3DResult("SetTexture NULL", mDevice->SetTexture(1, nullptr));
  CheckD3DResult("DrawPrimitive3D (Rect)",
                 mDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, kD3DVertexFormat, v, 4, 0));
}

} // namespace Kivo
