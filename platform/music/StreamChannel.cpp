/*
 * Plays one decoded song into the mixer's float buffer, changing its rate on the way. Fill pulls
 * 16-bit frames from the decoder into a linear buffer; MixInto takes them from its head, repeating
 * or skipping frames to match the output rate, then tops the buffer up. Seeks move the decoder
 * first and flush the buffer only on success, so old frames are not heard at the new position.
 */
#include "platform/music/StreamChannel.h"

#include <algorithm>
#include <cstring>

namespace Kivo::Music {

namespace {

// How far ahead of the mixer a song is decoded.
constexpr int kAheadMilliseconds = 300;

} // namespace

// mRate can read from mDecoder because mDecoder is declared first. At 44100 Hz the capacity is
// 44100 * 300 / 1000 = 13230 frames; at 8000 Hz the product is 2400, so the floor of 4096 applies.
StreamChannel::StreamChannel(std::unique_ptr<Decoder> decoder)
    : mDecoder(std::move(decoder)), mRate(mDecoder->Rate()) {
  mCapacity =
      std::max<std::size_t>(4096, static_cast<std::size_t>(mDecoder->Rate()) * kAheadMilliseconds / 1000);
  mBuffer.resize(mCapacity * static_cast<std::size_t>(mDecoder->Channels()));
}

void StreamChannel::SetLooping(bool loop) {
  mLoop = loop;
  mDecoder->SetRepeat(loop);
}

void StreamChannel::Play(bool restart) {
  if (restart) {
    SeekFrame(0);
  }
  mState = State::Playing;
  Fill();
}

void StreamChannel::Flush(std::uint64_t played) {
  mHead = 0;
  mCount = 0;
  mFraction = 0.0;
  mPlayed = played;
  mEnded = false;
}

bool StreamChannel::SeekFrame(std::uint64_t frame) {
  const std::uint64_t length = mDecoder->Length();
  // A length of 0 means unknown, so only the decoder can then refuse the frame.
  if (length != 0 && frame >= length) {
    return false;
  }
  if (!mDecoder->Seek(frame)) {
    return false;
  }
  Flush(frame);
  return true;
}

bool StreamChannel::SeekOrder(int order) {
  if (!mDecoder->SeekOrder(order)) {
    return false;
  }
  Flush(0);
  return true;
}

bool StreamChannel::Fill() {
  const std::size_t channels = static_cast<std::size_t>(mDecoder->Channels());
  // Refilling waits until at most half is left, so the move and the decoding need not run on each
  // mix.
  if (mCount > mCapacity / 2) {
    return true;
  }
  if (mHead != 0 && mCount != 0) {
    std::memmove(mBuffer.data(), mBuffer.data() + mHead * channels, mCount * channels * sizeof(std::int16_t));
  }
  mHead = 0;
  bool rewound = false;
  while (mCount < mCapacity) {
    std::size_t got = mEnded ? 0 : mDecoder->Read(mBuffer.data() + mCount * channels, mCapacity - mCount);
    if (got == 0) {
      mEnded = true;
      // Modules repeat by themselves; a stream starts again from its first frame, once per fill
      // so that an empty song cannot spin here.
      if (!mLoop || mDecoder->IsModule() || rewound || !mDecoder->Seek(0)) {
        break;
      }
      rewound = true;
      mEnded = false;
      continue;
    }
    mCount += got;
  }
  return mCount > 0;
}

void StreamChannel::MixInto(float* stereo, int frames, int outputRate, float gain) {
  if (mState != State::Playing) {
    return;
  }
  const std::size_t channels = static_cast<std::size_t>(mDecoder->Channels());
  const std::uint64_t length = mDecoder->Length();
  // A 22050 Hz song mixed at 44100 Hz has a step of 0.5, so each source frame is output twice.
  const double step = static_cast<double>(mRate) / outputRate;
  for (int i = 0; i < frames; ++i) {
    if (mCount == 0 && !Fill()) {
      // The end: the next play without restart starts from the beginning.
      mState = State::Stopped;
      mDecoder->Seek(0);
      Flush(0);
      return;
    }
    const std::int16_t* sample = &mBuffer[mHead * channels];
    const float left = sample[0];
    const float right = channels > 1 ? sample[1] : sample[0];
    stereo[2 * i] += left * gain;
    stereo[2 * i + 1] += right * gain;
    mFraction += step;
    while (mFraction >= 1.0 && mCount > 0) {
      mFraction -= 1.0;
      ++mHead;
      --mCount;
      ++mPlayed;
      if (length != 0 && mPlayed >= length && mLoop && !mDecoder->IsModule()) {
        mPlayed = 0;
      }
    }
  }
  Fill();
}

} // namespace Kivo::Music
