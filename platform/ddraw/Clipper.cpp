/*
 * Implements a reference-counted clipper that holds just a window handle and keeps no clip list.
 */
#include "platform/ddraw/DDObjects.h"

namespace Kivo::dd {

HRESULT Clipper::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) {
    return E_POINTER;
  }
  if (iid == IID_IUnknown || iid == IID_IDirectDrawClipper) {
    AddRef();
    *object = static_cast<IDirectDrawClipper*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG Clipper::AddRef() {
  return ++mRefs;
}

// The count starts at one, the creator's reference. The result is held in a local because the
// object may be gone by the return.
ULONG Clipper::Release() {
  const ULONG left = --mRefs;
  if (left == 0) {
    delete this;
  }
  return left;
}

HRESULT Clipper::GetHWnd(HWND* window) {
  if (window == nullptr) {
    return DDERR_INVALIDPARAMS;
  }
  *window = mWindow.load();
  return DD_OK;
}

// With no list kept, the answer is FALSE on every successful call.
HRESULT Clipper::IsClipListChanged(BOOL* changed) {
  if (changed == nullptr) {
    return DDERR_INVALIDPARAMS;
  }
  *changed = FALSE;
  return DD_OK;
}

HRESULT Clipper::SetHWnd(DWORD flags, HWND window) {
  if (flags != 0) {
    return DDERR_INVALIDPARAMS;
  }
  mWindow.store(window);
  return DD_OK;
}

} // namespace Kivo::dd
