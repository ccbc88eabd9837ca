// Songs played through the "bass.dll" library: streams for ".wav", ".ogg" and ".mp3", modules for
// everything else, with per-song fades advanced once per update.
#pragma once

#include "audio/MusicInterface.h"
#include "audio/SongFade.h"
#include "audio/SongTable.h"
#include "platform/win32/Windows.h"

namespace Kivo {

// A loaded song: its fade state plus one library handle, with the unused handle left at 0.
struct BassSongInfo : SongFade {
  DWORD mHMusic = 0;
  DWORD mHStream = 0;

  // Lets channel calls treat both kinds alike. Freeing must still look at the separate handles,
  // because each kind has its own free function.
  DWORD Channel() const { return mHMusic != 0 ? mHMusic : mHStream; }
};

class BassMusicInterface : public MusicInterface, public SongTable<BassSongInfo> {
public:
  explicit BassMusicInterface(HWND window);
  ~BassMusicInterface() override;

  // Also returns true when the id is already taken, in which case the first song stays.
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
  // The speed is a volume step, positive for both fade directions.
  void FadeSongIn(int songId, int offset, double speed, bool noLoop) override;
  void FadeSongOut(int songId, bool stopSong, double speed) override;
  void FadeAllOut(bool stopSong, double speed) override;
  void SetSongVolume(int songId, double volume) override;
  void SetSongVolumeCap(int songId, double volume) override;
  bool IsSongPlaying(int songId) override;
  void SetMusicVolume(double volume) override;
  void SetSongAmplify(int songId, double volume) override;
  void UpdateFades() override;

private:
  void SetChannelVolume(DWORD channel, double volume);
  void StartChannel(BassSongInfo& song, int offset, bool noLoop, DWORD moduleFlags);

  // Full volume on the older library's scale; the newer one uses percent.
  int mMaxMusicVolume = 40;
  // Replaced in the constructor once the library generation is known.
  int mMusicLoadFlags = 4;
};

} // namespace Kivo
