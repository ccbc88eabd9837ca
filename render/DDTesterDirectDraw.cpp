/*
 * Wraps one IDirectDraw7 object behind a reference-counted interface for querying the adapter,
 * setting the cooperative level and making surfaces. AddRef and Release count references to the
 * wrapper, not to the DirectDraw object, on which the wrapper holds a single reference from
 * constructor to destructor. Texture descriptions and locking use the same helpers as
 * DDSurfaceServices.
 */
#include "render/DDTesterDirectDraw.h"

#include "render/DDSurfaceServices.h"

#include "platform/win32/Windows.h"

namespace Kivo {

DDTesterDirectDraw::DDTesterDirectDraw(IDirectDraw7* directDraw) : mDirectDraw(directDraw) {
  mDirectDraw->AddRef();
}

DDTesterDirectDraw::~DDTesterDirectDraw() {
  mDirectDraw->Release();
}

// True means only that the entry point was called; `result` tells whether it succeeded, and
// `directDraw` stays null if not. On false, neither output is written.
bool DDTesterDirectDraw::CreateFromLibrary(D3DTesterDirectDraw** directDraw, HRESULT* result) {
  using CreateEx = HRESULT(WINAPI*)(GUID*, LPVOID*, REFIID, IUnknown*);
  HMODULE library = GetModuleHandleA("ddraw.dll");
  if (library == nullptr) {
    library = LoadLibraryA("ddraw.dll");
  }
  CreateEx create = library != nullptr
                        ? reinterpret_cast<CreateEx>(GetProcAddress(library, "DirectDrawCreateEx"))
                        : nullptr;
  if (create == nullptr) {
    return false;
  }
  IDirectDraw7* object = nullptr;
  *result = create(nullptr, reinterpret_cast<LPVOID*>(&object), IID_IDirectDraw7, nullptr);
  *directDraw = nullptr;
  if (SUCCEEDED(*result) && object != nullptr) {
    *directDraw = new DDTesterDirectDraw(object);
    // The wrapper took its own reference in the constructor, so the one from creation is dropped
    // here, leaving the wrapper as the holder.
    object->Release();
  }
  return true;
}

void DDTesterDirectDraw::AddRef() {
  ++mRefs;
}

void DDTesterDirectDraw::Release() {
  // The count starts at 1 for the creator. The destructor is private, so wrappers must live on the
  // heap and end here.
  if (--mRefs == 0) {
    delete this;
  }
}

HRESULT DDTesterDirectDraw::GetDeviceIdentifier(std::string& driver, std::string& description, GUID& guid) {
  DDDEVICEIDENTIFIER2 id{};
  const HRESULT hr = mDirectDraw->GetDeviceIdentifier(&id, 0);
  if (SUCCEEDED(hr)) {
    // Forces a terminator into both fixed arrays, so the string assignments below cannot read past
    // their ends.
    id.szDriver[sizeof(id.szDriver) - 1] = '\0';
    id.szDescription[sizeof(id.szDescription) - 1] = '\0';
    driver = id.szDriver;
    description = id.szDescription;
    guid = id.guidDeviceIdentifier;
  }
  return hr;
}

HRESULT DDTesterDirectDraw::GetAvailableVidMem(DWORD& total) {
  DDSCAPS2 caps{};
  caps.dwCaps = DDSCAPS_VIDEOMEMORY;
  // The call reports free memory as well, which is dropped here.
  DWORD free = 0;
  return mDirectDraw->GetAvailableVidMem(&caps, &total, &free);
}

HRESULT DDTesterDirectDraw::QueryDirect3D7(IDirect3D7** direct3D) {
  return mDirectDraw->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(direct3D));
}

HRESULT DDTesterDirectDraw::SetCooperativeLevel(HWND window, DWORD flags) {
  return mDirectDraw->SetCooperativeLevel(window, flags);
}

HRESULT DDTesterDirectDraw::CreateRenderSurface(int width, int height, IDirectDrawSurface7** surface) {
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  desc.dwWidth = static_cast<DWORD>(width);
  desc.dwHeight = static_cast<DWORD>(height);
  // 3DDEVICE lets the surface serve as a render target. With no pixel format given, DirectDraw
  // uses that of the primary surface.
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
  return mDirectDraw->CreateSurface(&desc, surface, nullptr);
}

HRESULT DDTesterDirectDraw::CreateTexture(int width, int height, const PixelFormatDesc& format,
                                          IDirectDrawSurface7** surface) {
  DDSURFACEDESC2 desc = TextureSurfaceDesc(width, height, format, DDSCAPS2_TEXTUREMANAGE);
  return mDirectDraw->CreateSurface(&desc, surface, nullptr);
}

HRESULT DDTesterDirectDraw::Lock(IDirectDrawSurface7* surface, DWORD flags, LockedSurface* locked) {
  return LockWholeSurface(surface, flags, locked);
}

HRESULT DDTesterDirectDraw::Unlock(IDirectDrawSurface7* surface) {
  return surface->Unlock(nullptr);
}

void DDTesterDirectDraw::Release(IDirectDrawSurface7* surface) {
  if (surface != nullptr) {
    surface->Release();
  }
}

} // namespace Kivo
