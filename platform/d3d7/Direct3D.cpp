// The IDirect3D7 object that DirectDraw hands out; it makes HAL devices on DirectDraw surfaces.
#include "platform/d3d7/D3DTestHooks.h"
#include "platform/d3d7/Direct3DDevice.h"
#include "platform/d3d7/SurfaceBridge.h"

#include <cstring>

namespace d3d7 {
namespace {

// Creates devices and answers interface queries together with the DirectDraw object it was made
// from. It holds a reference on that object for its whole life, so DirectDraw cannot disappear
// before it.
class Direct3D final : public IDirect3D7 {
public:
  explicit Direct3D(IUnknown* directDraw) : mDirectDraw(directDraw) {
    if (mDirectDraw != nullptr) {
      mDirectDraw->AddRef();
    }
  }

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) {
      return E_POINTER;
    }
    static constexpr GUID kUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    if (riid == IID_IDirect3D7 || riid == kUnknown) {
      AddRef();
      *object = static_cast<IDirect3D7*>(this);
      return S_OK;
    }
    // Interfaces this object does not know are passed on to DirectDraw, so either object can be
    // asked for the other's interfaces. Without DirectDraw the query fails with a null result.
    if (mDirectDraw != nullptr) {
      return mDirectDraw->QueryInterface(riid, object);
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }

  ULONG AddRef() override { return ++mRefs; }

  ULONG Release() override {
    // The count is kept in a local because the member is gone after delete this.
    const ULONG left = --mRefs;
    if (left == 0) {
      delete this;
    }
    return left;
  }

  HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK7 callback, void* context) override {
    HRESULT hr;
    if (Record("EnumDevices", &hr)) {
      return hr;
    }
    if (callback == nullptr) {
      return DDERR_INVALIDPARAMS;
    }
    // Local arrays give the callback writable strings; they and the description last only until it
    // returns.
    char description[] = "Direct3D HAL";
    char name[] = "Direct3D HAL";
    D3DDEVICEDESC7 desc = CurrentCaps();
    // There is one device to report, so the callback's answer to continue or stop makes no
    // difference.
    callback(description, name, &desc, context);
    return D3D_OK;
  }

  HRESULT CreateDevice(REFGUID device, IDirectDrawSurface7* target, IDirect3DDevice7** result) override {
    HRESULT hr;
    if (Record("CreateDevice", &hr)) {
      return hr;
    }
    if (result == nullptr) {
      return DDERR_INVALIDPARAMS;
    }
    *result = nullptr;
    // Three device kinds are accepted and all lead to the same device class.
    if (!(device == IID_IDirect3DHALDevice || device == IID_IDirect3DTnLHalDevice ||
          device == IID_IDirect3DRGBDevice)) {
      return DDERR_INVALIDPARAMS;
    }
    return Direct3DDevice::Create(this, target, result);
  }

  HRESULT EvictManagedTextures() override {
    HRESULT hr;
    if (Record("EvictManagedTextures", &hr)) {
      return hr;
    }
    return D3D_OK;
  }

private:
  ~Direct3D() override {
    if (mDirectDraw != nullptr) {
      mDirectDraw->Release();
    }
  }

  // Records first and then asks for a fault, so failed calls show up in the record too. The inner
  // call needs its d3d7 prefix because this member hides the free function. True means the caller
  // must return the result at once.
  static bool Record(const char* name, HRESULT* hr) {
    if (Recording()) {
      d3d7::Record({name, {}, {}});
    }
    return InjectedFault(name, hr);
  }

  ULONG mRefs = 1;
  IUnknown* mDirectDraw;
};

} // namespace
} // namespace d3d7

// The new object starts with a count of 1, which belongs to the caller. The fault check sits
// before construction, so an injected failure leaves nothing to release.
HRESULT CreateDirect3D7(IUnknown* directDraw, IDirect3D7** result) {
  if (result == nullptr) {
    return E_POINTER;
  }
  HRESULT hr;
  if (d3d7::InjectedFault("QueryInterface IID_IDirect3D7", &hr)) {
    *result = nullptr;
    return hr;
  }
  *result = new d3d7::Direct3D(directDraw);
  return S_OK;
}
