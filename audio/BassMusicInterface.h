// Songs played through the "bass.dll" library: streams for ".wav", ".ogg" and ".mp3", modules for
// everything else, with per-song fades advanced once per update.
#pragma once

#include "audio/MusicInterface.h"
#include "audio/SongFade.h"
#include "platform/win32/Windows.h"

#include <map>
#include <mutex>

namespace Kivo {

struct BassSongInfo : SongFade {
  DWORD mHMusic = 0;
  DWORD mHStream = 0;

  DWORD Channel() const { return mHMusic != 0 ? mHMusic : mHStream; }
};

class BassMusicInterface : public MusicInterface {
public:
  explicit BassMusicInterface(HWND window);
  ~BassMusicInterface() override;

  bool LoadSong(int songId, const std::string& fileName) override;
  void PlaySong(int songId, int offset, bool noLoop) override;
  void StopSong(int songId) override;
  void PauseSong(int songId) override;
  void ResumeSong(int songId) override;
  void StopAllSongs() override;
  void UnloadSong(int songId) override;
  void UnloadAllSongs() override;
  void PauseAllSongs() override;
  void ResumeAllSongs() override;
  void FadeSongIn(int songId, int offset, double speed, bool noLoop) override;
  void FadeSongOut(int songId, bool stopSong, double speed) override;
  void FadeAllOut(bool stopSong, double speed) override;
  void SetSongVolume(int songId, double volume) override;
  void SetSongVolumeCap(int songId, double volume) override;
  bool IsSongPlaying(int songId) override;
  void SetMusicVolume(double volume) override;
  void SetSongAmplify(int songId, double volume) override;
  void UpdateFades() override;

  // What the update loop advances; for tests and diagnostics.
  bool GetSongInfo(int songId, BassSongInfo& info);

private:
  BassSongInfo* Find(int songId);
  void SetChannelVolume(DWORD channel, double volume);
  void StartChannel(BassSongInfo& song, int offset, bool noLoop, DWORD moduleFlags);

  // Songs are loaded on the loading thread while the main thread fades and plays them.
  std::recursive_mutex mMutex;
  std::map<int, BassSongInfo> mMusicMap;
  int mMaxMusicVolume = 40;
  int mMusicLoadFlags = 4;
};

} // namespace Kivo
