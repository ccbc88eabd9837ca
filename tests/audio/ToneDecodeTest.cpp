// Tones through the sound-effect readers: an Ogg Vorbis file encoded at test time and the MP3
// fixture, which the second music library decodes; frequency and level tell a right decode.
#include "SoundFixtures.h"
#include "ToneFixtures.h"

#include <cstring>

using namespace SoundTest;
using Kivo::DSoundManager;

namespace {

// Checks decoders by what a listener would notice, frequency and level, because lossy formats do
// not return the exact samples. Each test places a known tone in the working folder, loads it
// through the manager, and measures a stretch from the middle.
class ToneDecodeTest : public SoundFolder {};

std::vector<std::int16_t> Samples(DSoundManager& manager, unsigned id) {
  Bytes bytes = SlotBytes(manager, id);
  std::vector<std::int16_t> samples(bytes.size() / 2);
  // Copying avoids reading the byte buffer through a pointer of another type. The samples are
  // little-endian, as is the platform, so no swapping is needed.
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

TEST_F(ToneDecodeTest, AnOggToneKeepsItsFrequencyAndLevelOnEachChannel) {
  struct Case {
    int rate, channels;
  };
  for (const Case& c : {Case{44100, 2}, Case{22050, 1}}) {
    SCOPED_TRACE(c.channels);
    ASSERT_TRUE(EncodeToneOgg("vorbistone.ogg", 1000, 0.5, c.rate, c.channels, 0.5));
    DSoundManager manager(TestWindow(), false);
    ASSERT_TRUE(manager.LoadSoundAt(0, "vorbistone"));
    WAVEFORMATEX format = SlotFormat(manager, 0);
    ASSERT_EQ(format.nChannels, c.channels);
    ASSERT_EQ(format.nSamplesPerSec, static_cast<DWORD>(c.rate));
    std::vector<std::int16_t> samples = Samples(manager, 0);
    const std::size_t frames = samples.size() / static_cast<std::size_t>(c.channels);
    // Half a second of sound: 22050 frames at 44100 Hz, 11025 at 22050 Hz.
    EXPECT_EQ(frames, static_cast<std::size_t>(c.rate / 2));
    // The middle, away from the encoder's ramps at either end.
    const std::int16_t* middle = samples.data() + frames / 4 * static_cast<std::size_t>(c.channels);
    std::vector<double> left = ChannelOf(middle, frames / 2, c.channels, 0);
    EXPECT_NEAR(ToneFrequency(left, c.rate), 1000.0, 5.0);
    EXPECT_NEAR(TonePeak(left), 16384.0, 1000.0);
    if (c.channels == 2) {
      std::vector<double> right = ChannelOf(middle, frames / 2, 2, 1);
      // The right channel has twice the frequency and half the level of the left, so swapped or
      // merged channels cannot pass.
      EXPECT_NEAR(ToneFrequency(right, c.rate), 2000.0, 10.0);
      EXPECT_NEAR(TonePeak(right), 8192.0, 700.0);
    }
    std::filesystem::remove_all("cached");
  }
}

TEST_F(ToneDecodeTest, AnMp3SoundEffectDecodesThroughTheSecondLibraryAndIsCached) {
  std::filesystem::copy_file(Mp3ToneFixture(), "mp3beep.mp3",
                             std::filesystem::copy_options::overwrite_existing);
  {
    // This manager lives in its own block, so it is gone before the next one is built on the same
    // window.
    DSoundManager plain(TestWindow(), false);
    EXPECT_FALSE(plain.LoadSoundAt(0, "mp3beep")) << "MP3 needs the second library";
  }
  DSoundManager manager(TestWindow(), true);
  ASSERT_TRUE(manager.IsInitialized());
  ASSERT_TRUE(manager.LoadSoundAt(0, "mp3beep"));
  WAVEFORMATEX format = SlotFormat(manager, 0);
  EXPECT_EQ(format.nChannels, 1);
  EXPECT_EQ(format.nSamplesPerSec, 44100u);
  EXPECT_EQ(format.wBitsPerSample, 16);
  std::vector<std::int16_t> samples = Samples(manager, 0);
  // A quarter of a second at 44100 Hz. This lower bound also makes the range of 3000 to 9000 below
  // valid.
  ASSERT_GE(samples.size(), 11025u);
  ASSERT_LE(samples.size(), 11025u + 3000u) << "at most the encoder's delay and padding more";
  // Starting 3000 samples in skips the silence and ramp that MP3 coding puts in front, which would
  // spoil the frequency count.
  std::vector<double> middle(samples.begin() + 3000, samples.begin() + 9000);
  EXPECT_NEAR(ToneFrequency(middle, 44100), 1000.0, 5.0);
  EXPECT_NEAR(TonePeak(middle), 16384.0, 1500.0);
  Bytes cache = ReadFile(CacheFile("mp3beep"));
  ASSERT_GT(cache.size(), 71u);
  EXPECT_EQ(std::string(cache.begin() + 46, cache.begin() + 57), "mp3beep.mp3");

  // Bytes with no decodable sound: the second library being present does not make a load succeed,
  // and slot 1 stays empty.
  WriteFile("bad.mp3", Bytes(4000, 0xFF));
  EXPECT_FALSE(manager.LoadSoundAt(1, "bad"));
  EXPECT_EQ(manager.GetSlotBuffer(1), nullptr);
}

} // namespace
