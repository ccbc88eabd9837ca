// The DirectSound object and the entry point of "dsound.dll".
#include "platform/dsound/SoundBuffers.h"
#include "platform/win32/Kernel.h"

#include <cstddef>
#include <mutex>
#include <new>

namespace Kivo::ds {

namespace {

// Recursive, so a method that already holds the mixer's lock can call another that takes it again.
std::recursive_mutex& MixerLock() {
  return AudioMixer::Instance().Mutex();
}

// Reference-counted factory for buffers. Its DeviceState is shared with the primary buffers it
// creates, so that state lives until the last of them lets go, even if this object goes first.
class DirectSoundObject final : public IDirectSound {
public:
  DirectSoundObject() : mDevice(std::make_shared<DeviceState>()) {
    // The primary buffer's format before anyone sets it.
    mDevice->primaryFormat = {WAVE_FORMAT_PCM, 2, 22050, 22050 * 2, 2, 8, 0};
    // Paired with ReleaseOutput in the destructor, so each live object accounts for one
    // acquisition.
    AudioMixer::Instance().AcquireOutput();
  }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) {
      return E_POINTER;
    }
    if (IsUnknownIid(iid) || SameIid(iid, IID_IDirectSound)) {
      // A successful query hands out a new reference, which the caller must give back with
      // Release.
      AddRef();
      *object = static_cast<IDirectSound*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }

  ULONG AddRef() override { return ++mRefs; }

  ULONG Release() override {
    // The count is kept in a local because mRefs no longer exists once the object has deleted
    // itself.
    const ULONG left = --mRefs;
    if (left == 0) {
      delete this;
    }
    return left;
  }

  HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPLPDIRECTSOUNDBUFFER buffer, LPUNKNOWN outer) override {
    if (buffer == nullptr) {
      return DSERR_INVALIDPARAM;
    }
    *buffer = nullptr;
    if (outer != nullptr) {
      return DSERR_NOAGGREGATION;
    }
    // Two sizes pass: the full structure, and the shorter layout that ends just before
    // guid3DAlgorithm.
    if (desc == nullptr ||
        (desc->dwSize != sizeof(DSBUFFERDESC) && desc->dwSize != offsetof(DSBUFFERDESC, guid3DAlgorithm))) {
      return DSERR_INVALIDPARAM;
    }
    if ((desc->dwFlags & DSBCAPS_LOCHARDWARE) != 0 && (desc->dwFlags & DSBCAPS_LOCSOFTWARE) != 0) {
      return DSERR_INVALIDPARAM;
    }
    if ((desc->dwFlags & DSBCAPS_PRIMARYBUFFER) != 0) {
      // A primary buffer takes neither size nor format from its creator; the format is set later
      // through SetFormat.
      if (desc->dwBufferBytes != 0 || desc->lpwfxFormat != nullptr ||
          (desc->dwFlags & (DSBCAPS_CTRLFREQUENCY | DSBCAPS_STATIC)) != 0) {
        return DSERR_INVALIDPARAM;
      }
      *buffer = new (std::nothrow) PrimaryBuffer(mDevice, desc->dwFlags);
      return *buffer != nullptr ? DS_OK : DSERR_OUTOFMEMORY;
    }
    return SecondaryBuffer::Create(*desc, buffer);
  }

  HRESULT DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original, LPLPDIRECTSOUNDBUFFER duplicate) override {
    if (original == nullptr || duplicate == nullptr) {
      return DSERR_INVALIDPARAM;
    }
    *duplicate = nullptr;
    // The cast tells the two buffer kinds apart, since both arrive as the same interface.
    auto* secondary = dynamic_cast<SecondaryBuffer*>(original);
    if (secondary == nullptr) {
      return DSERR_INVALIDCALL; // a primary buffer cannot be duplicated
    }
    return secondary->Duplicate(duplicate);
  }

  // Levels only gate the primary buffer's format; the output is shared by every program anyway.
  HRESULT SetCooperativeLevel(HWND window, DWORD level) override {
    if (window == nullptr || level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) {
      return DSERR_INVALIDPARAM;
    }
    std::lock_guard guard(MixerLock());
    mDevice->level = level;
    return DS_OK;
  }

private:
  // Private, so outside code has to go through Release instead of deleting the object.
  ~DirectSoundObject() {
    AudioMixer& mixer = AudioMixer::Instance();
    // A non-zero volume means PrimaryBuffer::SetVolume lowered the output gain. That gain belongs
    // to the one shared mixer and would otherwise stay lowered for later objects.
    if (mDevice->primaryVolume != 0) {
      mixer.SetOutputGain(1.0f);
    }
    mixer.ReleaseOutput();
  }

  // Starts at one: the reference that DirectSoundCreate passes to its caller.
  std::atomic<ULONG> mRefs{1};
  std::shared_ptr<DeviceState> mDevice;
};

} // namespace

} // namespace Kivo::ds

HRESULT WINAPI DirectSoundCreate(const GUID* device, LPDIRECTSOUND* directSound, LPUNKNOWN outer) {
  if (directSound == nullptr) {
    return DSERR_INVALIDPARAM;
  }
  *directSound = nullptr;
  if (outer != nullptr) {
    return DSERR_NOAGGREGATION;
  }
  // A null pointer, the default playback id and a zeroed GUID all select the same single output;
  // other ids have no driver.
  if (device != nullptr && !(*device == DSDEVID_DefaultPlayback) && !(*device == GUID{})) {
    return DSERR_NODRIVER;
  }
  *directSound = new (std::nothrow) Kivo::ds::DirectSoundObject();
  return *directSound != nullptr ? DS_OK : DSERR_OUTOFMEMORY;
}

namespace {

// The variable exists so that the registration call runs during static initialisation.
[[maybe_unused]] const bool gDirectSoundRegistered =
    KivoRegisterModule("dsound.dll", {{"DirectSoundCreate", reinterpret_cast<FARPROC>(&DirectSoundCreate)}});

} // namespace
