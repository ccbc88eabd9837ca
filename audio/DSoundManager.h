// The sound manager on DirectSound: 256 slots of decoded sounds in static buffers, 32 channels of
// playing instances, and the decoders that fill a slot from WAV, Ogg Vorbis, AU and (with the
// second music library) MP3 files.
#pragma once

#include "audio/SoundManager.h"
#include "platform/dsound/DSound.h"
#include "platform/win32/Windows.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

namespace Kivo {

class DSoundInstance;

// The DirectSound volume (hundredths of a decibel) of a linear volume 0..1; quiet ones are silent.
LONG VolumeToDecibels(double volume);

// The last-write time of a plain file (never a pack entry); false and zero when it cannot be read.
bool GetFileWriteTime(const std::string& path, FILETIME* time);

// The key that scrambles the PCM bytes of cache files that are written from now on; a setting,
// 0x5A unless changed. Obfuscation only: the reader takes the key from the file, so any value
// reads back.
constexpr std::uint8_t kDefaultSoundCacheKey = 0x5A;
std::uint8_t GetSoundCacheKey();
void SetSoundCacheKey(std::uint8_t key);

// The longest decoded sound a slot accepts, so a damaged size field cannot ask for any amount.
constexpr std::uint32_t kMaxSoundBytes = 64u * 1024u * 1024u;

class DSoundManager : public SoundManager {
public:
  static constexpr int kSlotCount = 256;
  static constexpr int kChannelCount = 32;

  DSoundManager(HWND window, bool useFmod);
  ~DSoundManager() override;
  DSoundManager(const DSoundManager&) = delete;
  DSoundManager& operator=(const DSoundManager&) = delete;

  bool IsInitialized() override;
  SoundId LoadSoundByName(const std::string& fileName) override;
  bool LoadSoundAt(unsigned id, const std::string& fileName) override;
  void ReleaseSound(unsigned id) override;
  void SetVolumeScale(double scale) override;
  bool SetBaseVolume(unsigned id, double volume) override;
  bool SetBasePan(unsigned id, int pan) override;
  SoundInstance* CreateInstance(unsigned id) override;
  void ReleaseAllSounds() override;
  void ReleaseAllChannels() override;
  double GetSystemVolume() override;
  void SetSystemVolume(double volume) override;
  void NoOpHook() override;
  void SetWindow(HWND window) override;
  void StopAll() override;
  SoundId FindFreeSoundId() override;
  int CountLoadedSounds() override;

  // Readers: each fills the slot's buffer and byte size from the whole file.
  bool LoadWavFile(unsigned id, const std::string& path);
  bool LoadOggFile(unsigned id, const std::string& path);
  bool LoadAuFile(unsigned id, const std::string& path);
  bool LoadMp3ViaFmod(unsigned id, const std::string& path);
  // Writes the slot's sound as a scrambled cache file stamped with the source's write time.
  bool WriteCachedWav(const std::string& cachePath, unsigned id, const std::string& sourcePath);

  // The cache file of a sound name; empty for names that must not be cached.
  static std::string CachePathOf(const std::string& name);

  double GetVolumeScale() const { return mVolumeScale; }
  IDirectSound* GetDirectSound() const { return mDirectSound; }
  // The slot's buffer (not a new reference), or null.
  IDirectSoundBuffer* GetSlotBuffer(unsigned id);
  std::string GetSlotFileName(unsigned id);
  std::uint32_t GetSlotByteSize(unsigned id);

private:
  // A static buffer of the given PCM format and size, or null.
  IDirectSoundBuffer* CreateSlotBuffer(int channels, DWORD rate, int bits, std::uint32_t bytes);
  // Takes over the buffer reference.
  void StoreSlot(unsigned id, IDirectSoundBuffer* buffer, std::uint32_t bytes);
  int AllocateChannel();

  std::array<IDirectSoundBuffer*, kSlotCount> mBuffers{};
  std::array<std::string, kSlotCount> mFileNames;
  IDirectSoundBuffer* mPrimaryBuffer = nullptr;
  std::array<std::uint32_t, kSlotCount> mByteSizes{};
  std::array<double, kSlotCount> mBaseVolumes{};
  std::array<int, kSlotCount> mBasePans{};
  std::array<DSoundInstance*, kChannelCount> mChannels{};
  double mVolumeScale = 1.0;
  DWORD mLastCleanupTick = 0;
  IDirectSound* mDirectSound = nullptr;
  bool mUseFmod = false;
  // Slots are filled on the loading thread while the main thread makes instances of them.
  std::mutex mSlotLock;
};

} // namespace Kivo
