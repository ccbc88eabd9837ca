// Declarations of the "fmod.dll" sound library: its sample, stream and module handles, the mode
// bits its callers read, and the call forms of every entry point the second music back end fetches.
#pragma once

#include "platform/win32/Windows.h"

// Describes the binary interface through which a caller uses the sound library after fetching its
// entry points by name. The three handle types stay incomplete here, so callers can only pass
// their pointers back to the library. Each alias gives the signature that a fetched address must
// be cast to before the call. WINAPI is part of that signature: on 32-bit x86 the callee pops the
// arguments, so a wrong parameter list or convention would corrupt the caller's stack.
struct FSOUND_SAMPLE;
struct FSOUND_STREAM;
struct FMUSIC_MODULE;

// Mode values are bits combined with OR. A 16-bit mono sample that does not loop is 0x10 | 0x20 |
// 0x01 = 0x31.
constexpr unsigned FSOUND_LOOP_OFF = 0x01;
constexpr unsigned FSOUND_LOOP_NORMAL = 0x02;
// Sample width and channel layout are two separate pairs of bits, and a mode normally carries one
// bit from each.
constexpr unsigned FSOUND_8BITS = 0x08;
constexpr unsigned FSOUND_16BITS = 0x10;
constexpr unsigned FSOUND_MONO = 0x20;
constexpr unsigned FSOUND_STEREO = 0x40;

// Passed as the channel number to let the library pick an idle channel. It is negative so that it
// cannot clash with a real channel index, which starts at 0.
constexpr int FSOUND_FREE = -1;

using FSOUND_SetBufferSizeProc = signed char(WINAPI*)(int milliseconds);
using FSOUND_SetHWNDProc = signed char(WINAPI*)(void* window);
using FSOUND_InitProc = signed char(WINAPI*)(int mixRate, int maxChannels, unsigned flags);
using FSOUND_CloseProc = void(WINAPI*)();
using FSOUND_Sample_LoadProc = FSOUND_SAMPLE*(WINAPI*)(int index, const char* name, unsigned mode,
                                                       int memoryLength);
using FSOUND_Sample_AllocProc = FSOUND_SAMPLE*(WINAPI*)(int index, int length, unsigned mode, int rate,
                                                        int volume, int pan, int priority);
using FSOUND_Sample_FreeProc = void(WINAPI*)(FSOUND_SAMPLE* sample);
using FSOUND_Sample_LockProc = signed char(WINAPI*)(FSOUND_SAMPLE* sample, int offset, int length,
                                                    void** part1, void** part2, unsigned* length1,
                                                    unsigned* length2);
using FSOUND_Sample_UnlockProc = signed char(WINAPI*)(FSOUND_SAMPLE* sample, void* part1, void* part2,
                                                      unsigned length1, unsigned length2);
using FSOUND_Sample_SetLoopPointsProc = signed char(WINAPI*)(FSOUND_SAMPLE* sample, int start, int end);
using FSOUND_Sample_GetLengthProc = unsigned(WINAPI*)(FSOUND_SAMPLE* sample);
using FSOUND_Sample_GetDefaultsProc = signed char(WINAPI*)(FSOUND_SAMPLE* sample, int* rate, int* volume,
                                                           int* pan, int* priority);
using FSOUND_Sample_GetModeProc = unsigned(WINAPI*)(FSOUND_SAMPLE* sample);
using FSOUND_PlaySoundProc = int(WINAPI*)(int channel, FSOUND_SAMPLE* sample);
using FSOUND_StopSoundProc = signed char(WINAPI*)(int channel);
using FSOUND_SetVolumeProc = signed char(WINAPI*)(int channel, int volume);
using FSOUND_SetPausedProc = signed char(WINAPI*)(int channel, signed char paused);
using FSOUND_SetLoopModeProc = signed char(WINAPI*)(int channel, unsigned mode);
using FSOUND_IsPlayingProc = signed char(WINAPI*)(int channel);
using FSOUND_Stream_OpenFileProc = FSOUND_STREAM*(WINAPI*)(const char* name, unsigned mode, int memoryLength);
using FSOUND_Stream_CloseProc = signed char(WINAPI*)(FSOUND_STREAM* stream);
using FSOUND_Stream_PlayProc = int(WINAPI*)(int channel, FSOUND_STREAM* stream);
using FMUSIC_LoadSongProc = FMUSIC_MODULE*(WINAPI*)(const char* name);
using FMUSIC_ModuleProc = signed char(WINAPI*)(FMUSIC_MODULE* module);
using FMUSIC_SetLoopingProc = signed char(WINAPI*)(FMUSIC_MODULE* module, signed char looping);
using FMUSIC_SetOrderProc = signed char(WINAPI*)(FMUSIC_MODULE* module, int order);
using FMUSIC_SetPausedProc = signed char(WINAPI*)(FMUSIC_MODULE* module, signed char paused);
using FMUSIC_SetMasterVolumeProc = signed char(WINAPI*)(FMUSIC_MODULE* module, int volume);
