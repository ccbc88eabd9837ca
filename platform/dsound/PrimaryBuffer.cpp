/*
 * Presents the mixer's output as a DirectSound primary buffer that has settings but no writable
 * memory. Format, volume and play flag live in the DeviceState, so primary buffers made by one
 * DirectSound object see each other's changes; only the capability flags belong to each buffer. Of
 * the settings, only the volume reaches the AudioMixer, as its output gain. The shared state is
 * read and written under the mixer's lock.
 */
#include "platform/dsound/SoundBuffers.h"

#include <mutex>

namespace Kivo::ds {

namespace {

std::recursive_mutex& PrimaryMixerLock() {
  return AudioMixer::Instance().Mutex();
}

} // namespace

// The software location flag is added whatever the caller asked for, and GetCaps reports it back.
PrimaryBuffer::PrimaryBuffer(std::shared_ptr<DeviceState> device, DWORD flags)
    : mDevice(std::move(device)), mFlags(flags | DSBCAPS_LOCSOFTWARE) {}

HRESULT PrimaryBuffer::GetCaps(LPDSBCAPS caps) {
  if (caps == nullptr || caps->dwSize != sizeof(DSBCAPS)) {
    return DSERR_INVALIDPARAM;
  }
  caps->dwFlags = mFlags;
  // At 44100 Hz stereo with 2 bytes per sample this is 4410 * 2 * 2 = 17640 bytes.
  caps->dwBufferBytes = kMixerRate / 10 * kMixerChannels * 2; // the mixer's 100 ms of output
  caps->dwUnlockTransferRate = 0;
  caps->dwPlayCpuOverhead = 0;
  return DS_OK;
}

HRESULT PrimaryBuffer::GetCurrentPosition(LPDWORD playCursor, LPDWORD writeCursor) {
  if (playCursor == nullptr && writeCursor == nullptr) {
    return DSERR_INVALIDPARAM;
  }
  if (playCursor != nullptr) {
    *playCursor = 0;
  }
  if (writeCursor != nullptr) {
    *writeCursor = 0;
  }
  return DS_OK;
}

HRESULT PrimaryBuffer::GetFormat(LPWAVEFORMATEX format, DWORD sizeAllocated, LPDWORD written) {
  // A null format is a size query: only the number of bytes needed is returned.
  if (format == nullptr) {
    if (written == nullptr) {
      return DSERR_INVALIDPARAM;
    }
    *written = sizeof(WAVEFORMATEX);
    return DS_OK;
  }
  if (sizeAllocated < sizeof(WAVEFORMATEX)) {
    return DSERR_INVALIDPARAM;
  }
  std::lock_guard guard(PrimaryMixerLock());
  *format = mDevice->primaryFormat;
  if (written != nullptr) {
    *written = sizeof(WAVEFORMATEX);
  }
  return DS_OK;
}

HRESULT PrimaryBuffer::GetVolume(LPLONG volume) {
  if (volume == nullptr) {
    return DSERR_INVALIDPARAM;
  }
  // The control has to be requested at creation; without the flag, reading the volume fails just
  // as setting it does.
  if ((mFlags & DSBCAPS_CTRLVOLUME) == 0) {
    return DSERR_CONTROLUNAVAIL;
  }
  std::lock_guard guard(PrimaryMixerLock());
  *volume = mDevice->primaryVolume;
  return DS_OK;
}

HRESULT PrimaryBuffer::GetPan(LPLONG) {
  return DSERR_CONTROLUNAVAIL;
}

HRESULT PrimaryBuffer::GetFrequency(LPDWORD) {
  return DSERR_CONTROLUNAVAIL;
}

HRESULT PrimaryBuffer::GetStatus(LPDWORD status) {
  if (status == nullptr) {
    return DSERR_INVALIDPARAM;
  }
  std::lock_guard guard(PrimaryMixerLock());
  *status = mDevice->primaryPlaying ? DSBSTATUS_PLAYING | DSBSTATUS_LOOPING : 0;
  return DS_OK;
}

// The output cannot be written directly: the mixer owns it.
HRESULT PrimaryBuffer::Lock(DWORD, DWORD, LPVOID*, LPDWORD, LPVOID*, LPDWORD, DWORD) {
  return DSERR_INVALIDCALL;
}

HRESULT PrimaryBuffer::Unlock(LPVOID, DWORD, LPVOID, DWORD) {
  return DSERR_INVALIDCALL;
}

HRESULT PrimaryBuffer::Play(DWORD reserved1, DWORD priority, DWORD flags) {
  // Looping is mandatory here, which is why GetStatus can report the looping flag whenever the
  // buffer plays.
  if (reserved1 != 0 || priority != 0 || (flags & DSBPLAY_LOOPING) == 0) {
    return DSERR_INVALIDPARAM;
  }
  std::lock_guard guard(PrimaryMixerLock());
  mDevice->primaryPlaying = true;
  return DS_OK;
}

HRESULT PrimaryBuffer::SetCurrentPosition(DWORD) {
  return DSERR_INVALIDCALL;
}

// The format is recorded and answered back; the mixer itself always runs at 44100 Hz stereo.
HRESULT PrimaryBuffer::SetFormat(LPCWAVEFORMATEX format) {
  if (format == nullptr) {
    return DSERR_INVALIDPARAM;
  }
  // The format is checked before the cooperative level, so a bad format reports its own error even
  // at normal level.
  if (HRESULT checked = CheckPcmFormat(*format); FAILED(checked)) {
    return checked;
  }
  std::lock_guard guard(PrimaryMixerLock());
  if (mDevice->level < DSSCL_PRIORITY) {
    return DSERR_PRIOLEVELNEEDED;
  }
  mDevice->primaryFormat = *format;
  // The byte rate is recomputed, not taken from the caller: 44100 Hz with 4-byte frames gives
  // 176400.
  mDevice->primaryFormat.nAvgBytesPerSec = format->nSamplesPerSec * format->nBlockAlign;
  mDevice->primaryFormat.cbSize = 0;
  return DS_OK;
}

HRESULT PrimaryBuffer::SetVolume(LONG volume) {
  if ((mFlags & DSBCAPS_CTRLVOLUME) == 0) {
    return DSERR_CONTROLUNAVAIL;
  }
  if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) {
    return DSERR_INVALIDPARAM;
  }
  std::lock_guard guard(PrimaryMixerLock());
  mDevice->primaryVolume = volume;
  // This gain acts on the whole output, not on one buffer. The DirectSound object's destructor
  // resets it if the volume is not 0.
  AudioMixer::Instance().SetOutputGain(DecibelsToGain(volume));
  return DS_OK;
}

HRESULT PrimaryBuffer::SetPan(LONG) {
  return DSERR_CONTROLUNAVAIL;
}

HRESULT PrimaryBuffer::SetFrequency(DWORD) {
  return DSERR_CONTROLUNAVAIL;
}

HRESULT PrimaryBuffer::Stop() {
  std::lock_guard guard(PrimaryMixerLock());
  // Only the reported status changes; the mixer and the secondary buffers are not touched.
  mDevice->primaryPlaying = false;
  return DS_OK;
}

HRESULT PrimaryBuffer::Restore() {
  return DS_OK;
}

} // namespace Kivo::ds
