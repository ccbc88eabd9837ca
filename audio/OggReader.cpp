// Ogg Vorbis files, decoded whole to 16-bit PCM by the Tremor library reading through the
// pack-aware file functions.
#include "audio/DSoundManager.h"
#include "audio/SoundFile.h"

#include <tremor/ivorbisfile.h>

namespace Kivo {

namespace {

// Feeds Ogg Vorbis files from the pack-aware file layer through Tremor into DirectSound buffers.
// Small callbacks adapt the PakFile functions to the signatures the library expects, OpenOggStream
// binds them to a stream, and LoadOggFile checks the format and decodes the file whole into the
// buffer it stores in the slot. The duty to close the file moves on the way, from SoundFile to the
// stream once that has opened.
std::size_t OggReadCallback(void* buffer, std::size_t size, std::size_t count, void* file) {
  return PakFileRead(buffer, size, count, static_cast<PakFile*>(file));
}

int OggCloseCallback(void* file) {
  return PakFileClose(static_cast<PakFile*>(file));
}

long OggTellCallback(void* file) {
  return PakFileTell(static_cast<PakFile*>(file));
}

} // namespace

// The -1 for a null file is how a seek callback tells the library that the source cannot seek.
int OggSeekCallback(void* file, ogg_int64_t offset, int whence) {
  if (file == nullptr) {
    return -1;
  }
  return PakFileSeek(static_cast<PakFile*>(file), static_cast<long>(static_cast<std::int32_t>(offset)),
                     whence);
}

int OpenOggStream(PakFile* file, OggVorbis_File* stream) {
  ov_callbacks callbacks{};
  callbacks.read_func = &OggReadCallback;
  callbacks.seek_func = &OggSeekCallback;
  callbacks.close_func = &OggCloseCallback;
  callbacks.tell_func = &OggTellCallback;
  return ov_open_callbacks(file, stream, nullptr, 0, callbacks);
}

bool DSoundManager::LoadOggFile(unsigned id, const std::string& path) {
  if (id >= kSlotCount) {
    return false;
  }
  SoundFile file(path);
  if (!file.IsOpen()) {
    return false;
  }
  OggVorbis_File stream{};
  if (OpenOggStream(file.Handle(), &stream) < 0) {
    return false; // the stream did not take the file, so it is closed here
  }
  file.Detach(); // from here ov_clear closes it
  vorbis_info* info = ov_info(&stream, -1);
  // Negative when the stream cannot seek, which the test for samples <= 0 also turns away.
  ogg_int64_t samples = ov_pcm_total(&stream, -1);
  if (info == nullptr || info->channels < 1 || info->channels > 2 || samples <= 0) {
    ov_clear(&stream);
    return false;
  }
  int channels = info->channels;
  int blockAlign = channels * 2;
  // Dividing the limit instead of multiplying the count keeps the byte size computed below within
  // it. A stereo sample takes 4 bytes, so 44100 of them need 176400.
  if (samples > static_cast<ogg_int64_t>(kMaxSoundBytes / blockAlign)) {
    ov_clear(&stream);
    return false;
  }
  auto bytes = static_cast<std::uint32_t>(samples * blockAlign);
  IDirectSoundBuffer* buffer = CreateSlotBuffer(channels, static_cast<DWORD>(info->rate), 16, bytes);
  if (buffer == nullptr) {
    ov_clear(&stream);
    return false;
  }
  void* part1 = nullptr;
  void* part2 = nullptr;
  DWORD bytes1 = 0, bytes2 = 0;
  if (FAILED(buffer->Lock(0, bytes, &part1, &bytes1, &part2, &bytes2, 0)) || bytes1 < bytes) {
    buffer->Release();
    ov_clear(&stream);
    return false;
  }
  auto* out = static_cast<char*>(part1);
  std::uint32_t remaining = bytes;
  int section = 0;
  // ov_read may return less than asked for, so the loop goes on until the buffer is full, the
  // stream ends (0) or an error comes (negative).
  while (remaining > 0) {
    int chunk = static_cast<int>(std::min<std::uint32_t>(remaining, 1u << 20));
    long got = ov_read(&stream, out, chunk, &section);
    if (got <= 0) {
      break;
    }
    out += got;
    remaining -= static_cast<std::uint32_t>(got);
  }
  HRESULT unlocked = buffer->Unlock(part1, bytes1, part2, bytes2);
  ov_clear(&stream);
  // A stream that decodes to less than its announced length is refused, not stored with an
  // unfilled tail.
  if (FAILED(unlocked) || remaining != 0) {
    buffer->Release();
    return false;
  }
  StoreSlot(id, buffer, bytes);
  return true;
}

} // namespace Kivo
