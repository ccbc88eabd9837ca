/*
 * Plays one copy of a loaded sound by duplicating its buffer, so that copies of the same sound run
 * independently. Volume, pan and pitch are kept as the caller's value and combined with base
 * values before reaching the buffer. Release only marks the instance: the manager polls IsReleased
 * and deletes it when it needs the channel. Without a buffer the setters still store their values
 * and Play returns false.
 */
#include "audio/DSoundInstance.h"

#include "audio/DSoundManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Kivo {

namespace {

const char* DuplicateErrorName(HRESULT result) {
  switch (result) {
  case DSERR_INVALIDPARAM:
    return "DSERR_INVALIDPARAM";
  case DSERR_OUTOFMEMORY:
    return "DSERR_OUTOFMEMORY";
  case DSERR_ALLOCATED:
    return "DSERR_ALLOCATED";
  case DSERR_INVALIDCALL:
    return "DSERR_INVALIDCALL";
  case DSERR_UNINITIALIZED:
    return "DSERR_UNINITIALIZED";
  default:
    return nullptr;
  }
}

} // namespace

DSoundInstance::DSoundInstance(IDirectSoundBuffer* source, DSoundManager* manager)
    : mManager(manager), mSource(source) {
  IDirectSound* directSound = manager != nullptr ? manager->GetDirectSound() : nullptr;
  if (mSource != nullptr && directSound != nullptr) {
    HRESULT result = directSound->DuplicateSoundBuffer(mSource, &mBuffer);
    if (FAILED(result) || mBuffer == nullptr) {
      // Errors outside the known list show no message, but the program ends for them too.
      if (const char* name = DuplicateErrorName(result)) {
        MessageBoxA(nullptr, name, "Hey", MB_OK);
      }
      // A sound that cannot be copied means the sound system is broken beyond this instance.
      std::exit(1);
    }
    DWORD frequency = 0;
    // If the rate cannot be read, the 44100 default stays as the base for ShiftPitch.
    if (SUCCEEDED(mBuffer->GetFrequency(&frequency)) && frequency != 0) {
      mDefaultFrequency = frequency;
    }
  }
  ApplyVolume();
}

DSoundInstance::~DSoundInstance() {
  if (mBuffer != nullptr) {
    mBuffer->Release();
    mBuffer = nullptr;
  }
}

void DSoundInstance::ApplyVolume() {
  if (mBuffer != nullptr) {
    double scale = mManager != nullptr ? mManager->GetVolumeScale() : 1.0;
    // The three factors multiply: own volume 0.5, base 1.0 and scale 0.5 give 0.25 before the
    // conversion.
    mBuffer->SetVolume(VolumeToDecibels(mVolume * mBaseVolume * scale));
  }
}

void DSoundInstance::ApplyPan() {
  if (mBuffer != nullptr) {
    // Beyond the range the buffer would refuse the call and keep the old pan.
    long pan = std::clamp<long>(static_cast<long>(mPan) + mBasePan, DSBPAN_LEFT, DSBPAN_RIGHT);
    mBuffer->SetPan(static_cast<LONG>(pan));
  }
}

void DSoundInstance::Release() {
  Stop();
  mReleased = true;
}

void DSoundInstance::SetBaseVolume(double volume) {
  mBaseVolume = volume;
  ApplyVolume();
}

void DSoundInstance::SetBasePan(int pan) {
  mBasePan = pan;
  ApplyPan();
}

void DSoundInstance::ShiftPitch(double semitones) {
  if (mBuffer == nullptr) {
    return;
  }
  // The factor is the twelfth root of two, so 12 semitones turn 22050 into 44100. Starting from
  // the default rate keeps repeated calls from adding up.
  double frequency = mDefaultFrequency * std::pow(1.0594630943592953, semitones);
  frequency = std::clamp(frequency, 100.0, 100000.0);
  mBuffer->SetFrequency(static_cast<DWORD>(frequency));
}

void DSoundInstance::SetVolume(double volume) {
  mVolume = volume;
  ApplyVolume();
}

void DSoundInstance::SetPan(int pan) {
  mPan = pan;
  ApplyPan();
}

bool DSoundInstance::Play(bool looping, bool autoRelease) {
  Stop();
  mHasPlayed = true;
  // Must come after Stop, which clears the flag when there is a buffer.
  mAutoRelease = autoRelease;
  if (mBuffer == nullptr) {
    return false;
  }
  return SUCCEEDED(mBuffer->Play(0, 0, looping ? DSBPLAY_LOOPING : 0));
}

void DSoundInstance::Stop() {
  if (mBuffer != nullptr) {
    mBuffer->Stop();
    mBuffer->SetCurrentPosition(0);
    mAutoRelease = false;
  }
}

bool DSoundInstance::IsPlaying() {
  if (!mHasPlayed || mBuffer == nullptr) {
    return false;
  }
  DWORD status = 0;
  if (FAILED(mBuffer->GetStatus(&status))) {
    return false;
  }
  return (status & DSBSTATUS_PLAYING) != 0;
}

// This query also changes state: an auto-release instance that has played and finished is released
// here. One that has not been played yet is kept.
bool DSoundInstance::IsReleased() {
  if (!mReleased && mAutoRelease && mHasPlayed && !IsPlaying()) {
    Release();
  }
  return mReleased;
}

double DSoundInstance::GetVolume() {
  return mVolume;
}

} // namespace Kivo
