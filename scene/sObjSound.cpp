/*
 * Plays one sound identifier through a single instance that this object owns from Play until Stop,
 * ReleaseResources or destruction. Play drops the previous instance before it creates another, and
 * leaves none when there is no sound manager or no identifier.
 */
#include "scene/sObjSound.h"

#include "audio/SoundInstance.h"
#include "audio/SoundManager.h"
#include "framework/KivoAppBase.h"
#include "scene/AnimationLibrary.h"
#include "scene/NamedResources.h"
#include "scene/ObjectFactory.h"

void sObjSound::ApplyProperties() {
  bool start = false;
  for (const auto& [key, value] : properties) {
    if (key == "_keySound") {
      // Only sound identifiers: a font's name would hand a pointer over as a sound slot.
      const NamedResource named = NamedResourceByName(value);
      if (named.known) {
        soundId = named.sound;
      }
    } else if (key == "_fTimeRepeat") {
      loop = DataToFloat(value) != 0.0f;
    } else if (key == "_iStarted") {
      start = value != "0";
    } else if (key == "_iPan") {
      pan = DataToInt(value);
    } else if (key == "_fVolume") {
      volume = DataToFloat(value);
    }
  }
  // Started after the loop, so pan, volume and looping apply whatever order the keys come in.
  if (start) {
    Play();
  }
}

// The instance and playing flag are left at their defaults, so the copy cannot release the
// original's instance.
sObjSound::sObjSound(const sObjSound& other)
    : sObj(other), soundId(other.soundId), pan(other.pan), volume(other.volume), loop(other.loop) {}

void sObjSound::Play() {
  if (instance != nullptr) {
    instance->Release();
    instance = nullptr;
  }
  Kivo::SoundManager* manager = Kivo::gKivoApp != nullptr ? Kivo::gKivoApp->soundManager : nullptr;
  if (manager == nullptr || soundId == -1) {
    return;
  }
  instance = manager->CreateInstance(static_cast<unsigned>(soundId));
  if (instance == nullptr) {
    return;
  }
  if (pan != -100) {
    instance->SetPan(pan);
  }
  instance->SetVolume(volume);
  instance->Play(loop, false);
  playing = true;
}

void sObjSound::Stop() {
  if (instance == nullptr) {
    return;
  }
  instance->Stop();
  instance->Release();
  instance = nullptr;
  playing = false;
}

void sObjSound::ReleaseResources() {
  playing = false;
  if (instance != nullptr) {
    instance->Release();
    instance = nullptr;
  }
}

// Inside a destructor this call reaches this class's version, not an override in a derived class.
sObjSound::~sObjSound() {
  ReleaseResources();
}

KIVO_REGISTER_OBJECT_KIND(17, sObjSound)
