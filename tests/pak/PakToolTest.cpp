// The pack tool: a folder becomes a pack the program mounts, with names, times and order as the
// format keeps them; what the format cannot hold is refused; packs are listed.
#include "tools/pak/PakBuilder.h"

#include "resources/PakFile.h"
#include "resources/PakInterface.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Gives each test its own folder under HOME, named after the test. Source files go into its "in"
// subfolder.
class PakToolTest : public ::testing::Test {
protected:
  void SetUp() override {
    mRoot = fs::path(std::getenv("HOME")) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(mRoot / "in");
    // Relative pack names such as "game.pak" now land beside "in", so a finished pack is never
    // collected as a source.
    fs::current_path(mRoot);
  }
  void Write(const fs::path& relative, const std::string& bytes) {
    const fs::path path = mRoot / "in" / relative;
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the bytes are on file before a
    // test sets the write time or collects the folder.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Pack(const fs::path& out, std::string& error, KivoPak::Options options = {}) {
    std::vector<KivoPak::Entry> entries;
    // A failed collection skips the build, so error keeps the message of the step that failed.
    return KivoPak::CollectFolder(mRoot / "in", entries, error) &&
           KivoPak::BuildPack(entries, out, options, error);
  }

  fs::path mRoot;
};

TEST_F(PakToolTest, AFolderBecomesAPackTheProgramMounts) {
  Write("Data/Images/Back.png", "picture");
  // The length is passed explicitly because the zero byte would otherwise end the string after two
  // characters.
  Write("data/sound/click.wav", std::string("\r\n\0\xff", 4));
  Write("readme", "");
  // A write time of 2021-01-01 00:00:00 UTC and a half.
  const std::chrono::sys_time<std::chrono::nanoseconds> day =
      std::chrono::sys_days{std::chrono::year{2021} / 1 / 1};
  const auto when = fs::file_time_type::clock::from_sys(day) + std::chrono::milliseconds(500);
  // Set after Write, which would replace the time with the current one.
  fs::last_write_time(mRoot / "in/readme", when);
  std::string error;
  ASSERT_TRUE(Pack("game.pak", error)) << error;

  std::vector<KivoPak::Entry> entries;
  ASSERT_TRUE(KivoPak::ReadPackTable("game.pak", {}, entries, error)) << error;
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "Data\\Images\\Back.png");
  EXPECT_EQ(entries[1].name, "data\\sound\\click.wav");
  EXPECT_EQ(entries[2].name, "readme");
  EXPECT_EQ(entries[1].size, 4u);
  // The high half is widened before the shift, so its bits are not lost.
  const std::uint64_t ticks = (static_cast<std::uint64_t>(entries[2].timeHigh) << 32) | entries[2].timeLow;
  // The stored time counts 100 ns units from 1601: Unix seconds for 2021 plus the seconds from
  // 1601 to 1970, times 10000000, plus 5000000 for the half second.
  EXPECT_EQ(ticks, (1609459200ull + 11644473600ull) * 10000000ull + 5000000ull);
  EXPECT_NE(KivoPak::ListPack(entries).find("2021-01-01 00:00:00  readme\n"), std::string::npos);

  const std::string raw = Read("game.pak");
  EXPECT_EQ(static_cast<std::uint8_t>(raw[0] ^ kPakScrambleValue), 0xC0) << "every byte scrambled";

  // Through the program's reader, under another folder so the disk cannot answer.
  fs::create_directories("elsewhere");
  fs::rename("game.pak", "elsewhere/game.pak");
  // With the sources gone, the bytes read below can only come from the pack.
  fs::remove_all(mRoot / "in");
  ASSERT_TRUE(gPakInterface->MountPak("elsewhere/game.pak"));
  // The stored name is Data\Images\Back.png, so the lookup has to ignore case and the kind of
  // slash.
  PakFile* file = PakFileOpen("data/images/back.png", "rb");
  ASSERT_NE(file, nullptr);
  char bytes[16] = {};
  // Sixteen bytes are asked for, but the read ends with the entry, after the 7 of "picture".
  EXPECT_EQ(PakFileRead(bytes, 1, sizeof(bytes), file), 7u);
  EXPECT_EQ(std::string(bytes, 7), "picture");
  PakFileClose(file);
}

