// One playing copy of a slot's sound: a duplicate of the slot's buffer with its own volume, pan
// and pitch. Without a source buffer (a silent manager) it accepts every call and plays nothing.
#pragma once

#include "audio/SoundInstance.h"
#include "platform/dsound/DSound.h"

#include <cstdint>

namespace Kivo {

class DSoundManager;

class DSoundInstance : public SoundInstance {
public:
  DSoundInstance(IDirectSoundBuffer* source, DSoundManager* manager);
  ~DSoundInstance() override;
  DSoundInstance(const DSoundInstance&) = delete;
  DSoundInstance& operator=(const DSoundInstance&) = delete;

  void Release() override;
  void SetBaseVolume(double volume) override;
  void SetBasePan(int pan) override;
  void ShiftPitch(double semitones) override;
  void SetVolume(double volume) override;
  void SetPan(int pan) override;
  bool Play(bool looping, bool autoRelease) override;
  void Stop() override;
  bool IsPlaying() override;
  bool IsReleased() override;
  double GetVolume() override;

  void ApplyVolume();
  void ApplyPan();

  bool GetAutoRelease() const { return mAutoRelease; }
  void SetAutoRelease(bool autoRelease) { mAutoRelease = autoRelease; }
  // The duplicate (not a new reference), or null.
  IDirectSoundBuffer* GetBuffer() const { return mBuffer; }

private:
  DSoundManager* mManager;
  IDirectSoundBuffer* mSource;
  IDirectSoundBuffer* mBuffer = nullptr;
  bool mAutoRelease = false;
  bool mHasPlayed = false;
  bool mReleased = false;
  int mBasePan = 0;
  double mBaseVolume = 1.0;
  int mPan = 0;
  double mVolume = 1.0;
  DWORD mDefaultFrequency = 44100;
};

} // namespace Kivo
