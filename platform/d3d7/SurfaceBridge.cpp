/*
 * Keeps a process-wide list of owners with recorded draws, each with its flush callback and
 * registering thread, and holds the query that describes surfaces. A flush runs the callbacks
 * registered on the calling thread. A mutex guards the list, and an atomic copy of its size lets a
 * flush return without locking when nothing is pending.
 */
#include "platform/d3d7/SurfaceBridge.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {
std::atomic<D3DSurfaceQuery> gQuery{nullptr};

struct PendingDraws {
  void* owner;
  void (*flush)(void*);
  std::thread::id thread;
};

std::mutex gPendingMutex;
std::vector<PendingDraws> gPending;
std::atomic<int> gPendingCount{0};
} // namespace

void RegisterPendingD3DDraws(void* owner, void (*flush)(void* owner)) {
  std::lock_guard lock(gPendingMutex);
  // Registering an owner again changes nothing: its first callback and thread stay.
  for (const PendingDraws& p : gPending) {
    if (p.owner == owner) {
      return;
    }
  }
  gPending.push_back({owner, flush, std::this_thread::get_id()});
  gPendingCount = static_cast<int>(gPending.size());
}

void UnregisterPendingD3DDraws(void* owner) {
  std::lock_guard lock(gPendingMutex);
  std::erase_if(gPending, [owner](const PendingDraws& p) { return p.owner == owner; });
  gPendingCount = static_cast<int>(gPending.size());
}

void FlushPendingD3DDraws() {
  if (gPendingCount.load(std::memory_order_acquire) == 0) {
    return;
  }
  // Copied out so that the callbacks run without the mutex, which is not recursive: a callback
  // that unregisters its owner locks it again.
  std::vector<PendingDraws> mine;
  {
    std::lock_guard lock(gPendingMutex);
    const std::thread::id self = std::this_thread::get_id();
    for (const PendingDraws& p : gPending) {
      if (p.thread == self) {
        mine.push_back(p);
      }
    }
  }
  // Each flush unregisters its owner.
  for (const PendingDraws& p : mine) {
    p.flush(p.owner);
  }
}

void SetD3DSurfaceQuery(D3DSurfaceQuery query) {
  gQuery = query;
}

D3DSurfaceQuery GetD3DSurfaceQuery() {
  return gQuery;
}

bool QueryD3DSurface(IDirectDrawSurface7* surface, D3DSurfaceInfo* info) {
  // Read once, so the pointer tested for null is the one called.
  D3DSurfaceQuery query = gQuery;
  if (surface == nullptr || query == nullptr) {
    return false;
  }
  *info = D3DSurfaceInfo{};
  return query(surface, info);
}
