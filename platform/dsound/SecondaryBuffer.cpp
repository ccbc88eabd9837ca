/*
 * Holds PCM samples in memory and adds them to the software mixer's output, resampled to its rate.
 * Create checks the description and allocates the samples, and the constructor attaches the buffer
 * to the AudioMixer until the destructor detaches it. The setters store volume, pan and frequency,
 * which UpdateMixParameters turns into a step and two gains; MixInto applies these while it
 * advances the play position. The setters and MixInto share this state under the mixer's lock, and
 * duplicates share one SoundData. The format, gain and interface id helpers also serve
 * PrimaryBuffer and DirectSoundObject.
 */
#include "platform/dsound/SoundBuffers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

namespace Kivo::ds {

namespace {

// One whole frame in the 32.32 fixed-point format of mPosition and mStep: the high 32 bits are the
// frame index, the low 32 bits the fraction between frames.
constexpr std::uint64_t kOne = std::uint64_t{1} << 32;

std::recursive_mutex& SecondaryMixerLock() {
  return AudioMixer::Instance().Mutex();
}

// Brings both sample sizes to the 16-bit range. 8-bit samples are unsigned around 128, so 0 gives
// -32768, 128 gives 0 and 255 gives 32512.
float SampleAt(const std::uint8_t* frame, int bits, int channel) {
  if (bits == 8) {
    return static_cast<float>((static_cast<int>(frame[channel]) - 128) * 256);
  }
  const std::uint8_t* p = frame + channel * 2;
  // Two little-endian bytes are joined as unsigned and then reinterpreted as signed: 0x00, 0x80
  // becomes 0x8000, or -32768. Going through bytes avoids any alignment demand on the frame
  // pointer.
  return static_cast<float>(static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8))));
}

} // namespace

// Takes hundredths of a decibel: -2000 is -20 dB and gives 10^-1 = 0.1, -600 gives about 0.5. The
// minimum is treated as true silence, and positive values are capped at 1, so the result never
// amplifies.
float DecibelsToGain(LONG hundredths) {
  if (hundredths <= DSBVOLUME_MIN) {
    return 0.0f;
  }
  if (hundredths >= 0) {
    return 1.0f;
  }
  return static_cast<float>(std::pow(10.0, static_cast<double>(hundredths) / 2000.0));
}

bool SameIid(REFIID a, REFIID b) {
  return a == b;
}

