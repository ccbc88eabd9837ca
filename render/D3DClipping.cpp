// Convex polygons of device vertices cut against one axis-aligned limit at a time.
#include "render/D3DInterface.h"

namespace Kivo {

namespace {

// Mixes the four packed bytes one by one, whatever channel each holds. With t within 0..1 each
// result stays between its two inputs; 255 towards 0 at t = 0.25 gives 191.25, stored as 191.
std::uint32_t LerpColor(std::uint32_t a, std::uint32_t b, float t) {
  // Equal colours skip the arithmetic, so an evenly coloured polygon keeps its exact value at
  // every cut.
  if (a == b) {
    return a;
  }
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int ca = static_cast<int>((a >> shift) & 255);
    const int cb = static_cast<int>((b >> shift) & 255);
    // The value is truncated, so a falling channel lands where a rising one does.
    const int c = static_cast<int>(static_cast<float>(ca) + static_cast<float>(cb - ca) * t);
    out |= (static_cast<std::uint32_t>(c) & 255) << shift;
  }
  return out;
}

float Lerp(float a, float b, float t) {
  return a + (b - a) * t;
}

// Handles the edge from p to c and appends up to two vertices: the crossing point if the edge
// passes the limit, then c if it is inside. p is not appended, because the edge that ended in p
// has dealt with it. Keeping x >= 0 with p at -2 and c at 6 gives t = 2 / 8 = 0.25, so a vertex at
// x = 0 is added, followed by c.
template <class V, class Get, class Mix>
void EdgeStep(const V& p, int selector, float limit, const V& c, VertexList<V>& out, bool keepAtLeast,
              Get get, Mix mix) {
  const float pc = get(p, selector);
  const float cc = get(c, selector);
  // A vertex exactly on the limit counts as inside for the lower limits and outside for the upper
  // ones.
  const bool pin = keepAtLeast ? pc >= limit : pc < limit;
  const bool cin = keepAtLeast ? cc >= limit : cc < limit;
  if (pin != cin) {
    // The divisor cannot be zero, since two equal components would be on the same side. A corner
    // lying exactly on the limit can be appended twice, which only adds a triangle without area.
    out.Append(mix(p, c, (limit - pc) / (cc - pc)));
  }
  if (cin) {
    out.Append(c);
  }
}

// Walks the closed outline once and keeps the vertex order. It only appends, so the caller clears
// out beforehand, and in and out must be different lists.
template <class V, class Step>
void PolygonPass(const VertexList<V>& in, int selector, float limit, VertexList<V>& out, Step step) {
  const int n = in.Count();
  // Fewer than two vertices form no edge, so nothing is appended.
  if (n < 2) {
    return;
  }
  // The closing edge, from the last vertex to the first, goes first so that the first vertex is
  // judged before the edge leaving it.
  step(in[n - 1], selector, limit, in[0], out);
  for (int i = 0; i + 1 < n; ++i) {
    step(in[i], selector, limit, in[i + 1], out);
  }
}

} // namespace

// Position, texture coordinates and colour are mixed; z and the other fields keep the values of a
// through the initial copy.
TLVertex D3DInterface::LerpTLVertex(const TLVertex& a, const TLVertex& b, float t) {
  TLVertex r = a;
  r.x = Lerp(a.x, b.x, t);
  r.y = Lerp(a.y, b.y, t);
  r.u = Lerp(a.u, b.u, t);
  r.v = Lerp(a.v, b.v, t);
  r.diffuse = LerpColor(a.diffuse, b.diffuse, t);
  return r;
}

D3DVertex D3DInterface::LerpVertex(const D3DVertex& a, const D3DVertex& b, float t) {
  D3DVertex r = a;
  r.x = Lerp(a.x, b.x, t);
  r.y = Lerp(a.y, b.y, t);
  r.z = Lerp(a.z, b.z, t);
  r.u = Lerp(a.u, b.u, t);
  r.v = Lerp(a.v, b.v, t);
  r.u2 = Lerp(a.u2, b.u2, t);
  r.v2 = Lerp(a.v2, b.v2, t);
  r.diffuse = LerpColor(a.diffuse, b.diffuse, t);
  return r;
}

// Maps the selector numbers used by the clipping calls to fields; 0 to 4 mean the same here as in
// GetVertexComponent. An unknown number reads as 0 and is not reported.
float D3DInterface::GetTLVertexComponent(const TLVertex& v, int selector) {
  switch (selector) {
  case 0:
    return v.x;
  case 1:
    return v.y;
  case 2:
    return v.z;
  case 3:
    return v.u;
  case 4:
    return v.v;
  default:
    return 0;
  }
}

