// The JPEG 2000 codec module "j2k-codec.dll": the calling conventions of its entry points, which
// callers fetch by their decorated names with GetProcAddress.
#pragma once

#include "platform/win32/Types.h"

// Versions are 0xMMmmpppp; callers refuse codecs older than this.
constexpr int J2K_VERSION_1_2 = 0x120000;

// Error codes reported by J2K_getLastError.
constexpr int J2K_SUCCESS = 0;
constexpr int J2K_ERR_INVALID_ARGUMENT = 1;
constexpr int J2K_ERR_READ = 2;
constexpr int J2K_ERR_FORMAT = 3;
constexpr int J2K_ERR_TOO_LARGE = 4;
constexpr int J2K_ERR_DECODE = 5;
constexpr int J2K_ERR_BUFFER = 6;

// A custom stream: the codec seeks to absolute offsets and reads until a read returns 0. The user
// value given to J2K_OpenCustom is passed back to every call.
struct J2K_Callbacks {
  void (*seek)(void* userData, unsigned int offset);
  int (*read)(void* buffer, int size, void* userData);
  void (*close)(void* userData);
};

using J2K_getVersionFn = int (*)();
using J2K_OpenCustomFn = void* (*)(const J2K_Callbacks* callbacks, void* userData);
using J2K_OpenFileFn = void* (*)(const char* fileName);
using J2K_CloseFn = void (*)(void* handle);
// Image size and component count; 0 on success.
using J2K_GetInfoFn = int (*)(void* handle, int* width, int* height, int* components);
// Size at a resolution level (0 = full size, each level halves); 0 on success.
using J2K_GetResolutionDimensionsFn = int (*)(void* handle, int level, int* width, int* height);
// Decodes into *buffer (*size bytes, rows *pitch bytes apart). Options: "bpp=4" (bytes B, G, R, A
// per pixel, the only layout offered), "rl=N" resolution level. 0 on success.
using J2K_DecodeFn = int (*)(void* handle, unsigned char** buffer, int* size, const char* options,
                             int* pitch);
using J2K_getLastErrorFn = int (*)();
using J2K_getErrorStrFn = const char* (*)(int error);