bool IsUnknownIid(REFIID iid) {
  static constexpr GUID kUnknown = {
      0x00000000, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
  return iid == kUnknown;
}

HRESULT CheckPcmFormat(const WAVEFORMATEX& format) {
  if (format.wFormatTag != WAVE_FORMAT_PCM) {
    return DSERR_BADFORMAT;
  }
  if (format.nChannels < 1 || format.nChannels > 2 ||
      (format.wBitsPerSample != 8 && format.wBitsPerSample != 16)) {
    return DSERR_BADFORMAT;
  }
  if (format.nSamplesPerSec < DSBFREQUENCY_MIN || format.nSamplesPerSec > DSBFREQUENCY_MAX) {
    return DSERR_BADFORMAT;
  }
  // The block size must match the other fields, e.g. 2 channels * 16 bits / 8 = 4. This also
  // guarantees that it is not zero, which the divisions by nBlockAlign elsewhere depend on.
  if (format.nBlockAlign != format.nChannels * format.wBitsPerSample / 8) {
    return DSERR_INVALIDPARAM;
  }
  return DS_OK;
}

HRESULT SecondaryBuffer::Create(const DSBUFFERDESC& desc, IDirectSoundBuffer** buffer) {
  if (desc.lpwfxFormat == nullptr || desc.dwBufferBytes < DSBSIZE_MIN || desc.dwBufferBytes > DSBSIZE_MAX) {
    return DSERR_INVALIDPARAM;
  }
  WAVEFORMATEX format = *desc.lpwfxFormat;
  if (HRESULT checked = CheckPcmFormat(format); FAILED(checked)) {
    return checked;
  }
  format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
  format.cbSize = 0;
  std::shared_ptr<SoundData> data;
  // Allocation failures are caught here so that they leave as a result code instead of an
  // exception crossing the interface.
  try {
    data = std::make_shared<SoundData>();
    // Silence, so that unwritten parts of a buffer play nothing.
    data->bytes.assign(desc.dwBufferBytes, format.wBitsPerSample == 8 ? 0x80 : 0x00);
  } catch (const std::bad_alloc&) {
    return DSERR_OUTOFMEMORY;
  }
  data->format = format;
  // Rounds down to whole frames: 1001 bytes of 4-byte frames give 250 frames, and the last byte is
  // stored but not played.
  data->frames = desc.dwBufferBytes / format.nBlockAlign;
  *buffer = new (std::nothrow) SecondaryBuffer(std::move(data), desc.dwFlags | DSBCAPS_LOCSOFTWARE);
  return *buffer != nullptr ? DS_OK : DSERR_OUTOFMEMORY;
}

// mFrequency is initialised from mData because the data parameter has been moved from by then, so
// mData must stay declared before mFrequency in the class. A request for hardware placement is
// dropped from the flags.
SecondaryBuffer::SecondaryBuffer(std::shared_ptr<SoundData> data, DWORD flags)
    : mData(std::move(data)), mFlags(flags & ~DSBCAPS_LOCHARDWARE), mFrequency(mData->format.nSamplesPerSec) {
  // Has to come before Attach, so that the step and gains are set by the time the mixer knows the
  // buffer.
  UpdateMixParameters();
  AudioMixer::Instance().Attach(this);
}

SecondaryBuffer::~SecondaryBuffer() {
  // The mixer was given a bare pointer to this buffer, so it must be withdrawn while the members
  // still exist.
  AudioMixer::Instance().Detach(this);
}

HRESULT SecondaryBuffer::Duplicate(IDirectSoundBuffer** duplicate) {
  std::lock_guard guard(SecondaryMixerLock());
  // The duplicate points at the same SoundData, so writing samples through either buffer changes
  // what both play. Position and play state are not carried over.
  auto* copy = new (std::nothrow) SecondaryBuffer(mData, mFlags);
  if (copy == nullptr) {
    return DSERR_OUTOFMEMORY;
  }
  copy->mVolume = mVolume;
  copy->mPan = mPan;
  copy->mFrequency = mFrequency;
  // The constructor computed the step and gains from its own defaults, so they must be derived
  // again from the copied settings.
  copy->UpdateMixParameters();
  *duplicate = copy;
  return DS_OK;
}

void SecondaryBuffer::UpdateMixParameters() {
  // Source frames per output frame in 32.32 format: 22050 Hz on a 44100 Hz mixer gives 0.5, stored
  // as 2147483648. Widening before the shift keeps the high bits.
  mStep = (static_cast<std::uint64_t>(mFrequency) << 32) / kMixerRate;
  // Pan only ever attenuates the side away from it.
  mGainLeft = DecibelsToGain(mVolume + std::min<LONG>(0, -mPan));
  // Volume and pan add up as decibels. With volume -600 and pan 1000 the left side gets -1600,
  // about 0.16, and the right keeps -600, about 0.5. Sums below the minimum become silence.
  mGainRight = DecibelsToGain(mVolume + std::min<LONG>(0, mPan));
}

// Counts whole frames only, so it can be smaller than the size GetCaps reports.
DWORD SecondaryBuffer::UsableBytes() const {
  return mData->frames * mData->format.nBlockAlign;
}

DWORD SecondaryBuffer::PlayByte() const {
  // Dropping the fraction makes the cursor point at the start of a frame.
  return static_cast<DWORD>(mPosition >> 32) * mData->format.nBlockAlign;
}

HRESULT SecondaryBuffer::GetCaps(LPDSBCAPS caps) {
  if (caps == nullptr || caps->dwSize != sizeof(DSBCAPS)) {
    return DSERR_INVALIDPARAM;
  }
  caps->dwFlags = mFlags;
  caps->dwBufferBytes = static_cast<DWORD>(mData->bytes.size());
  caps->dwUnlockTransferRate = 0;
  caps->dwPlayCpuOverhead = 0;
  return DS_OK;
}

HRESULT SecondaryBuffer::GetCurrentPosition(LPDWORD playCursor, LPDWORD writeCursor) {
  if (playCursor == nullptr && writeCursor == nullptr) {
    return DSERR_INVALIDPARAM;
  }
  std::lock_guard guard(SecondaryMixerLock());
  // Both cursors come from this single reading under the lock, so they agree with each other while
  // the mixer advances the position.
  const DWORD play = PlayByte();
  DWORD write = play;
  const DWORD usable = UsableBytes();
  if (mPlaying && usable > 0) {
    // The write cursor runs about 10 ms of the buffer's own rate ahead, as on a device.
    write = (play + (mFrequency / 100) * mData->format.nBlockAlign) % usable;
  }
  if (playCursor != nullptr) {
    *playCursor = play;
  }
  if (writeCursor != nullptr) {
    *writeCursor = write;
  }
  return DS_OK;
}

HRESULT SecondaryBuffer::GetFormat(LPWAVEFORMATEX format, DWORD sizeAllocated, LPDWORD written) {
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
  *format = mData->format;
  if (written != nullptr) {
    *written = sizeof(WAVEFORMATEX);
  }
  return DS_OK;
}

HRESULT SecondaryBuffer::GetVolume(LPLONG volume) {
  if (volume == nullptr) {
    return DSERR_INVALIDPARAM;
  }
  if ((mFlags & DSBCAPS_CTRLVOLUME) == 0) {
    return DSERR_CONTROLUNAVAIL;
  }
  std::lock_guard guard(SecondaryMixerLock());
  *volume = mVolume;
  return DS_OK;
}

HRESULT SecondaryBuffer::GetPan(LPLONG pan) {
  if (pan == nullptr) {
    return DSERR_INVALIDPARAM;
  }
  if ((mFlags & DSBCAPS_CTRLPAN) == 0) {
    return DSERR_CONTROLUNAVAIL;
  }
  std::lock_guard guard(SecondaryMixerLock());
  *pan = mPan;
  return DS_OK;
}

HRESULT SecondaryBuffer::GetFrequency(LPDWORD frequency) {
  if (frequency == nullptr) {
    return DSERR_INVALIDPARAM;
  }
  if ((mFlags & DSBCAPS_CTRLFREQUENCY) == 0) {
    return DSERR_CONTROLUNAVAIL;
  }
  std::lock_guard guard(SecondaryMixerLock());
  *frequency = mFrequency;
  return DS_OK;
}

HRESULT SecondaryBuffer::GetStatus(LPDWORD status) {
  if (status == nullptr) {
    return DSERR_INVALIDPARAM;
  }
  std::lock_guard guard(SecondaryMixerLock());
  *status = 0;
  if (mPlaying) {
    *status = DSBSTATUS_PLAYING | (mLooping ? DSBSTATUS_LOOPING : 0);
  }
  return DS_OK;
}

// Returns direct pointers into the sample memory, split in two where the range runs past the end.
// With 1000 bytes, offset 900 and length 300, the first part is 100 bytes at 900 and the second
// 200 bytes at the start.
HRESULT SecondaryBuffer::Lock(DWORD offset, DWORD bytes, LPVOID* audio1, LPDWORD bytes1, LPVOID* audio2,
                              LPDWORD bytes2, DWORD flags) {
  if (audio1 == nullptr || bytes1 == nullptr) {
    return DSERR_INVALIDPARAM;
  }
  const DWORD size = static_cast<DWORD>(mData->bytes.size());
  if ((flags & DSBLOCK_ENTIREBUFFER) != 0) {
    offset = 0;
    bytes = size;
  } else if ((flags & DSBLOCK_FROMWRITECURSOR) != 0) {
    // Replaces the caller's offset with the write cursor; the byte count still comes from the
    // caller.
    GetCurrentPosition(nullptr, &offset);
  }
  if (bytes == 0 || bytes > size || offset >= size) {
    return DSERR_INVALIDPARAM;
  }
  // The range check above guarantees offset < size, so this subtraction cannot wrap and the first
  // part is never empty.
  const DWORD first = std::min(bytes, size - offset);
  *audio1 = mData->bytes.data() + offset;
  *bytes1 = first;
  if (audio2 != nullptr) {
    *audio2 = bytes > first ? mData->bytes.data() : nullptr;
  }
  if (bytes2 != nullptr) {
    *bytes2 = audio2 != nullptr ? bytes - first : 0;
  }
  return DS_OK;
}

// Callers write straight into the sample memory, so there is nothing to copy back; only the
// pointers and lengths are checked.
HRESULT SecondaryBuffer::Unlock(LPVOID audio1, DWORD bytes1, LPVOID audio2, DWORD bytes2) {
  auto* begin = mData->bytes.data();
  auto* end = begin + mData->bytes.size();
  auto inside = [&](LPVOID p, DWORD n) {
    auto* at = static_cast<std::uint8_t*>(p);
    // The pointer is tested first, so end - at is not negative when the length is compared with
    // it. A pointer equal to end passes only with length 0.
    return at >= begin && at <= end && n <= static_cast<DWORD>(end - at);
  };
  if (audio1 == nullptr || !inside(audio1, bytes1)) {
    return DSERR_INVALIDPARAM;
  }
  // A second part can only come from wrapping round, so it has to begin at the first byte.
  if (audio2 != nullptr && (audio2 != begin || !inside(audio2, bytes2))) {
    return DSERR_INVALIDPARAM;
  }
  return DS_OK;
}

HRESULT SecondaryBuffer::Play(DWORD reserved1, DWORD priority, DWORD flags) {
  if (reserved1 != 0 || priority != 0) {
    return DSERR_INVALIDPARAM;
  }
  std::lock_guard guard(SecondaryMixerLock());
  // The position is left alone: playback resumes where Stop left it, and a call during playback
  // changes only the looping mode.
  mPlaying = true;
  mLooping = (flags & DSBPLAY_LOOPING) != 0;
  return DS_OK;
}

HRESULT SecondaryBuffer::SetCurrentPosition(DWORD newPosition) {
  if (newPosition >= mData->bytes.size()) {
    return DSERR_INVALIDPARAM;
  }
  std::lock_guard guard(SecondaryMixerLock());
  // Rounds down to a frame boundary: byte 1003 with 4-byte frames becomes frame 250. The new
  // position has no fraction.
  mPosition = static_cast<std::uint64_t>(newPosition / mData->format.nBlockAlign) << 32;
  return DS_OK;
}

HRESULT SecondaryBuffer::SetFormat(LPCWAVEFORMATEX) {
  // The format is fixed at creation, because the frame count and stored samples depend on it.
  return DSERR_INVALIDCALL;
}

HRESULT SecondaryBuffer::SetVolume(LONG volume) {
  if ((mFlags & DSBCAPS_CTRLVOLUME) == 0) {
    return DSERR_CONTROLUNAVAIL;
  }
  if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) {
    return DSERR_INVALIDPARAM;
  }
  std::lock_guard guard(SecondaryMixerLock());
  mVolume = volume;
  UpdateMixParameters();
  return DS_OK;
}

