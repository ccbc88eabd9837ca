/*
 * Cuts a triangle strip to a rectangle and passes the pieces, in fixed point, to span rasterizers
 * looked up by drawing features and pixel format. FillClippedPolygon drives the work: it describes
 * the texture, gathers the feature bits, then takes the strip one triangle at a time through
 * ClipPolygonToRect, ToRaster and SelectSpanRasterizer. Clipping passes pointers around instead of
 * copying vertices, and new corners come from a small per-thread pool. That pool restarts with
 * each triangle, so a clipped result must be converted before the next triangle is clipped.
 */
#include "render/PolygonFill.h"

#include "render/MemoryImage.h"

#include "render/FloatToInt.h"
#include <cmath>

namespace Kivo {

// Two format bits above five feature bits give indexes up to 0x60 | 0x1F = 127. Entries start
// null, and a null entry is skipped.
SpanRasterizer gSpanRasterizers[128] = {};

namespace {

// New vertices made by clipping one triangle: two per pass at most.
constexpr int kEdgePoolSize = 8;
// Clipped polygons point into this pool, so its vertices must not be reused until the polygon has
// been converted.
thread_local PolyVertex tPool[kEdgePoolSize];
thread_local int tPoolUsed = 0;

PolyVertex* NewClipVertex() {
  return tPoolUsed < kEdgePoolSize ? &tPool[tPoolUsed++] : nullptr;
}

// Blends the four 8-bit channels separately and truncates: from 0 to 255 at t 0.5 gives 127. t is
// expected within 0 to 1.
std::uint32_t LerpColor(std::uint32_t outside, std::uint32_t inside, float t) {
  std::uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    float o = static_cast<float>((outside >> shift) & 0xFF);
    float i = static_cast<float>((inside >> shift) & 0xFF);
    result |= (static_cast<std::uint32_t>(o + (i - o) * t) & 0xFF) << shift;
  }
  return result;
}

enum class Edge { Left, Right, Top, Bottom };

// A vertex exactly on the limit counts as inside, so touching an edge creates no new vertex.
template <Edge E> bool Inside(const PolyVertex& v, float limit) {
  if constexpr (E == Edge::Left) {
    return v.x >= limit;
  } else if constexpr (E == Edge::Right) {
    return v.x <= limit;
  } else if constexpr (E == Edge::Top) {
    return v.y >= limit;
  } else {
    return v.y <= limit;
  }
}

// Walks the closed polygon edge by edge, keeping inside vertices and adding one where an edge
// crosses the limit. With A and B inside and C outside, the output is A, B, the crossing on BC and
// the crossing on CA: four from three. `in` must be null-terminated and must not be the same array
// as `out`.
template <Edge E> int ClipPass(const PolyVertex** out, const PolyVertex* const* in, float limit) {
  int count = 0;
  while (in[count] != nullptr) {
    ++count;
  }
  int written = 0;
  // Takes the outside vertex first whichever way the edge is walked, so two triangles sharing an
  // edge compute the same crossing.
  auto cross = [&](const PolyVertex& outside, const PolyVertex& inside) -> bool {
    PolyVertex* v = NewClipVertex();
    if (v == nullptr) {
      return false;
    }
    if constexpr (E == Edge::Left || E == Edge::Right) {
      LerpClipVertexAtX(outside, inside, *v, limit);
    } else {
      LerpClipVertexAtY(outside, inside, *v, limit);
    }
    out[written++] = v;
    return true;
  };
  for (int i = 0; i < count; ++i) {
    const PolyVertex& current = *in[i];
    const PolyVertex& next = *in[(i + 1) % count];
    const bool currentIn = Inside<E>(current, limit);
    const bool nextIn = Inside<E>(next, limit);
    if (currentIn) {
      out[written++] = &current;
      if (!nextIn && !cross(next, current)) {
        break;
      }
    } else if (nextIn && !cross(current, next)) {
      break;
    }
  }
  // Also reached when the pool runs out, so the next pass still finds a terminator.
  out[written] = nullptr;
  return written;
}

int FormatBits(int format) {
  switch (format) {
  case 0x888:
    return 0x20;
  case 0x565:
    return 0x40;
  case 0x555:
    return 0x60;
  default:
    return 0;
  }
}

// Converts to 16.16 fixed point, with u and v scaled from fractions to texels: u 0.5 on a 64-pixel
// source is texel 32, stored as 2097152. Fields without a source or vertex colours stay zero.
RasterVertex ToRaster(const PolyVertex& v, const MemoryImage* source, bool vertexColors) {
  RasterVertex r{};
  r.x = TruncateTo<std::int32_t>(v.x * 65536.0);
  r.y = TruncateTo<std::int32_t>(v.y * 65536.0);
  if (source != nullptr) {
    r.u = TruncateTo<std::int32_t>(v.u * static_cast<float>(source->mWidth) * 65536.0);
    r.v = TruncateTo<std::int32_t>(v.v * static_cast<float>(source->mHeight) * 65536.0);
  }
  if (vertexColors) {
    r.a = static_cast<std::int32_t>((v.color >> 24) & 0xFF) << 16;
    r.r = static_cast<std::int32_t>((v.color >> 16) & 0xFF) << 16;
    r.g = static_cast<std::int32_t>((v.color >> 8) & 0xFF) << 16;
    r.b = static_cast<std::int32_t>(v.color & 0xFF) << 16;
  }
  return r;
}

} // namespace

