// Orderly shutdown from any thread, and the music interface the application plays through.
#include "framework/KivoAppBase.h"

#include "audio/BassMusicInterface.h"
#include "audio/FModMusicInterface.h"
#include "audio/MusicInterface.h"
#include "resources/ImageLib.h"

namespace Kivo {

MusicInterface* KivoAppBase::ChooseMusicInterface(HWND) {
  if (noMusic) {
    return new MusicInterface();
  }
  if (useFmod) {
    return new FModMusicInterface();
  }
  // Music plays for the hidden window, whichever window asks.
  return new BassMusicInterface(invisibleWindow);
}

void KivoAppBase::ShutdownApp() {
  if (mainThreadId != 0 && GetCurrentThreadId() != mainThreadId) {
    shutdownRequested = true;
    return;
  }
  if (quitting) {
    return;
  }
  leaveNestedLoops = true;
  quitting = true;
  OnShutdownBegin();
  if (playingDemo && playbackVolumesSaved) {
    SetMusicVolume(savedMusicVolume);
    SetSfxVolume(savedSfxVolume);
  }
  while (cursorThreadRunning) {
    Sleep(10);
  }
  if (musicInterface != nullptr) {
    musicInterface->StopAllSongs();
  }
  if (!isWindowedNow) {
    DisplayRestoreMode();
  }
  if (hwnd != nullptr) {
    ShowWindow(hwnd, SW_HIDE);
  }
  if (settingsLoaded) {
    SaveSettings();
  }
  ImageLib::FreeJ2kCodec();
}

} // namespace Kivo
