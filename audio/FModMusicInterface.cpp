/*
 * Plays songs by id through the gFmod function table. The loaders build an FModSongInfo with
 * either a module in mHMusic or a sample in mHSample, and AddSong files it in mMusicMap. The later
 * calls look the song up and branch on mHMusic: modules are driven through their own handle,
 * samples through the channel whose number is the song id. What is heard is the song's volume
 * times mMusicVolume times a fixed maximum, sent again whenever one of them changes. Samples
 * decoded from Ogg files are kept as WAV files on disk, so a later load can skip the decoding.
 */
#include "audio/FModMusicInterface.h"

#include "audio/DSoundManager.h"
#include "audio/FmodInstance.h"
#include "framework/FileUtils.h"
#include "framework/PathUtils.h"
#include "framework/SystemInfo.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace Kivo {

namespace {

// Joins both halves so that two times compare as one number: high 1, low 0 gives 4294967296, which
// is later than high 0, low 0xFFFFFFFF.
std::uint64_t TimeValue(const FILETIME& time) {
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Low byte first, as WAV headers need: 0x1234 becomes 34 12. Bits above the lowest 16 are dropped.
void PutU16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

// The low half goes first, so 16 is stored as 10 00 00 00 in hex.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  PutU16(out, value & 0xFFFF);
  PutU16(out, value >> 16);
}

// The tag must have at least four characters; its terminating zero is not copied.
void PutTag(std::vector<std::uint8_t>& out, const char* tag) {
  out.insert(out.end(), tag, tag + 4);
}

// A plain PCM WAV file of the sample's bytes; a file that cannot be written whole is removed.
void WriteMusicCache(const std::string& path, FSOUND_SAMPLE* sample) {
  const unsigned mode = gFmod->FSOUND_Sample_GetMode(sample);
  int rate = 0;
  gFmod->FSOUND_Sample_GetDefaults(sample, &rate, nullptr, nullptr, nullptr);
  const std::uint32_t channels = (mode & FSOUND_MONO) != 0 ? 1 : 2;
  const std::uint32_t bits = (mode & FSOUND_8BITS) != 0 ? 8 : 16;
  // Bytes per frame, one sample for each channel: 16-bit stereo gives 2 * 16 / 8 = 4.
  const std::uint32_t blockAlign = channels * bits / 8;
  // The library counts length in frames but locks in bytes, so 1000 frames of 16-bit stereo become
  // 4000 bytes.
  const std::uint32_t bytes = gFmod->FSOUND_Sample_GetLength(sample) * blockAlign;
  void* part1 = nullptr;
  void* part2 = nullptr;
  unsigned length1 = 0, length2 = 0;
  if (!gFmod->FSOUND_Sample_Lock(sample, 0, static_cast<int>(bytes), &part1, &part2, &length1, &length2)) {
    return;
  }
  std::FILE* out = KivoFileOpen(path.c_str(), "wb");
  if (out != nullptr) {
    std::vector<std::uint8_t> header;
    PutTag(header, "RIFF");
    // The RIFF size leaves out its own first 8 bytes but counts "WAVE" (4), the format chunk (24)
    // and the data chunk's header (8), hence 36 on top of the sound: 4000 bytes give 4036.
    PutU32(header, bytes + 36);
    PutTag(header, "WAVE");
    PutTag(header, "fmt ");
    PutU32(header, 16);
    PutU16(header, 1);
    PutU16(header, channels);
    PutU32(header, static_cast<std::uint32_t>(rate));
    PutU32(header, static_cast<std::uint32_t>(rate) * blockAlign);
    PutU16(header, blockAlign);
    PutU16(header, bits);
    PutTag(header, "data");
    PutU32(header, length1);
    bool written = std::fwrite(header.data(), 1, header.size(), out) == header.size() &&
                   std::fwrite(part1, 1, length1, out) == length1;
    // The close stands first in the condition so that it runs even after a failed write. It also
    // flushes the last buffered bytes, so a full disk may show up only here, and Windows would
    // refuse to delete the file while it is open.
    written = std::fclose(out) == 0 && written;
    if (!written) {
      DeleteFileA(path.c_str());
    }
  }
  // Reached even when the file could not be opened, because the sample is locked by then and must
  // be released before it is played.
  gFmod->FSOUND_Sample_Unlock(sample, part1, part2, length1, length2);
}

} // namespace

FModMusicInterface::FModMusicInterface() {
  // Makes gFmod usable for the methods below, which call through it without a null check. This
  // only loads the library; FSOUND_Init is not called here.
  AcquireFmodInstance();
}

FModMusicInterface::~FModMusicInterface() {
  ReleaseFmodInstance();
}

