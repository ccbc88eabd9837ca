// RIFF/WAVE files, including the scrambled cache files with their "dep " and "xor " chunks.
#include "audio/DSoundManager.h"
#include "audio/SoundFile.h"

#include <string>

namespace Kivo {

namespace {

// A printable id and a size that fits in the file.
bool LooksLikeChunkId(SoundFile& file, std::uint64_t position) {
  char id[4];
  std::uint32_t size = 0;
  if (!file.Seek(position) || !file.ReadExact(id, 4) || !file.ReadU32(size)) {
    return false;
  }
  for (char c : id) {
    if (c < 0x20 || c > 0x7E) {
      return false;
    }
  }
  return position + 8 + size <= file.Size();
}

} // namespace

bool DSoundManager::LoadWavFile(unsigned id, const std::string& path) {
  if (id >= kSlotCount) {
    return false;
  }
  SoundFile file(path);
  if (!file.IsOpen()) {
    return false;
  }
  std::uint32_t riffSize = 0;
  if (!file.ReadTag("RIFF") || !file.ReadU32(riffSize) || !file.ReadTag("WAVE")) {
    return false;
  }
  int channels = 1;
  DWORD rate = 22050;
  int bits = 16;
  std::uint8_t key = 0;
  while (!file.AtEnd()) {
    char chunkId[4];
    std::uint32_t chunkSize = 0;
    if (file.Read(chunkId, 4) != 4 || !file.ReadU32(chunkSize)) {
      return false;
    }
    std::uint64_t start = file.Tell();
    std::string tag(chunkId, 4);
    if (tag == "fmt ") {
      std::uint16_t formatTag = 0, fileChannels = 0, blockAlign = 0, fileBits = 0;
      std::uint32_t fileRate = 0, averageBytes = 0;
      if (!file.ReadU16(formatTag) || !file.ReadU16(fileChannels) || !file.ReadU32(fileRate) ||
          !file.ReadU32(averageBytes) || !file.ReadU16(blockAlign) || !file.ReadU16(fileBits)) {
        return false;
      }
      if (formatTag != WAVE_FORMAT_PCM) {
        return false;
      }
      channels = fileChannels;
      rate = fileRate;
      bits = fileBits;
    } else if (tag == "dep ") {
      std::uint16_t length = 0;
      if (!file.ReadU16(length)) {
        return false;
      }
      // The whole name, as the cache writer stores it.
      std::string source(length, '\0');
      std::uint32_t low = 0, high = 0;
      if (!file.ReadExact(source.data(), length) || !file.ReadU32(low) || !file.ReadU32(high)) {
        return false;
      }
      FILETIME now{};
      GetFileWriteTime(source, &now);
      if (now.dwHighDateTime != high || now.dwLowDateTime != low) {
        return false; // the source changed since this cache entry was made
      }
    } else if (tag == "xor ") {
      if (!file.ReadU8(key)) {
        return false;
      }
    } else if (tag == "data") {
      // A size the file cannot hold is damage, not a reason to allocate it.
      if (chunkSize > file.Size() - start) {
        return false;
      }
      IDirectSoundBuffer* buffer = CreateSlotBuffer(channels, rate, bits, chunkSize);
      if (buffer == nullptr) {
        return false;
      }
      void* part1 = nullptr;
      void* part2 = nullptr;
      DWORD bytes1 = 0, bytes2 = 0;
      if (FAILED(buffer->Lock(0, chunkSize, &part1, &bytes1, &part2, &bytes2, 0)) || bytes1 < chunkSize) {
        buffer->Release();
        return false;
      }
      std::size_t read = file.Read(part1, chunkSize);
      file.Close();
      auto* data = static_cast<std::uint8_t*>(part1);
      for (std::size_t i = 0; i < read; ++i) {
        data[i] ^= key;
      }
      if (FAILED(buffer->Unlock(part1, bytes1, part2, bytes2)) || read != chunkSize) {
        buffer->Release();
        return false;
      }
      StoreSlot(id, buffer, chunkSize);
      return true;
    }
    std::uint64_t next = start + chunkSize;
    // RIFF pads an odd-sized chunk with one byte, which some writers leave out: the pad is there
    // when the next chunk id starts one byte later, or when it is the last byte of the file.
    if ((chunkSize & 1u) != 0 && next < file.Size() &&
        (next + 1 == file.Size() || (!LooksLikeChunkId(file, next) && LooksLikeChunkId(file, next + 1)))) {
      ++next;
    }
    if (!file.Seek(next)) {
      return false;
    }
  }
  return false;
}

} // namespace Kivo
