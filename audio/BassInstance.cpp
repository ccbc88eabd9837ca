/*
 * Binds the functions of bass.dll at run time and shares them through one counted object. The
 * first AcquireBassInstance builds the object, whose constructor loads the library, decides which
 * of two call forms it has and fills the pointers; the last ReleaseBassInstance deletes it and
 * unloads the library. Code elsewhere calls through gBass, so it must hold an acquisition for as
 * long as it does so. A required entry point that is absent ends the process, while optional ones
 * stay null and have to be tested before use.
 */
#include "audio/BassInstance.h"

#include <cstdio>
#include <cstdlib>

namespace Kivo {

BASS_INSTANCE* gBass = nullptr;

namespace {

// Acquisitions not yet given back; the release that brings this to zero deletes gBass.
std::atomic<long> gBassRefCount{0};

// The program cannot go on without its music library; it ends as a failure, not a normal exit.
[[noreturn]] void BassFatal(const char* text) {
  MessageBoxA(nullptr, text, "Error", MB_ICONERROR);
  std::exit(1);
}

// The member and the exported name are passed separately because two members with different
// signatures can stand for one export, as BASS_Init and BASS_InitOld do. An optional name that is
// not exported leaves the member null.
template <typename T> void Fetch(HMODULE module, T& proc, const char* name, bool required) {
  FARPROC found = GetProcAddress(module, name);
  if (required) {
    CheckBassEntry(found, name);
  }
  proc = reinterpret_cast<T>(found);
}

} // namespace

void CheckBassEntry(FARPROC proc, const char* name) {
  if (proc == nullptr) {
    char text[256];
    std::snprintf(text, sizeof(text), "%s function not found in bass.dll", name);
    BassFatal(text);
  }
}

BASS_INSTANCE::BASS_INSTANCE() {
  mModule = LoadLibraryA(".\\bass.dll");
  if (mModule == nullptr) {
    BassFatal("Can't find bass.dll.");
  }
  // This export tells the two generations of the library apart, and the choice of call forms below
  // hangs on it.
  mVersion2 = GetProcAddress(mModule, "BASS_SetConfig") != nullptr;
  HMODULE m = mModule;
  // Both generations export the same name with different parameters. Just the member with the
  // matching signature is filled and the other stays null, so callers must look at mVersion2
  // before choosing one.
  if (mVersion2) {
    Fetch(m, BASS_Init, "BASS_Init", true);
  } else {
    Fetch(m, BASS_InitOld, "BASS_Init", true);
  }
  Fetch(m, BASS_Free, "BASS_Free", true);
  Fetch(m, BASS_Stop, "BASS_Stop", true);
  Fetch(m, BASS_Start, "BASS_Start", true);
  Fetch(m, BASS_SetGlobalVolumes, "BASS_SetGlobalVolumes", false);
  Fetch(m, BASS_SetVolume, "BASS_SetVolume", false);
  // Either volume function will do, but one must exist; callers still have to test the one they
  // use.
  if (BASS_SetGlobalVolumes == nullptr && BASS_SetVolume == nullptr) {
    BassFatal("Neither BASS_SetGlobalVolumes or BASS_SetVolume found in bass.dll");
  }
  Fetch(m, BASS_SetConfig, "BASS_SetConfig", false);
  Fetch(m, BASS_GetConfig, "BASS_GetConfig", false);
  Fetch(m, BASS_GetVolume, "BASS_GetVolume", true);
  Fetch(m, BASS_GetInfo, "BASS_GetInfo", true);
  Fetch(m, BASS_GetVersion, "BASS_GetVersion", true);
  Fetch(m, BASS_ChannelStop, "BASS_ChannelStop", true);
  Fetch(m, BASS_ChannelPlay, "BASS_ChannelPlay", true);
  Fetch(m, BASS_ChannelPause, "BASS_ChannelPause", true);
  Fetch(m, BASS_ChannelSetAttributes, "BASS_ChannelSetAttributes", true);
  Fetch(m, BASS_ChannelGetAttributes, "BASS_ChannelGetAttributes", true);
  Fetch(m, BASS_ChannelSetPosition, "BASS_ChannelSetPosition", true);
  Fetch(m, BASS_ChannelGetPosition, "BASS_ChannelGetPosition", true);
  Fetch(m, BASS_ChannelIsActive, "BASS_ChannelIsActive", true);
  Fetch(m, BASS_ChannelSetFlags, "BASS_ChannelSetFlags", true);
  Fetch(m, BASS_ChannelSlideAttributes, "BASS_ChannelSlideAttributes", true);
  Fetch(m, BASS_ChannelIsSliding, "BASS_ChannelIsSliding", true);
  Fetch(m, BASS_ChannelGetLevel, "BASS_ChannelGetLevel", true);
  Fetch(m, BASS_ChannelSetSync, "BASS_ChannelSetSync", true);
  Fetch(m, BASS_ChannelRemoveSync, "BASS_ChannelRemoveSync", true);
  Fetch(m, BASS_ChannelGetData, "BASS_ChannelGetData", true);
  Fetch(m, BASS_FXSetParameters, "BASS_FXSetParameters", true);
  Fetch(m, BASS_FXGetParameters, "BASS_FXGetParameters", true);
  Fetch(m, BASS_ChannelSetFX, "BASS_ChannelSetFX", true);
  Fetch(m, BASS_ChannelRemoveFX, "BASS_ChannelRemoveFX", true);
  // As with BASS_Init, one export name serves two signatures, and the member that does not match
  // stays null.
  if (mVersion2) {
    Fetch(m, BASS_MusicLoad, "BASS_MusicLoad", true);
  } else {
    Fetch(m, BASS_MusicLoadOld, "BASS_MusicLoad", true);
  }
  Fetch(m, BASS_MusicFree, "BASS_MusicFree", true);
  Fetch(m, BASS_MusicGetAttribute, "BASS_MusicGetAttribute", true);
  Fetch(m, BASS_MusicSetAttribute, "BASS_MusicSetAttribute", true);
  Fetch(m, BASS_StreamCreateFile, "BASS_StreamCreateFile", true);
  Fetch(m, BASS_StreamFree, "BASS_StreamFree", true);
  Fetch(m, BASS_MusicGetOrders, "BASS_MusicGetOrders", true);
  Fetch(m, BASS_MusicGetOrderPosition, "BASS_MusicGetOrderPosition", true);
  Fetch(m, BASS_SampleLoad, "BASS_SampleLoad", true);
  Fetch(m, BASS_SampleFree, "BASS_SampleFree", true);
  Fetch(m, BASS_SampleSetInfo, "BASS_SampleSetInfo", true);
  Fetch(m, BASS_SampleGetInfo, "BASS_SampleGetInfo", true);
  Fetch(m, BASS_SampleGetChannel, "BASS_SampleGetChannel", true);
  Fetch(m, BASS_SampleStop, "BASS_SampleStop", true);
  Fetch(m, BASS_ErrorGetCode, "BASS_ErrorGetCode", true);
  // With the older library these stay null without being looked up; with the newer one they may
  // still be null.
  if (mVersion2) {
    Fetch(m, BASS_PluginLoad, "BASS_PluginLoad", false);
    Fetch(m, BASS_ChannelGetLength, "BASS_ChannelGetLength", false);
    Fetch(m, BASS_ChannelPreBuf, "BASS_ChannelPreBuf", false);
  }
}

// Unloading the module invalidates every pointer fetched from it, so no library call may follow.
BASS_INSTANCE::~BASS_INSTANCE() {
  if (mModule != nullptr) {
    FreeLibrary(mModule);
  }
}

// The flags are set before playback starts so that looping already applies to the first pass.
BOOL BASS_INSTANCE::BassPlayWithFlags(DWORD channel, DWORD flags, BOOL restart) {
  BASS_ChannelSetFlags(channel, flags);
  return BASS_ChannelPlay(channel, restart);
}

BOOL BASS_INSTANCE::BassPlayModuleFrom(DWORD channel, int order, DWORD flags) {
  BASS_ChannelStop(channel);
  // The order goes in the low word with the top bit marking an order position; the 32-bit value
  // is widened with its sign, as the library reads it.
  auto position = static_cast<std::int32_t>((static_cast<std::uint32_t>(order) & 0xFFFFu) | 0x80000000u);
  // Order 3 becomes 0x80000003, which widens to 0xFFFFFFFF80000003. Only the low 16 bits of the
  // order survive, so -1 would ask for order 65535.
  BASS_ChannelSetPosition(channel, static_cast<QWORD>(static_cast<std::int64_t>(position)));
  BASS_ChannelSetFlags(channel, flags);
  // FALSE keeps the position just set; TRUE would start the module from its beginning.
  return BASS_ChannelPlay(channel, FALSE);
}

BOOL BASS_INSTANCE::BassChannelRestart(DWORD channel) {
  return BASS_ChannelPlay(channel, TRUE);
}

BOOL BASS_INSTANCE::BassChannelResume(DWORD channel) {
  return BASS_ChannelPlay(channel, FALSE);
}

BOOL BASS_INSTANCE::BassSetModuleAmplify(DWORD channel, DWORD amplify) {
  return BASS_MusicSetAttribute(channel, BASS_MUSIC_ATTRIB_AMPLIFY, amplify);
}

// Each call must be matched by one ReleaseBassInstance, even when the object already existed.
BASS_INSTANCE* AcquireBassInstance() {
  ++gBassRefCount;
  if (gBass == nullptr) {
    gBass = new BASS_INSTANCE();
  }
  return gBass;
}

// The null test comes first, so a release with no object alive leaves the count alone.
void ReleaseBassInstance() {
  if (gBass != nullptr && --gBassRefCount <= 0) {
    delete gBass;
    gBass = nullptr;
  }
}

} // namespace Kivo
