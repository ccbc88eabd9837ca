// The game's own readings of its settings and map: track names, the level music table, stages.
#include "game/GameGlobals.h"
#include "scene/IniReader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Readers keep parsed ini files in a cache, so it is released after each write and a rewritten
// file is read afresh. HOME must be set, since a path cannot be built from a null pointer.
std::string WriteFile(const std::string& name, const std::string& text) {
  const std::filesystem::path path = std::filesystem::path(std::getenv("HOME")) / name;
  // The unnamed stream closes at the end of this statement, so the text is on disk before the
  // cache is dropped.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  ReleaseIniCache();
  return path.string();
}

} // namespace

TEST(MusicTracks, NamesAreExactAndEverythingElseIsTrackOne) {
  // Only "menu" may give 0. Near misses in letter case, a leading space or a number past 5 fall
  // back to 1, as the empty name does.
  const std::pair<const char*, int> cases[] = {
      {"menu", 0}, {"music1", 1}, {"music2", 2}, {"music3", 3}, {"music4", 4}, {"music5", 5},
      {"", 1},     {"Menu", 1},   {"MUSIC3", 1}, {"music6", 1}, {"music", 1},  {" menu", 1},
  };
  for (const auto& [name, track] : cases) {
    EXPECT_EQ(MusicIndexByName(name), track) << '"' << name << '"';
  }
  EXPECT_STREQ(MusicTrackFile(0), "data/sound/menu.ogg");
  EXPECT_STREQ(MusicTrackFile(5), "data/sound/music5.ogg");
}

TEST(MusicTracks, LevelTableFromTheSettings) {
  const std::string file =
      WriteFile("settings.ini", "[main]\ncode_page=1252\n[music_levels]\n"
                                "1_1_1=menu\n1_2_1=music3\n2_4_4=Music2\n12_4_4=music5\n");
  const auto levels = ReadMusicLevels(file.c_str());
  EXPECT_EQ(levels[0], 0);
  // Keys count from one and the table from zero, with 16 entries a stage and 4 a location: 1_2_1
  // is 0 * 16 + 1 * 4 + 0 = 4, and 12_4_4 is 11 * 16 + 3 * 4 + 3 = 191.
  EXPECT_EQ(levels[0 * 16 + 1 * 4 + 0], 3) << "1_2_1 is the first level of the second location";
  EXPECT_EQ(levels[1 * 16 + 3 * 4 + 3], 1) << "letter case differs: track 1";
  EXPECT_EQ(levels[11 * 16 + 3 * 4 + 3], 5);
  EXPECT_EQ(levels[1], 1) << "a level without a key";

  const std::string bare = WriteFile("bare.ini", "[main]\ncode_page=1252\n");
  for (int track : ReadMusicLevels(bare.c_str())) {
    ASSERT_EQ(track, 1);
  }
  // A file that cannot be found must act like one without the section, not fail.
  for (int track : ReadMusicLevels("no such file.ini")) {
    ASSERT_EQ(track, 1);
  }
}

TEST(MapStages, StagesEndAtTheFirstMissingSection) {
  const std::string file = WriteFile("map.ini", "[stage0]\nloc0=forest\nloc1=secret\nloc2=lake\nfinal=0\n"
                                                "[stage2]\nloc0=tower\nfinal=1\n");
  const auto stages = ReadMapStages(file.c_str());
  ASSERT_EQ(stages.size(), 1u) << "stage 1 is missing, so stage 2 is never reached";
  EXPECT_EQ(stages[0].locations, (std::vector<std::string>{"forest", "secret", "lake"}));
  EXPECT_FALSE(stages[0].final);

  EXPECT_TRUE(ReadMapStages("no such map.ini").empty());
}

TEST(MapStages, FinalFlagsEmptyStagesAndOverlongValues) {
  const std::string longName(64, 'x');
  // Stage 1 has a section but no locations and still counts as a stage. In stage 2, loc2 follows
  // the overlong value to show that reading stops there instead of skipping it, and final=7 shows
  // that a flag other than 1 is also true.
  const std::string file = WriteFile("map2.ini", "[stage0]\nloc0=a\nloc2=c\n"
                                                 "[stage1]\nfinal=1\n"
                                                 "[stage2]\nloc0=b\nloc1=" +
                                                     longName + "\nloc2=d\nfinal=7\n");
  const auto stages = ReadMapStages(file.c_str());
  ASSERT_EQ(stages.size(), 3u);
  EXPECT_EQ(stages[0].locations, std::vector<std::string>{"a"}) << "the list ends at the first missing key";
  EXPECT_FALSE(stages[0].final) << "no key \"final\"";
  EXPECT_TRUE(stages[1].locations.empty());
  EXPECT_TRUE(stages[1].final);
  EXPECT_EQ(stages[2].locations, std::vector<std::string>{"b"}) << "a value of 64 characters ends the list";
  EXPECT_TRUE(stages[2].final);
}
