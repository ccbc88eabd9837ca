// The small file layer every reader of the game's own data files shares: open modes, whole-file
// buffers and chunked positioned reads. Paths go through the platform's path mapping, so data
// names written with '\' and in any case find their files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The allocation pair of the game's data code: every buffer its readers hand out comes from here.
// DataAlloc (0) gives a valid pointer; DataFree (null) does nothing.
void* DataAlloc(std::size_t size);
void DataFree(void* pointer);

constexpr int kFileRead = 1;      // "rb"
constexpr int kFileWrite = 2;     // "wb": created or truncated
constexpr int kFileReadWrite = 3; // "r+b"

// Null for any other mode, a null or empty path, or a file that cannot be opened.
std::FILE* OpenBinaryFile(const char* path, int mode);
// Null is allowed.
void CloseBinaryFile(std::FILE* file);

// Reads 20 bytes at a time from the current position until the end of the file, or until
// capacity bytes are held; returns the number read.
std::size_t ReadWholeFile(std::FILE* file, void* buffer, std::size_t capacity);
// Seeks to offset from the start, then reads up to length bytes in pieces of at most 20; returns
// the number read (fewer at the end of the file, 0 when the seek fails or length is 0).
std::size_t ReadFileAt(std::FILE* file, std::uint32_t offset, void* buffer, std::size_t length);
// True when every element was written.
bool WriteBytes(std::FILE* file, const void* data, std::size_t elementSize, std::size_t count);

// A whole file in memory. It owns its bytes (through DataAlloc) and frees them when it goes.
struct FileBuffer {
  static constexpr std::size_t kPathSize = 256;

  char path[kPathSize] = {};
  std::uint32_t size = 0;
  std::uint8_t* data = nullptr; // not NUL-terminated; null when nothing is held

  FileBuffer() = default;
  explicit FileBuffer(const char* name);
  ~FileBuffer();
  FileBuffer(const FileBuffer&) = delete;
  FileBuffer& operator=(const FileBuffer&) = delete;
  FileBuffer(FileBuffer&& other) noexcept;
  FileBuffer& operator=(FileBuffer&& other) noexcept;

  // False (and an empty path) for a null name or one of kPathSize characters or more.
  bool SetPath(const char* name);
};

// Reads buffer.path whole; false when it cannot be opened, is empty, nothing could be read, or is
// larger than 4 GiB. Frees what the buffer held before.
bool LoadFileBuffer(FileBuffer& buffer);
void FreeFileBuffer(FileBuffer& buffer);