HRESULT SecondaryBuffer::SetPan(LONG pan) {
  if ((mFlags & DSBCAPS_CTRLPAN) == 0) {
    return DSERR_CONTROLUNAVAIL;
  }
  if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) {
    return DSERR_INVALIDPARAM;
  }
  std::lock_guard guard(SecondaryMixerLock());
  mPan = pan;
  UpdateMixParameters();
  return DS_OK;
}

HRESULT SecondaryBuffer::SetFrequency(DWORD frequency) {
  if ((mFlags & DSBCAPS_CTRLFREQUENCY) == 0) {
    return DSERR_CONTROLUNAVAIL;
  }
  // Must be resolved before the range check, since the constant itself lies below the lowest
  // allowed frequency.
  if (frequency == DSBFREQUENCY_ORIGINAL) {
    frequency = mData->format.nSamplesPerSec;
  }
  if (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX) {
    return DSERR_INVALIDPARAM;
  }
  std::lock_guard guard(SecondaryMixerLock());
  mFrequency = frequency;
  UpdateMixParameters();
  return DS_OK;
}

HRESULT SecondaryBuffer::Stop() {
  std::lock_guard guard(SecondaryMixerLock());
  mPlaying = false;
  return DS_OK;
}

HRESULT SecondaryBuffer::Restore() {
  return DS_OK;
}

