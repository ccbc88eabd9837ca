// The music library's formats as heard in the headless mix: tracker modules by order, loop and
// amplification; MP3 and Ogg Vorbis tones; names in any case; songs longer than memory would hold.
#include "ModuleFixture.h"
#include "tests/audio/SoundFixtures.h"
#include "tests/audio/ToneFixtures.h"

#include "audio/BassInstance.h"
#include "audio/BassMusicInterface.h"
#include "platform/music/MusicDecoder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace SoundTest;
using Kivo::BassMusicInterface;

namespace {

class MusicFormatsTest : public SoundFolder {
protected:
  void SetUp() override {
    SoundFolder::SetUp();
    mMusic = std::make_unique<BassMusicInterface>(TestWindow());
    mMusic->SetMusicVolume(1.0);
  }
  void TearDown() override {
    mMusic.reset();
    SoundFolder::TearDown();
  }
  static std::vector<std::int16_t> Pull(int frames) {
    std::vector<std::int16_t> out;
    Headless().PullAudio(out, frames);
    return out;
  }
  static int Peak(int frames = 1500) {
    int peak = 0;
    for (std::int16_t s : Pull(frames)) {
      peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    return peak;
  }

  std::unique_ptr<BassMusicInterface> mMusic;
};

TEST_F(MusicFormatsTest, AModulePlaysFromTheOrderAskedAndLoopsOnlyWhenAsked) {
  WriteFile("theme.mod", MakeModule({64, 16}));
  ASSERT_TRUE(mMusic->LoadSong(0, "theme.mod"));
  Kivo::BassSongInfo info;
  ASSERT_TRUE(mMusic->GetSongInfo(0, info));
  ASSERT_NE(info.mHMusic, 0u);
  EXPECT_EQ(Kivo::gBass->BASS_MusicGetOrders(info.mHMusic), 2u);
  mMusic->PlaySong(0, 0, false);
  const int loud = Peak();
  mMusic->PlaySong(0, 1, false);
  const int quiet = Peak();
  EXPECT_GT(loud, 2000);
  EXPECT_GT(quiet, 200);
  EXPECT_NEAR(static_cast<double>(quiet) / loud, 0.25, 0.08) << "order 1 is the pattern at a quarter volume";

  mMusic->PlaySong(0, 0, true);
  Peak(44100);
  EXPECT_FALSE(mMusic->IsSongPlaying(0)) << "two 80 ms orders, played once";
  EXPECT_EQ(Peak(), 0);
  mMusic->PlaySong(0, 0, false);
  Peak(44100);
  EXPECT_TRUE(mMusic->IsSongPlaying(0));
  EXPECT_GT(Peak(8000), 2000) << "a looping module starts again";
}

TEST_F(MusicFormatsTest, AmplificationScalesAModuleAndTheMusicVolumeToo) {
  WriteFile("drone.xm.mod", MakeModule({32}));
  ASSERT_TRUE(mMusic->LoadSong(0, "drone.xm.mod"));
  mMusic->PlaySong(0, 0, false);
  Peak(20000);
  const int normal = Peak(4000);
  mMusic->SetSongAmplify(0, 1.0);
  Peak(20000); // what was decoded ahead at the old amplification
  const int doubled = Peak(4000);
  EXPECT_NEAR(static_cast<double>(doubled) / normal, 2.0, 0.2);
  mMusic->SetMusicVolume(0.5);
  EXPECT_NEAR(static_cast<double>(Peak(4000)) / doubled, 0.5, 0.05);
}

TEST_F(MusicFormatsTest, AnMp3StreamPlaysItsToneAndEnds) {
  std::filesystem::copy_file(Mp3ToneFixture(), "beep.mp3", std::filesystem::copy_options::overwrite_existing);
  ASSERT_TRUE(mMusic->LoadSong(0, "beep.mp3"));
  mMusic->PlaySong(0, 0, true);
  std::vector<std::int16_t> mix = Pull(9000);
  std::vector<double> left = ChannelOf(mix.data() + 2 * 3000, 6000, 2, 0);
  std::vector<double> right = ChannelOf(mix.data() + 2 * 3000, 6000, 2, 1);
  EXPECT_NEAR(ToneFrequency(left, 44100), 1000.0, 5.0);
  EXPECT_NEAR(TonePeak(left), 16384.0, 1500.0);
  EXPECT_EQ(left, right) << "a mono stream is heard on both sides";
  Pull(10000);
  EXPECT_FALSE(mMusic->IsSongPlaying(0));
}

TEST_F(MusicFormatsTest, OggStreamsKeepTheirChannelsAndAreResampledToTheMixer) {
  ASSERT_TRUE(EncodeToneOgg("stereo.ogg", 500, 0.5, 44100, 2, 1.0));
  ASSERT_TRUE(EncodeToneOgg("mono.ogg", 500, 0.5, 22050, 1, 1.0));
  ASSERT_TRUE(mMusic->LoadSong(0, "stereo.ogg"));
  ASSERT_TRUE(mMusic->LoadSong(1, "mono.ogg"));
  for (int id : {0, 1}) {
    SCOPED_TRACE(id);
    mMusic->PlaySong(id, 0, false);
    std::vector<std::int16_t> mix = Pull(8000 + 22050);
    std::vector<double> left = ChannelOf(mix.data() + 2 * 8000, 22050, 2, 0);
    std::vector<double> right = ChannelOf(mix.data() + 2 * 8000, 22050, 2, 1);
    EXPECT_NEAR(ToneFrequency(left, 44100), 500.0, 3.0);
    EXPECT_NEAR(TonePeak(left), 16384.0, 1500.0);
    EXPECT_NEAR(ToneFrequency(right, 44100), id == 0 ? 1000.0 : 500.0, 5.0);
    EXPECT_NEAR(TonePeak(right), id == 0 ? 8192.0 : 16384.0, 1500.0);
    mMusic->StopSong(id);
  }
}

// A song whose audio is damaged from its first page: the library fails its first read and would
// fault on the next one (after the loop's rewind). It stays silent, and the next song plays.
TEST_F(MusicFormatsTest, ADamagedOggSongStaysSilentAndTheGameGoesOn) {
  const std::filesystem::path damaged =
      std::filesystem::path(KIVO_AUDIO_FIXTURES) / "../../../fuzz/corpus/music_ogg/damaged-audio-page.ogg";
  ASSERT_TRUE(std::filesystem::exists(damaged));
  std::filesystem::copy_file(damaged, "menu.ogg", std::filesystem::copy_options::overwrite_existing);
  ASSERT_TRUE(EncodeToneOgg("stereo.ogg", 500, 0.5, 44100, 2, 1.0));
  mMusic->LoadSong(0, "menu.ogg");
  mMusic->FadeSongIn(0, 0, 0.1, false); // looping, as the menu's music plays
  for (int i = 0; i < 20; ++i) {
    mMusic->UpdateFades();
    EXPECT_EQ(Peak(2205), 0) << "pull " << i;
  }
  ASSERT_TRUE(mMusic->LoadSong(1, "stereo.ogg"));
  mMusic->PlaySong(1, 0, false);
  EXPECT_GT(Peak(8000), 8000);
}

// A module that never ends has no known length (the library says infinity), one that ends has its own.
TEST_F(MusicFormatsTest, AModuleThatNeverEndsHasNoKnownLength) {
  std::ifstream in(std::filesystem::path(KIVO_AUDIO_FIXTURES) /
                       "../../../fuzz/corpus/music_module/infinite-duration.mod",
                   std::ios::binary);
  const std::vector<std::uint8_t> endless(std::istreambuf_iterator<char>(in), {});
  ASSERT_FALSE(endless.empty());
  const Bytes ends = MakeModule({64, 64});
  Kivo::Music::OpenError error = Kivo::Music::OpenError::None;
  auto decoder = Kivo::Music::OpenModuleDecoder(endless.data(), endless.size(), error);
  ASSERT_NE(decoder, nullptr);
  EXPECT_EQ(decoder->Length(), 0u);
  decoder = Kivo::Music::OpenModuleDecoder(ends.data(), ends.size(), error);
  ASSERT_NE(decoder, nullptr);
  EXPECT_GT(decoder->Length(), 0u);
  EXPECT_LT(decoder->Length(), 44100u * 600);
}

TEST_F(MusicFormatsTest, SongNamesFindTheirFilesWhateverTheCaseAndSeparators) {
  std::filesystem::create_directories("Data/Sound");
  ASSERT_TRUE(EncodeToneOgg("Data/Sound/Menu.ogg", 500, 0.5, 22050, 1, 0.2));
  WriteFile("Data/Sound/Theme.MOD", MakeModule({64}));
  WriteFile("Data/Sound/Intro.WAV", MakeWav(ConstantPcm16(100, 2, 1000)));
  EXPECT_TRUE(mMusic->LoadSong(0, "data\\sound\\menu.ogg"));
  EXPECT_TRUE(mMusic->LoadSong(1, "data\\sound\\theme.mod"));
  EXPECT_TRUE(mMusic->LoadSong(2, "DATA/SOUND/INTRO.wav"));
  for (int id : {0, 1, 2}) {
    mMusic->PlaySong(id, 0, false);
    EXPECT_TRUE(mMusic->IsSongPlaying(id)) << id;
  }
}

// The header claims 40 minutes of stereo; the file is sparse, so it costs nothing on disk.
TEST_F(MusicFormatsTest, ASongLongerThanMemoryWouldHoldLoadsAndPlays) {
  const std::uint32_t bytes = 40u * 60u * 44100u * 4u;
  Bytes header = MakeWav({});
  for (int i = 0; i < 4; ++i) {
    header[header.size() - 4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bytes >> (8 * i));
  }
  WriteFile("long.wav", header);
  std::filesystem::resize_file("long.wav", header.size() + bytes);
  ASSERT_TRUE(mMusic->LoadSong(0, "long.wav"));
  Kivo::BassSongInfo info;
  ASSERT_TRUE(mMusic->GetSongInfo(0, info));
  EXPECT_EQ(Kivo::gBass->BASS_ChannelGetLength(info.Channel()), bytes);
  mMusic->PlaySong(0, static_cast<int>(bytes - 4 * 4410), true);
  EXPECT_TRUE(mMusic->IsSongPlaying(0));
  Pull(4410 + 100);
  EXPECT_FALSE(mMusic->IsSongPlaying(0)) << "the last 100 ms played to the end";
}

// A looping stream starts again on the frame after its last one: three passes heard are the one
// pass of the song played once, sample for sample, with no gap and no step between them.
TEST_F(MusicFormatsTest, ALoopingStreamRepeatsItsSongWithoutAGap) {
  // 441 Hz at 44.1 kHz: a whole number of periods, so the song itself has no seam.
  Bytes pcm;
  for (int i = 0; i < 4410; ++i) {
    const auto v = static_cast<std::int16_t>(std::lround(12000.0 * std::sin(2.0 * M_PI * i / 100.0)));
    Put16(pcm, static_cast<std::uint16_t>(v));
    Put16(pcm, static_cast<std::uint16_t>(-v));
  }
  WriteFile("tone.wav", MakeWav(pcm));
  ASSERT_TRUE(EncodeToneOgg("tone.ogg", 500, 0.5, 44100, 2, 0.3));
  ASSERT_TRUE(EncodeToneOgg("slow.ogg", 490, 0.5, 22050, 1, 0.2)); // heard at twice its frames
  std::filesystem::copy_file(Mp3ToneFixture(), "tone.mp3", std::filesystem::copy_options::overwrite_existing);
  const char* const songs[] = {"tone.wav", "tone.ogg", "slow.ogg", "tone.mp3"};
  for (int id = 0; id < 4; ++id) {
    SCOPED_TRACE(songs[id]);
    ASSERT_TRUE(mMusic->LoadSong(id, songs[id]));
    // Once, a frame at a time up to the frame on which the song has stopped.
    mMusic->PlaySong(id, 0, true);
    std::vector<std::int16_t> once;
    while (mMusic->IsSongPlaying(id) && once.size() < 2 * 44100 * 2) {
      const std::vector<std::int16_t> frame = Pull(1);
      once.insert(once.end(), frame.begin(), frame.end());
    }
    ASSERT_FALSE(mMusic->IsSongPlaying(id));
    once.resize(once.size() - 2); // the frame pulled after the end
    ASSERT_GT(once.size(), 4000u);
    ASSERT_GT(*std::max_element(once.begin(), once.end()), 2000);

    mMusic->PlaySong(id, 0, false);
    const std::vector<std::int16_t> looped = Pull(static_cast<int>(3 * once.size() / 2));
    for (int pass = 0; pass < 3; ++pass) {
      SCOPED_TRACE(pass);
      std::size_t differ = 0;
      for (std::size_t i = 0; i < once.size(); ++i) {
        // The MP3 decoder's rounding may differ by one step from one pass to the next.
        differ += std::abs(looped[pass * once.size() + i] - once[i]) > 1 ? 1 : 0;
      }
      EXPECT_EQ(differ, 0u) << "samples of the pass unlike the song played once";
    }
    EXPECT_TRUE(mMusic->IsSongPlaying(id));
    mMusic->StopSong(id);
  }
}

// A module repeats by itself: across its seam every 10 ms is heard, at no louder a step than
// the song's own.
TEST_F(MusicFormatsTest, ALoopingModuleGoesOnWithoutAGapOrAClick) {
  WriteFile("theme.mod", MakeModule({64, 16}));
  ASSERT_TRUE(mMusic->LoadSong(0, "theme.mod"));
  mMusic->PlaySong(0, 0, true);
  const std::vector<std::int16_t> once = Pull(44100);
  int step = 0;
  for (std::size_t i = 2; i < once.size(); ++i) {
    step = std::max(step, std::abs(once[i] - once[i - 2]));
  }
  mMusic->PlaySong(0, 0, false);
  const std::vector<std::int16_t> looped = Pull(3 * 44100);
  int loopedStep = 0;
  int quietest = 32768;
  for (std::size_t start = 0; start + 882 <= looped.size(); start += 882) {
    int peak = 0;
    for (std::size_t i = start; i < start + 882; ++i) {
      peak = std::max(peak, std::abs(static_cast<int>(looped[i])));
      if (i >= 2) {
        loopedStep = std::max(loopedStep, std::abs(looped[i] - looped[i - 2]));
      }
    }
    quietest = std::min(quietest, peak);
  }
  EXPECT_GT(quietest, 200) << "a silent 10 ms";
  EXPECT_LE(loopedStep, step + step / 4) << "a click at the seam";
  EXPECT_TRUE(mMusic->IsSongPlaying(0));
}

} // namespace
