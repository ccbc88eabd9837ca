// The songs a music back end has loaded, by id, and the fade and stop bookkeeping that both back
// ends keep alike; what differs (how a channel stops, how a volume reaches it) comes in as calls.
#pragma once

#include "audio/SongFade.h"

#include <map>
#include <mutex>

namespace Kivo {

template <class Info> class SongTable {
public:
  // What the update loop advances; for tests and diagnostics.
  bool GetSongInfo(int songId, Info& info) {
    std::lock_guard lock(mMutex);
    Info* song = Find(songId);
    if (song == nullptr) {
      return false;
    }
    info = *song;
    return true;
  }

protected:
  Info* Find(int songId) {
    auto it = mMusicMap.find(songId);
    return it != mMusicMap.end() ? &it->second : nullptr;
  }

  void FadeEverySongOut(bool stopSong, double speed) {
    std::lock_guard lock(mMutex);
    for (auto& [id, song] : mMusicMap) {
      song.FadeOut(stopSong, speed);
    }
  }

  // One update of every fade: `stop(id, song)` ends a song faded out to be stopped, and
  // `apply(id, song)` hands every moved volume to its channel.
  template <class Stop, class Apply> void AdvanceFades(Stop stop, Apply apply) {
    std::lock_guard lock(mMutex);
    for (auto& [id, song] : mMusicMap) {
      const SongFade::Step step = song.Advance();
      if (step == SongFade::Step::Resting) {
        continue;
      }
      if (step == SongFade::Step::FadedOut && song.mStopOnFade) {
        stop(id, song);
      }
      apply(id, song);
    }
  }

  template <class Stop> void StopEverySong(Stop stop) {
    std::lock_guard lock(mMutex);
    for (auto& [id, song] : mMusicMap) {
      song.mVolume = 0.0;
      stop(id, song);
    }
  }

  // Songs are loaded on the loading thread while the main thread fades and plays them.
  std::recursive_mutex mMutex;
  std::map<int, Info> mMusicMap;
};

} // namespace Kivo