std::string FModMusicInterface::MusicCachePathOf(const std::string& name) {
  // Keyed by the whole relative name, so songs of one file name in two folders stay apart.
  if (DSoundManager::CachePathOf(name).empty()) {
    return {};
  }
  return GetSharedDataFolder() + "cached\\music\\" + name + ".wav";
}

void FModMusicInterface::AddSong(int songId, const FModSongInfo& info) {
  // The lock is taken here, after the loaders have done their slow file work, so decoding does not
  // hold up playback calls on other songs.
  std::lock_guard lock(mMutex);
  // A second load under a known id keeps the first song, as the other back end does.
  mMusicMap.emplace(songId, info);
}

// Expects the caller to hold mMutex, as PlaySong does. The product is cut to a whole number: a
// song at 0.25 under a music volume of 0.25 gives 6.25, sent as 6.
void FModMusicInterface::ApplyVolume(int songId, const FModSongInfo& song) {
  if (song.mHMusic != nullptr) {
    gFmod->FMUSIC_SetMasterVolume(song.mHMusic,
                                  static_cast<int>(song.mVolume * mMusicVolume * mMaxModuleVolume));
  } else {
    gFmod->FSOUND_SetVolume(songId, static_cast<int>(mMusicVolume * song.mVolume * mMaxSampleVolume));
  }
}

// Like ApplyVolume, takes no lock itself. For a sample song it stops whatever plays on channel
// songId.
void FModMusicInterface::StopChannel(int songId, const FModSongInfo& song) {
  if (song.mHMusic != nullptr) {
    gFmod->FMUSIC_StopSong(song.mHMusic);
  } else {
    gFmod->FSOUND_StopSound(songId);
  }
}

FSOUND_SAMPLE* FModMusicInterface::LoadSampleCached(const std::string& name) {
  const std::string cachePath = MusicCachePathOf(name);
  const std::string source = name + ".ogg";
  if (!cachePath.empty()) {
    // Made before the cache is looked up, so that WriteMusicCache finds its folder; it opens the
    // file but creates no directories.
    MakeDirectories(DirectoryOf(cachePath));
    FILETIME cacheTime{}, sourceTime{};
    const bool cached = GetFileWriteTime(cachePath, &cacheTime);
    const bool sourceKnown = GetFileWriteTime(source, &sourceTime);
    // A source changed since the cache was written makes the cache stale.
    if (cached && (!sourceKnown || TimeValue(sourceTime) <= TimeValue(cacheTime))) {
      if (FSOUND_SAMPLE* sample = gFmod->FSOUND_Sample_Load(-1, cachePath.c_str(), 0, 0)) {
        return sample;
      }
    }
  }
  // Index -1 lets the library choose a free sample slot.
  FSOUND_SAMPLE* sample = gFmod->FSOUND_Sample_Load(-1, source.c_str(), 0, 0);
  if (sample != nullptr && !cachePath.empty()) {
    WriteMusicCache(cachePath, sample);
  }
  return sample;
}

// Takes the full file name, unlike the sample loaders, which append the extension. Nothing is
// added to the table on failure. mRepeats stays false because a module's looping is chosen at play
// time.
bool FModMusicInterface::LoadSong(int songId, const std::string& fileName) {
  FMUSIC_MODULE* module = gFmod->FMUSIC_LoadSong(fileName.c_str());
  if (module == nullptr) {
    return false;
  }
  FModSongInfo info;
  info.mHMusic = module;
  AddSong(songId, info);
  return true;
}

bool FModMusicInterface::LoadSongSample(int songId, const std::string& fileName, bool loop) {
  FSOUND_SAMPLE* sample = LoadSampleCached(fileName);
  if (sample == nullptr) {
    return false;
  }
  FModSongInfo info;
  info.mHSample = sample;
  info.mRepeats = loop;
  AddSong(songId, info);
  return true;
}

