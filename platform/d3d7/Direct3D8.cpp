// The Direct3D 8 object: only the adapter identity, which names our rasterizer.
#include "platform/d3d7/D3D8.h"
#include "platform/win32/Windows.h"

#include "platform/d3d7/D3DTestHooks.h"

#include <cstring>
#include <unistd.h>

namespace {

constexpr GUID kAdapterGuid = {0x6b1c5f3e, 0x2d4a, 0x4e8b, {0x9a, 0x71, 0x3c, 0x55, 0x0e, 0x8d, 0x42, 0x19}};

// A reference-counted object that describes a single adapter. It keeps no state beyond its count,
// so the identity is put together afresh on each request.
class Direct3D8 final : public IDirect3D8 {
public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) {
      return E_POINTER;
    }
    if (riid == IID_IDirect3D8) {
      // The added reference belongs to the caller, on top of the one held from creation.
      AddRef();
      *object = this;
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++mRefs; }
  ULONG Release() override {
    const ULONG left = --mRefs;
    if (left == 0) {
      delete this;
    }
    return left;
  }
  UINT GetAdapterCount() override { return 1; }

  HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* id) override {
    HRESULT hr;
    if (d3d7::Recording()) {
      d3d7::Record({"GetAdapterIdentifier", {adapter, flags}, {}});
    }
    // Faults come before the argument checks, so a test can force a result even for an adapter
    // number that would be refused.
    if (d3d7::InjectedFault("GetAdapterIdentifier", &hr)) {
      return hr;
    }
    if (adapter != D3DADAPTER_DEFAULT || id == nullptr) {
      return D3DERR_INVALIDCALL;
    }
    // Zeroing also supplies the terminator of the path: readlink writes none, and it is given one
    // byte less than the buffer holds.
    std::memset(id, 0, sizeof(*id));
    // The driver is this program itself: a real file whose date is its build date.
    const ssize_t n = readlink("/proc/self/exe", id->Driver, sizeof(id->Driver) - 1);
    // Covers both an error and an empty result.
    if (n <= 0) {
      std::strcpy(id->Driver, "kivo3d.dll");
    }
    std::strcpy(id->Description, "Kivo Direct3D software rasterizer");
    // Four 16-bit parts, highest first: 7 in the top one and 1 in the next read as 7.1.0.0.
    id->DriverVersion.QuadPart = (7LL << 48) | (1LL << 32);
    id->VendorId = 0x4B56;
    id->DeviceId = 0x0007;
    id->DeviceIdentifier = kAdapterGuid;
    id->WHQLLevel = (flags & D3DENUM_NO_WHQL_LEVEL) != 0 ? 0 : 1;
    return D3D_OK;
  }

private:
  ~Direct3D8() override = default;
  ULONG mRefs = 1;
};

} // namespace

// The injected result code itself is dropped, because a null pointer is the one way this function
// can report failure. The fault is asked first, so calls with a wrong version also count against
// its skip.
extern "C" IDirect3D8* Direct3DCreate8(UINT sdkVersion) {
  HRESULT hr;
  if (d3d7::InjectedFault("Direct3DCreate8", &hr) || sdkVersion != D3D_SDK_VERSION_8) {
    return nullptr;
  }
  return new Direct3D8();
}

// The hardware test asks the Direct3D 8 adapter for the driver's identity.
static const bool gDirect3D8Registered =
    KivoRegisterModule("d3d8.dll", {{"Direct3DCreate8", reinterpret_cast<FARPROC>(&Direct3DCreate8)}});
