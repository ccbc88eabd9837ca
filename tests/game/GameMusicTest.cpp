// The game's music as a player hears it: every track goes on after it has played through once.
#include "GameFixture.h"

#include "audio/MusicInterface.h"
#include "game/GameGlobals.h"
#include "platform/host/headless/HeadlessHost.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kRate = 44100;
// Longer than the longest track (34 s), so that every one has come to its end at least once.
constexpr int kListenSeconds = 40;

// The loudest sample of each half second of the mix over `seconds`.
std::vector<int> HalfSecondPeaks(int seconds) {
  std::vector<int> peaks;
  std::vector<std::int16_t> out;
  for (int i = 0; i < 2 * seconds; ++i) {
    Kivo::HeadlessHost::Active()->PullAudio(out, kRate / 2);
    int peak = 0;
    for (std::int16_t s : out) {
      peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    peaks.push_back(peak);
  }
  return peaks;
}

} // namespace

TEST_F(GameRun, EveryMusicTrackGoesOnAfterItsFirstPass) {
  ToMainMenu("Anna");
  Kivo::HeadlessHost::Active()->SetAudioAutoConsume(false);
  app->SetSfxVolume(0.0); // only the music is heard
  for (int track = 0; track < kMusicTracks; ++track) {
    SCOPED_TRACE(MusicTrackFile(track));
    if (track != 0) {
      // As a screen with this music does: the others fade out, this one fades in from its start.
      app->PlayMusicTrack(track);
    }
    Step(250);
    const std::vector<int> peaks = HalfSecondPeaks(kListenSeconds);
    const auto silent = std::count_if(peaks.begin(), peaks.end(), [](int peak) { return peak < 200; });
    EXPECT_EQ(silent, 0) << "half seconds without music out of " << peaks.size();
    EXPECT_TRUE(app->musicInterface->IsSongPlaying(track));
  }
  Kivo::HeadlessHost::Active()->SetAudioAutoConsume(true);
}
