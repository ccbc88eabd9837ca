// The WAV, AU and Ogg Vorbis readers on good and damaged files.
#include "OggFixture.h"
#include "SoundFixtures.h"

using namespace SoundTest;
using Kivo::DSoundManager;

namespace {

// Runs each sound file reader through the manager. A test writes a file into the working folder,
// loads it by its name without the extension, and then reads the slot's format and bytes back with
// SlotFormat and SlotBytes. Tests that go through a list of cases overwrite one file name and
// build a new manager for each case, so no slot carries over from the case before.
class SoundReaderTest : public SoundFolder {};

// Writes no pad byte after an odd body, although RIFF aligns chunks to even offsets. The cases
// that want the padding add it themselves, so both forms can be tested.
Bytes Chunk(const char* tag, const Bytes& body) {
  Bytes b;
  PutTag(b, tag);
  Put32(b, static_cast<std::uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

TEST_F(SoundReaderTest, WavLayoutsReadTheirFormatAndData) {
  struct Case {
    const char* what;
    WavLayout layout;
    int channels, rate, bits;
  };
  WavLayout eighteen{};
  eighteen.fmtSize = 18;
  // Without a fmt chunk the reader falls back to 16-bit mono at 22050 Hz, as the case table below
  // expects.
  WavLayout noFmt{};
  noFmt.withFmt = false;
  WavLayout oddChunk{};
  oddChunk.extraChunkBeforeData = Chunk("LIST", Bytes{1, 2, 3}); // odd size, no pad byte
  WavLayout paddedChunk{};
  paddedChunk.extraChunkBeforeData = Chunk("LIST", Bytes{1, 2, 3});
  paddedChunk.extraChunkBeforeData.push_back(0); // the RIFF pad byte
  WavLayout paddedText{};
  paddedText.extraChunkBeforeData = Chunk("note", Bytes{'a', 'b', 'c', 'd', 'e'});
  // A zero pad is easy to tell from a tag, but a space is not: a reader that does not skip it
  // would see the next tag as " dat" and miss the samples.
  paddedText.extraChunkBeforeData.push_back(' '); // a pad byte that is printable
  WavLayout eightBit{};
  eightBit.channels = 1;
  eightBit.bits = 8;
  eightBit.rate = 11025;
  // Eight bytes make whole frames in all the layouts: two of 16-bit stereo, four of 16-bit mono,
  // eight of 8-bit mono.
  Bytes pcm{0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80};
  for (const Case& c :
       {Case{"fmt of 18 bytes", eighteen, 2, 44100, 16}, Case{"no fmt", noFmt, 1, 22050, 16},
        Case{"odd chunk", oddChunk, 2, 44100, 16}, Case{"padded odd chunk", paddedChunk, 2, 44100, 16},
        Case{"padded odd text chunk", paddedText, 2, 44100, 16}, Case{"8-bit", eightBit, 1, 11025, 8}}) {
    SCOPED_TRACE(c.what);
    WriteFile("s.wav", MakeWav(pcm, c.layout));
    DSoundManager manager(TestWindow(), false);
    ASSERT_TRUE(manager.LoadSoundAt(3, "s"));
    WAVEFORMATEX format = SlotFormat(manager, 3);
    EXPECT_EQ(format.nChannels, c.channels);
    EXPECT_EQ(format.nSamplesPerSec, static_cast<DWORD>(c.rate));
    EXPECT_EQ(format.wBitsPerSample, c.bits);
    EXPECT_EQ(manager.GetSlotByteSize(3), pcm.size());
    EXPECT_EQ(SlotBytes(manager, 3), pcm);
    EXPECT_FALSE(std::filesystem::exists(CacheFile("s"))) << "plain WAV files are not cached";
  }
}

TEST_F(SoundReaderTest, DamagedWavFilesFailAndLeaveTheSlotEmpty) {
  Bytes pcm = ConstantPcm16(16, 2, 100);
  // The damaged files start from this one, or from the same samples with a single layout field
  // changed, so a refusal points to one cause.
  Bytes good = MakeWav(pcm);
  std::vector<std::pair<const char*, Bytes>> cases;
  {
    Bytes b = good;
    b[0] = 'X';
    cases.emplace_back("not RIFF", b);
  }
  {
    Bytes b = good;
    b[8] = 'X';
    cases.emplace_back("not WAVE", b);
  }
  {
    WavLayout s{};
    s.formatTag = 3;
    cases.emplace_back("float format", MakeWav(pcm, s));
  }
  {
    WavLayout s{};
    s.channels = 0;
    cases.emplace_back("no channels", MakeWav(pcm, s));
  }
  {
    WavLayout s{};
    s.bits = 12;
    cases.emplace_back("12 bits", MakeWav(pcm, s));
  }
  {
    WavLayout s{};
    s.rate = 0;
    cases.emplace_back("rate 0", MakeWav(pcm, s));
  }
  {
    Bytes b = good;
    // The data chunk still announces 64 bytes, but 54 are left.
    b.resize(b.size() - 10);
    cases.emplace_back("truncated data", b);
  }
  {
    Bytes b = good;
    // The size field is the four bytes right before the samples: 108 - 64 - 4 = 40. Low byte
    // first, the bytes written here read as 0x7FFFFFFF, one less than 2 GiB, so a reader must
    // check the size against the file before it allocates.
    std::size_t at = b.size() - pcm.size() - 4;
    b[at] = 0xFF;
    b[at + 1] = 0xFF;
    b[at + 2] = 0xFF;
    b[at + 3] = 0x7F;
    cases.emplace_back("data size of 2 GiB", b);
  }
  {
    WavLayout s{};
    Bytes huge;
    PutTag(huge, "junk");
    // The chunk's body would start at offset 20, and 20 + 0xFFFFFFF0 wraps to 4 in 32-bit
    // arithmetic. A reader that adds without care would jump back into the header instead of
    // noticing the end of the file.
    Put32(huge, 0xFFFFFFF0u);
    s.extraChunkBeforeData = huge;
    cases.emplace_back("chunk past the end", MakeWav(pcm, s));
  }
  cases.emplace_back("empty data", MakeWav(Bytes{}));
  // Twelve bytes hold the RIFF tag, the size and the WAVE tag, with no chunk after them.
  cases.emplace_back("header only", Bytes(good.begin(), good.begin() + 12));
  cases.emplace_back("empty file", Bytes{});
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    WriteFile("bad.wav", bytes);
    DSoundManager manager(TestWindow(), false);
    EXPECT_FALSE(manager.LoadSoundAt(0, "bad"));
    EXPECT_EQ(manager.GetSlotBuffer(0), nullptr);
    EXPECT_EQ(manager.CountLoadedSounds(), 0);
    // A failed load by id leaves the slot free for the next search, unlike a failed load by name,
    // which keeps its slot.
    EXPECT_EQ(manager.FindFreeSoundId(), 0);
  }
}

TEST_F(SoundReaderTest, MuLawExpandsToSixteenBits) {
  // 0xFF is mu-law silence and decodes to 0, as the last sample shows. The other values stand out
  // against it, and each byte becomes two, so 1000 bytes give 2000.
  Bytes samples(1000, 0xFF);
  samples[0] = 0x80; // loudest positive
  samples[1] = 0x00; // loudest negative
  samples[2] = 0xF0; // c = 240: (255 - 240) * 2 * 4
  // 0xF0 and 0x70 differ only in the top bit, which carries the sign: 15 * 2 * 4 = 120 for the
  // first, -120 for the second.
  samples[3] = 0x70; // the same magnitude, negative
  samples[4] = 0x90; // c = 144: (22368 - 128 * 144) * 4
  WriteFile("m.au", MakeAu(samples, 1, 8000, 1));
  DSoundManager manager(TestWindow(), false);
  ASSERT_TRUE(manager.LoadSoundAt(0, "m"));
  EXPECT_EQ(manager.GetSlotByteSize(0), 2000u);
  WAVEFORMATEX format = SlotFormat(manager, 0);
  EXPECT_EQ(format.wBitsPerSample, 16);
  EXPECT_EQ(format.nSamplesPerSec, 8000u);
  Bytes pcm = SlotBytes(manager, 0);
  ASSERT_EQ(pcm.size(), 2000u);
  // Joins the low and the high byte; the cast to 16 bits then brings back the sign, so 88 FF reads
  // as -120.
  auto sample = [&](int i) { return static_cast<std::int16_t>(pcm[2 * i] | (pcm[2 * i + 1] << 8)); };
  EXPECT_EQ(sample(0), 31616);
  EXPECT_EQ(sample(1), -31616);
  EXPECT_EQ(sample(2), 120);
  EXPECT_EQ(sample(3), -120);
  EXPECT_EQ(sample(4), (22368 - 128 * 144) * 4);
  EXPECT_EQ(sample(999), 0);
}

TEST_F(SoundReaderTest, LinearAuIsTurnedIntoUnsignedBytes) {
  // Encoding 2 holds signed 8-bit samples, while 8-bit WAV data is unsigned with silence at 0x80.
  // Flipping the top bit converts them: 0x00 becomes 0x80 and 0xFF becomes 0x7F.
  WriteFile("l.au", MakeAu(Bytes{0x00, 0x7F, 0x80, 0xFF}, 2, 11025, 2));
  DSoundManager manager(TestWindow(), false);
  ASSERT_TRUE(manager.LoadSoundAt(0, "l"));
  EXPECT_EQ(SlotFormat(manager, 0).wBitsPerSample, 8);
  EXPECT_EQ(SlotFormat(manager, 0).nChannels, 2);
  EXPECT_EQ(SlotBytes(manager, 0), (Bytes{0x80, 0xFF, 0x00, 0x7F}));
}

TEST_F(SoundReaderTest, DamagedAuFilesFail) {
  Bytes samples(64, 0x40);
  std::vector<std::pair<const char*, Bytes>> cases;
  cases.emplace_back("encoding 3", MakeAu(samples, 3));
  cases.emplace_back("three channels", MakeAu(samples, 1, 8000, 3));
  cases.emplace_back("no channels", MakeAu(samples, 1, 8000, 0));
  {
    Bytes b = MakeAu(samples, 1);
    b[0] = 'x';
    cases.emplace_back("bad magic", b);
  }
  {
    Bytes b = MakeAu(samples, 1);
    // The field is big-endian, so this is its highest byte and the offset becomes 0x10000018.
    b[4] = 0x10; // data offset far past the end
    cases.emplace_back("offset past the end", b);
  }
  {
    Bytes b = MakeAu(samples, 1);
    b[8] = 0x40; // 1 GiB of data claimed
    cases.emplace_back("size past the end", b);
  }
  {
    Bytes b = MakeAu(samples, 1);
    // Byte 20 is where the channel count starts, so the header ends just before its last field.
    b.resize(20);
    cases.emplace_back("short header", b);
  }
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    WriteFile("bad.au", bytes);
    DSoundManager manager(TestWindow(), false);
    EXPECT_FALSE(manager.LoadSoundAt(0, "bad"));
    EXPECT_EQ(manager.CountLoadedSounds(), 0);
    // A failed decode must leave no cached file behind, or a later load could find it.
    EXPECT_FALSE(std::filesystem::exists(CacheFile("bad")));
  }
}

TEST_F(SoundReaderTest, BrokenOggFilesFailAndTheNextKindIsTried) {
  Bytes page{'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 30};
  Bytes vorbisStart = page;
  const char id[] = "\x01vorbis";
  // Seven bytes leave out the string's terminator. With the 23 zeros added next the packet has 30
  // bytes, the length given by the last byte of the page header, so the page is complete and its
  // content is what is wrong.
  vorbisStart.insert(vorbisStart.end(), id, id + 7);
  vorbisStart.resize(vorbisStart.size() + 23, 0);
  Bytes garbage;
  for (int i = 0; i < 4096; ++i) {
    // A fixed formula gives the same noise in every run, so a failure can be repeated. The largest
    // product, 4095 * 7919, still fits an int.
    garbage.push_back(static_cast<std::uint8_t>(i * 7919 >> 3));
  }
  std::vector<std::pair<const char*, Bytes>> cases{{"empty", {}},
                                                   {"garbage", garbage},
                                                   {"a page header only", page},
                                                   {"an identification packet of zeros", vorbisStart}};
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    WriteFile("o.ogg", bytes);
    DSoundManager manager(TestWindow(), false);
    EXPECT_FALSE(manager.LoadOggFile(0, "o.ogg"));
    EXPECT_FALSE(manager.LoadSoundAt(0, "o"));
    EXPECT_EQ(manager.CountLoadedSounds(), 0);
  }
  // The last broken o.ogg is still in the folder, so both kinds now exist under the name "o".
  WriteFile("o.au", MakeAu(Bytes(10, 0x80), 2));
  DSoundManager manager(TestWindow(), false);
  EXPECT_TRUE(manager.LoadSoundAt(0, "o")) << "a broken Ogg file gives way to the AU file";
  EXPECT_EQ(manager.GetSlotByteSize(0), 10u);
  EXPECT_FALSE(manager.LoadOggFile(0, "missing.ogg"));
}

TEST_F(SoundReaderTest, AnOggStreamDecodesWholeIntoSixteenBitsAndIsCached) {
  WriteFile("voice.ogg", MakeSilentOgg(2, 22050, 11));
  DSoundManager manager(TestWindow(), false);
  ASSERT_TRUE(manager.LoadSoundAt(0, "voice"));
  WAVEFORMATEX format = SlotFormat(manager, 0);
  EXPECT_EQ(format.nChannels, 2);
  EXPECT_EQ(format.nSamplesPerSec, 22050u);
  EXPECT_EQ(format.wBitsPerSample, 16);
  // Ten blocks of 128 frames at 4 bytes, 5120 in all. Eleven were asked for, but in Vorbis the
  // first block yields no sound of its own, as output comes from the overlap of two neighbours.
  EXPECT_EQ(manager.GetSlotByteSize(0), 10u * 128 * 4);
  EXPECT_EQ(SlotBytes(manager, 0), Bytes(10 * 128 * 4, 0));
  Bytes cache = ReadFile(CacheFile("voice"));
  // Guards the iterators below, which would run past the end of a shorter or missing cache file.
  ASSERT_GT(cache.size(), 71u);
  // The cache file records the name of its source at offset 46; "voice.ogg" has nine characters,
  // so it ends at 55.
  EXPECT_EQ(std::string(cache.begin() + 46, cache.begin() + 55), "voice.ogg");
}

TEST_F(SoundReaderTest, AnOggStreamThatEndsBeforeItsLengthFails) {
  // The stream claims 100000 frames but has only a few blocks. The load must fail rather than keep
  // a buffer that is partly filled.
  WriteFile("short.ogg", MakeSilentOgg(1, 22050, 5, 100000));
  DSoundManager manager(TestWindow(), false);
  EXPECT_FALSE(manager.LoadOggFile(0, "short.ogg"));
  EXPECT_EQ(manager.CountLoadedSounds(), 0);
  // Cut inside the setup header: the library finds no stream to open.
  Bytes whole = MakeSilentOgg(1, 22050, 5);
  WriteFile("cut.ogg", Bytes(whole.begin(), whole.begin() + 90));
  EXPECT_FALSE(manager.LoadOggFile(0, "cut.ogg"));
  EXPECT_EQ(manager.CountLoadedSounds(), 0);
}

} // namespace
