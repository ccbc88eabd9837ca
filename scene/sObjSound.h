// A named sound of a scene that animations start and stop: a sound identifier of the game, with
// its pan, volume and loop flag, played as one instance at a time.
#pragma once

#include "scene/sObj.h"

namespace Kivo {
class SoundInstance;
}

class sObjSound : public sObj {
public:
  Kivo::SoundInstance* instance = nullptr;
  int soundId = -1;
  int pan = -100; // -100 leaves the instance's pan alone
  float volume = 1.0f;
  bool playing = false;
  bool loop = false;

  sObjSound() = default;
  // The copy plays nothing yet: an instance has one owner.
  sObjSound(const sObjSound& other);
  sObjSound& operator=(const sObjSound&) = delete;

  void ApplyProperties() override;
  void ReleaseResources() override;
  virtual void Play();
  virtual void Stop();

  ~sObjSound() override;
};
