// Songs played through the "fmod.dll" library: modules through its module player, and whole
// decoded samples on the sample channel numbered by the song id, with per-song fades advanced once
// per update. The library must have been started by the sound manager.
#pragma once

#include "audio/MusicInterface.h"
#include "audio/SongFade.h"
#include "audio/SongTable.h"
#include "platform/music/Fmod.h"

#include <string>

namespace Kivo {

struct FModSongInfo : SongFade {
  FSOUND_SAMPLE* mHSample = nullptr;
  FMUSIC_MODULE* mHMusic = nullptr;
  bool mRepeats = false; // a sample song's loop flag
};

class FModMusicInterface : public MusicInterface, public SongTable<FModSongInfo> {
public:
  FModMusicInterface();
  ~FModMusicInterface() override;
  FModMusicInterface(const FModMusicInterface&) = delete;
  FModMusicInterface& operator=(const FModMusicInterface&) = delete;

  bool LoadSong(int songId, const std::string& fileName) override;
  void PlaySong(int songId, int offset, bool noLoop) override;
  void StopSong(int songId) override;
  void PauseSong(int songId) override;
  void ResumeSong(int songId) override;
  void StopAllSongs() override;
  void FadeSongIn(int songId, int offset, double speed, bool noLoop) override;
  void FadeSongOut(int songId, bool stopSong, double speed) override;
  void FadeAllOut(bool stopSong, double speed) override;
  void SetSongVolume(int songId, double volume) override;
  bool IsSongPlaying(int songId) override;
  void SetMusicVolume(double volume) override;
  void UpdateFades() override;

  // One looping sample made of an intro followed by a loop; both files are names without extension.
  virtual bool LoadSongIntroAndLoop(int songId, const std::string& introName, const std::string& loopName,
                                    bool loop);
  virtual bool LoadSongSample(int songId, const std::string& fileName, bool loop);

  // The decoded song's cache file ("cached\music\" + name + ".wav" under the shared data folder);
  // empty for names that must not be cached.
  static std::string MusicCachePathOf(const std::string& name);

private:
  void ApplyVolume(int songId, const FModSongInfo& song);
  void StopChannel(int songId, const FModSongInfo& song);
  // The sample of a name without extension: the cache file while it is newer than the source,
  // else the decoded ".ogg" file, which then refreshes the cache.
  FSOUND_SAMPLE* LoadSampleCached(const std::string& name);
  void AddSong(int songId, const FModSongInfo& info);

  double mMusicVolume = 1.0;
  int mMaxModuleVolume = 100;
  int mMaxSampleVolume = 100;
};

} // namespace Kivo
