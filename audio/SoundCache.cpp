// The decoded-sound cache: a WAV file whose "dep " chunk names the source and its write time and
// whose "xor " chunk holds the key that scrambles the PCM bytes.
#include "audio/DSoundManager.h"

#include <atomic>
#include <cstdio>
#include <vector>

namespace Kivo {

namespace {

// Writes a loaded sound slot out as a cache file, so that a later load can read finished PCM
// instead of decoding the source again. WriteCachedWav copies the bytes out of the slot's
// DirectSound buffer, builds the header in memory with the little-endian Put helpers, scrambles
// the copy and writes both parts. The source's path and write time go into the header, and
// LoadWavFile compares them with the file on disk to reject a stale entry. The key is process-wide
// and atomic, and is stored in the file, so changing it does not spoil older entries.
void PutU16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

// Low half first: 0x12345678 is stored as the bytes 78 56 34 12.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  PutU16(out, value & 0xFFFF);
  PutU16(out, value >> 16);
}

// The tag must have at least four characters; the terminating zero is not written.
void PutTag(std::vector<std::uint8_t>& out, const char* tag) {
  out.insert(out.end(), tag, tag + 4);
}

std::atomic<std::uint8_t> gSoundCacheKey{kDefaultSoundCacheKey};

} // namespace

std::uint8_t GetSoundCacheKey() {
  return gSoundCacheKey.load();
}

void SetSoundCacheKey(std::uint8_t key) {
  gSoundCacheKey.store(key);
}

// Read from the folder entry: opening the source could block on a FIFO or a device.
bool GetFileWriteTime(const std::string& path, FILETIME* time) {
  *time = FILETIME{};
  // The time stays zero on a failure, so callers that ignore the result still compare a defined
  // value.
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return false;
  }
  *time = data.ftLastWriteTime;
  return true;
}

bool DSoundManager::WriteCachedWav(const std::string& cachePath, unsigned id, const std::string& sourcePath) {
  if (cachePath.empty() || id >= kSlotCount) {
    return false;
  }
  IDirectSoundBuffer* buffer = GetSlotBuffer(id);
  std::uint32_t size = GetSlotByteSize(id);
  if (buffer == nullptr || size == 0) {
    return false;
  }
  void* part1 = nullptr;
  void* part2 = nullptr;
  DWORD bytes1 = 0, bytes2 = 0;
  if (FAILED(buffer->Lock(0, size, &part1, &bytes1, &part2, &bytes2, 0)) || bytes1 < size) {
    return false;
  }
  // Scrambled in a copy: duplicates of this buffer may already be playing its bytes.
  std::vector<std::uint8_t> pcm(static_cast<std::uint8_t*>(part1), static_cast<std::uint8_t*>(part1) + size);
  bool unlocked = SUCCEEDED(buffer->Unlock(part1, bytes1, part2, bytes2));

  DWORD formatSize = 0;
  WAVEFORMATEX format{};
  if (FAILED(buffer->GetFormat(nullptr, 0, &formatSize)) ||
      FAILED(buffer->GetFormat(&format, sizeof(format), nullptr))) {
    return false;
  }
  FILETIME sourceTime{};
  GetFileWriteTime(sourcePath, &sourceTime);
  // The length field has 16 bits, so a longer path is cut to 65535 bytes.
  std::string source = sourcePath.substr(0, 0xFFFF);
  std::uint32_t blockAlign = format.nChannels * format.wBitsPerSample / 8u;

  std::vector<std::uint8_t> header;
  PutTag(header, "RIFF");
  PutU32(header, size + 36);
  PutTag(header, "WAVE");
  PutTag(header, "fmt ");
  PutU32(header, 16);
  PutU16(header, WAVE_FORMAT_PCM);
  PutU16(header, format.nChannels);
  PutU32(header, format.nSamplesPerSec);
  PutU32(header, format.nSamplesPerSec * blockAlign);
  PutU16(header, blockAlign);
  PutU16(header, format.wBitsPerSample);
  PutTag(header, "dep ");
  // The 10 bytes beside the name are its 2-byte length and the 8-byte write time: a 20-character
  // path gives a chunk of 30.
  PutU32(header, static_cast<std::uint32_t>(source.size()) + 10);
  PutU16(header, static_cast<std::uint32_t>(source.size()));
  header.insert(header.end(), source.begin(), source.end());
  PutU32(header, sourceTime.dwLowDateTime);
  PutU32(header, sourceTime.dwHighDateTime);
  PutTag(header, "xor ");
  PutU32(header, 1);
  // Read once, so that the stored key and the scrambled bytes agree even if SetSoundCacheKey is
  // called meanwhile.
  const std::uint8_t key = GetSoundCacheKey();
  header.push_back(key);
  PutTag(header, "data");
  PutU32(header, size);
  // XOR with the same key undoes itself, which is how LoadWavFile restores the bytes.
  for (std::uint8_t& byte : pcm) {
    byte ^= key;
  }

  std::FILE* out = KivoFileOpen(cachePath.c_str(), "wb");
  if (out == nullptr) {
    return false;
  }
  bool written = std::fwrite(header.data(), 1, header.size(), out) == header.size() &&
                 std::fwrite(pcm.data(), 1, pcm.size(), out) == pcm.size();
  // fclose stands first so that it runs after a failed write too; it can itself report buffered
  // data that did not reach the disk.
  written = std::fclose(out) == 0 && written;
  return written && unlocked;
}

} // namespace Kivo
