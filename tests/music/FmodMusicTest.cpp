// The second music back end on the platform's own library, heard in the headless mix: modules,
// sample songs with their cache, intro and loop, fades; and the application's music options.
#include "ModuleFixture.h"
#include "tests/audio/SoundFixtures.h"
#include "tests/audio/ToneFixtures.h"

#include "audio/BassMusicInterface.h"
#include "audio/DSoundManager.h"
#include "audio/FmodInstance.h"
#include "audio/FModMusicInterface.h"
#include "framework/KivoAppBase.h"

#include <algorithm>
#include <chrono>
#include <typeinfo>

using namespace SoundTest;
using Kivo::FModMusicInterface;
using Kivo::FModSongInfo;

namespace {

// These tests play songs through FModMusicInterface and judge them by the samples pulled from the
// headless mix, as a peak level or a tone's frequency. Two clocks run apart: Pull moves the audio
// on by a number of frames, while fades move only with UpdateFades. Each pull uses up what it
// returns, so the frame counts in a test add up and decide which part of a song is heard next. The
// sound manager must be created before the music interface and outlive it.
class FmodMusicTest : public SoundFolder {
protected:
  void SetUp() override {
    SoundFolder::SetUp();
    // The sound manager starts the library; the back end only plays through it.
    mSound = std::make_unique<Kivo::DSoundManager>(TestWindow(), true);
    mMusic = std::make_unique<FModMusicInterface>();
  }
  void TearDown() override {
    mMusic.reset();
    mSound.reset();
    SoundFolder::TearDown();
  }
  // The samples are interleaved stereo, so a pull of n frames is read as 2n values.
  static std::vector<std::int16_t> Pull(int frames) {
    std::vector<std::int16_t> out;
    Headless().PullAudio(out, frames);
    return out;
  }
  // Widened to int before abs, so that -32768 gives 32768. The default 1500 frames are 34 ms, well
  // inside one 80 ms order of the test module.
  static int Peak(int frames = 1500) {
    int peak = 0;
    for (std::int16_t s : Pull(frames)) {
      peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    return peak;
  }
  // Measures the left channel only, over 0.2 seconds by default; the song must not end within that
  // span.
  static double Frequency(int frames = 8820) {
    std::vector<std::int16_t> mix = Pull(frames);
    return ToneFrequency(ChannelOf(mix.data(), static_cast<std::size_t>(frames), 2, 0), 44100);
  }
  void Updates(int count) {
    for (int i = 0; i < count; ++i) {
      mMusic->UpdateFades();
    }
  }

  std::unique_ptr<Kivo::DSoundManager> mSound;
  std::unique_ptr<FModMusicInterface> mMusic;
};

TEST_F(FmodMusicTest, AModuleFadingInWhilePlayingIsNotRestartedAndFollowsTheMusicVolume) {
  WriteFile("theme.mod", MakeModule({64, 16}));
  ASSERT_TRUE(mMusic->LoadSong(0, "theme.mod"));
  EXPECT_FALSE(mMusic->LoadSong(1, "missing.mod"));
  mMusic->PlaySong(0, 0, false);
  const int loud = Peak();
  mMusic->PlaySong(0, 1, false);
  const int quiet = Peak();
  ASSERT_TRUE(mMusic->IsSongPlaying(0));
  // Order 1 plays at volume 16 against 64, a quarter, so half of the loud peak separates the two
  // clearly.
  EXPECT_LT(quiet, loud / 2);
  mMusic->FadeSongIn(0, -1, 0.1, false);
  // An order lasts 80 ms, or 3528 frames. This peak and the one before it take 3000 together, so
  // the module is still in order 1; a restart would have brought back the loud order 0.
  EXPECT_LT(Peak(), loud / 2) << "still at order 1: a playing module is not started again";
  mMusic->SetMusicVolume(0.5);
  mMusic->PlaySong(0, 0, false);
  EXPECT_NEAR(static_cast<double>(Peak()) / loud, 0.5, 0.05) << "master volume 50";
  mMusic->PlaySong(0, 0, true);
  // One second is far beyond the 160 ms of the two orders, so a module still playing here would
  // have looped.
  Pull(44100);
  EXPECT_FALSE(mMusic->IsSongPlaying(0)) << "played once";
}

TEST_F(FmodMusicTest, SampleSongsOfOneFileNameInTwoFoldersKeepTheirOwnMusicAndCache) {
  std::filesystem::create_directories("music/a");
  std::filesystem::create_directories("music/b");
  ASSERT_TRUE(EncodeToneOgg("music/a/theme.ogg", 500, 0.5, 44100, 1, 0.5));
  ASSERT_TRUE(EncodeToneOgg("music/b/theme.ogg", 1000, 0.5, 44100, 1, 0.5));
  // The name has no extension and uses backslashes, though the file was written as
  // music/a/theme.ogg.
  ASSERT_TRUE(mMusic->LoadSongSample(3, "music\\a\\theme", true));
  ASSERT_TRUE(mMusic->LoadSongSample(4, "music\\b\\theme", true));
  EXPECT_FALSE(mMusic->LoadSongSample(5, "music\\c\\theme", true));
  mMusic->PlaySong(3, 0, false);
  // Skips the start of the tone. With the measurement, 12820 of the song's 22050 frames are used,
  // so no loop seam falls inside it.
  Pull(4000);
  EXPECT_NEAR(Frequency(), 500.0, 5.0);
  mMusic->StopSong(3);
  mMusic->PlaySong(4, 0, false);
  Pull(4000);
  EXPECT_NEAR(Frequency(), 1000.0, 10.0);
  // 56920 frames have now been pulled since PlaySong, more than two passes of 22050.
  Pull(44100);
  EXPECT_TRUE(mMusic->IsSongPlaying(4)) << "a sample song with the loop flag repeats";

  // Plain PCM WAV files with the 44-byte header, named by the whole relative name.
  for (const char* folder : {"a", "b"}) {
    Bytes cache = ReadFile(mRoot / "appdata/cached/music/music" / folder / "theme.wav");
    // Half a second of mono at 44100 Hz is 22050 samples of two bytes, after the 44-byte header.
    ASSERT_EQ(cache.size(), 44u + 22050u * 2u) << folder;
    EXPECT_EQ(std::string(cache.begin() + 36, cache.begin() + 40), "data");
  }
  // The cache serves once the source is gone, and a newer source replaces it.
  std::filesystem::remove("music/a/theme.ogg");
  // A second interface has no songs in memory, so it has to go to the files: song a can come only
  // from the cache.
  FModMusicInterface again;
  ASSERT_TRUE(again.LoadSongSample(0, "music\\a\\theme", false));
  ASSERT_TRUE(EncodeToneOgg("music/b/theme.ogg", 2000, 0.5, 44100, 1, 0.5));
  const auto cacheTime = std::filesystem::last_write_time(mRoot / "appdata/cached/music/music/b/theme.wav");
  // The time is set by hand because a source written this soon after the cache might not get a
  // later time stamp.
  std::filesystem::last_write_time("music/b/theme.ogg", cacheTime + std::chrono::seconds(5));
  ASSERT_TRUE(again.LoadSongSample(1, "music\\b\\theme", false));
  // Song 4 is still looping in the other interface and would be mixed into the tones measured
  // next.
  mMusic->StopAllSongs();
  again.PlaySong(0, 0, false);
  Pull(4000);
  EXPECT_NEAR(Frequency(), 500.0, 5.0);
  again.StopSong(0);
  again.PlaySong(1, 0, false);
  Pull(4000);
  EXPECT_NEAR(Frequency(), 2000.0, 20.0);
  Pull(44100);
  EXPECT_FALSE(again.IsSongPlaying(1)) << "without the loop flag a sample song plays once";
}

TEST_F(FmodMusicTest, AnIntroAndALoopBecomeOneSampleThatRepeatsOnlyTheLoop) {
  ASSERT_TRUE(EncodeToneOgg("intro.ogg", 500, 0.5, 44100, 1, 0.2));
  ASSERT_TRUE(EncodeToneOgg("loop.ogg", 1000, 0.5, 44100, 1, 0.2));
  ASSERT_TRUE(EncodeToneOgg("slow.ogg", 1000, 0.5, 22050, 1, 0.2));
  EXPECT_FALSE(mMusic->LoadSongIntroAndLoop(0, "intro", "slow", true)) << "22050 Hz after 44100 Hz";
  ASSERT_TRUE(mMusic->LoadSongIntroAndLoop(1, "intro", "loop", true));
  mMusic->PlaySong(1, 0, false);
  Pull(1000);
  EXPECT_NEAR(Frequency(4410), 500.0, 10.0);
  // The intro and the loop are 8820 frames each. The next measurement starts at frame 23050, past
  // the first end at 17640. If the whole sample repeated, that would be 5410 frames into the
  // intro, heard as 500 Hz; repeating only the loop gives 1000 Hz.
  Pull(4410 + 44100 * 3 / 10);
  EXPECT_TRUE(mMusic->IsSongPlaying(1));
  EXPECT_NEAR(Frequency(4410), 1000.0, 15.0) << "after the intro only the loop comes back";
}

TEST_F(FmodMusicTest, FadeAllOutStopsModulesAndSamplesWithinElevenUpdates) {
  WriteFile("theme.mod", MakeModule({64}));
  ASSERT_TRUE(EncodeToneOgg("song.ogg", 500, 0.5, 44100, 1, 0.5));
  ASSERT_TRUE(mMusic->LoadSong(0, "theme.mod"));
  ASSERT_TRUE(mMusic->LoadSongSample(1, "song", true));
  mMusic->PlaySong(0, 0, false);
  mMusic->PlaySong(1, 0, false);
  mMusic->FadeAllOut(true, 0.1);
  // Ten subtractions of 0.1 from 1.0 leave about 1.4e-16 in doubles, not zero, so both songs still
  // play and only the eleventh update stops them.
  Updates(10);
  EXPECT_TRUE(mMusic->IsSongPlaying(0));
  EXPECT_TRUE(mMusic->IsSongPlaying(1));
  Updates(1);
  EXPECT_FALSE(mMusic->IsSongPlaying(0));
  EXPECT_FALSE(mMusic->IsSongPlaying(1));
  FModSongInfo info;
  ASSERT_TRUE(mMusic->GetSongInfo(1, info));
  EXPECT_EQ(info.mVolume, 0.0);
  EXPECT_EQ(Peak(), 0);
  // No song was loaded under id 7: fading it must do nothing, and it must not appear as playing
  // afterwards.
  mMusic->FadeSongOut(7, true, 0.1);
  EXPECT_FALSE(mMusic->IsSongPlaying(7));
}

// Makes the inherited CreateSoundManager callable from the test, which also sets the options
// itself instead of passing a command line.
class FmodApp : public Kivo::KivoAppBase {
public:
  FmodApp() {
    width = 640;
    height = 480;
    productName = "FmodMusicTest";
    commandLineRead = true;
  }
  using KivoAppBase::CreateSoundManager;
};

TEST_F(FmodMusicTest, TheApplicationsOptionsChooseTheBackEndAndTheSoundManager) {
  // The fixture's own objects use the library too, so they must go first or gFmod could not be
  // null at the end of a case. TearDown then resets empty pointers.
  mMusic.reset();
  mSound.reset();
  struct Case {
    bool noSound, noMusic, useFmod;
    const std::type_info& music;
    bool soundLive;
  };
  // The last row shows that noMusic wins over useFmod. Turning sound off does not change the
  // choice of music back end; it only leaves the sound manager uninitialized.
  const Case cases[] = {
      {false, false, false, typeid(Kivo::BassMusicInterface), true},
      {false, true, false, typeid(Kivo::MusicInterface), true},
      {false, false, true, typeid(FModMusicInterface), true},
      {true, false, false, typeid(Kivo::BassMusicInterface), false},
      {true, true, true, typeid(Kivo::MusicInterface), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.noSound << c.noMusic << c.useFmod);
    FmodApp app;
    app.noSound = c.noSound;
    app.noMusic = c.noMusic;
    app.useFmod = c.useFmod;
    std::unique_ptr<Kivo::SoundManager> sound(app.CreateSoundManager(TestWindow()));
    std::unique_ptr<Kivo::MusicInterface> music(app.ChooseMusicInterface(TestWindow()));
    // Stops the test here on null, because typeid of a dereferenced null pointer throws.
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(typeid(*music), c.music);
    EXPECT_EQ(sound->IsInitialized(), c.soundLive);
    EXPECT_FALSE(music->IsSongPlaying(0));
    // Both are released by hand, music first, so that gFmod can be checked while the application
    // still exists.
    music.reset();
    sound.reset();
    EXPECT_EQ(Kivo::gFmod, nullptr) << "the library is let go by its last user";
  }
}

// Uses no fixture, so no sound manager has loaded the library beforehand.
TEST(FmodLibraryDeathTest, AMissingLibraryOrEntryPointEndsTheProgram) {
  // The threadsafe style runs the test program anew for each child instead of only forking, so
  // threads left by earlier tests do no harm.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("KIVO_HIDE_MODULES", "fmod.dll", 1);
        FModMusicInterface music;
      },
      ::testing::ExitedWithCode(1), "Can't find fmod.dll.");
  EXPECT_EXIT(Kivo::CheckFmodEntry(nullptr, "_FMUSIC_SetOrder@8"), ::testing::ExitedWithCode(1),
              "\"_FMUSIC_SetOrder@8\" function not found in fmod.dll");
}

} // namespace
