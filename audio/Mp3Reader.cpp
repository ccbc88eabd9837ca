// MP3 sound effects, decoded whole by the FMOD library (only while the manager uses it).
#include "audio/DSoundManager.h"
#include "audio/FmodInstance.h"

#include <algorithm>
#include <cstring>

namespace Kivo {

// Loads an MP3 into a sound slot: FMOD decodes the whole file into a sample of its own, and the
// PCM is copied from there into a DirectSound buffer of the same format. The sample is only a
// go-between and is freed before the buffer goes to the slot. The shared FMOD object must already
// be held, since nothing here acquires it.
bool DSoundManager::LoadMp3ViaFmod(unsigned id, const std::string& path) {
  if (!mUseFmod || gFmod == nullptr || id >= kSlotCount) {
    return false;
  }
  FSOUND_SAMPLE* sample = gFmod->FSOUND_Sample_Load(-1, path.c_str(), 0, 0);
  if (sample == nullptr) {
    return false;
  }
  // Without the mono or 8-bit flag the sample counts as stereo or 16-bit.
  const unsigned mode = gFmod->FSOUND_Sample_GetMode(sample);
  const int channels = (mode & FSOUND_MONO) != 0 ? 1 : 2;
  const int bits = (mode & FSOUND_8BITS) != 0 ? 8 : 16;
  int rate = 0;
  gFmod->FSOUND_Sample_GetDefaults(sample, &rate, nullptr, nullptr, nullptr);
  // FMOD gives the length in samples, so 44100 samples of 16-bit stereo make 44100 * 4 = 176400
  // bytes. The product is taken in 64 bits so that the size limit below sees the true value.
  const std::uint64_t bytes = static_cast<std::uint64_t>(gFmod->FSOUND_Sample_GetLength(sample)) *
                              static_cast<std::uint64_t>(channels * bits / 8);
  IDirectSoundBuffer* buffer =
      bytes <= kMaxSoundBytes && rate > 0
          ? CreateSlotBuffer(channels, static_cast<DWORD>(rate), bits, static_cast<std::uint32_t>(bytes))
          : nullptr;
  // Also reached when the size is over the limit or the rate is not positive; the sample is still
  // ours to free.
  if (buffer == nullptr) {
    gFmod->FSOUND_Sample_Free(sample);
    return false;
  }
  void* part1 = nullptr;
  void* part2 = nullptr;
  DWORD bytes1 = 0, bytes2 = 0;
  if (SUCCEEDED(buffer->Lock(0, static_cast<DWORD>(bytes), &part1, &bytes1, &part2, &bytes2, 0))) {
    void* samplePart1 = nullptr;
    void* samplePart2 = nullptr;
    unsigned sampleLength1 = 0, sampleLength2 = 0;
    if (gFmod->FSOUND_Sample_Lock(sample, 0, static_cast<int>(bytes), &samplePart1, &samplePart2,
                                  &sampleLength1, &sampleLength2)) {
      std::memcpy(part1, samplePart1, std::min<std::size_t>(bytes1, sampleLength1));
      gFmod->FSOUND_Sample_Unlock(sample, samplePart1, samplePart2, sampleLength1, sampleLength2);
    }
    buffer->Unlock(part1, bytes1, part2, bytes2);
  }
  gFmod->FSOUND_Sample_Free(sample);
  StoreSlot(id, buffer, static_cast<std::uint32_t>(bytes));
  return true;
}

} // namespace Kivo
