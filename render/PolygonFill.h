// The software polygon fill behind the matrix blit: clips each triangle of a strip to the clip
// rectangle, converts it to fixed point, fans it and hands each triangle to a span rasterizer
// chosen by its features and the destination format. The table holds no rasterizers, so nothing
// is drawn; the set-up and clipping are complete.
#pragma once

#include "render/Color.h"
#include "render/Rect.h"

#include <cstdint>

namespace Kivo {

class MemoryImage;

struct PolyVertex {
  float x = 0, y = 0;      // destination pixels
  float u = 0, v = 0;      // 0..1 across the source
  std::uint32_t color = 0; // ARGB; 0: none of its own
};

// x, y in 16.16; u, v in 16.16 texels; colour channels << 16.
struct RasterVertex {
  std::int32_t x, y, u, v, a, r, g, b;
};

struct PolyTexture {
  const std::uint32_t* bits = nullptr;
  int shift = 0;         // 16 - floor(log2(width))
  std::int32_t maxU = 0; // width * 65536 - 65536
  std::int32_t maxV = 0; // (height - 1) * 65536
  int width = 0;
  int size = 0; // width * height
  int height = 0;
};

struct PolyColor {
  int a = 0, r = 0, g = 0, b = 0;
};

enum PolyFeature : int {
  POLY_TEXTURED = 0x10,
  POLY_BLENDED = 0x08,
  POLY_VERTEX_COLORS = 0x04,
  POLY_TINTED = 0x02,
  POLY_LINEAR = 0x01,
};

using SpanRasterizer = void (*)(const RasterVertex* vertices, void* pixels, int pitch,
                                const PolyTexture* texture, const PolyColor* color);

// Most vertices a clipped triangle can have (one more per clip pass).
constexpr int kMaxClipVertices = 7;

// 128 entries indexed by format bits | feature bits; all empty in this engine.
extern SpanRasterizer gSpanRasterizers[128];

// Draws the vertices as a triangle strip; nothing for fewer than three.
void FillClippedPolygon(const Rect& clipRect, const Color& color, const PolyVertex* vertices, int vertexCount,
                        MemoryImage* source, void* pixels, int pitch, int format, bool linearBlend,
                        bool vertexColors);
// Clips one triangle (three vertices) to [left, right] x [top, bottom], edges inclusive. The
// output (kMaxClipVertices + 1 entries) holds pointers to the input or to the clip pool,
// null-terminated; returns its count, 0 when fewer than three remain. The pool is per thread and
// reused by the next triangle.
int ClipPolygonToRect(const PolyVertex* triangle[3], const PolyVertex** out, float left, float right,
                      float top, float bottom);
int ClipPolygonLeft(const PolyVertex** out, const PolyVertex* const* in, float limit);
int ClipPolygonRight(const PolyVertex** out, const PolyVertex* const* in, float limit);
int ClipPolygonTop(const PolyVertex** out, const PolyVertex* const* in, float limit);
int ClipPolygonBottom(const PolyVertex** out, const PolyVertex* const* in, float limit);
void LerpClipVertexAtX(const PolyVertex& outside, const PolyVertex& inside, PolyVertex& out, float limit);
void LerpClipVertexAtY(const PolyVertex& outside, const PolyVertex& inside, PolyVertex& out, float limit);
// Index = format bits (0x888: 0x20, 0x565: 0x40, 0x555: 0x60, else 0) | features; returns the index.
int SelectSpanRasterizer(int features, void* pixels, int pitch, const PolyTexture* texture,
                         const PolyColor* color, int format, const RasterVertex* vertices);

} // namespace Kivo
