// Music played by whole songs named by small integer ids. The base is a complete silent back end:
// every operation does nothing and every query answers false.
#pragma once

#include <string>

namespace Kivo {

class MusicInterface {
public:
  virtual ~MusicInterface() = default;
  virtual bool LoadSong(int, const std::string&) { return false; }
  // A start offset of -1 goes on from the current position.
  virtual void PlaySong(int, int, bool) {}
  virtual void StopSong(int) {}
  virtual void PauseSong(int) {}
  virtual void ResumeSong(int) {}
  virtual void StopAllSongs() {}
  virtual void UnloadSong(int) {}
  virtual void UnloadAllSongs() {}
  virtual void PauseAllSongs() {}
  virtual void ResumeAllSongs() {}
  virtual void FadeSongIn(int, int, double, bool) {}
  virtual void FadeSongOut(int, bool, double) {}
  virtual void FadeAllOut(bool, double) {}
  virtual void SetSongVolume(int, double) {}
  virtual void SetSongVolumeCap(int, double) {}
  virtual bool IsSongPlaying(int) { return false; }
  virtual void SetMusicVolume(double) {}
  virtual void SetSongAmplify(int, double) {}
  virtual void UpdateFades() {}
};

} // namespace Kivo