TEST_F(PakToolTest, TheSameFolderGivesTheSameBytes) {
  for (int i = 0; i < 20; ++i) {
    // 7 and 20 share no factor, so each number from 0 to 19 comes up once, in the order 0, 7, 14,
    // 1 and so on. Files are thus created out of name order, each with a different size.
    Write("f" + std::to_string((i * 7) % 20) + ".txt", std::string(static_cast<std::size_t>(i), 'x'));
  }
  std::string error;
  ASSERT_TRUE(Pack("a.pak", error)) << error;
  ASSERT_TRUE(Pack("b.pak", error)) << error;
  EXPECT_EQ(Read("a.pak"), Read("b.pak"));
}

TEST_F(PakToolTest, WhatTheFormatCannotHoldIsRefusedAndAnOldPackIsKept) {
  std::ofstream("old.pak") << "old";
  // 100 + 1 + 100 + 1 + 60 = 262 bytes, over the limit as a whole, while each part is short enough
  // for the file system.
  const std::string deep = std::string(100, 'a') + "/" + std::string(100, 'b') + "/" + std::string(60, 'c');
  struct Case {
    const char* what;
    std::function<void()> make;
  };
  const std::vector<Case> cases = {
      {"a name over 255 bytes", [&] { Write(deep, "x"); }},
      {"names that differ only in case", [&] { Write("Sound/a.wav", "1"), Write("sound/A.wav", "2"); }},
      {"a backslash in a name", [&] { Write("a\\b.txt", "x"); }},
      {"a FIFO", [&] { ASSERT_EQ(mkfifo((mRoot / "in/pipe").c_str(), 0600), 0); }},
      {"a file of 4 GiB",
       [&] {
         Write("huge.bin", "");
         // 0x100000000 is one more than 32 bits can hold. Resizing reaches that length without
         // writing the data.
         fs::resize_file(mRoot / "in/huge.bin", 0x100000000ull);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty folder, so a refusal can only come from what that case
    // creates.
    fs::remove_all(mRoot / "in");
    fs::create_directories(mRoot / "in");
    c.make();
    std::string error;
    EXPECT_FALSE(Pack("old.pak", error));
    EXPECT_FALSE(error.empty());
    // Each build aims at the existing pack, so unchanged contents show that a failure does not
    // overwrite it.
    EXPECT_EQ(Read("old.pak"), "old");
  }
  std::vector<KivoPak::Entry> entries;
  std::string error;
  EXPECT_FALSE(KivoPak::CollectFolder(mRoot / "missing", entries, error));
  EXPECT_FALSE(KivoPak::ReadPackTable("old.pak", {}, entries, error)) << "not a pack";
}

TEST_F(PakToolTest, ASourceThatChangesWhilePackingLeavesNoPack) {
  Write("a.txt", "aaaa");
  std::vector<KivoPak::Entry> entries;
  std::string error;
  ASSERT_TRUE(KivoPak::CollectFolder(mRoot / "in", entries, error));
  // The entry was collected with 4 bytes and the file now has 1, so the build has to notice the
  // mismatch by itself.
  Write("a.txt", "a");
  EXPECT_FALSE(KivoPak::BuildPack(entries, "out.pak", {}, error));
  EXPECT_FALSE(fs::exists("out.pak"));
  // The unfinished output must be removed as well, not just kept from its final name.
  EXPECT_FALSE(fs::exists("out.pak.partial"));
}

TEST_F(PakToolTest, AnotherScrambleByteIsASetting) {
  Write("a.txt", "hello");
  std::string error;
  KivoPak::Options other;
  other.scramble = 0x21;
  ASSERT_TRUE(Pack("other.pak", error, other)) << error;
  std::vector<KivoPak::Entry> entries;
  EXPECT_FALSE(KivoPak::ReadPackTable("other.pak", {}, entries, error)) << "not readable with the default";
  ASSERT_TRUE(KivoPak::ReadPackTable("other.pak", other, entries, error)) << error;
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "a.txt");
  const std::string raw = Read("other.pak");
  // Undoing the XOR with the chosen value gives the same first byte, 0xC0, as a pack made with the
  // default.
  EXPECT_EQ(static_cast<std::uint8_t>(raw[0] ^ 0x21), 0xC0);
}

} // namespace