float D3DInterface::GetVertexComponent(const D3DVertex& v, int selector) {
  switch (selector) {
  case 0:
    return v.x;
  case 1:
    return v.y;
  case 2:
    return v.z;
  case 3:
    return v.u;
  case 4:
    return v.v;
  case 5:
    return v.u2;
  case 6:
    return v.v2;
  default:
    return 0;
  }
}

// Ties the shared edge step to this vertex type's reader and mixer, giving PolygonPass a plain
// function to call for each edge.
void ClipTLEdgeKeepAtLeast(const TLVertex& p, int selector, float limit, const TLVertex& c,
                           VertexList<TLVertex>& out) {
  EdgeStep(p, selector, limit, c, out, true, &D3DInterface::GetTLVertexComponent,
           &D3DInterface::LerpTLVertex);
}

void ClipTLEdgeKeepBelow(const TLVertex& p, int selector, float limit, const TLVertex& c,
                         VertexList<TLVertex>& out) {
  EdgeStep(p, selector, limit, c, out, false, &D3DInterface::GetTLVertexComponent,
           &D3DInterface::LerpTLVertex);
}

void ClipEdgeKeepAtLeast(const D3DVertex& p, int selector, float limit, const D3DVertex& c,
                         VertexList<D3DVertex>& out) {
  EdgeStep(p, selector, limit, c, out, true, &D3DInterface::GetVertexComponent, &D3DInterface::LerpVertex);
}

void ClipEdgeKeepBelow(const D3DVertex& p, int selector, float limit, const D3DVertex& c,
                       VertexList<D3DVertex>& out) {
  EdgeStep(p, selector, limit, c, out, false, &D3DInterface::GetVertexComponent, &D3DInterface::LerpVertex);
}

void ClipTLPolygonKeepAtLeast(const VertexList<TLVertex>& in, int selector, float limit,
                              VertexList<TLVertex>& out) {
  PolygonPass(in, selector, limit, out, &ClipTLEdgeKeepAtLeast);
}

void ClipTLPolygonKeepBelow(const VertexList<TLVertex>& in, int selector, float limit,
                            VertexList<TLVertex>& out) {
  PolygonPass(in, selector, limit, out, &ClipTLEdgeKeepBelow);
}

void ClipPolygonKeepAtLeast(const VertexList<D3DVertex>& in, int selector, float limit,
                            VertexList<D3DVertex>& out) {
  PolygonPass(in, selector, limit, out, &ClipEdgeKeepAtLeast);
}

void ClipPolygonKeepBelow(const VertexList<D3DVertex>& in, int selector, float limit,
                          VertexList<D3DVertex>& out) {
  PolygonPass(in, selector, limit, out, &ClipEdgeKeepBelow);
}

// Cuts the polygon to u and v between 0 and 1, in place. Four passes alternate between the two
// lists, and the even number is what leaves the result in list. The second coordinate pair is
// interpolated along with the cuts but not limited itself.
void D3DInterface::ClipPolygonToUnitUV(VertexList<D3DVertex>& list) {
  VertexList<D3DVertex> work;
  work.Clear();
  ClipPolygonKeepAtLeast(list, 3, 0.0f, work);
  list.Clear();
  ClipPolygonKeepAtLeast(work, 4, 0.0f, list);
  work.Clear();
  ClipPolygonKeepBelow(list, 3, 1.0f, work);
  list.Clear();
  ClipPolygonKeepBelow(work, 4, 1.0f, list);
}

void D3DInterface::DrawClippedPolygon(const Rect& clipRect, const VertexList<TLVertex>& list,
                                      IDirect3DDevice7* device) {
  const float left = static_cast<float>(clipRect.mX);
  const float top = static_cast<float>(clipRect.mY);
  const float right = static_cast<float>(clipRect.mX + clipRect.mWidth);
  const float bottom = static_cast<float>(clipRect.mY + clipRect.mHeight);
  // Works on a copy, so the caller's polygon is unchanged; after the fourth pass the result is
  // back in a.
  VertexList<TLVertex> a(list);
  VertexList<TLVertex> b;
  b.Clear();
  ClipTLPolygonKeepAtLeast(a, 0, left, b);
  a.Clear();
  ClipTLPolygonKeepAtLeast(b, 1, top, a);
  b.Clear();
  ClipTLPolygonKeepBelow(a, 0, right, b);
  a.Clear();
  ClipTLPolygonKeepBelow(b, 1, bottom, a);
  // Fewer than three vertices means that nothing with an area is left inside the rectangle.
  // Cutting a convex polygon at straight limits keeps it convex, so a fan from its first vertex
  // covers it exactly.
  if (a.Count() > 2) {
    CheckD3DResult("DrawPrimitive (Tri) 2",
                   device->DrawPrimitive(D3DPT_TRIANGLEFAN, kTLVertexFormat, a.Data(),
                                         static_cast<DWORD>(a.Count()), 0));
  }
}

} // namespace Kivo