void LerpClipVertexAtX(const PolyVertex& outside, const PolyVertex& inside, PolyVertex& out, float limit) {
  // The divisor cannot be zero when one vertex is beyond the limit and the other is not. From x
  // -10 to 30 with limit 0, t is 10 / 40 = 0.25.
  const float t = (limit - outside.x) / (inside.x - outside.x);
  // Set to the limit itself, not interpolated, so rounding cannot leave the new vertex outside.
  out.x = limit;
  out.y = outside.y + (inside.y - outside.y) * t;
  out.u = outside.u + (inside.u - outside.u) * t;
  out.v = outside.v + (inside.v - outside.v) * t;
  out.color = LerpColor(outside.color, inside.color, t);
}

void LerpClipVertexAtY(const PolyVertex& outside, const PolyVertex& inside, PolyVertex& out, float limit) {
  const float t = (limit - outside.y) / (inside.y - outside.y);
  out.x = outside.x + (inside.x - outside.x) * t;
  out.y = limit;
  out.u = outside.u + (inside.u - outside.u) * t;
  out.v = outside.v + (inside.v - outside.v) * t;
  out.color = LerpColor(outside.color, inside.color, t);
}

int ClipPolygonLeft(const PolyVertex** out, const PolyVertex* const* in, float limit) {
  return ClipPass<Edge::Left>(out, in, limit);
}
int ClipPolygonRight(const PolyVertex** out, const PolyVertex* const* in, float limit) {
  return ClipPass<Edge::Right>(out, in, limit);
}
int ClipPolygonTop(const PolyVertex** out, const PolyVertex* const* in, float limit) {
  return ClipPass<Edge::Top>(out, in, limit);
}
int ClipPolygonBottom(const PolyVertex** out, const PolyVertex* const* in, float limit) {
  return ClipPass<Edge::Bottom>(out, in, limit);
}

int ClipPolygonToRect(const PolyVertex* triangle[3], const PolyVertex** out, float left, float right,
                      float top, float bottom) {
  // Three vertices plus at most one more per pass, and the terminator.
  const PolyVertex* a[kMaxClipVertices + 1] = {triangle[0], triangle[1], triangle[2], nullptr};
  const PolyVertex* b[kMaxClipVertices + 1];
  out[0] = nullptr;
  tPoolUsed = 0;
  // The passes swap between the two arrays, a to b, b to a, a to b, and the last writes to `out`.
  // An early return leaves `out` empty, as its first entry was cleared above.
  if (ClipPolygonLeft(b, a, left) < 3 || ClipPolygonRight(a, b, right) < 3 || ClipPolygonTop(b, a, top) < 3) {
    return 0;
  }
  int count = ClipPolygonBottom(out, b, bottom);
  if (count < 3) {
    out[0] = nullptr;
    return 0;
  }
  return count;
}

