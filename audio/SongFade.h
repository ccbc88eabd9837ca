// The volume fade both music back ends keep per song, advanced once per update.
#pragma once

namespace Kivo {

struct SongFade {
  double mVolume = 0.0;
  double mVolumeAdd = 0.0; // per update; 0 = no fade
  double mVolumeCap = 1.0;
  bool mStopOnFade = false;

  enum class Step { Resting, Moved, FadedOut };

  // One update of the fade: the volume moves towards the cap or to silence, where the fade ends.
  Step Advance() {
    if (mVolumeAdd == 0.0) {
      return Step::Resting;
    }
    mVolume += mVolumeAdd;
    if (mVolume > mVolumeCap) {
      mVolume = mVolumeCap;
      mVolumeAdd = 0.0;
    } else if (mVolume < 0.0) {
      mVolume = 0.0;
      mVolumeAdd = 0.0;
      return Step::FadedOut;
    }
    return Step::Moved;
  }

  void FadeOut(bool stopSong, double speed) {
    mVolumeAdd = -speed;
    mStopOnFade = stopSong;
  }
};

} // namespace Kivo
