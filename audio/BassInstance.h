// The process-wide handle on the "bass.dll" library: its module and one pointer per entry point.
#pragma once

#include "platform/music/Bass.h"
#include "platform/win32/Windows.h"

#include <atomic>
#include <cstdint>

namespace Kivo {

class BASS_INSTANCE {
public:
  // Loads the library and fetches its entry points; a missing library or required entry point
  // ends the program after telling the user.
  BASS_INSTANCE();
  ~BASS_INSTANCE();
  BASS_INSTANCE(const BASS_INSTANCE&) = delete;
  BASS_INSTANCE& operator=(const BASS_INSTANCE&) = delete;

  // Play helpers shared by the music back ends.
  BOOL BassPlayWithFlags(DWORD channel, DWORD flags, BOOL restart);
  BOOL BassPlayModuleFrom(DWORD channel, int order, DWORD flags);
  BOOL BassChannelRestart(DWORD channel);
  BOOL BassChannelResume(DWORD channel);
  BOOL BassSetModuleAmplify(DWORD channel, DWORD amplify);

  HMODULE mModule = nullptr;
  bool mVersion2 = false; // the library exports "BASS_SetConfig"

  BASS_InitProc BASS_Init = nullptr; // newer form
  BASS_InitOldProc BASS_InitOld = nullptr;
  BASS_VoidProc BASS_Free = nullptr;
  BASS_VoidProc BASS_Stop = nullptr;
  BASS_VoidProc BASS_Start = nullptr;
  BASS_SetGlobalVolumesProc BASS_SetGlobalVolumes = nullptr;
  BASS_SetVolumeProc BASS_SetVolume = nullptr;
  BASS_SetConfigProc BASS_SetConfig = nullptr;
  BASS_GetConfigProc BASS_GetConfig = nullptr;
  BASS_GetVolumeProc BASS_GetVolume = nullptr;
  BASS_GetInfoProc BASS_GetInfo = nullptr;
  BASS_GetVersionProc BASS_GetVersion = nullptr;
  BASS_ChannelProc BASS_ChannelStop = nullptr;
  BASS_ChannelPlayProc BASS_ChannelPlay = nullptr;
  BASS_ChannelProc BASS_ChannelPause = nullptr;
  BASS_ChannelSetAttributesProc BASS_ChannelSetAttributes = nullptr;
  BASS_ChannelGetAttributesProc BASS_ChannelGetAttributes = nullptr;
  BASS_ChannelSetPositionProc BASS_ChannelSetPosition = nullptr;
  BASS_ChannelGetPositionProc BASS_ChannelGetPosition = nullptr;
  BASS_ChannelIsActiveProc BASS_ChannelIsActive = nullptr;
  BASS_ChannelSetFlagsProc BASS_ChannelSetFlags = nullptr;
  BASS_ChannelSlideAttributesProc BASS_ChannelSlideAttributes = nullptr;
  BASS_ChannelIsSlidingProc BASS_ChannelIsSliding = nullptr;
  BASS_ChannelGetLevelProc BASS_ChannelGetLevel = nullptr;
  BASS_ChannelSetSyncProc BASS_ChannelSetSync = nullptr;
  BASS_ChannelRemoveSyncProc BASS_ChannelRemoveSync = nullptr;
  BASS_ChannelGetDataProc BASS_ChannelGetData = nullptr;
  BASS_FXParametersProc BASS_FXSetParameters = nullptr;
  BASS_FXParametersProc BASS_FXGetParameters = nullptr;
  BASS_ChannelSetFXProc BASS_ChannelSetFX = nullptr;
  BASS_ChannelRemoveFXProc BASS_ChannelRemoveFX = nullptr;
  BASS_MusicLoadProc BASS_MusicLoad = nullptr; // newer form
  BASS_MusicLoadOldProc BASS_MusicLoadOld = nullptr;
  BASS_MusicFreeProc BASS_MusicFree = nullptr;
  BASS_MusicGetAttributeProc BASS_MusicGetAttribute = nullptr;
  BASS_MusicSetAttributeProc BASS_MusicSetAttribute = nullptr;
  BASS_StreamCreateFileProc BASS_StreamCreateFile = nullptr;
  BASS_StreamFreeProc BASS_StreamFree = nullptr;
  BASS_MusicGetOrdersProc BASS_MusicGetOrders = nullptr;
  BASS_MusicGetOrderPositionProc BASS_MusicGetOrderPosition = nullptr;
  BASS_SampleLoadProc BASS_SampleLoad = nullptr;
  BASS_SampleFreeProc BASS_SampleFree = nullptr;
  BASS_SampleInfoProc BASS_SampleSetInfo = nullptr;
  BASS_SampleInfoProc BASS_SampleGetInfo = nullptr;
  BASS_SampleGetChannelProc BASS_SampleGetChannel = nullptr;
  BASS_SampleStopProc BASS_SampleStop = nullptr;
  BASS_ErrorGetCodeProc BASS_ErrorGetCode = nullptr;
  BASS_PluginLoadProc BASS_PluginLoad = nullptr;
  BASS_ChannelGetLengthProc BASS_ChannelGetLength = nullptr;
  BASS_ChannelPreBufProc BASS_ChannelPreBuf = nullptr;
};

// The shared object while someone holds it, else null.
extern BASS_INSTANCE* gBass;

BASS_INSTANCE* AcquireBassInstance();
void ReleaseBassInstance();

// Ends the program with "<name> function not found in bass.dll" when `proc` is null.
void CheckBassEntry(FARPROC proc, const char* name);

} // namespace Kivo
