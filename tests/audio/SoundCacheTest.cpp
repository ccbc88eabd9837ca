// The decoded-sound cache: its file layout and scrambling, staleness, and where it may be written.
#include "resources/PakInterface.h"
#include "SoundFixtures.h"
#include "tests/resources/PakTestSupport.h"

#include <algorithm>
#include <chrono>
#include <sys/stat.h>

using namespace SoundTest;
using Kivo::DSoundManager;

namespace {

class SoundCacheTest : public SoundFolder {
protected:
  // Rewrites the source with other samples but its old write time, so only the cache tells.
  void ReplaceKeepingTime(const std::filesystem::path& path, const Bytes& bytes) {
    // The time is taken before the write, which would otherwise replace it with the present.
    auto time = std::filesystem::last_write_time(path);
    WriteFile(path, bytes);
    std::filesystem::last_write_time(path, time);
  }
};

Bytes Linear(std::uint8_t value, int count) {
  return Bytes(static_cast<std::size_t>(count), value);
}

TEST_F(SoundCacheTest, ADecodedSoundIsWrittenScrambledWithItsSourceAndTime) {
  WriteFile("snd/ding.au", MakeAu(Linear(0x11, 40), 2, 11025, 1));
  DSoundManager manager(TestWindow(), false);
  ASSERT_TRUE(manager.LoadSoundAt(0, "snd\\ding"));
  Bytes pcm = SlotBytes(manager, 0);
  ASSERT_EQ(pcm, Linear(0x91, 40));

  Bytes file = ReadFile(CacheFile("snd/ding"));
  const std::string source = "snd\\ding.au";
  const std::size_t L = source.size();
  // The 71 fixed bytes are 36 up to the end of the format chunk, 18 for "dep " without its path, 9
  // for "xor " and 8 for the data header. Here L is 11, so the file has 71 + 11 + 40 = 122 bytes.
  ASSERT_EQ(file.size(), 71 + L + pcm.size());
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
  EXPECT_EQ(Get32(file, 4), pcm.size() + 36);
  EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(Get32(file, 16), 16u);
  EXPECT_EQ(file[20] | (file[21] << 8), 1);
  EXPECT_EQ(file[22] | (file[23] << 8), 1);
  EXPECT_EQ(Get32(file, 24), 11025u);
  EXPECT_EQ(Get32(file, 28), 11025u);
  EXPECT_EQ(file[32] | (file[33] << 8), 1);
  EXPECT_EQ(file[34] | (file[35] << 8), 8);
  EXPECT_EQ(std::string(file.begin() + 36, file.begin() + 40), "dep ");
  // The chunk holds a two-byte path length, the path without a terminator and an eight-byte write
  // time: 2 + 11 + 8 = 21. Offsets after the path therefore all move with L.
  EXPECT_EQ(Get32(file, 40), L + 10);
  EXPECT_EQ(static_cast<std::size_t>(file[44] | (file[45] << 8)), L);
  EXPECT_EQ(std::string(file.begin() + 46, file.begin() + 46 + L), source);
  FILETIME time{};
  ASSERT_TRUE(Kivo::GetFileWriteTime(source, &time));
  // FILETIME counts 100 ns steps from 1601, so a present-day time has a non-zero high half; zero
  // would mean that no time was found.
  EXPECT_NE(time.dwHighDateTime, 0u);
  EXPECT_EQ(Get32(file, 46 + L), time.dwLowDateTime);
  EXPECT_EQ(Get32(file, 50 + L), time.dwHighDateTime);
  EXPECT_EQ(std::string(file.begin() + 54 + L, file.begin() + 58 + L), "xor ");
  EXPECT_EQ(Get32(file, 58 + L), 1u);
  std::uint8_t key = file[62 + L];
  EXPECT_EQ(key, Kivo::kDefaultSoundCacheKey) << "the bytes are scrambled";
  EXPECT_EQ(std::string(file.begin() + 63 + L, file.begin() + 67 + L), "data");
  EXPECT_EQ(Get32(file, 67 + L), pcm.size());
  for (std::size_t i = 0; i < pcm.size(); ++i) {
    // Only the samples are scrambled; the headers, path and time were read above as they stand.
    ASSERT_EQ(file[71 + L + i] ^ key, pcm[i]) << i;
  }
  EXPECT_EQ(SlotBytes(manager, 0), pcm) << "writing the cache leaves the sound as it was";
}

TEST_F(SoundCacheTest, TheKeyIsASettingAndEveryKeyReadsBack) {
  WriteFile("ding.au", MakeAu(Linear(0x11, 40), 2));
  Kivo::SetSoundCacheKey(0x33);
  {
    DSoundManager first(TestWindow(), false);
    ASSERT_TRUE(first.LoadSoundAt(0, "ding"));
  }
  // The setting goes back to its default before the entry is read, so the second manager can
  // succeed only by using the key stored in the file. It is shared by the process, so this also
  // keeps 0x33 out of later tests.
  Kivo::SetSoundCacheKey(Kivo::kDefaultSoundCacheKey);
  const Bytes file = ReadFile(CacheFile("ding"));
  const std::size_t L = std::string("ding.au").size();
  ASSERT_GT(file.size(), 71 + L);
  EXPECT_EQ(file[62 + L], 0x33);
  EXPECT_EQ(file[71 + L], 0x91 ^ 0x33);
  DSoundManager second(TestWindow(), false);
  ASSERT_TRUE(second.LoadWavFile(0, DSoundManager::CachePathOf("ding")));
  EXPECT_EQ(SlotBytes(second, 0), Linear(0x91, 40));
}

TEST_F(SoundCacheTest, TheCacheServesUntilTheSourceChanges) {
  WriteFile("ding.au", MakeAu(Linear(0x11, 40), 2));
  {
    // Each step uses its own manager in its own block, so a sound can pass from one to the next
    // only through the cache file.
    DSoundManager first(TestWindow(), false);
    ASSERT_TRUE(first.LoadSoundAt(0, "ding"));
  }
  // With the bytes changed but the time kept, old samples (0x91) prove a cache read and new ones
  // (0xA2) would prove a decode.
  ReplaceKeepingTime("ding.au", MakeAu(Linear(0x22, 40), 2));
  {
    DSoundManager second(TestWindow(), false);
    ASSERT_TRUE(second.LoadSoundAt(0, "ding"));
    EXPECT_EQ(SlotBytes(second, 0), Linear(0x91, 40)) << "read back from the cache";
  }
  std::filesystem::last_write_time("ding.au",
                                   std::filesystem::last_write_time("ding.au") + std::chrono::seconds(5));
  {
    DSoundManager third(TestWindow(), false);
    ASSERT_TRUE(third.LoadSoundAt(0, "ding"));
    EXPECT_EQ(SlotBytes(third, 0), Linear(0xA2, 40)) << "a changed source is decoded again";
  }
  Bytes file = ReadFile(CacheFile("ding"));
  FILETIME time{};
  ASSERT_TRUE(Kivo::GetFileWriteTime("ding.au", &time));
  const std::size_t L = std::string("ding.au").size();
  EXPECT_EQ(Get32(file, 46 + L), time.dwLowDateTime) << "the cache holds the new time";
  EXPECT_EQ(Get32(file, 50 + L), time.dwHighDateTime);
}

TEST_F(SoundCacheTest, ADamagedCacheFileIsDecodedAgainAndRewritten) {
  WriteFile("ding.au", MakeAu(Linear(0x11, 40), 2));
  {
    DSoundManager first(TestWindow(), false);
    ASSERT_TRUE(first.LoadSoundAt(0, "ding"));
  }
  Bytes cache = ReadFile(CacheFile("ding"));
  // Cutting seven bytes leaves 33 samples behind a data header that announces 40.
  Bytes truncated(cache.begin(), cache.end() - 7);
  WriteFile(CacheFile("ding"), truncated);
  DSoundManager second(TestWindow(), false);
  ASSERT_TRUE(second.LoadSoundAt(0, "ding"));
  EXPECT_EQ(SlotBytes(second, 0), Linear(0x91, 40));
  // The rewritten file can match byte for byte because the source, its write time and the key are
  // all unchanged.
  EXPECT_EQ(ReadFile(CacheFile("ding")), cache);
}

TEST_F(SoundCacheTest, ASourcePathBeyond255CharactersStillMatchesItsEntry) {
  // The name has 120 + 1 + 120 + 1 + 20 = 262 characters, 265 with ".au". It is split into folders
  // because common file systems limit a single name to 255 bytes. A one-byte length would keep
  // only 9 of 265, so this exercises the upper byte of the path length.
  std::string name = std::string(120, 'a') + "\\" + std::string(120, 'b') + "\\" + std::string(20, 'c');
  std::string folderName = name;
  std::replace(folderName.begin(), folderName.end(), '\\', '/');
  WriteFile(folderName + ".au", MakeAu(Linear(0x11, 40), 2));
  {
    DSoundManager first(TestWindow(), false);
    ASSERT_TRUE(first.LoadSoundAt(0, name));
  }
  ASSERT_TRUE(std::filesystem::exists(CacheFile(folderName)));
  DSoundManager second(TestWindow(), false);
  EXPECT_TRUE(second.LoadWavFile(0, DSoundManager::CachePathOf(name)))
      << "the whole source path is read back";
  ReplaceKeepingTime(folderName + ".au", MakeAu(Linear(0x22, 40), 2));
  ASSERT_TRUE(second.LoadSoundAt(0, name));
  EXPECT_EQ(SlotBytes(second, 0), Linear(0x91, 40)) << "served from the cache, not decoded again";
}

TEST_F(SoundCacheTest, TheSourceTimeIsTakenWithoutOpeningTheSource) {
  WriteFile("ding.au", MakeAu(Linear(0x11, 40), 2));
  {
    DSoundManager first(TestWindow(), false);
    ASSERT_TRUE(first.LoadSoundAt(0, "ding"));
  }
  // A FIFO in the source's place: opening it for reading would wait for a writer for ever.
  std::filesystem::remove("ding.au");
  ASSERT_EQ(mkfifo("ding.au", 0600), 0);
  FILETIME time{};
  EXPECT_TRUE(Kivo::GetFileWriteTime("ding.au", &time));
  EXPECT_NE(time.dwHighDateTime, 0u);
  DSoundManager second(TestWindow(), false);
  // The entry is loaded directly because LoadSoundAt would go on to decode the stale source, and
  // so open the FIFO.
  EXPECT_FALSE(second.LoadWavFile(0, DSoundManager::CachePathOf("ding")))
      << "the FIFO is newer than the entry";
  EXPECT_FALSE(Kivo::GetFileWriteTime(".", &time)) << "a folder is no source";
}

// A name needs at least three characters, no drive and no leading separator. Two dots are refused
// only as a whole path component, so "a..b" passes, while "data\.." fails although it does not
// climb above the start. A refused name gives an empty path.
TEST(SoundCachePath, OnlyPlainRelativeNamesAreCached) {
  Kivo::SetSharedDataFolder("/data/kivo\\");
  EXPECT_EQ(DSoundManager::CachePathOf("data\\sound\\click"), "/data/kivo\\cached\\data\\sound\\click.wav");
  EXPECT_EQ(DSoundManager::CachePathOf("abc"), "/data/kivo\\cached\\abc.wav");
  EXPECT_EQ(DSoundManager::CachePathOf("a..b\\c"), "/data/kivo\\cached\\a..b\\c.wav");
  for (const char* name : {"ab", "", "C:sound", "\\sound\\x", "/sound/x", "..\\..\\x", "data/../../x",
                           "data\\..", "sound\\..\\..\\..\\etc\\x"}) {
    EXPECT_EQ(DSoundManager::CachePathOf(name), "") << name;
  }
  // The folder is a process-wide setting, so it is cleared for the tests that follow.
  Kivo::SetSharedDataFolder("");
}

TEST_F(SoundCacheTest, ANameThatClimbsOutOfTheDataFolderIsDecodedButNeverCached) {
  WriteFile(mRoot / "up.au", MakeAu(Linear(0x11, 40), 2));
  DSoundManager manager(TestWindow(), false);
  // Loading must still succeed: the climbing name rules out the cache, not the sound.
  ASSERT_TRUE(manager.LoadSoundAt(0, "..\\work\\up"));
  EXPECT_EQ(SlotBytes(manager, 0), Linear(0x91, 40));
  // The whole tree below HOME is searched by file name, since a cache path built from a climbing
  // name could land outside the cache folder.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(std::getenv("HOME"))) {
    EXPECT_NE(entry.path().filename(), "up.wav") << entry.path();
  }
}

