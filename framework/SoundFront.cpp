// The application's front to sound effects and music: playing by id, volumes and nested muting.
#include "framework/KivoAppBase.h"

#include "audio/MusicInterface.h"
#include "audio/SoundInstance.h"
#include "audio/SoundManager.h"

namespace Kivo {

void KivoAppBase::PlaySound(int id) {
  if (soundManager == nullptr) {
    return;
  }
  // No instance may come back, and then the sound is skipped.
  if (SoundInstance* instance = soundManager->CreateInstance(static_cast<unsigned>(id))) {
    instance->Play(false, true);
  }
}

void KivoAppBase::PlaySoundPanned(int id, int pan) {
  if (soundManager == nullptr) {
    return;
  }
  if (SoundInstance* instance = soundManager->CreateInstance(static_cast<unsigned>(id))) {
    // Set before playing, so the sound starts at its pan.
    instance->SetPan(pan);
    instance->Play(false, true);
  }
}

void KivoAppBase::StopAllSounds() {
  if (soundManager != nullptr) {
    soundManager->StopAll();
  }
}

double KivoAppBase::GetMusicVolume() {
  return musicVolume;
}
double KivoAppBase::GetSfxVolume() {
  return sfxVolume;
}
bool KivoAppBase::IsMuted() {
  return muteCount > 0;
}

// Keeps the wanted volume even while muted and sends 0 to the player: 0.5 set during a mute is
// stored, and the last Unmute sends it.
void KivoAppBase::SetMusicVolume(double volume) {
  musicVolume = volume;
  if (musicInterface != nullptr) {
    musicInterface->SetMusicVolume(muteCount > 0 ? 0.0 : volume);
  }
}

void KivoAppBase::SetSfxVolume(double volume) {
  sfxVolume = volume;
  if (soundManager != nullptr) {
    soundManager->SetVolumeScale(muteCount > 0 ? 0.0 : volume);
  }
}

double KivoAppBase::GetMasterVolume() {
  return soundManager != nullptr ? soundManager->GetSystemVolume() : 0.0;
}

void KivoAppBase::SetMasterVolume(double volume) {
  if (soundManager != nullptr) {
    soundManager->SetSystemVolume(volume);
  }
  sfxVolume = volume;
}

// Mutes nest, so two calls need two Unmute calls. Setting both volumes to their stored values
// again is what silences the output, as the setters look at muteCount.
void KivoAppBase::Mute(bool automatic) {
  ++muteCount;
  if (automatic) {
    ++autoMuteCount;
  }
  SetMusicVolume(musicVolume);
  SetSfxVolume(sfxVolume);
}

// A surplus call does nothing, so muteCount cannot go negative; the stored volumes are sent again
// only when it reaches 0.
void KivoAppBase::Unmute(bool automatic) {
  if (muteCount > 0) {
    --muteCount;
    if (automatic && autoMuteCount > 0) {
      --autoMuteCount;
    }
    SetMusicVolume(musicVolume);
    SetSfxVolume(sfxVolume);
  }
}

void KivoAppBase::SetSongVolumeCap(int songId, double volume) {
  if (musicInterface != nullptr) {
    musicInterface->SetSongVolumeCap(songId, volume);
  }
}

} // namespace Kivo
