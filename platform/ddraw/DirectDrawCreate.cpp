// The entry points of "ddraw.dll" and the bridge to Direct3D.
#include "platform/ddraw/DDObjects.h"

#include <atomic>

namespace Kivo::dd {

std::uint64_t NextVersion() {
  static std::atomic<std::uint64_t> counter{0};
  return ++counter;
}

std::recursive_mutex& DDMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

namespace {
std::atomic<Direct3DFactory> gDirect3DFactory{nullptr};
}

Direct3DFactory CurrentDirect3DFactory() {
  return gDirect3DFactory.load();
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

} // namespace Kivo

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
  *directDraw = (new Kivo::dd::DirectDrawObject())->V1();
  return DD_OK;
}
