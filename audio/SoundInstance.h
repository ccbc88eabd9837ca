// One playing copy of a loaded sound. The sound manager owns every instance; users give it
// back with Release, or start it with auto-release and forget it.
#pragma once

namespace Kivo {

class SoundInstance {
public:
  virtual ~SoundInstance() = default;
  virtual void Release() = 0;
  virtual void SetBaseVolume(double volume) = 0;
  virtual void SetBasePan(int pan) = 0;
  virtual void ShiftPitch(double semitones) = 0;
  virtual void SetVolume(double volume) = 0;
  // DirectSound pan units, -10000..10000.
  virtual void SetPan(int pan) = 0;
  virtual bool Play(bool looping, bool autoRelease) = 0;
  virtual void Stop() = 0;
  virtual bool IsPlaying() = 0;
  virtual bool IsReleased() = 0;
  virtual double GetVolume() = 0;
};

} // namespace Kivo
