// The entry points of "ddraw.dll" and the bridge to Direct3D.
#include "platform/d3d7/SurfaceBridge.h"
#include "platform/ddraw/DDObjects.h"
#include "platform/win32/Kernel.h"

#include <atomic>

namespace Kivo::dd {

// The first value handed out is 1, so a caller can keep 0 to mean that it has seen no version yet.
// The counter is atomic and needs no lock.
std::uint64_t NextVersion() {
  static std::atomic<std::uint64_t> counter{0};
  return ++counter;
}

// Recursive, so a thread that already holds it can call another function that takes it without
// blocking itself.
std::recursive_mutex& DDMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

namespace {

// Null means that no replacement is installed; CurrentDirect3DFactory then chooses MakeDirect3D.
std::atomic<Direct3DFactory> gDirect3DFactory{nullptr};

HRESULT MakeDirect3D(IUnknown* directDraw, void** direct3D) {
  return CreateDirect3D7(directDraw, reinterpret_cast<IDirect3D7**>(direct3D));
}

void NoteRendered(IDirectDrawSurface7* surface, const RECT* areas, int count) {
  NoteDDSurfaceChanged(surface, areas, count);
}

// Asked by a device while it flushes: its own draws are the ones being rendered.
bool ChangedSince(IDirectDrawSurface7* surface, std::uint64_t version, std::vector<RECT>& areas) {
  // Unlike DDSurfaceChangedSince, this does not flush pending draws: the caller is already
  // flushing, and a flush here would enter it again.
  Surface* s = surface != nullptr ? Surface::From(surface) : nullptr;
  if (s == nullptr) {
    return false;
  }
  std::lock_guard lock(DDMutex());
  return s->ChangedSince(version, areas);
}

// Turns the surface's memory description into the form the Direct3D device reads. A false result
// leaves info untouched. The two callbacks let the device report areas it rendered and ask for
// changes made by others.
bool AnswerD3DSurfaceQuery(IDirectDrawSurface7* surface, D3DSurfaceInfo* info) {
  DDSurfaceMemory memory;
  if (!GetDDSurfaceMemory(surface, memory)) {
    return false;
  }
  info->object = memory.object;
  info->bits = memory.bits;
  info->width = memory.width;
  info->height = memory.height;
  info->pitch = memory.pitch;
  info->pixelFlags = memory.format.dwFlags;
  info->bitCount = memory.format.dwRGBBitCount;
  info->redMask = memory.format.dwRBitMask;
  info->greenMask = memory.format.dwGBitMask;
  info->blueMask = memory.format.dwBBitMask;
  // Without DDPF_ALPHAPIXELS the mask may hold leftovers, so it is reported as 0. A 1-5-5-5 format
  // with the flag and mask 0x8000 yields 0x8000; without the flag it yields 0.
  info->alphaMask = (memory.format.dwFlags & DDPF_ALPHAPIXELS) != 0 ? memory.format.dwRGBAlphaBitMask : 0;
  info->caps = memory.caps;
  info->palette = memory.palette;
  info->version = memory.version;
  info->flushesPendingDraws = true;
  info->noteRendered = &NoteRendered;
  info->changedSince = &ChangedSince;
  return true;
}

} // namespace

// The Direct3D device learns of our surfaces when the first DirectDraw object is made, so that
// its own tests can install a query of their own without one.
void ConnectDirect3D() {
  // Later DirectDraw objects skip the call, so a query installed after the first object was made
  // is not replaced.
  static std::once_flag once;
  std::call_once(once, [] { SetD3DSurfaceQuery(&AnswerD3DSurfaceQuery); });
}

Direct3DFactory CurrentDirect3DFactory() {
  // The result is never null. Passing null to SetDirect3DFactory therefore restores the built-in
  // factory.
  Direct3DFactory factory = gDirect3DFactory.load();
  return factory != nullptr ? factory : &MakeDirect3D;
}

} // namespace Kivo::dd

