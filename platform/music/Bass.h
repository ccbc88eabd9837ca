// Declarations of the "bass.dll" audio library: handle types, the numbers its callers pass, and
// the call forms of every entry point the music back end fetches.
#pragma once

#include "platform/win32/Windows.h"

#include <cstdint>

using QWORD = std::uint64_t;
using HSTREAM = DWORD;
using HMUSIC = DWORD;
using HSAMPLE = DWORD;
using HCHANNEL = DWORD;
using HSYNC = DWORD;
using HFX = DWORD;
using HPLUGIN = DWORD;

// These values are separate bits that callers OR together: loop plus ramp is 0x204, and a test
// with & 4 still finds the loop bit. BassLibrary.cpp reads that one bit for streams and modules
// alike, both when a channel is opened and when its flags are set later.
constexpr DWORD BASS_SAMPLE_LOOP = 4;
constexpr DWORD BASS_MUSIC_RAMP = 0x200;
constexpr DWORD BASS_MUSIC_POSRESET = 0x8000;

// Option numbers for BASS_SetConfig and BASS_GetConfig. The two volume options are percentages and
// are capped at 100 when set.
constexpr DWORD BASS_CONFIG_BUFFER = 0;
constexpr DWORD BASS_CONFIG_GVOL_STREAM = 5;
constexpr DWORD BASS_CONFIG_GVOL_MUSIC = 6;

// Results of BASS_ChannelIsActive. Stopped is 0, so a caller can test the result as a plain truth
// value, and a handle that is not known gives the same answer as a stopped channel.
constexpr DWORD BASS_ACTIVE_STOPPED = 0;
constexpr DWORD BASS_ACTIVE_PLAYING = 1;
constexpr DWORD BASS_ACTIVE_STALLED = 2;
constexpr DWORD BASS_ACTIVE_PAUSED = 3;

// Attribute number for the module attribute calls; its value runs from 0 to 100.
constexpr DWORD BASS_MUSIC_ATTRIB_AMPLIFY = 0;

// Codes read through BASS_ErrorGetCode. A failing call signals only FALSE, 0 or all bits set,
// depending on its return type, and the reason has to be fetched separately on the same thread.
constexpr int BASS_OK = 0;
constexpr int BASS_ERROR_MEM = 1;
constexpr int BASS_ERROR_FILEOPEN = 2;
constexpr int BASS_ERROR_HANDLE = 5;
constexpr int BASS_ERROR_FORMAT = 6;
constexpr int BASS_ERROR_POSITION = 7;
constexpr int BASS_ERROR_INIT = 8;
constexpr int BASS_ERROR_ALREADY = 14;
constexpr int BASS_ERROR_ILLPARAM = 20;
// Covers both a feature that is not offered and a request that does not fit the channel's state,
// such as pausing one that is not playing.
constexpr int BASS_ERROR_NOTAVAIL = 37;
constexpr int BASS_ERROR_FILEFORM = 41;

// Filled in through a pointer by code reached with GetProcAddress, so the order and width of the
// fields are part of the calling contract. There are fourteen 4-byte fields, 56 bytes in all;
// inserting or reordering one would shift what every later field means to the other side.
struct BASS_INFO {
  DWORD flags;
  DWORD hwsize;
  DWORD hwfree;
  DWORD freesam;
  DWORD free3d;
  // Lowest and highest playback rate; BassLibrary.cpp reports the same bounds, 100 and 192000,
  // that it clamps channel rates to.
  DWORD minrate;
  DWORD maxrate;
  BOOL eax;
  DWORD minbuf;
  DWORD dsver;
  DWORD latency;
  DWORD initflags;
  DWORD speakers;
  DWORD freq;
};

// Also a shared binary layout, here seventeen 4-byte fields or 68 bytes. Pan is signed and the two
// distances are floats, so the types matter as much as the order.
struct BASS_SAMPLE {
  DWORD freq;
  DWORD volume;
  int pan;
  DWORD flags;
  DWORD length;
  DWORD max;
  DWORD origres;
  DWORD chans;
  DWORD mingap;
  DWORD mode3d;
  float mindist;
  float maxdist;
  DWORD iangle;
  DWORD oangle;
  DWORD outvol;
  DWORD vam;
  DWORD priority;
};

using SYNCPROC = void(CALLBACK*)(HSYNC handle, DWORD channel, DWORD data, void* user);