TEST_F(SoundCacheTest, ASoundOnlyInThePackIsCachedWithTimeZeroAndTheEntryStaysValid) {
  Bytes au = MakeAu(Linear(0x11, 40), 2);
  WritePak("sounds.pak", {{"pk\\only.au", std::string(au.begin(), au.end())}});
  ASSERT_NE(gPakInterface, nullptr);
  ASSERT_TRUE(gPakInterface->MountPak("sounds.pak"));
  {
    DSoundManager first(TestWindow(), false);
    ASSERT_TRUE(first.LoadSoundAt(0, "pk\\only"));
    EXPECT_EQ(SlotBytes(first, 0), Linear(0x91, 40));
  }
  Bytes file = ReadFile(CacheFile("pk/only"));
  const std::size_t L = std::string("pk\\only.au").size();
  // Makes sure that both halves of the time lie inside the file before they are read.
  ASSERT_GT(file.size(), 54 + L);
  EXPECT_EQ(Get32(file, 46 + L), 0u);
  EXPECT_EQ(Get32(file, 50 + L), 0u);
  DSoundManager second(TestWindow(), false);
  // The source has no file on disk to take a time from, so the stored zero has to count as a
  // match, or the sound would be decoded at each load.
  EXPECT_TRUE(second.LoadWavFile(0, DSoundManager::CachePathOf("pk\\only")));
  EXPECT_EQ(SlotBytes(second, 0), Linear(0x91, 40));
}

} // namespace
