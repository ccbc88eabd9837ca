// The objects behind the DirectSound interfaces. All buffer state is guarded by the mixer's lock.
#pragma once

#include "platform/dsound/AudioMixer.h"
#include "platform/dsound/DSound.h"

#include <atomic>
#include <memory>
#include <vector>

namespace Kivo::ds {

// Linear gain of an attenuation in 1/100 dB; DSBVOLUME_MIN and below is silence.
float DecibelsToGain(LONG hundredths);

bool SameIid(REFIID a, REFIID b);
bool IsUnknownIid(REFIID iid);

// The sample data, shared by a buffer and its duplicates.
struct SoundData {
  std::vector<std::uint8_t> bytes;
  WAVEFORMATEX format{};
  DWORD frames = 0; // whole frames in bytes
};

// What one DirectSound object and its primary buffers share.
struct DeviceState {
  DWORD level = 0; // cooperative level, 0 until set
  WAVEFORMATEX primaryFormat{};
  LONG primaryVolume = 0;
  LONG primaryPan = 0;
  bool primaryPlaying = false;
};

// The COM plumbing both kinds of buffer share: the two interfaces they answer and a reference count.
class SoundBufferObject : public IDirectSoundBuffer {
public:
  HRESULT QueryInterface(REFIID iid, void** object) final;
  ULONG AddRef() final;
  ULONG Release() final;

protected:
  ~SoundBufferObject() override = default;

private:
  std::atomic<ULONG> mRefs{1};
};

class SecondaryBuffer final : public SoundBufferObject, public AudioSource {
public:
  // desc has been checked for size and flags; the format is checked here.
  static HRESULT Create(const DSBUFFERDESC& desc, IDirectSoundBuffer** buffer);
  HRESULT Duplicate(IDirectSoundBuffer** duplicate);

  HRESULT GetCaps(LPDSBCAPS caps) override;
  HRESULT GetCurrentPosition(LPDWORD playCursor, LPDWORD writeCursor) override;
  HRESULT GetFormat(LPWAVEFORMATEX format, DWORD sizeAllocated, LPDWORD written) override;
  HRESULT GetVolume(LPLONG volume) override;
  HRESULT GetPan(LPLONG pan) override;
  HRESULT GetFrequency(LPDWORD frequency) override;
  HRESULT GetStatus(LPDWORD status) override;
  HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* audio1, LPDWORD bytes1, LPVOID* audio2, LPDWORD bytes2,
               DWORD flags) override;
  HRESULT Play(DWORD reserved1, DWORD priority, DWORD flags) override;
  HRESULT SetCurrentPosition(DWORD newPosition) override;
  HRESULT SetFormat(LPCWAVEFORMATEX format) override;
  HRESULT SetVolume(LONG volume) override;
  HRESULT SetPan(LONG pan) override;
  HRESULT SetFrequency(DWORD frequency) override;
  HRESULT Stop() override;
  HRESULT Unlock(LPVOID audio1, DWORD bytes1, LPVOID audio2, DWORD bytes2) override;
  HRESULT Restore() override;

  void MixInto(float* stereo, int frames) override;

private:
  SecondaryBuffer(std::shared_ptr<SoundData> data, DWORD flags);
  ~SecondaryBuffer() override;
  void UpdateMixParameters();
  DWORD PlayByte() const;
  DWORD UsableBytes() const;

  std::shared_ptr<SoundData> mData;
  DWORD mFlags;
  bool mPlaying = false;
  bool mLooping = false;
  std::uint64_t mPosition = 0; // frames, 32.32 fixed point
  LONG mVolume = 0;
  LONG mPan = 0;
  DWORD mFrequency;
  std::uint64_t mStep = 0; // source frames per output frame, 32.32 fixed point
  float mGainLeft = 1.0f;
  float mGainRight = 1.0f;
};

class PrimaryBuffer final : public SoundBufferObject {
public:
  PrimaryBuffer(std::shared_ptr<DeviceState> device, DWORD flags);

  HRESULT GetCaps(LPDSBCAPS caps) override;
  HRESULT GetCurrentPosition(LPDWORD playCursor, LPDWORD writeCursor) override;
  HRESULT GetFormat(LPWAVEFORMATEX format, DWORD sizeAllocated, LPDWORD written) override;
  HRESULT GetVolume(LPLONG volume) override;
  HRESULT GetPan(LPLONG pan) override;
  HRESULT GetFrequency(LPDWORD frequency) override;
  HRESULT GetStatus(LPDWORD status) override;
  HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* audio1, LPDWORD bytes1, LPVOID* audio2, LPDWORD bytes2,
               DWORD flags) override;
  HRESULT Play(DWORD reserved1, DWORD priority, DWORD flags) override;
  HRESULT SetCurrentPosition(DWORD newPosition) override;
  HRESULT SetFormat(LPCWAVEFORMATEX format) override;
  HRESULT SetVolume(LONG volume) override;
  HRESULT SetPan(LONG pan) override;
  HRESULT SetFrequency(DWORD frequency) override;
  HRESULT Stop() override;
  HRESULT Unlock(LPVOID audio1, DWORD bytes1, LPVOID audio2, DWORD bytes2) override;
  HRESULT Restore() override;

private:
  ~PrimaryBuffer() override = default;

  std::shared_ptr<DeviceState> mDevice;
  DWORD mFlags;
};

// The check shared by buffer creation and the primary's SetFormat.
HRESULT CheckPcmFormat(const WAVEFORMATEX& format);

} // namespace Kivo::ds