// Looping back into the second part without a gap needs one sample, so both halves are copied into
// a new one and the loop is set over the second half only.
bool FModMusicInterface::LoadSongIntroAndLoop(int songId, const std::string& introName,
                                              const std::string& loopName, bool loop) {
  FSOUND_SAMPLE* intro = LoadSampleCached(introName);
  FSOUND_SAMPLE* body = LoadSampleCached(loopName);
  // Neither half is kept when the pair cannot be joined.
  auto refuse = [intro, body] {
    gFmod->FSOUND_Sample_Free(intro);
    gFmod->FSOUND_Sample_Free(body);
    return false;
  };
  if (intro == nullptr || body == nullptr) {
    return refuse();
  }
  int introRate = 0, bodyRate = 0;
  gFmod->FSOUND_Sample_GetDefaults(intro, &introRate, nullptr, nullptr, nullptr);
  gFmod->FSOUND_Sample_GetDefaults(body, &bodyRate, nullptr, nullptr, nullptr);
  const unsigned introMode = gFmod->FSOUND_Sample_GetMode(intro);
  const unsigned bodyMode = gFmod->FSOUND_Sample_GetMode(body);
  const unsigned introLength = gFmod->FSOUND_Sample_GetLength(intro);
  const unsigned bodyLength = gFmod->FSOUND_Sample_GetLength(body);
  // The halves are joined as raw bytes without conversion, so a different rate would play one at
  // the wrong speed, and a different channel count or bit depth would turn it into noise.
  if (introRate != bodyRate || introMode != bodyMode) {
    return refuse();
  }
  // Allocation counts in frames, while the locks below count in bytes. 255, 128 and 0 are the
  // default volume, pan (centre) and priority.
  FSOUND_SAMPLE* joined = gFmod->FSOUND_Sample_Alloc(-1, static_cast<int>(introLength + bodyLength),
                                                     introMode | FSOUND_LOOP_NORMAL, introRate, 255, 128, 0);
  if (joined == nullptr) {
    return refuse();
  }
  // Channels times bytes per sample: 16-bit stereo is 2 * 2 = 4, so an intro of 1000 frames takes
  // 4000 bytes and the second half starts at byte 4000.
  const unsigned frameBytes =
      ((introMode & FSOUND_MONO) != 0 ? 1u : 2u) * ((introMode & FSOUND_8BITS) != 0 ? 1u : 2u);
  const unsigned introBytes = introLength * frameBytes;
  const unsigned bodyBytes = bodyLength * frameBytes;
  void* target = nullptr;
  void* target2 = nullptr;
  unsigned targetLength = 0, targetLength2 = 0;
  if (gFmod->FSOUND_Sample_Lock(joined, 0, static_cast<int>(introBytes + bodyBytes), &target, &target2,
                                &targetLength, &targetLength2)) {
    unsigned at = 0;
    for (auto [sample, bytes] : {std::pair{intro, introBytes}, std::pair{body, bodyBytes}}) {
      void* part1 = nullptr;
      void* part2 = nullptr;
      unsigned length1 = 0, length2 = 0;
      if (gFmod->FSOUND_Sample_Lock(sample, 0, static_cast<int>(bytes), &part1, &part2, &length1, &length2)) {
        std::memcpy(static_cast<std::uint8_t*>(target) + at, part1, std::min(length1, targetLength - at));
        gFmod->FSOUND_Sample_Unlock(sample, part1, part2, length1, length2);
      }
      // Advances by the planned size even when a half could not be locked, so the second half
      // still lands where the loop start expects it.
      at += bytes;
    }
    gFmod->FSOUND_Sample_Unlock(joined, target, target2, targetLength, targetLength2);
  }
  gFmod->FSOUND_Sample_Free(intro);
  gFmod->FSOUND_Sample_Free(body);
  // The loop runs from the end of the intro to the last frame (the end point is inclusive).
  gFmod->FSOUND_Sample_SetLoopPoints(joined, static_cast<int>(introLength),
                                     static_cast<int>(introLength + bodyLength - 1));
  FModSongInfo info;
  info.mHSample = joined;
  info.mRepeats = loop;
  AddSong(songId, info);
  return true;
}

void FModMusicInterface::PlaySong(int songId, int offset, bool noLoop) {
  std::lock_guard lock(mMutex);
  FModSongInfo* song = Find(songId);
  if (song == nullptr) {
    return;
  }
  // A fresh start cancels any fade and returns to the song's cap, whatever volume an earlier fade,
  // stop or SetSongVolume left behind.
  song->mVolume = song->mVolumeCap;
  song->mVolumeAdd = 0.0;
  if (song->mHMusic != nullptr) {
    ApplyVolume(songId, *song);
    gFmod->FMUSIC_SetLooping(song->mHMusic, noLoop ? 1 : 2);
    gFmod->FMUSIC_PlaySong(song->mHMusic);
    gFmod->FMUSIC_SetOrder(song->mHMusic, offset);
  } else {
    // Starting a sound gives the channel the sample's defaults, so loop mode and volume must be
    // set afterwards. offset and noLoop apply only to modules; here the loop flag given at load
    // time decides.
    gFmod->FSOUND_PlaySound(songId, song->mHSample);
    gFmod->FSOUND_SetLoopMode(songId, song->mRepeats ? FSOUND_LOOP_NORMAL : FSOUND_LOOP_OFF);
    ApplyVolume(songId, *song);
  }
}

