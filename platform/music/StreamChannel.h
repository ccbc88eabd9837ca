// One playing song: a decoder and the few hundred milliseconds decoded ahead of the mixer. Every
// operation runs under the audio mixer's lock; the mixer tops the buffer up as it plays.
#pragma once

#include "platform/music/MusicDecoder.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Kivo::Music {

class StreamChannel {
public:
  enum class State { Stopped, Playing, Paused };

  explicit StreamChannel(std::unique_ptr<Decoder> decoder);

  Decoder& GetDecoder() { return *mDecoder; }
  State GetState() const { return mState; }
  bool IsLooping() const { return mLoop; }
  void SetLooping(bool loop);
  void Play(bool restart);
  void Stop() { mState = State::Stopped; }
  void Pause() { mState = State::Paused; }
  void SetRate(int rate) { mRate = rate; }
  int GetRate() const { return mRate; }

  bool SeekFrame(std::uint64_t frame);
  bool SeekOrder(int order);
  // Source frames the mixer has taken since the start of the song.
  std::uint64_t PlayedFrames() const { return mPlayed; }
  // Frames decoded and not yet played.
  std::size_t Buffered() const { return mCount; }
  // Bytes this channel holds for decoded sound, whatever the song's length.
  std::size_t BufferBytes() const { return mBuffer.size() * sizeof(std::int16_t); }

  // Adds `frames` output frames at the mixer's rate, each sample scaled by `gain`.
  void MixInto(float* stereo, int frames, int outputRate, float gain);

private:
  // Decodes until the buffer is full again; false when nothing is left to play.
  bool Fill();
  void Flush(std::uint64_t played);

  std::unique_ptr<Decoder> mDecoder;
  std::vector<std::int16_t> mBuffer;
  std::size_t mCapacity; // frames
  std::size_t mHead = 0;
  std::size_t mCount = 0;
  double mFraction = 0.0;
  std::uint64_t mPlayed = 0;
  int mRate;
  State mState = State::Stopped;
  bool mLoop = false;
  bool mEnded = false;
};

} // namespace Kivo::Music
