// The 32-byte vertices of the Direct3D path: the one callers of the 3D-only image operations fill,
// and the two device vertices (flexible formats 0x1C4 and 0x242).
#pragma once

#include <cstdint>

namespace Kivo {

// x, y (y negated), z, the two texture-coordinate pairs and a packed ARGB colour, 0 meaning the call's.
struct Vertex3D {
  float x, y, z, u, v, u2, v2;
  std::uint32_t color;
  Vertex3D() : color(0) {}
};

// Pre-transformed and lit: x, y in screen pixels, rhw 1.
struct TLVertex {
  float x, y, z, rhw;
  std::uint32_t diffuse, specular;
  float u, v;
};

struct D3DVertex {
  float x, y, z;
  std::uint32_t diffuse;
  float u, v, u2, v2;
};

constexpr unsigned kTLVertexFormat = 0x1C4;
constexpr unsigned kD3DVertexFormat = 0x242;

static_assert(sizeof(Vertex3D) == 32 && sizeof(TLVertex) == 32 && sizeof(D3DVertex) == 32);

} // namespace Kivo