void FModMusicInterface::FadeSongIn(int songId, int offset, double speed, bool noLoop) {
  std::lock_guard lock(mMutex);
  FModSongInfo* song = Find(songId);
  if (song == nullptr) {
    return;
  }
  // mVolume is not reset, so the fade rises from the current level: from silence after StopSong,
  // or from partway if the song was fading out. UpdateFades must keep being called for the volume
  // to move.
  song->mVolumeAdd = speed;
  if (song->mHMusic != nullptr) {
    ApplyVolume(songId, *song);
    gFmod->FMUSIC_SetLooping(song->mHMusic, noLoop ? 1 : 2);
    // A song that is already playing is not restarted, so a fade-out can be turned round without a
    // jump. An offset of -1 also leaves the position alone.
    if (!gFmod->FMUSIC_IsPlaying(song->mHMusic)) {
      gFmod->FMUSIC_PlaySong(song->mHMusic);
    }
    if (offset != -1) {
      gFmod->FMUSIC_SetOrder(song->mHMusic, offset);
    }
  } else {
    if (!gFmod->FSOUND_IsPlaying(songId)) {
      gFmod->FSOUND_PlaySound(songId, song->mHSample);
      gFmod->FSOUND_SetLoopMode(songId, song->mRepeats ? FSOUND_LOOP_NORMAL : FSOUND_LOOP_OFF);
    }
    ApplyVolume(songId, *song);
  }
}

void FModMusicInterface::FadeSongOut(int songId, bool stopSong, double speed) {
  std::lock_guard lock(mMutex);
  FModSongInfo* song = Find(songId);
  if (song == nullptr) {
    return;
  }
  song->FadeOut(stopSong, speed);
}

void FModMusicInterface::FadeAllOut(bool stopSong, double speed) {
  FadeEverySongOut(stopSong, speed);
}

// AdvanceFades works out the new volumes and picks the songs; the two callbacks only pass the
// result on to the right player.
void FModMusicInterface::UpdateFades() {
  AdvanceFades([this](int id, FModSongInfo& song) { StopChannel(id, song); },
               [this](int id, FModSongInfo& song) { ApplyVolume(id, song); });
}

void FModMusicInterface::StopSong(int songId) {
  std::lock_guard lock(mMutex);
  FModSongInfo* song = Find(songId);
  if (song == nullptr) {
    return;
  }
  // Leaves the song silent, so a following FadeSongIn starts from zero, while PlaySong goes back
  // to the cap.
  song->mVolume = 0.0;
  StopChannel(songId, *song);
}

void FModMusicInterface::StopAllSongs() {
  StopEverySong([this](int id, FModSongInfo& song) { StopChannel(id, song); });
}

void FModMusicInterface::PauseSong(int songId) {
  std::lock_guard lock(mMutex);
  FModSongInfo* song = Find(songId);
  if (song == nullptr) {
    return;
  }
  if (song->mHMusic != nullptr) {
    gFmod->FMUSIC_SetPaused(song->mHMusic, 1);
  } else {
    gFmod->FSOUND_SetPaused(songId, 1);
  }
}

void FModMusicInterface::ResumeSong(int songId) {
  std::lock_guard lock(mMutex);
  FModSongInfo* song = Find(songId);
  if (song == nullptr) {
    return;
  }
  if (song->mHMusic != nullptr) {
    gFmod->FMUSIC_SetPaused(song->mHMusic, 0);
  } else {
    gFmod->FSOUND_SetPaused(songId, 0);
  }
}

void FModMusicInterface::SetSongVolume(int songId, double volume) {
  std::lock_guard lock(mMutex);
  FModSongInfo* song = Find(songId);
  if (song == nullptr) {
    return;
  }
  // Lasts until the next PlaySong, which puts mVolumeCap back. mVolumeAdd is left as it is, so
  // this does not cancel a fade.
  song->mVolume = volume;
  ApplyVolume(songId, *song);
}

bool FModMusicInterface::IsSongPlaying(int songId) {
  std::lock_guard lock(mMutex);
  FModSongInfo* song = Find(songId);
  if (song == nullptr) {
    return false;
  }
  // For a sample song the answer is about the channel, not the sample. An unknown id counts as not
  // playing.
  return song->mHMusic != nullptr ? gFmod->FMUSIC_IsPlaying(song->mHMusic) != 0
                                  : gFmod->FSOUND_IsPlaying(songId) != 0;
}

void FModMusicInterface::SetMusicVolume(double volume) {
  std::lock_guard lock(mMutex);
  // Stored before the loop because ApplyVolume reads it. The songs' own volumes stay unchanged, so
  // their balance is kept and songs loaded later follow the new level too.
  mMusicVolume = volume;
  for (auto& [id, song] : mMusicMap) {
    ApplyVolume(id, song);
  }
}

} // namespace Kivo
