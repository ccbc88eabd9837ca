// The sound-effects store and player front: 256 numbered sound slots and their playing channels.
#pragma once

#include "platform/win32/Types.h"

#include <string>

namespace Kivo {

class SoundInstance;

// A slot number 0..255; -1 means no sound.
using SoundId = int;

class SoundManager {
public:
  virtual ~SoundManager() = default;
  virtual bool IsInitialized() = 0;
  virtual SoundId LoadSoundByName(const std::string& fileName) = 0;
  virtual bool LoadSoundAt(unsigned id, const std::string& fileName) = 0;
  virtual void ReleaseSound(unsigned id) = 0;
  virtual void SetVolumeScale(double scale) = 0;
  virtual bool SetBaseVolume(unsigned id, double volume) = 0;
  virtual bool SetBasePan(unsigned id, int pan) = 0;
  virtual SoundInstance* CreateInstance(unsigned id) = 0;
  virtual void ReleaseAllSounds() = 0;
  virtual void ReleaseAllChannels() = 0;
  virtual double GetSystemVolume() = 0;
  virtual void SetSystemVolume(double volume) = 0;
  virtual void NoOpHook() = 0;
  virtual void SetWindow(HWND window) = 0;
  virtual void StopAll() = 0;
  virtual SoundId FindFreeSoundId() = 0;
  virtual int CountLoadedSounds() = 0;
};

} // namespace Kivo
