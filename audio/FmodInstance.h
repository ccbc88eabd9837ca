// The process-wide handle on the "fmod.dll" library: its module and one pointer per entry point.
#pragma once

#include "platform/music/Fmod.h"
#include "platform/win32/Windows.h"

namespace Kivo {

class FMOD_INSTANCE {
public:
  // Loads the library and fetches every entry point; a missing library or entry point ends the
  // program after telling the user.
  FMOD_INSTANCE();
  ~FMOD_INSTANCE();
  FMOD_INSTANCE(const FMOD_INSTANCE&) = delete;
  FMOD_INSTANCE& operator=(const FMOD_INSTANCE&) = delete;

  HMODULE mModule = nullptr;

  FSOUND_SetBufferSizeProc FSOUND_SetBufferSize = nullptr;
  FSOUND_SetHWNDProc FSOUND_SetHWND = nullptr;
  FSOUND_InitProc FSOUND_Init = nullptr;
  FSOUND_CloseProc FSOUND_Close = nullptr;
  FSOUND_Sample_LoadProc FSOUND_Sample_Load = nullptr;
  FSOUND_Sample_AllocProc FSOUND_Sample_Alloc = nullptr;
  FSOUND_Sample_FreeProc FSOUND_Sample_Free = nullptr;
  FSOUND_Sample_LockProc FSOUND_Sample_Lock = nullptr;
  FSOUND_Sample_UnlockProc FSOUND_Sample_Unlock = nullptr;
  FSOUND_Sample_SetLoopPointsProc FSOUND_Sample_SetLoopPoints = nullptr;
  FSOUND_Sample_GetLengthProc FSOUND_Sample_GetLength = nullptr;
  FSOUND_Sample_GetDefaultsProc FSOUND_Sample_GetDefaults = nullptr;
  FSOUND_Sample_GetModeProc FSOUND_Sample_GetMode = nullptr;
  FSOUND_PlaySoundProc FSOUND_PlaySound = nullptr;
  FSOUND_StopSoundProc FSOUND_StopSound = nullptr;
  FSOUND_SetVolumeProc FSOUND_SetVolume = nullptr;
  FSOUND_SetPausedProc FSOUND_SetPaused = nullptr;
  FSOUND_SetLoopModeProc FSOUND_SetLoopMode = nullptr;
  FSOUND_IsPlayingProc FSOUND_IsPlaying = nullptr;
  FSOUND_Stream_OpenFileProc FSOUND_Stream_OpenFile = nullptr;
  FSOUND_Stream_CloseProc FSOUND_Stream_Close = nullptr;
  FSOUND_Stream_PlayProc FSOUND_Stream_Play = nullptr;
  FMUSIC_LoadSongProc FMUSIC_LoadSong = nullptr;
  FMUSIC_ModuleProc FMUSIC_PlaySong = nullptr;
  FMUSIC_ModuleProc FMUSIC_StopSong = nullptr;
  FMUSIC_SetLoopingProc FMUSIC_SetLooping = nullptr;
  FMUSIC_SetOrderProc FMUSIC_SetOrder = nullptr;
  FMUSIC_SetPausedProc FMUSIC_SetPaused = nullptr;
  FMUSIC_SetMasterVolumeProc FMUSIC_SetMasterVolume = nullptr;
  FMUSIC_ModuleProc FMUSIC_IsPlaying = nullptr;
};

// The shared object while someone holds it, else null.
extern FMOD_INSTANCE* gFmod;

FMOD_INSTANCE* AcquireFmodInstance();
void ReleaseFmodInstance();

// Ends the program with "\"<name>\" function not found in fmod.dll" when `proc` is null.
void CheckFmodEntry(FARPROC proc, const char* name);

} // namespace Kivo
