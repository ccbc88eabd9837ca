// Songs played through the music back end and the platform's library, heard in the headless mix.
#include "tests/audio/OggFixture.h"
#include "tests/audio/SoundFixtures.h"

#include "audio/BassInstance.h"
#include "audio/BassMusicInterface.h"
#include "framework/KivoAppBase.h"

#include <algorithm>
#include <cstdlib>

using namespace SoundTest;
using Kivo::BassMusicInterface;
using Kivo::BassSongInfo;

namespace {

// Stereo 16-bit: `first` frames at one level, then `second` frames at another.
Bytes TwoLevelPcm(int first, std::int16_t firstLevel, int second, std::int16_t secondLevel) {
  Bytes a = ConstantPcm16(first, 2, firstLevel);
  Bytes b = ConstantPcm16(second, 2, secondLevel);
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The back end needs the folder and sound set up by SoundFolder, so it is made after that set-up
// and destroyed before that tear-down. Tests observe it in two ways: through its own state, and
// through the samples that reach the headless mix.
class MusicTest : public SoundFolder {
protected:
  void SetUp() override {
    SoundFolder::SetUp();
    mMusic = std::make_unique<BassMusicInterface>(TestWindow());
  }
  void TearDown() override {
    mMusic.reset();
    SoundFolder::TearDown();
  }

  // The loudest sample of the next frames of the mix.
  static int Peak(int frames = 256) {
    // Pulling consumes the mix, so a call also moves playing songs forward by that many frames.
    // Some tests call Peak only for this and drop the result.
    std::vector<std::int16_t> out;
    Headless().PullAudio(out, frames);
    int peak = 0;
    for (std::int16_t s : out) {
      // Widening to int first lets -32768 become 32768, which a 16-bit sample cannot hold.
      peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    return peak;
  }
  // No audio is pulled here, so fades are counted in updates and the song does not advance while
  // they run.
  void Updates(int count) {
    for (int i = 0; i < count; ++i) {
      mMusic->UpdateFades();
    }
  }
  // A failed lookup marks the test as failed but goes on and returns the info as it was
  // constructed.
  BassSongInfo Info(int id) {
    BassSongInfo info;
    EXPECT_TRUE(mMusic->GetSongInfo(id, info));
    return info;
  }
  // A constant level makes the peak a direct reading of the volume: level 10000 at volume 0.5
  // gives 5000. A failed ASSERT leaves only this helper, not the test that called it.
  void LoadTone(int id, const std::string& name, int frames = 44100, std::int16_t level = 10000) {
    WriteFile(name, MakeWav(ConstantPcm16(frames, 2, level)));
    ASSERT_TRUE(mMusic->LoadSong(id, name));
  }

  std::unique_ptr<BassMusicInterface> mMusic;
};

// The two volumes multiply: 10000 * 0.5 for the song, then * 0.5 for the music, gives 2500. The
// tolerance of 2 leaves room for rounding in the mix.
TEST_F(MusicTest, AWavSongPlaysAtItsVolumeScaledByTheMusicVolume) {
  LoadTone(0, "song.wav");
  EXPECT_FALSE(mMusic->IsSongPlaying(0));
  EXPECT_EQ(Peak(), 0);
  mMusic->PlaySong(0, 0, false);
  EXPECT_TRUE(mMusic->IsSongPlaying(0));
  EXPECT_NEAR(Peak(), 10000, 2);
  mMusic->SetSongVolume(0, 0.5);
  EXPECT_NEAR(Peak(), 5000, 2);
  mMusic->SetMusicVolume(0.5);
  EXPECT_NEAR(Peak(), 2500, 2);
  mMusic->SetMusicVolume(0.0);
  EXPECT_EQ(Peak(), 0);
  EXPECT_TRUE(mMusic->IsSongPlaying(0)) << "a silent song still plays";
  // The music volume goes back up before the stop, so the silence that follows can only come from
  // StopSong.
  mMusic->SetMusicVolume(1.0);
  mMusic->StopSong(0);
  EXPECT_FALSE(mMusic->IsSongPlaying(0));
  EXPECT_EQ(Peak(), 0);
  EXPECT_EQ(Info(0).mVolume, 0.0);
}

// With a step of 0.1 the volume is 0.1 after one update and 0.5 after five, heard as 1000 and
// 5000.
TEST_F(MusicTest, FadeInRisesOneStepPerUpdateUpToTheCap) {
  LoadTone(0, "song.wav");
  mMusic->FadeSongIn(0, 0, 0.1, false);
  EXPECT_TRUE(mMusic->IsSongPlaying(0));
  EXPECT_EQ(Peak(), 0) << "a fade starts from the loaded volume 0";
  Updates(1);
  EXPECT_NEAR(Peak(), 1000, 2);
  Updates(4);
  EXPECT_NEAR(Peak(), 5000, 2);
  // Fifteen steps in all would give 1.5, so this runs well past the cap of 1.0. The exact
  // comparison below works because the volume is set to the cap: adding 0.1 repeatedly does not
  // land exactly on 1.0 in floating point.
  Updates(10);
  EXPECT_NEAR(Peak(), 10000, 2);
  EXPECT_EQ(Info(0).mVolume, 1.0);
  EXPECT_EQ(Info(0).mVolumeAdd, 0.0);
}

TEST_F(MusicTest, AVolumeCapEndsAFadeInEarly) {
  LoadTone(0, "song.wav");
  mMusic->FadeSongIn(0, 0, 0.1, false);
  Updates(2);
  // The volume is about 0.2 here, so the new cap lies ahead of the running fade. The fade goes on
  // to 0.5, stays there and clears its step.
  mMusic->SetSongVolumeCap(0, 0.5);
  Updates(20);
  EXPECT_EQ(Info(0).mVolume, 0.5);
  EXPECT_EQ(Info(0).mVolumeAdd, 0.0);
  EXPECT_NEAR(Peak(), 5000, 2);
}

// In double arithmetic, taking 0.1 from 1.0 ten times leaves about 1.4e-16, not zero. The song
// therefore still plays after ten updates, and the eleventh takes it to the bottom and stops it.
TEST_F(MusicTest, AFadeOutWithStopEndsTheSongOnTheEleventhUpdate) {
  LoadTone(0, "song.wav");
  mMusic->PlaySong(0, 0, false);
  mMusic->FadeSongOut(0, true, 0.1);
  Updates(5);
  EXPECT_NEAR(Peak(), 5000, 2);
  Updates(5);
  EXPECT_TRUE(mMusic->IsSongPlaying(0));
  Updates(1);
  EXPECT_FALSE(mMusic->IsSongPlaying(0));
  EXPECT_EQ(Info(0).mVolume, 0.0);
  EXPECT_EQ(Peak(), 0);
}

// Two steps of 0.5 reach silence, and the remaining updates show that the song is not stopped
// later either.
TEST_F(MusicTest, AFadeOutWithoutStopLeavesTheSongPlayingSilently) {
  LoadTone(0, "song.wav");
  mMusic->PlaySong(0, 0, false);
  mMusic->FadeSongOut(0, false, 0.5);
  Updates(5);
  EXPECT_TRUE(mMusic->IsSongPlaying(0));
  EXPECT_EQ(Peak(), 0);
}

TEST_F(MusicTest, FadeOutOfASilentSongOnlySetsItsStopFlagButFadeAllOutStopsEverySong) {
  LoadTone(0, "a.wav");
  LoadTone(1, "b.wav");
  mMusic->PlaySong(0, 0, false);
  mMusic->PlaySong(1, 0, false);
  mMusic->SetSongVolume(1, 0.0);
  // A song already at volume 0 gets no fade step, but the stop request is still recorded.
  mMusic->FadeSongOut(1, true, 0.1);
  EXPECT_EQ(Info(1).mVolumeAdd, 0.0);
  EXPECT_TRUE(Info(1).mStopOnFade);
  // Twenty updates are more than the eleven that a full fade at this step takes.
  Updates(20);
  EXPECT_TRUE(mMusic->IsSongPlaying(1)) << "without a step nothing stops the silent song";

  // Unlike the single fade above, this one also gets the silent song stopped. Eleven updates are
  // needed for song 0, which starts from full volume.
  mMusic->FadeAllOut(true, 0.1);
  Updates(11);
  EXPECT_FALSE(mMusic->IsSongPlaying(0));
  EXPECT_FALSE(mMusic->IsSongPlaying(1));
  EXPECT_EQ(Peak(), 0);
}

// The volume is still 0 when the fade out arrives, as with the silent song in the test before.
// Here a fade in is already under way, and a single update is enough to end the song.
TEST_F(MusicTest, AFadeInTurnedAroundBeforeItsFirstUpdateEndsSilent) {
  LoadTone(0, "song.wav");
  mMusic->FadeSongIn(0, 0, 0.005, false);
  mMusic->FadeSongOut(0, true, 0.1);
  Updates(1);
  EXPECT_FALSE(mMusic->IsSongPlaying(0));
  EXPECT_EQ(Peak(), 0);
}

// The third argument of PlaySong turns looping off: false loops, true plays once. The song has 441
// frames, so pulling 2000 passes its end more than four times.
TEST_F(MusicTest, ALoopingSongGoesOnAndANonLoopingOneEnds) {
  LoadTone(0, "short.wav", 441);
  mMusic->PlaySong(0, 0, false);
  Peak(2000);
  EXPECT_TRUE(mMusic->IsSongPlaying(0));
  EXPECT_NEAR(Peak(), 10000, 2);

  mMusic->PlaySong(0, 0, true);
  Peak(2000);
  EXPECT_FALSE(mMusic->IsSongPlaying(0));
  EXPECT_EQ(Peak(), 0);
}

TEST_F(MusicTest, PlayPositionsAndPauseResumeKeepThePlace) {
  // The first half second at one level, the second at another; 4 bytes per frame.
  WriteFile("halves.wav", MakeWav(TwoLevelPcm(22050, 3000, 22050, 9000)));
  ASSERT_TRUE(mMusic->LoadSong(0, "halves.wav"));
  // The offset counts bytes: 22050 frames * 4 bytes = 88200, the first frame of the louder half.
  mMusic->PlaySong(0, 22050 * 4, false);
  EXPECT_NEAR(Peak(), 9000, 2) << "a byte offset jumps into the song";
  mMusic->PlaySong(0, 0, false);
  EXPECT_NEAR(Peak(), 3000, 2) << "offset 0 restarts";
  // With the 256 frames already heard, the song is now past frame 30000 and so inside the louder
  // half. A restart would be heard as 3000.
  Peak(30000);
  mMusic->PlaySong(0, -1, false);
  EXPECT_NEAR(Peak(), 9000, 2) << "offset -1 goes on from where the song was";

  mMusic->PlaySong(0, 0, false);
  // This stops 1000 frames into the louder half, which leaves about 21000 frames, enough for the
  // peaks below without wrapping round to the quiet half.
  Peak(22050 + 1000);
  mMusic->PauseSong(0);
  EXPECT_FALSE(mMusic->IsSongPlaying(0));
  EXPECT_EQ(Peak(), 0);
  mMusic->ResumeSong(0);
  EXPECT_TRUE(mMusic->IsSongPlaying(0));
  EXPECT_NEAR(Peak(), 9000, 2) << "resuming does not restart";

  mMusic->PauseAllSongs();
  EXPECT_FALSE(mMusic->IsSongPlaying(0));
  mMusic->ResumeAllSongs();
  EXPECT_TRUE(mMusic->IsSongPlaying(0));
  EXPECT_NEAR(Peak(), 9000, 2);
}

// Song 1 is loaded but not started. Resuming everything must wake just the songs that were paused,
// or every loaded song would begin to play.
TEST_F(MusicTest, ResumeAllLeavesStoppedSongsStopped) {
  LoadTone(0, "a.wav");
  LoadTone(1, "b.wav");
  mMusic->PlaySong(0, 0, false);
  mMusic->PauseAllSongs();
  mMusic->ResumeAllSongs();
  EXPECT_TRUE(mMusic->IsSongPlaying(0));
  EXPECT_FALSE(mMusic->IsSongPlaying(1));
}

TEST_F(MusicTest, AnUnloadedSongIsGoneAndUnknownIdsAreIgnored) {
  LoadTone(0, "a.wav");
  LoadTone(1, "b.wav");
  mMusic->PlaySong(0, 0, false);
  mMusic->PlaySong(1, 0, false);
  mMusic->UnloadSong(0);
  // GetSongInfo is called directly because the Info helper expects the lookup to succeed.
  BassSongInfo info;
  EXPECT_FALSE(mMusic->GetSongInfo(0, info));
  EXPECT_FALSE(mMusic->IsSongPlaying(0));
  EXPECT_TRUE(mMusic->IsSongPlaying(1));
  mMusic->UnloadAllSongs();
  EXPECT_FALSE(mMusic->IsSongPlaying(1));
  EXPECT_EQ(Peak(), 0);
  // Id 0 was loaded and removed, id 7 was never used. Both must pass through every call without
  // effect.
  for (int id : {0, 7}) {
    mMusic->PlaySong(id, 0, false);
    mMusic->FadeSongIn(id, 0, 0.1, false);
    mMusic->FadeSongOut(id, true, 0.1);
    mMusic->SetSongVolume(id, 1.0);
    mMusic->PauseSong(id);
    mMusic->ResumeSong(id);
    mMusic->UnloadSong(id);
    EXPECT_FALSE(mMusic->IsSongPlaying(id));
  }
  EXPECT_EQ(Peak(), 0);
}

// Both loads report success, since LoadTone asserts it, yet the second file is not used: the peak
// is 10000, not 1000.
TEST_F(MusicTest, ASecondLoadUnderAnIdKeepsTheFirstSong) {
  LoadTone(0, "loud.wav", 44100, 10000);
  LoadTone(0, "quiet.wav", 44100, 1000);
  mMusic->PlaySong(0, 0, false);
  EXPECT_NEAR(Peak(), 10000, 2);
}

TEST_F(MusicTest, OggStreamsOpenWhateverTheCaseOfTheirExtension) {
  WriteFile("menu.OGG", MakeSilentOgg(2, 44100, 40));
  ASSERT_TRUE(mMusic->LoadSong(0, "menu.OGG"));
  mMusic->PlaySong(0, 0, false);
  EXPECT_TRUE(mMusic->IsSongPlaying(0));
  // The stream holds silence, so this peak cannot prove that it plays. The load result and the
  // playing state do that.
  EXPECT_EQ(Peak(), 0);
  std::filesystem::create_directories("data/sound");
  WriteFile("data/sound/music1.ogg", MakeSilentOgg(1, 22050, 40));
  EXPECT_TRUE(mMusic->LoadSong(1, "data\\sound\\music1.ogg")) << "folder separators of either kind";
}

TEST_F(MusicTest, MissingDamagedAndUnplayableFilesFailCleanly) {
  Bytes ogg = MakeSilentOgg(2, 44100, 40);
  Bytes cutOgg(ogg.begin(), ogg.begin() + 40);
  Bytes wav = MakeWav(ConstantPcm16(100, 2, 1000));
  // A RIFF header takes 12 bytes and a chunk header 8, so the cut comes before any chunk data.
  Bytes cutWav(wav.begin(), wav.begin() + 20);
  WavLayout floatLayout;
  floatLayout.formatTag = 3;
  WavLayout noFmt;
  noFmt.withFmt = false;
  WavLayout sixChannels;
  sixChannels.channels = 6;
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // Some entries are broken data, others are sound data in a form that is not accepted. In
  // "riff.ogg" the bytes are the WAV data built above, so valid content under the wrong extension
  // fails too.
  const std::vector<Case> cases = {
      {"garbage.ogg", Bytes(300, 0x5A)},
      {"cut.ogg", cutOgg},
      {"empty.wav", {}},
      {"cut.wav", cutWav},
      {"float.wav", MakeWav(ConstantPcm16(100, 2, 1000), floatLayout)},
      {"nofmt.wav", MakeWav(ConstantPcm16(100, 2, 1000), noFmt)},
      {"six.wav", MakeWav(ConstantPcm16(100, 6, 1000), sixChannels)},
      {"riff.ogg", wav},
      {"song.mp3", Bytes(300, 0xFF)},
      {"song.mod", Bytes(300, 0)},
      {"noextension", Bytes(300, 0)},
  };
  // Each file gets a fresh id, because a load under an id already in use keeps the first song and
  // reports success.
  int id = 0;
  for (const Case& c : cases) {
    WriteFile(c.name, c.bytes);
    EXPECT_FALSE(mMusic->LoadSong(id, c.name)) << c.name;
    EXPECT_FALSE(mMusic->IsSongPlaying(id)) << c.name;
    ++id;
  }
  EXPECT_FALSE(mMusic->LoadSong(id, "missing.ogg"));
  EXPECT_FALSE(mMusic->LoadSong(id, "missing.it"));
  BassSongInfo info;
  // Id 0 belonged to the first failing file, so a failed load must leave no song behind.
  EXPECT_FALSE(mMusic->GetSongInfo(0, info));
}

TEST_F(MusicTest, TheLibraryIsTheNewerInterfaceAndIsSharedByItsUsers) {
  // Two entry points exist in an old and a new form, and just the new one of each pair is filled
  // in.
  ASSERT_NE(Kivo::gBass, nullptr);
  EXPECT_TRUE(Kivo::gBass->mVersion2);
  EXPECT_NE(Kivo::gBass->BASS_Init, nullptr);
  EXPECT_EQ(Kivo::gBass->BASS_InitOld, nullptr);
  EXPECT_NE(Kivo::gBass->BASS_MusicLoad, nullptr);
  EXPECT_EQ(Kivo::gBass->BASS_MusicLoadOld, nullptr);
  EXPECT_EQ(Kivo::gBass->BASS_GetConfig(BASS_CONFIG_BUFFER), 2000u);
  // A volume of 0.5 arrives in the library as 50, for streams and module music alike.
  mMusic->SetMusicVolume(0.5);
  EXPECT_EQ(Kivo::gBass->BASS_GetConfig(BASS_CONFIG_GVOL_STREAM), 50u);
  EXPECT_EQ(Kivo::gBass->BASS_GetConfig(BASS_CONFIG_GVOL_MUSIC), 50u);
  // Users are counted: this extra hold gets the same instance, and giving it back must not free
  // the library under the back end. Once the last holder goes, gBass becomes null. The reset in
  // TearDown then finds an empty pointer and does nothing.
  Kivo::BASS_INSTANCE* shared = Kivo::AcquireBassInstance();
  EXPECT_EQ(shared, Kivo::gBass);
  Kivo::ReleaseBassInstance();
  EXPECT_EQ(Kivo::gBass, shared) << "the back end still holds it";
  mMusic.reset();
  EXPECT_EQ(Kivo::gBass, nullptr);
}

class MusicApp : public Kivo::KivoAppBase {
public:
  MusicApp() {
    width = 640;
    height = 480;
    productName = "MusicTest";
    commandLineRead = true;
  }
};

TEST_F(MusicTest, TheApplicationChoosesTheLibraryBackEnd) {
  MusicApp app;
  // The caller owns the returned object. It lives beside the fixture's own back end, and both use
  // the one shared library.
  std::unique_ptr<Kivo::MusicInterface> music(app.ChooseMusicInterface(TestWindow()));
  EXPECT_NE(dynamic_cast<BassMusicInterface*>(music.get()), nullptr);
}

TEST(MusicLibraryDeathTest, AMissingLibraryEndsTheProgram) {
  // In the threadsafe style the child process runs the test afresh, and the environment variable
  // is set only there, so other tests still find the library.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("KIVO_HIDE_MODULES", "bass.dll", 1);
        BassMusicInterface music(TestWindow());
      },
      ::testing::ExitedWithCode(1), "Can't find bass.dll.");
}

TEST(MusicLibraryDeathTest, AMissingEntryPointIsNamed) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(Kivo::CheckBassEntry(nullptr, "BASS_ChannelPlay"), ::testing::ExitedWithCode(1),
              "BASS_ChannelPlay function not found in bass.dll");
}

} // namespace
