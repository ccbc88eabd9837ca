// Sounds reaching the mixed output of the headless host, through the manager and the application.
#include "SoundFixtures.h"

#include "framework/KivoAppBase.h"

#include <algorithm>

using namespace SoundTest;
using Kivo::DSoundManager;

namespace {

// Plays sounds and measures what arrives in the mix. The host's automatic consumption is switched
// off in SoundFolder, so sound advances as the tests pull frames, and each Peak call uses up the
// frames it looks at. The order and size of the calls are therefore part of each test.
class SoundPlaybackTest : public SoundFolder {
protected:
  // The loudest sample of the next frames of the mix.
  static int Peak(int frames) {
    // Both channels are interleaved in out, so the peak covers left and right together.
    std::vector<std::int16_t> out;
    Headless().PullAudio(out, frames);
    int peak = 0;
    for (std::int16_t s : out) {
      peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    return peak;
  }
};

TEST_F(SoundPlaybackTest, APlayedSoundIsMixedUntilItEndsAndThenItsChannelIsFreed) {
  WriteFile("tone.wav", MakeWav(ConstantPcm16(441, 2, 12000)));
  auto manager = LiveManager();
  ASSERT_TRUE(manager->LoadSoundAt(0, "tone"));
  EXPECT_EQ(Peak(256), 0);
  Kivo::SoundInstance* instance = manager->CreateInstance(0);
  ASSERT_NE(instance, nullptr);
  ASSERT_TRUE(instance->Play(false, true));
  // Half of the 12000 in the file leaves room for mixing losses while still being far from
  // silence.
  EXPECT_GT(Peak(256), 6000);
  // The sound has 441 frames. 256 were pulled above, so another 4410 run well past its end.
  Peak(4410);
  EXPECT_FALSE(instance->IsPlaying()) << "a tenth of a second of sound is over";
  EXPECT_EQ(Peak(256), 0);
  EXPECT_TRUE(instance->IsReleased()) << "auto-release turns a finished instance into a released one";
}

TEST_F(SoundPlaybackTest, VolumeScaleZeroSilencesAPlayingSound) {
  WriteFile("tone.wav", MakeWav(ConstantPcm16(44100, 2, 12000)));
  auto manager = LiveManager();
  ASSERT_TRUE(manager->LoadSoundAt(0, "tone"));
  Kivo::SoundInstance* instance = manager->CreateInstance(0);
  ASSERT_NE(instance, nullptr);
  // Looping keeps the sound alive through all the pulls, so silence below can come only from the
  // scale or from StopAll, not from the sound running out.
  ASSERT_TRUE(instance->Play(true, false));
  EXPECT_GT(Peak(256), 6000);
  manager->SetVolumeScale(0.0);
  EXPECT_EQ(Peak(256), 0);
  manager->SetVolumeScale(1.0);
  // The sound kept playing while it was silent, so it is heard again without another Play.
  EXPECT_GT(Peak(256), 6000);
  manager->StopAll();
  EXPECT_EQ(Peak(256), 0);
}

// Presets the window size and product name in the constructor, so they are in place before InitApp
// runs.
class App : public Kivo::KivoAppBase {
public:
  App() {
    width = 640;
    height = 480;
    productName = "SoundTest";
    commandLineRead = true;
  }
};

TEST_F(SoundPlaybackTest, TheApplicationPlaysItsSoundsThroughTheManager) {
  Headless().SetDesktopMode({1024, 768, 32, 60});
  WriteFile("click.wav", MakeWav(ConstantPcm16(4410, 2, 12000)));
  App app;
  app.InitApp();
  auto* manager = dynamic_cast<DSoundManager*>(app.soundManager);
  ASSERT_NE(manager, nullptr);
  EXPECT_TRUE(manager->IsInitialized());
  // Start-up moves into the program's folder.
  ASSERT_TRUE(manager->LoadSoundAt(9, (mRoot / "click").string()));
  EXPECT_EQ(Peak(128), 0);
  // A window that never became active keeps the application muted.
  while (app.IsMuted()) {
    app.Unmute(true);
  }
  EXPECT_DOUBLE_EQ(manager->GetVolumeScale(), app.GetSfxVolume());
  app.PlaySound(9);
  EXPECT_GT(Peak(128), 6000);
  app.StopAllSounds();
  EXPECT_EQ(Peak(128), 0);
  app.PlaySoundPanned(9, -10000);
  std::vector<std::int16_t> out;
  Headless().PullAudio(out, 64);
  // 64 stereo frames give 128 samples. Stopping here on a wrong size keeps the reads of out[0],
  // the left sample, and out[1], the right one, inside the vector.
  ASSERT_EQ(out.size(), 128u);
  EXPECT_GT(std::abs(out[0]), 6000) << "left";
  EXPECT_LT(std::abs(out[1]), 100) << "right is cut by the full-left pan";
  app.ShutdownApp();
}

} // namespace