namespace Kivo {

void SetDirect3DFactory(Direct3DFactory factory) {
  dd::gDirect3DFactory.store(factory);
}

bool GetDDSurfaceMemory(IDirectDrawSurface7* surface, DDSurfaceMemory& memory) {
  dd::Surface* s = surface != nullptr ? dd::Surface::From(surface) : nullptr;
  if (s == nullptr) {
    return false;
  }
  std::lock_guard lock(dd::DDMutex());
  s->FillMemory(memory);
  return true;
}

bool GetDDSurfaceMemory(IDirectDrawSurface* surface, DDSurfaceMemory& memory) {
  dd::Surface* s = surface != nullptr ? dd::Surface::From(surface) : nullptr;
  return s != nullptr && GetDDSurfaceMemory(s->V7(), memory);
}

void NoteDDSurfaceChanged(IDirectDrawSurface7* surface) {
  if (dd::Surface* s = surface != nullptr ? dd::Surface::From(surface) : nullptr) {
    std::lock_guard lock(dd::DDMutex());
    s->NoteChanged();
  }
}

// Marks the listed areas under one lock, so no other holder of DDMutex sees part of the list. A
// count of 0 marks nothing; the overload without areas notes a change with no area given.
void NoteDDSurfaceChanged(IDirectDrawSurface7* surface, const RECT* areas, int count) {
  if (dd::Surface* s = surface != nullptr ? dd::Surface::From(surface) : nullptr) {
    std::lock_guard lock(dd::DDMutex());
    for (int i = 0; i < count; ++i) {
      s->NoteChanged(areas[i]);
    }
  }
}

bool DDSurfaceChangedSince(IDirectDrawSurface* surface, std::uint64_t version, std::vector<RECT>& areas,
                           std::uint64_t& now) {
  dd::Surface* s = surface != nullptr ? dd::Surface::From(surface) : nullptr;
  areas.clear();
  now = 0;
  if (s == nullptr) {
    return false;
  }
  // Must come before the version is read: pending draws that finish here are reported through
  // NoteRendered, and reading first would leave them out of now and areas. It also runs before
  // this function takes DDMutex.
  FlushPendingD3DDraws();
  std::lock_guard lock(dd::DDMutex());
  DDSurfaceMemory memory;
  s->FillMemory(memory);
  // The version and the areas are read under the same lock, so a caller can pass now as version
  // next time without losing a change in between.
  now = memory.version;
  return s->ChangedSince(version, areas);
}

HRESULT DDBltAreas(IDirectDrawSurface* dest, const RECT& destRect, IDirectDrawSurface* source,
                   const RECT& sourceRect, const std::vector<RECT>& areas) {
  dd::Surface* d = dest != nullptr ? dd::Surface::From(dest) : nullptr;
  dd::Surface* s = source != nullptr ? dd::Surface::From(source) : nullptr;
  if (d == nullptr || s == nullptr) {
    return DDERR_INVALIDOBJECT;
  }
  return d->CopyAreas(s, sourceRect, destRect, areas);
}

HRESULT DDFlipShowing(IDirectDrawSurface* primary, const std::vector<RECT>& changed) {
  dd::Surface* p = primary != nullptr ? dd::Surface::From(primary) : nullptr;
  return p != nullptr ? p->FlipShowing(changed) : DDERR_INVALIDOBJECT;
}

} // namespace Kivo

// The out pointer is cleared before the remaining checks, so later failures leave it null. A
// non-null driver is refused because there is no choice of display device.
HRESULT WINAPI DirectDrawCreateEx(GUID* driver, LPVOID* directDraw, REFIID iid, IUnknown* outer) {
  if (directDraw == nullptr) {
    return DDERR_INVALIDPARAMS;
  }
  *directDraw = nullptr;
  if (outer != nullptr) {
    return CLASS_E_NOAGGREGATION;
  }
  if (driver != nullptr) {
    return DDERR_INVALIDDIRECTDRAWGUID;
  }
  if (!(iid == IID_IDirectDraw7)) {
    return DDERR_INVALIDPARAMS;
  }
  // Comes before the object is made, so the surface query is in place before any surface of that
  // object can reach a Direct3D device.
  Kivo::dd::ConnectDirect3D();
  *directDraw = (new Kivo::dd::DirectDrawObject())->V7();
  return DD_OK;
}

HRESULT WINAPI DirectDrawCreate(GUID* driver, IDirectDraw** directDraw, IUnknown* outer) {
  if (directDraw == nullptr) {
    return DDERR_INVALIDPARAMS;
  }
  *directDraw = nullptr;
  if (outer != nullptr) {
    return CLASS_E_NOAGGREGATION;
  }
  if (driver != nullptr) {
    return DDERR_INVALIDDIRECTDRAWGUID;
  }
  Kivo::dd::ConnectDirect3D();
  *directDraw = (new Kivo::dd::DirectDrawObject())->V1();
  return DD_OK;
}

namespace {
// The initialiser does the work: it runs during static initialisation and registers both entry
// points under the module name, so lookups by name must wait until then.
const bool gRegistered =
    KivoRegisterModule("ddraw.dll", {{"DirectDrawCreate", reinterpret_cast<FARPROC>(&DirectDrawCreate)},
                                     {"DirectDrawCreateEx", reinterpret_cast<FARPROC>(&DirectDrawCreateEx)}});
} // namespace
