// The one software mixer of the process: 44100 Hz stereo, fed to the host's audio output. Every
// playing sound buffer is a source; other players of the platform layer (music) attach theirs.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Kivo {

constexpr int kMixerRate = 44100;
constexpr int kMixerChannels = 2;

// A producer of sound. MixInto runs on the audio thread with the mixer's lock held: it adds
// `frames` interleaved stereo frames (full scale = 32768) into `stereo` and must neither allocate
// nor block.
class AudioSource {
public:
  virtual ~AudioSource() = default;
  virtual void MixInto(float* stereo, int frames) = 0;
};

class AudioMixer {
public:
  static AudioMixer& Instance();

  // Guards every source's state against the audio thread.
  std::recursive_mutex& Mutex() { return mMutex; }

  // A source is mixed from Attach until Detach returns.
  void Attach(AudioSource* source);
  void Detach(AudioSource* source);

  // The output is open while at least one user holds it. Without an audio device a thread drains
  // the mix at the clock's pace instead, so sounds still end when they would.
  void AcquireOutput();
  void ReleaseOutput();

  // For an exit that skips the owners' tear-down: closes the output (its audio thread ends before
  // this returns) and forgets every source, so nothing is mixed again while the process-wide
  // objects are destroyed. The output cannot be opened again.
  void Halt();

  // Mixes `frames` frames of every source, scaled by the output gain and the master volume, clamped.
  void Mix(std::int16_t* out, int frames);

  // Linear gains: the master volume (the wave-out mixer control) and the output (primary buffer).
  void SetMasterGain(float gain);
  float MasterGain();
  void SetOutputGain(float gain);
  float OutputGain();

private:
  AudioMixer();
  ~AudioMixer();
  void OpenOutput();
  void CloseOutput();

  struct Drain;

  std::recursive_mutex mMutex;
  std::vector<AudioSource*> mSources;
  float mMasterGain = 1.0f;
  float mOutputGain = 1.0f;
  std::mutex mOutputMutex; // users and opening; never taken on the audio thread
  int mOutputUsers = 0;
  std::atomic<bool> mHalted{false};
  std::unique_ptr<Drain> mDrain;
};

} // namespace Kivo