using BASS_InitProc = BOOL(WINAPI*)(int device, DWORD freq, DWORD flags, HWND win, const GUID* clsid);
using BASS_InitOldProc = BOOL(WINAPI*)(int device, DWORD freq, DWORD flags, HWND win);
using BASS_VoidProc = BOOL(WINAPI*)();
using BASS_SetGlobalVolumesProc = BOOL(WINAPI*)(int music, int sample, int stream);
using BASS_SetVolumeProc = BOOL(WINAPI*)(DWORD volume);
using BASS_SetConfigProc = DWORD(WINAPI*)(DWORD option, DWORD value);
using BASS_GetConfigProc = DWORD(WINAPI*)(DWORD option);
using BASS_GetVolumeProc = DWORD(WINAPI*)();
using BASS_GetInfoProc = BOOL(WINAPI*)(BASS_INFO* info);
using BASS_GetVersionProc = DWORD(WINAPI*)();
using BASS_ChannelProc = BOOL(WINAPI*)(DWORD handle);
using BASS_ChannelPlayProc = BOOL(WINAPI*)(DWORD handle, BOOL restart);
using BASS_ChannelSetAttributesProc = BOOL(WINAPI*)(DWORD handle, int freq, int volume, int pan);
using BASS_ChannelGetAttributesProc = BOOL(WINAPI*)(DWORD handle, DWORD* freq, DWORD* volume, int* pan);
using BASS_ChannelSetPositionProc = BOOL(WINAPI*)(DWORD handle, QWORD position);
using BASS_ChannelGetPositionProc = QWORD(WINAPI*)(DWORD handle);
using BASS_ChannelIsActiveProc = DWORD(WINAPI*)(DWORD handle);
using BASS_ChannelSetFlagsProc = BOOL(WINAPI*)(DWORD handle, DWORD flags);
using BASS_ChannelSlideAttributesProc = BOOL(WINAPI*)(DWORD handle, int freq, int volume, int pan,
                                                      DWORD time);
using BASS_ChannelIsSlidingProc = DWORD(WINAPI*)(DWORD handle);
using BASS_ChannelGetLevelProc = DWORD(WINAPI*)(DWORD handle);
using BASS_ChannelSetSyncProc = HSYNC(WINAPI*)(DWORD handle, DWORD type, QWORD param, SYNCPROC proc,
                                               void* user);
using BASS_ChannelRemoveSyncProc = BOOL(WINAPI*)(DWORD handle, HSYNC sync);
using BASS_ChannelGetDataProc = DWORD(WINAPI*)(DWORD handle, void* buffer, DWORD length);
using BASS_FXParametersProc = BOOL(WINAPI*)(HFX handle, void* parameters);
using BASS_ChannelSetFXProc = HFX(WINAPI*)(DWORD handle, DWORD type, int priority);
using BASS_ChannelRemoveFXProc = BOOL(WINAPI*)(DWORD handle, HFX fx);
using BASS_MusicLoadProc = HMUSIC(WINAPI*)(BOOL mem, const void* file, QWORD offset, DWORD length,
                                           DWORD flags, DWORD freq);
using BASS_MusicLoadOldProc = HMUSIC(WINAPI*)(BOOL mem, const void* file, DWORD offset, DWORD length,
                                              DWORD flags);
using BASS_MusicFreeProc = BOOL(WINAPI*)(HMUSIC handle);
using BASS_MusicGetAttributeProc = DWORD(WINAPI*)(HMUSIC handle, DWORD attribute);
using BASS_MusicSetAttributeProc = BOOL(WINAPI*)(HMUSIC handle, DWORD attribute, DWORD value);
using BASS_StreamCreateFileProc = HSTREAM(WINAPI*)(BOOL mem, const void* file, QWORD offset, QWORD length,
                                                   DWORD flags);
using BASS_StreamFreeProc = BOOL(WINAPI*)(HSTREAM handle);
using BASS_MusicGetOrdersProc = DWORD(WINAPI*)(HMUSIC handle);
using BASS_MusicGetOrderPositionProc = DWORD(WINAPI*)(HMUSIC handle);
using BASS_SampleLoadProc = HSAMPLE(WINAPI*)(BOOL mem, const void* file, QWORD offset, DWORD length,
                                             DWORD max, DWORD flags);
using BASS_SampleFreeProc = BOOL(WINAPI*)(HSAMPLE handle);
using BASS_SampleInfoProc = BOOL(WINAPI*)(HSAMPLE handle, BASS_SAMPLE* info);
using BASS_SampleGetChannelProc = HCHANNEL(WINAPI*)(HSAMPLE handle, BOOL onlyNew);
using BASS_SampleStopProc = BOOL(WINAPI*)(HSAMPLE handle);
using BASS_ErrorGetCodeProc = int(WINAPI*)();
using BASS_PluginLoadProc = HPLUGIN(WINAPI*)(const char* file, DWORD flags);
using BASS_ChannelGetLengthProc = QWORD(WINAPI*)(DWORD handle);
using BASS_ChannelPreBufProc = BOOL(WINAPI*)(DWORD handle);
