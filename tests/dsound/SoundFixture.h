// A DirectSound object on the headless host whose audio is pulled by hand.
#pragma once

#include "platform/dsound/DSound.h"
#include "platform/host/headless/HeadlessHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

constexpr DWORD kSoundFlags = DSBCAPS_STATIC | DSBCAPS_LOCSOFTWARE | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN |
                              DSBCAPS_CTRLVOLUME | DSBCAPS_GLOBALFOCUS;

// Derives the dependent fields: stereo 16-bit gives 2 * 16 / 8 = 4 bytes a frame, and 44100 * 4 =
// 176400 bytes a second. Nothing is checked, so tests can also build formats meant to be refused.
inline WAVEFORMATEX PcmFormat(WORD channels, DWORD rate, WORD bits) {
  const WORD align = static_cast<WORD>(channels * bits / 8);
  return {WAVE_FORMAT_PCM, channels, rate, rate * align, align, bits, 0};
}

class SoundTest : public ::testing::Test {
protected:
  // Audio draining is off before the object exists, so sounds advance only as tests pull. The
  // priority level lets tests set the primary buffer's format.
  void SetUp() override {
    mHost = Kivo::HeadlessHost::Active();
    ASSERT_NE(mHost, nullptr);
    mHost->SetAudioAutoConsume(false);
    ASSERT_EQ(DirectSoundCreate(nullptr, &mSound, nullptr), DS_OK);
    ASSERT_EQ(mSound->SetCooperativeLevel(reinterpret_cast<HWND>(1), DSSCL_PRIORITY), DS_OK);
  }

  // Runs even when SetUp failed, hence the null check. A test that releases a listed buffer itself
  // must first take it off the list.
  void TearDown() override {
    for (IDirectSoundBuffer* buffer : mBuffers) {
      buffer->Release();
    }
    if (mSound != nullptr) {
      mSound->Release();
    }
  }

  // A buffer filled with raw bytes; the fixture releases it.
  IDirectSoundBuffer* MakeRaw(const WAVEFORMATEX& format, const void* bytes, DWORD size,
                              DWORD flags = kSoundFlags) {
    // The description wants a non-const pointer.
    WAVEFORMATEX copy = format;
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = flags;
    desc.dwBufferBytes = size;
    desc.lpwfxFormat = &copy;
    IDirectSoundBuffer* buffer = nullptr;
    EXPECT_EQ(mSound->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
    if (buffer == nullptr) {
      return nullptr;
    }
    // Listed before the lock, so it is released whatever happens next.
    mBuffers.push_back(buffer);
    void* part1 = nullptr;
    DWORD size1 = 0;
    EXPECT_EQ(buffer->Lock(0, 0, &part1, &size1, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
    // Locking the whole buffer gives one part, so `bytes` must hold at least `size` bytes.
    std::memcpy(part1, bytes, size1);
    EXPECT_EQ(buffer->Unlock(part1, size1, nullptr, 0), DS_OK);
    return buffer;
  }

  IDirectSoundBuffer* Make16(const std::vector<std::int16_t>& samples, WORD channels = 1,
                             DWORD rate = 44100) {
    return MakeRaw(PcmFormat(channels, rate, 16), samples.data(),
                   static_cast<DWORD>(samples.size() * sizeof(std::int16_t)));
  }

  // Interleaved stereo output of the next `frames` frames.
  std::vector<std::int16_t> Pull(int frames) {
    std::vector<std::int16_t> out;
    // Yields two values per frame, left then right.
    mHost->PullAudio(out, frames);
    return out;
  }

  // A duplicate the fixture releases.
  IDirectSoundBuffer* Duplicate(IDirectSoundBuffer* original) {
    IDirectSoundBuffer* copy = nullptr;
    EXPECT_EQ(mSound->DuplicateSoundBuffer(original, &copy), DS_OK);
    if (copy != nullptr) {
      mBuffers.push_back(copy);
    }
    return copy;
  }

  static DWORD Status(IDirectSoundBuffer* buffer) {
    // Starts with all bits set, so a failed call cannot pass for 0, which means stopped.
    DWORD status = 0xFFFFFFFF;
    EXPECT_EQ(buffer->GetStatus(&status), DS_OK);
    return status;
  }

  Kivo::HeadlessHost* mHost = nullptr;
  IDirectSound* mSound = nullptr;
  // Holds one reference per entry, given back in TearDown.
  std::vector<IDirectSoundBuffer*> mBuffers;
};

// Values are cut to 16 bits, so callers keep start + (count - 1) * step in range.
inline std::vector<std::int16_t> Ramp(int count, int start, int step) {
  std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    samples[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(start + i * step);
  }
  return samples;
}
