// The reader of the game's INI files ("settings.ini", the map description): "[section]" lines
// and "name=value" lines, no comments. One file is cached at a time.
#pragma once

#include "scene/FileHelpers.h"

#include <cstddef>
#include <cstdint>

// The last INI file read; replaced when another name is asked for.
extern FileBuffer gIniCache;

constexpr int kIniFound = 0;
constexpr int kIniNoSection = 1;
constexpr int kIniNoKey = 2; // also: the value does not fit the buffer with its terminator
constexpr int kIniNoFile = 3;

// Zeroes bufferSize bytes of the buffer, then copies the value of key in section into it. A value
// is copied only when it is shorter than the buffer, so the buffer always ends in a NUL.
int ReadIniString(const char* file, const char* section, const char* key, char* buffer,
                  std::size_t bufferSize);
// Careful: FALSE means the value was read. On success out holds the value's decimal conversion;
// otherwise out is untouched and the result is true, so callers set their default first.
bool ReadIniInt(const char* file, const char* section, const char* key, int& out);
void ReleaseIniCache();

// The lookup of ReadIniString on INI text already in memory (kIniNoFile is never returned).
int FindIniValue(const std::uint8_t* text, std::size_t size, const char* section, const char* key,
                 char* buffer, std::size_t bufferSize);
// Writes a debug line for every line that is neither blank, a section nor an entry with '='.
void ReportMalformedIniLines(const std::uint8_t* text, std::size_t size, const char* file);
