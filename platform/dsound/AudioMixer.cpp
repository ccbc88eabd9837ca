#include "platform/dsound/AudioMixer.h"

#include "platform/host/Host.h"
#include "platform/win32/Kernel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace Kivo {

// Stands in for a device that could not be opened: mixes at the clock's pace and throws the
// result away, so that playing sounds still reach their end.
struct AudioMixer::Drain {
  std::atomic<bool> stop{false};
  std::thread thread;

  explicit Drain(AudioMixer& mixer) {
    thread = std::thread([this, &mixer] {
      std::vector<std::int16_t> scratch(static_cast<std::size_t>(kMixerRate) * kMixerChannels);
      DWORD last = GetTickCount();
      std::uint64_t due = 0; // thousandths of a frame
      while (!stop.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const DWORD now = GetTickCount();
        DWORD elapsed = now - last;
        last = now;
        if (elapsed > 10000) {
          elapsed = 0; // the clock was switched, not ten seconds of sound
        }
        due += static_cast<std::uint64_t>(elapsed) * kMixerRate;
        while (due >= 1000) {
          const int frames = static_cast<int>(std::min<std::uint64_t>(due / 1000, kMixerRate));
          mixer.Mix(scratch.data(), frames);
          due -= static_cast<std::uint64_t>(frames) * 1000;
        }
      }
    });
  }

  ~Drain() {
    stop.store(true);
    thread.join();
  }
};

AudioMixer& AudioMixer::Instance() {
  static AudioMixer mixer;
  return mixer;
}

AudioMixer::AudioMixer() {
  mSources.reserve(64);
}

// The host may already be gone at exit, so only the drain thread is stopped here.
AudioMixer::~AudioMixer() = default;

void AudioMixer::Attach(AudioSource* source) {
  std::lock_guard guard(mMutex);
  if (!mHalted && std::find(mSources.begin(), mSources.end(), source) == mSources.end()) {
    mSources.push_back(source);
  }
}

void AudioMixer::Detach(AudioSource* source) {
  std::lock_guard guard(mMutex);
  mSources.erase(std::remove(mSources.begin(), mSources.end(), source), mSources.end());
}

void AudioMixer::AcquireOutput() {
  std::lock_guard guard(mOutputMutex);
  if (!mHalted && mOutputUsers++ == 0) {
    OpenOutput();
  }
}

void AudioMixer::ReleaseOutput() {
  std::lock_guard guard(mOutputMutex);
  if (mOutputUsers > 0 && --mOutputUsers == 0) {
    CloseOutput();
  }
}

// The two locks are taken one after the other, never nested: a music library takes the mixer's
// lock before it opens the output.
void AudioMixer::Halt() {
  mHalted = true;
  {
    std::lock_guard guard(mOutputMutex);
    if (mOutputUsers > 0) {
      mOutputUsers = 0;
      CloseOutput();
    }
  }
  std::lock_guard guard(mMutex);
  mSources.clear();
}

void AudioMixer::OpenOutput() {
  Host& host = GetHost();
  if (host.OpenAudio(HostAudioSpec{kMixerRate, kMixerChannels},
                     [this](std::int16_t* samples, int frames) { Mix(samples, frames); })) {
    host.PauseAudio(false);
  } else {
    mDrain = std::make_unique<Drain>(*this);
  }
}

// Never called with mMutex held: closing waits for the audio thread, which takes it.
void AudioMixer::CloseOutput() {
  if (mDrain != nullptr) {
    mDrain.reset();
  } else {
    GetHost().CloseAudio();
  }
}

void AudioMixer::Mix(std::int16_t* out, int frames) {
  constexpr int kChunk = 256;
  float accumulator[kChunk * kMixerChannels];
  std::lock_guard guard(mMutex);
  const float gain = mMasterGain * mOutputGain;
  while (frames > 0) {
    const int count = std::min(frames, kChunk);
    std::fill(accumulator, accumulator + count * kMixerChannels, 0.0f);
    for (std::size_t i = 0; i < mSources.size(); ++i) {
      mSources[i]->MixInto(accumulator, count);
    }
    for (int i = 0; i < count * kMixerChannels; ++i) {
      const float value = std::nearbyint(accumulator[i] * gain);
      out[i] = static_cast<std::int16_t>(std::clamp(value, -32768.0f, 32767.0f));
    }
    out += count * kMixerChannels;
    frames -= count;
  }
}

void AudioMixer::SetMasterGain(float gain) {
  std::lock_guard guard(mMutex);
  mMasterGain = gain;
}

float AudioMixer::MasterGain() {
  std::lock_guard guard(mMutex);
  return mMasterGain;
}

void AudioMixer::SetOutputGain(float gain) {
  std::lock_guard guard(mMutex);
  mOutputGain = gain;
}

float AudioMixer::OutputGain() {
  std::lock_guard guard(mMutex);
  return mOutputGain;
}

} // namespace Kivo
