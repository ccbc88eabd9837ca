// The reference counting and interface query shared by the DirectSound buffers.
#include "platform/dsound/SoundBuffers.h"

namespace Kivo::ds {

HRESULT SoundBufferObject::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) {
    return E_POINTER;
  }
  if (IsUnknownIid(iid) || SameIid(iid, IID_IDirectSoundBuffer)) {
    AddRef();
    *object = static_cast<IDirectSoundBuffer*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG SoundBufferObject::AddRef() {
  return ++mRefs;
}

ULONG SoundBufferObject::Release() {
  const ULONG left = --mRefs;
  if (left == 0) {
    delete this;
  }
  return left;
}

} // namespace Kivo::ds
