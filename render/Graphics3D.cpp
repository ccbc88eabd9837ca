// The 3D-only operations of the drawing context: textured quads, strips, untextured rectangles
// and the 3D transform bracket, handed to the destination image. Only a destination drawn through
// Direct3D carries them out; every other image ignores them.
#include "render/Graphics.h"
#include "render/Image.h"
#include "scene/sQuad.h"

#include "render/Vertex3D.h"

namespace Kivo {

// Vertices are handed over untranslated: the destination receives the translation as an offset
// together with the clip rectangle. The quad methods below end here with two triangles, once they
// have built their four vertices.
void Graphics::DrawTriangleStrip3D(Image* image, const Vertex3D* vertices, int triangleCount) {
  destImage->DrawTriangleStrip3D(image, vertices, triangleCount, clipRect, PictureColor(), drawMode, transX,
                                 transY, smoothSampling);
}

// There is no count parameter: the destination is told to draw two triangles, so the array must
// hold four vertices in strip order.
void Graphics::DrawTriangleStripWrapped3D(Image* image, const Vertex3D* vertices) {
  destImage->DrawTriangleStripWrapped3D(image, vertices, 2, clipRect, PictureColor(), drawMode, transX,
                                        transY, smoothSampling);
}

// Also fixed at two triangles, so four vertices are needed, with u2 and v2 filled in for the
// second image.
void Graphics::DrawTriangleStripDualTexture3D(Image* image, const Vertex3D* vertices, Image* secondImage) {
  destImage->DrawTriangleStripDualTexture3D(image, vertices, 2, clipRect, PictureColor(), drawMode,
                                            secondImage, transX, transY, smoothSampling);
}

// Uses the current colour itself, not PictureColor(), so the tinting switch has no effect here.
void Graphics::FillRect3D(int x, int y, int width, int height) {
  if (color.mAlpha == 0) {
    return;
  }
  // The sum is cut towards zero after the translation is added: transX 10.5 with x 3 gives 13.5,
  // so the rectangle starts at 13. Width and height stay as given.
  Rect rect(static_cast<int>(transX + static_cast<float>(x)),
            static_cast<int>(transY + static_cast<float>(y)), width, height);
  destImage->FillRect3DClipped(RectIntersection(rect, clipRect), clipRect, color, drawMode);
}

void Graphics::Begin3DTransforms(const _D3DMATRIX& world, const _D3DMATRIX& projection,
                                 const _D3DMATRIX& view) {
  destImage->Begin3DTransforms(world, projection, view);
}

void Graphics::End3DTransforms() {
  destImage->End3DTransforms();
}

namespace {

struct Corner {
  float x;
  float y;
};

// Top-left, top-right, bottom-right, bottom-left.
void ReadQuad(const sQuad& quad, Corner (&corners)[4]) {
  for (int i = 0; i < 4; ++i) {
    corners[i] = Corner{quad.corners[i].x, quad.corners[i].y};
  }
}

// Strip order bottom-left, top-left, bottom-right, top-right; y stored negated, z 1, colour 0.
void MakeStrip(const Corner& bl, const Corner& tl, const Corner& br, const Corner& tr, Vertex3D (&v)[4]) {
  // With this order the triangles bottom-left, top-left, bottom-right and top-left, bottom-right,
  // top-right share a diagonal and cover the quad. Every texture table in this file follows the
  // same order.
  const Corner* order[4] = {&bl, &tl, &br, &tr};
  for (int i = 0; i < 4; ++i) {
    v[i] = Vertex3D();
    v[i].x = order[i]->x;
    v[i].y = -order[i]->y;
    v[i].z = 1.0f;
    v[i].u = v[i].v = v[i].u2 = v[i].v2 = 0.0f;
    v[i].color = 0;
  }
}

// The array holds u, v pairs in strip order. It must run after MakeStrip, which resets the texture
// coordinates to 0.
void SetUV(Vertex3D (&v)[4], const float (&uv)[8]) {
  for (int i = 0; i < 4; ++i) {
    v[i].u = uv[2 * i];
    v[i].v = uv[2 * i + 1];
  }
}

} // namespace

void Graphics::DrawCellQuad(Image* image, const sQuad& quad, int column, int row) {
  // The grid is read from the image below, so null has to be stopped here.
  if (image == nullptr) {
    return;
  }
  Corner c[4];
  ReadQuad(quad, c);
  Vertex3D v[4];
  MakeStrip(c[3], c[0], c[2], c[1], v);
  float cu = 1.0f / static_cast<float>(image->mCelColumns);
  float cv = 1.0f / static_cast<float>(image->mCelRows);
  float col = static_cast<float>(column);
  float r = static_cast<float>(row);
  // Columns and rows count from 1, so one cel is subtracted for the left and top edges. With 4
  // columns and 2 rows, column 2 of row 1 spans u 0.25 to 0.5 and v 0 to 0.5.
  const float uv[8] = {col * cu - cu, r * cv, col * cu - cu, r * cv - cv,
                       col * cu,      r * cv, col * cu,      r * cv - cv};
  SetUV(v, uv);
  DrawTriangleStrip3D(image, v, 2);
}

void Graphics::DrawQuadPartial(Image* image, const sQuad& quad, float t) {
  Corner c[4];
  ReadQuad(quad, c);
  const Corner& tl = c[0];
  const Corner& bl = c[3];
  // The right corners slide along the bottom and top edges, and u ends at the same fraction, so
  // the picture is cut off rather than squeezed. For a quad from x 0 to 100, t 0.25 puts the right
  // edge at x 25 and u 0.25. The fraction is not clamped.
  Corner br{bl.x + t * (c[2].x - bl.x), bl.y + t * (c[2].y - bl.y)};
  Corner tr{tl.x + t * (c[1].x - tl.x), tl.y + t * (c[1].y - tl.y)};
  Vertex3D v[4];
  MakeStrip(bl, tl, br, tr, v);
  const float uv[8] = {0.0f, 1.0f, 0.0f, 0.0f, t, 1.0f, t, 0.0f};
  SetUV(v, uv);
  DrawTriangleStrip3D(image, v, 2);
}

void Graphics::DrawDualTextureQuad(Image* image, Image* secondImage, const sQuad& quad, float left, float top,
                                   float right, float bottom) {
  Corner c[4];
  ReadQuad(quad, c);
  Vertex3D v[4];
  MakeStrip(c[3], c[0], c[2], c[1], v);
  const float uv[8] = {0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f};
  SetUV(v, uv);
  // The first image covers the quad in full; the left, top, right and bottom arguments choose only
  // the part of the second image laid over it.
  const float uv2[8] = {left, bottom, left, top, right, bottom, right, top};
  for (int i = 0; i < 4; ++i) {
    v[i].u2 = uv2[2 * i];
    v[i].v2 = uv2[2 * i + 1];
  }
  DrawTriangleStripDualTexture3D(image, v, secondImage);
}

void Graphics::DrawQuadTextureOffset(Image* image, const sQuad& quad, float du, float dv) {
  Corner c[4];
  ReadQuad(quad, c);
  Vertex3D v[4];
  MakeStrip(c[3], c[0], c[2], c[1], v);
  // The window is one whole texture wide and high but shifted: du 0.25 runs u from 0.25 to 1.25.
  // Coordinates beyond 1 are why this goes through the wrapped strip.
  const float uv[8] = {du, dv + 1.0f, du, dv, du + 1.0f, dv + 1.0f, du + 1.0f, dv};
  SetUV(v, uv);
  DrawTriangleStripWrapped3D(image, v);
}

} // namespace Kivo
