#include "render/PolygonFill.h"

#include "render/MemoryImage.h"

namespace Kivo {

SpanRasterizer gSpanRasterizers[128] = {};

void FillClippedPolygon(const Rect&, const Color&, const PolyVertex*, int, MemoryImage*, void*, int, int,
                        bool, bool) {}

int ClipPolygonToRect(const PolyVertex* [3], const PolyVertex** out, float, float, float, float) {
  out[0] = nullptr;
  return 0;
}

int ClipPolygonLeft(const PolyVertex** out, const PolyVertex* const*, float) {
  out[0] = nullptr;
  return 0;
}
int ClipPolygonRight(const PolyVertex** out, const PolyVertex* const*, float) {
  out[0] = nullptr;
  return 0;
}
int ClipPolygonTop(const PolyVertex** out, const PolyVertex* const*, float) {
  out[0] = nullptr;
  return 0;
}
int ClipPolygonBottom(const PolyVertex** out, const PolyVertex* const*, float) {
  out[0] = nullptr;
  return 0;
}
void LerpClipVertexAtX(const PolyVertex&, const PolyVertex& inside, PolyVertex& out, float) {
  out = inside;
}
void LerpClipVertexAtY(const PolyVertex&, const PolyVertex& inside, PolyVertex& out, float) {
  out = inside;
}
int SelectSpanRasterizer(int features, void*, int, const PolyTexture*, const PolyColor*, int,
                         const RasterVertex*) {
  return features;
}

} // namespace Kivo