// Linear interpolation between neighbouring frames; a looping buffer's last frame leads into its
// first, a one-shot buffer's last frame into itself.
void SecondaryBuffer::MixInto(float* stereo, int frames) {
  // No lock is taken here, although mPosition and mPlaying change, so the caller must hold the
  // mixer's lock. Output is added to what stereo already holds, two floats per frame.
  if (!mPlaying) {
    return;
  }
  const SoundData& data = *mData;
  const std::uint64_t length = static_cast<std::uint64_t>(data.frames) << 32;
  const int bits = data.format.wBitsPerSample;
  const int channels = data.format.nChannels;
  const int align = data.format.nBlockAlign;
  const std::uint8_t* samples = data.bytes.data();
  for (int i = 0; i < frames; ++i) {
    if (mPosition >= length) {
      if (!mLooping || length == 0) { // an empty buffer, or played to the end before
        mPlaying = false;
        mPosition = 0;
        return;
      }
      // The remainder keeps the overshoot and its fraction, so a loop stays in time, and it copes
      // with a step longer than the whole buffer.
      mPosition %= length;
    }
    const DWORD index = static_cast<DWORD>(mPosition >> 32);
    DWORD next = index + 1;
    if (next >= data.frames) {
      next = mLooping ? 0 : index;
    }
    // The low 32 bits scaled by 2^-32 give the weight of the next frame: 0x80000000 becomes 0.5,
    // halfway between both samples.
    const float fraction = static_cast<float>(mPosition & (kOne - 1)) * (1.0f / 4294967296.0f);
    const std::uint8_t* a = samples + static_cast<std::size_t>(index) * align;
    const std::uint8_t* b = samples + static_cast<std::size_t>(next) * align;
    const float left0 = SampleAt(a, bits, 0);
    const float left1 = SampleAt(b, bits, 0);
    // A mono sample feeds both sides, so pan works on mono buffers too.
    const float right0 = channels == 2 ? SampleAt(a, bits, 1) : left0;
    const float right1 = channels == 2 ? SampleAt(b, bits, 1) : left1;
    stereo[2 * i] += (left0 + (left1 - left0) * fraction) * mGainLeft;
    stereo[2 * i + 1] += (right0 + (right1 - right0) * fraction) * mGainRight;
    mPosition += mStep;
    // A one-shot buffer stops and rewinds as soon as it passes the end, so its status is right
    // after this call and the next Play starts from the beginning. A looping buffer is wrapped at
    // the top of the loop instead.
    if (mPosition >= length && !mLooping) {
      mPlaying = false;
      mPosition = 0;
      return;
    }
  }
}

} // namespace Kivo::ds