int SelectSpanRasterizer(int features, void* pixels, int pitch, const PolyTexture* texture,
                         const PolyColor* color, int format, const RasterVertex* vertices) {
  // Masking keeps the features clear of the format bits: format 0x888 with textured and blended
  // gives 0x20 | 0x18 = 0x38.
  const int index = FormatBits(format) | (features & 0x1F);
  if (SpanRasterizer rasterizer = gSpanRasterizers[index]) {
    rasterizer(vertices, pixels, pitch, texture, color);
  }
  return index;
}

void FillClippedPolygon(const Rect& clipRect, const Color& color, const PolyVertex* vertices, int vertexCount,
                        MemoryImage* source, void* pixels, int pitch, int format, bool linearBlend,
                        bool vertexColors) {
  if (vertices == nullptr || vertexCount < 3) {
    return;
  }
  const float left = static_cast<float>(clipRect.mX);
  const float top = static_cast<float>(clipRect.mY);
  // The limits are the last pixels inside, so x 0 and width 640 give 639. A zero width puts right
  // below left and everything is clipped away.
  const float right = static_cast<float>(clipRect.mX + clipRect.mWidth - 1);
  const float bottom = static_cast<float>(clipRect.mY + clipRect.mHeight - 1);

  PolyTexture texture;
  int features = 0;
  if (source != nullptr) {
    // Scanned before mHasTrans and mHasAlpha are read below to choose blending.
    source->ScanAlpha();
    texture.bits = source->GetBits();
    if (texture.bits == nullptr || source->mWidth <= 0 || source->mHeight <= 0) {
      return;
    }
    texture.width = source->mWidth;
    texture.height = source->mHeight;
    // A width of 256 gives 16 - 8 = 8; a width of 100 rounds down to 64 and gives 10.
    texture.shift = 16 - static_cast<int>(std::floor(std::log2(static_cast<double>(source->mWidth))));
    // Multiplied in 64 bits because a width of 32768 would already overflow 32 bits before the
    // subtraction.
    texture.maxU = static_cast<std::int32_t>(std::int64_t{source->mWidth} * 65536 - 65536);
    texture.maxV = static_cast<std::int32_t>((std::int64_t{source->mHeight} - 1) * 65536);
    texture.size = source->mWidth * source->mHeight;
    features |= POLY_TEXTURED;
    if (source->mHasTrans || source->mHasAlpha) {
      features |= POLY_BLENDED;
    }
  }
  if (linearBlend) {
    // Linear filtering turns blending on even for an opaque source.
    features |= POLY_BLENDED | POLY_LINEAR;
  }
  if (vertexColors) {
    features |= POLY_VERTEX_COLORS;
  }
  if (!color.IsWhite()) {
    features |= POLY_TINTED;
  }
  const PolyColor polyColor{color.mAlpha, color.mRed, color.mGreen, color.mBlue};

  for (int k = 0; k + 2 < vertexCount; ++k) {
    const PolyVertex* triangle[3] = {&vertices[k], &vertices[k + 1], &vertices[k + 2]};
    // Odd triangles of a strip wind the other way; swapping two vertices gives them the winding of
    // the even ones.
    if (k % 2 == 1) {
      std::swap(triangle[1], triangle[2]);
    }
    const PolyVertex* clipped[kMaxClipVertices + 1];
    const int count = ClipPolygonToRect(triangle, clipped, left, right, top, bottom);
    if (count < 3) {
      continue;
    }
    RasterVertex raster[kMaxClipVertices];
    for (int i = 0; i < count; ++i) {
      raster[i] = ToRaster(*clipped[i], source, vertexColors);
    }
    // A clipped triangle stays convex, so a fan from its first vertex covers it: seven vertices
    // make five triangles.
    for (int i = 2; i < count; ++i) {
      const RasterVertex fan[3] = {raster[0], raster[i - 1], raster[i]};
      SelectSpanRasterizer(features, pixels, pitch, source != nullptr ? &texture : nullptr, &polyColor,
                           format, fan);
    }
  }
}

} // namespace Kivo
