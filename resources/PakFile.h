// Reading files the way the C library does, from the mounted packs first and else from the folder.
#pragma once

#include "resources/PakInterface.h"

#include <cstddef>

// Modes "r", "rb" and "rt" look in the packs; other modes always open the folder file.
PakFile* PakFileOpen(const char* name, const char* mode);
int PakFileClose(PakFile* file);
int PakFileSeek(PakFile* file, long offset, int origin);
long PakFileTell(PakFile* file);
std::size_t PakFileRead(void* buffer, std::size_t elementSize, std::size_t count, PakFile* file);
// A byte 0..255, or -1 at the end.
int PakFileGetChar(PakFile* file);
int PakFileUngetChar(PakFile* file, int character);
int PakFileAtEnd(PakFile* file);
