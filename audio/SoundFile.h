// A sound file opened through the pack-aware file functions, closed when it goes out of scope,
// with the little- and big-endian reads the sound readers need.
#pragma once

#include "resources/PakFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace Kivo {

// Owns one PakFile handle and reads fixed-size values from it for the sound loaders. The
// constructor opens the file and measures it, the Read helpers then move through it from the
// start, and the destructor closes whatever is still held. Detach gives the handle away and leaves
// the object closed. On a closed object reads return no bytes, Seek fails and AtEnd answers true,
// so a reader's loop ends without a separate check.
class SoundFile {
public:
  explicit SoundFile(const std::string& path) : mFile(PakFileOpen(path.c_str(), "rb")) {
    // The size comes from seeking to the end; it stays 0 if that fails. The position is put back
    // to the start below, where the readers expect it.
    if (mFile != nullptr && PakFileSeek(mFile, 0, SEEK_END) == 0) {
      long size = PakFileTell(mFile);
      mSize = size > 0 ? static_cast<std::uint64_t>(size) : 0;
    }
    if (mFile != nullptr) {
      PakFileSeek(mFile, 0, SEEK_SET);
    }
  }
  ~SoundFile() { Close(); }
  SoundFile(const SoundFile&) = delete;
  SoundFile& operator=(const SoundFile&) = delete;

  bool IsOpen() const { return mFile != nullptr; }
  std::uint64_t Size() const { return mSize; }
  PakFile* Handle() const { return mFile; }
  // Hands the file to a new owner (the Vorbis stream closes it).
  PakFile* Detach() {
    // Clearing the member keeps the destructor from closing a file that now has another owner.
    PakFile* file = mFile;
    mFile = nullptr;
    return file;
  }
  void Close() {
    if (mFile != nullptr) {
      PakFileClose(mFile);
      mFile = nullptr;
    }
  }

  std::size_t Read(void* buffer, std::size_t bytes) {
    // Asking for zero bytes gives 0, so ReadExact succeeds for an empty field such as a name of
    // length 0.
    return mFile != nullptr && bytes > 0 ? PakFileRead(buffer, 1, bytes, mFile) : 0;
  }
  bool ReadExact(void* buffer, std::size_t bytes) { return Read(buffer, bytes) == bytes; }
  bool ReadTag(const char* tag) {
    char bytes[4];
    // The tag must have exactly four characters, or the comparison cannot match.
    return ReadExact(bytes, 4) && std::string(bytes, 4) == tag;
  }
  bool ReadU8(std::uint8_t& value) { return ReadExact(&value, 1); }
  bool ReadU16(std::uint16_t& value) {
    std::uint8_t b[2];
    if (!ReadExact(b, 2)) {
      return false;
    }
    // Low byte first: the bytes 34 12 give 0x1234.
    value = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    return true;
  }
  bool ReadU32(std::uint32_t& value) {
    std::uint8_t b[4];
    if (!ReadExact(b, 4)) {
      return false;
    }
    // The bytes are widened before the shift, since b[3] << 24 in a signed int could reach the
    // sign bit.
    value = static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
            (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    return true;
  }
  bool ReadU32BigEndian(std::uint32_t& value) {
    std::uint8_t b[4];
    if (!ReadExact(b, 4)) {
      return false;
    }
    value = (static_cast<std::uint32_t>(b[0]) << 24) | (static_cast<std::uint32_t>(b[1]) << 16) |
            (static_cast<std::uint32_t>(b[2]) << 8) | static_cast<std::uint32_t>(b[3]);
    return true;
  }
  bool Seek(std::uint64_t position) {
    // The bound keeps the cast to long from changing the value where long has 32 bits.
    return mFile != nullptr && position <= static_cast<std::uint64_t>(LONG_MAX_VALUE) &&
           PakFileSeek(mFile, static_cast<long>(position), SEEK_SET) == 0;
  }
  std::uint64_t Tell() {
    // An error and the start of the file both give 0.
    long position = mFile != nullptr ? PakFileTell(mFile) : -1;
    return position > 0 ? static_cast<std::uint64_t>(position) : 0;
  }
  bool AtEnd() { return mFile == nullptr || PakFileAtEnd(mFile) != 0; }

private:
  static constexpr long LONG_MAX_VALUE = 0x7FFFFFFFL;
  PakFile* mFile;
  std::uint64_t mSize = 0;
};

} // namespace Kivo
