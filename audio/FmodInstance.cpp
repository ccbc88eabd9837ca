/*
 * Loads fmod.dll at run time and shares one table of its functions, gFmod, among all users by
 * counting references. The first AcquireFmodInstance builds the table and the last
 * ReleaseFmodInstance unloads the library. A missing library or function ends the program with a
 * message, so once built the table has no null entries among those fetched.
 */
#include "audio/FmodInstance.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace Kivo {

// Null until the first acquire and again after the last release, so use it only while holding a
// reference.
FMOD_INSTANCE* gFmod = nullptr;

namespace {

std::atomic<long> gFmodRefCount{0};

// As with the other music library, the program cannot go on without it and ends as a failure.
[[noreturn]] void FmodFatal(const char* text) {
  // Shown before the exit, since std::exit does not return and no caller gets to report the
  // failure.
  MessageBoxA(nullptr, text, "Error", MB_ICONERROR);
  std::exit(1);
}

// T is taken from the table's field, so the cast gives each pointer the type declared there. The
// compiler cannot check that type against the library.
template <typename T> void Fetch(HMODULE module, T& proc, const char* name) {
  FARPROC found = GetProcAddress(module, name);
  CheckFmodEntry(found, name);
  proc = reinterpret_cast<T>(found);
}

} // namespace

// Returns only when the entry was found. A very long name is cut to fit the 256-byte text.
void CheckFmodEntry(FARPROC proc, const char* name) {
  if (proc == nullptr) {
    char text[256];
    std::snprintf(text, sizeof(text), "\"%s\" function not found in fmod.dll", name);
    FmodFatal(text);
  }
}

FMOD_INSTANCE::FMOD_INSTANCE() {
  mModule = LoadLibraryA("fmod.dll");
  if (mModule == nullptr) {
    FmodFatal("Can't find fmod.dll.");
  }
  HMODULE m = mModule;
  // The names are the decorated 32-bit stdcall exports: the number after @ is the size of the
  // arguments in bytes, so @12 means three arguments of 4 bytes. It must match the export exactly,
  // or the lookup fails and the program ends.
  Fetch(m, FSOUND_SetBufferSize, "_FSOUND_SetBufferSize@4");
  Fetch(m, FSOUND_SetHWND, "_FSOUND_SetHWND@4");
  Fetch(m, FSOUND_Init, "_FSOUND_Init@12");
  Fetch(m, FSOUND_Close, "_FSOUND_Close@0");
  Fetch(m, FSOUND_Sample_Load, "_FSOUND_Sample_Load@16");
  Fetch(m, FSOUND_Sample_Alloc, "_FSOUND_Sample_Alloc@28");
  Fetch(m, FSOUND_Sample_Free, "_FSOUND_Sample_Free@4");
  Fetch(m, FSOUND_Sample_Lock, "_FSOUND_Sample_Lock@28");
  Fetch(m, FSOUND_Sample_Unlock, "_FSOUND_Sample_Unlock@20");
  Fetch(m, FSOUND_Sample_SetLoopPoints, "_FSOUND_Sample_SetLoopPoints@12");
  Fetch(m, FSOUND_Sample_GetLength, "_FSOUND_Sample_GetLength@4");
  Fetch(m, FSOUND_Sample_GetDefaults, "_FSOUND_Sample_GetDefaults@20");
  Fetch(m, FSOUND_Sample_GetMode, "_FSOUND_Sample_GetMode@4");
  Fetch(m, FSOUND_PlaySound, "_FSOUND_PlaySound@8");
  Fetch(m, FSOUND_StopSound, "_FSOUND_StopSound@4");
  Fetch(m, FSOUND_SetVolume, "_FSOUND_SetVolume@8");
  Fetch(m, FSOUND_SetPaused, "_FSOUND_SetPaused@8");
  Fetch(m, FSOUND_SetLoopMode, "_FSOUND_SetLoopMode@8");
  Fetch(m, FSOUND_IsPlaying, "_FSOUND_IsPlaying@4");
  Fetch(m, FSOUND_Stream_OpenFile, "_FSOUND_Stream_OpenFile@12");
  Fetch(m, FSOUND_Stream_Close, "_FSOUND_Stream_Close@4");
  Fetch(m, FSOUND_Stream_Play, "_FSOUND_Stream_Play@8");
  Fetch(m, FMUSIC_LoadSong, "_FMUSIC_LoadSong@4");
  Fetch(m, FMUSIC_PlaySong, "_FMUSIC_PlaySong@4");
  Fetch(m, FMUSIC_StopSong, "_FMUSIC_StopSong@4");
  Fetch(m, FMUSIC_SetLooping, "_FMUSIC_SetLooping@8");
  Fetch(m, FMUSIC_SetOrder, "_FMUSIC_SetOrder@8");
  Fetch(m, FMUSIC_SetPaused, "_FMUSIC_SetPaused@8");
  Fetch(m, FMUSIC_SetMasterVolume, "_FMUSIC_SetMasterVolume@8");
  Fetch(m, FMUSIC_IsPlaying, "_FMUSIC_IsPlaying@4");
}

FMOD_INSTANCE::~FMOD_INSTANCE() {
  if (mModule != nullptr) {
    // The fetched function pointers are invalid from here on.
    FreeLibrary(mModule);
  }
}

FMOD_INSTANCE* AcquireFmodInstance() {
  // Counted on every call, even when the table exists, so each acquire needs its own release.
  ++gFmodRefCount;
  if (gFmod == nullptr) {
    gFmod = new FMOD_INSTANCE();
  }
  return gFmod;
}

void ReleaseFmodInstance() {
  // The null test comes first, so a surplus release does not push the count below zero. After two
  // acquires the first release leaves 1 and keeps the library; the second reaches 0 and unloads
  // it.
  if (gFmod != nullptr && --gFmodRefCount <= 0) {
    delete gFmod;
    gFmod = nullptr;
    gFmodRefCount = 0;
  }
}

} // namespace Kivo
