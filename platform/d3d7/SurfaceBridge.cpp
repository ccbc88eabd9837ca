#include "platform/d3d7/SurfaceBridge.h"

#include <atomic>

namespace {
std::atomic<D3DSurfaceQuery> gQuery{nullptr};
} // namespace

void SetD3DSurfaceQuery(D3DSurfaceQuery query) {
  gQuery = query;
}

D3DSurfaceQuery GetD3DSurfaceQuery() {
  return gQuery;
}

bool QueryD3DSurface(IDirectDrawSurface7* surface, D3DSurfaceInfo* info) {
  D3DSurfaceQuery query = gQuery;
  if (surface == nullptr || query == nullptr) {
    return false;
  }
  *info = D3DSurfaceInfo{};
  return query(surface, info);
}
