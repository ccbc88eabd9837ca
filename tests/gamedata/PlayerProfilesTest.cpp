/*
 * Checks how the list of player profiles is edited, saved and loaded, and how two simpler record
 * files are read. A profile file is a 28-byte header followed by 108-byte records; the helpers cut
 * both out of EncodeProfiles output, so a test can put together whole, shortened or contradictory
 * files. The fixture keeps a program folder, which is the working directory, apart from a per-user
 * folder where saves go. Tests write or save a file, load it, and then look at the globals
 * gProfiles, gCurrentProfile and gProfileHeader, at the files on disk and at the debug output. One
 * test kills a forked child at successive steps of a save.
 */
#include "scene/PlayerProfiles.h"

#include "framework/SystemInfo.h"
#include "GameDataTestSupport.h"
#include "platform/win32/kernel/DebugOutput.h"
#include "scene/GameDataTables.h"
#include "scene/GameOptions.h"

#include <cmath>
#include <csignal>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::string_literals;

// Encodes an empty list and keeps its 28 header bytes. Count and record size go in as given, so a
// header can contradict the records put after it.
std::string Header(std::uint32_t count, const std::string& current, std::uint32_t recordSize = 108) {
  ProfileHeader header;
  header.count = count;
  // At most 20 bytes are copied. A name of 20 characters therefore fills the field and leaves no
  // room for a terminator, which the "current name without end" case relies on.
  std::memcpy(header.currentName, current.data(), std::min<std::size_t>(current.size(), 20));
  header.recordSize = recordSize;
  return EncodeProfiles(header, {}).substr(0, 28);
}

// Encodes one profile behind a default header and drops the first 28 bytes, leaving the bare
// record.
std::string Record(const std::string& name) {
  PlayerProfile p;
  std::memcpy(p.name, name.data(), std::min<std::size_t>(name.size(), 20));
  return EncodeProfiles(ProfileHeader{}, {p}).substr(28);
}

std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (const PlayerProfile& p : gProfiles) {
    // The name is taken as a C string, so it must have its terminator.
    names.emplace_back(p.name);
  }
  return names;
}

// The program runs in "program/"; the per-user data folder is "user/".
class Profiles : public GameDataFolderTest {
protected:
  void SetUp() override {
    GameDataFolderTest::SetUp();
    std::filesystem::create_directories(Path("program"));
    // The working directory belongs to the whole process, so it is remembered here and put back in
    // TearDown.
    mPrevious = std::filesystem::current_path();
    std::filesystem::current_path(Path("program"));
    // The folder is given with its trailing backslash, since the file name is put directly after
    // it.
    Kivo::SetSharedDataFolder(Path("user").string() + "\\");
    // A new profile takes over these two options, so they are set to known values before the test
    // adds one.
    gOptFullScreen = true;
    gOptCustomCursors = true;
    // Nothing has been written to the folders yet, so there is nothing to load and the result is
    // not checked.
    LoadProfiles(kProfileFileName);
  }
  void TearDown() override {
    SetProfileSaveHook(nullptr);
    gProfiles.clear();
    // gCurrentProfile points at an element of gProfiles, so it must not outlive the clearing of
    // the list.
    gCurrentProfile = nullptr;
    // Leaves the folder before the base class deletes it.
    std::filesystem::current_path(mPrevious);
    GameDataFolderTest::TearDown();
  }

  // A missing file reads as an empty string too, so tests that must tell the two apart ask for its
  // existence as well.
  std::string UserFile() const { return Read("user/profile.dat"); }

  std::filesystem::path mPrevious;
};

TEST_F(Profiles, OptionsAndProgressSurviveASaveAndALoad) {
  // The path keeps its backslash, yet the file is found under user/ further down, so the backslash
  // has to work as a folder separator.
  EXPECT_EQ(gProfilePath, Path("user").string() + "\\profile.dat");
  EXPECT_EQ(gCurrentProfile, nullptr);
  // Custom cursors go off before Anna is added and full screen only before Boris, so Anna holds
  // full screen 1 and cursors 0, while Boris holds 0 for both.
  gOptCustomCursors = false;
  ASSERT_TRUE(AddProfile("Anna"));
  gOptFullScreen = false;
  ASSERT_TRUE(AddProfile("Boris"));
  EXPECT_STREQ(gCurrentProfile->name, "Boris");
  EXPECT_EQ(gCurrentProfile->fullScreen, 0);
  EXPECT_EQ(gCurrentProfile->customCursors, 0);
  EXPECT_EQ(gCurrentProfile->musicVolume, 0.5f);
  EXPECT_EQ(gCurrentProfile->soundVolume, 0.7f);
  gCurrentProfile->musicVolume = 0.25f;
  gCurrentProfile->stage = 1;
  gCurrentProfile->highestStage = 1;
  gCurrentProfile->location = 3;
  gCurrentProfile->locationDone[0] = 1;
  gCurrentProfile->locationDone[9] = 1;
  gCurrentProfile->levelsDone = 2;
  // The values set above stay with Boris in the list; from here on changes through gCurrentProfile
  // go to Anna.
  SelectProfile("Anna");
  EXPECT_STREQ(gCurrentProfile->name, "Anna");
  gCurrentProfile->soundVolume = 1.0f;
  ASSERT_TRUE(SaveProfiles());

  const std::string file = UserFile();
  ASSERT_EQ(file.size(), 28u + 2 * 108u);
  EXPECT_EQ(file.substr(0, 28), Header(2, "Anna"));
  // The save goes through a temporary file, which must be gone once the save has succeeded.
  EXPECT_FALSE(std::filesystem::exists(Path("user/profile.dat.tmp")));
  EXPECT_FALSE(std::filesystem::exists(Path("program/profile.dat")));
  const std::string saved = EncodeProfiles(gProfileHeader, gProfiles);

  CloseProfiles();
  EXPECT_TRUE(gProfiles.empty());
  EXPECT_EQ(gCurrentProfile, nullptr);
  // Closing empties the list in memory but leaves the file byte for byte as the last save wrote
  // it.
  EXPECT_EQ(UserFile(), file);

  ASSERT_TRUE(LoadProfiles(kProfileFileName));
  // Comparing the encoded bytes covers the fields of both records at once; the checks below then
  // pick out single values.
  EXPECT_EQ(EncodeProfiles(gProfileHeader, gProfiles), saved);
  EXPECT_STREQ(gCurrentProfile->name, "Anna");
  EXPECT_EQ(gCurrentProfile->soundVolume, 1.0f);
  EXPECT_EQ(gCurrentProfile->fullScreen, 1);
  EXPECT_EQ(gCurrentProfile->customCursors, 0);
  PlayerProfile* boris = nullptr;
  ASSERT_TRUE(FindProfile("Boris", boris));
  EXPECT_EQ(boris->musicVolume, 0.25f);
  EXPECT_EQ(boris->stage, 1);
  EXPECT_EQ(boris->location, 3);
  EXPECT_EQ(boris->locationDone[9], 1);
  EXPECT_EQ(boris->levelsDone, 2);
  // The record is laid out field by field, little-endian.
  const std::string record = file.substr(28 + 108, 108);
  EXPECT_EQ(record.substr(0, 6), "Boris\0"s);
  EXPECT_EQ(record.substr(20, 4), "\0\0\0\0"s);
  // 0.25f is 0x3E800000, stored with its lowest byte first.
  EXPECT_EQ(record.substr(24, 4), "\x00\x00\x80\x3E"s);
  EXPECT_EQ(record.substr(40, 4), "\x03\0\0\0"s);
  // These bytes are locationDone[9]: location takes the four bytes from 40, the flags start at 44,
  // and 44 + 9 * 4 = 80.
  EXPECT_EQ(record.substr(80, 4), "\x01\0\0\0"s);
  EXPECT_EQ(record.substr(84, 4), "\x02\0\0\0"s);
}

TEST_F(Profiles, NamesAreCutTo19CharactersAndMustBeNew) {
  const std::string longName = "ABCDEFGHIJKLMNOPQRSTUVWXY";
  // 25 characters go in and 19 stay, which leaves the last byte of the 20-byte field for the
  // terminator.
  ASSERT_TRUE(AddProfile(longName));
  EXPECT_STREQ(gCurrentProfile->name, "ABCDEFGHIJKLMNOPQRS");
  EXPECT_STREQ(gProfileHeader.currentName, "ABCDEFGHIJKLMNOPQRS");
  // The name is cut before it is compared, so the long form and its first 19 characters both count
  // as taken.
  EXPECT_FALSE(AddProfile(longName));
  EXPECT_FALSE(AddProfile("ABCDEFGHIJKLMNOPQRS"));
  // Names compare with case; a name is a C string.
  EXPECT_TRUE(AddProfile("abcdefghijklmnopqrs"));
  // What follows the zero is ignored, which makes this the name added just before.
  EXPECT_FALSE(AddProfile("abcdefghijklmnopqrs\0tail"s));
  EXPECT_EQ(gProfileHeader.count, 2u);
  PlayerProfile* found = nullptr;
  // The lookup does not cut: a name of 20 characters is not matched by its first 19, and the
  // pointer stays null.
  EXPECT_FALSE(FindProfile("abcdefghijklmnopqrsT", found));
  EXPECT_EQ(found, nullptr);
}

TEST_F(Profiles, DeletingMovesTheCurrentProfileToANeighbour) {
  struct Case {
    const char* deleted;
    std::vector<std::string> left;
    const char* current;
  };
  // Adding makes a profile current, so each round starts at "three". After a deletion the current
  // one is the profile before the deleted one, or the new first if the first was deleted, even
  // though "one" and "two" were not current themselves. An unknown name changes nothing.
  const Case cases[] = {
      {"one", {"two", "three"}, "two"},
      {"two", {"one", "three"}, "one"},
      {"three", {"one", "two"}, "two"},
      {"none", {"one", "two", "three"}, "three"},
  };
  for (const Case& c : cases) {
    gProfiles.clear();
    gProfileHeader = ProfileHeader{};
    for (const char* name : {"one", "two", "three"}) {
      ASSERT_TRUE(AddProfile(name));
    }
    DeleteProfile(c.deleted);
    EXPECT_EQ(Names(), c.left) << c.deleted;
    ASSERT_NE(gCurrentProfile, nullptr);
    EXPECT_STREQ(gCurrentProfile->name, c.current) << c.deleted;
    EXPECT_STREQ(gProfileHeader.currentName, c.current) << c.deleted;
    EXPECT_EQ(gProfileHeader.count, c.left.size()) << c.deleted;
  }
  // The header is not reset this time and still counts the 3 profiles of the last round. The 0 at
  // the end shows that the count follows the list.
  gProfiles.clear();
  ASSERT_TRUE(AddProfile("only"));
  DeleteProfile("only");
  EXPECT_TRUE(gProfiles.empty());
  EXPECT_EQ(gCurrentProfile, nullptr);
  EXPECT_EQ(gProfileHeader.count, 0u);
}

TEST_F(Profiles, SelectingAnUnknownNameKeepsTheCurrentProfile) {
  ASSERT_TRUE(AddProfile("one"));
  ASSERT_TRUE(AddProfile("two"));
  SelectProfile("one");
  EXPECT_STREQ(gCurrentProfile->name, "one");
  SelectProfile("nobody");
  EXPECT_STREQ(gCurrentProfile->name, "one");
  // The header takes the unknown name although gCurrentProfile stays on "one", so the two can
  // disagree until a known name is selected.
  EXPECT_STREQ(gProfileHeader.currentName, "nobody");
}

TEST_F(Profiles, AHeaderNamingNoProfileMakesTheFirstCurrent) {
  // The header names "gone", which neither record has. Loading picks the first record and also
  // corrects the name in the header.
  Write("user/profile.dat", Header(2, "gone") + Record("one") + Record("two"));
  ASSERT_TRUE(LoadProfiles(kProfileFileName));
  EXPECT_EQ(Names(), (std::vector<std::string>{"one", "two"}));
  ASSERT_NE(gCurrentProfile, nullptr);
  EXPECT_STREQ(gCurrentProfile->name, "one");
  EXPECT_STREQ(gProfileHeader.currentName, "one");
}

TEST_F(Profiles, AnEmptyListIsNoProfilesAndNoDamage) {
  Write("user/profile.dat", Header(0, ""));
  // False means here that there are no profiles. The result is the same for a damaged file, so
  // what tells them apart is whether a ".damaged" copy appears.
  EXPECT_FALSE(LoadProfiles(kProfileFileName));
  EXPECT_TRUE(gProfiles.empty());
  EXPECT_TRUE(std::filesystem::exists(Path("user/profile.dat")));
  EXPECT_FALSE(std::filesystem::exists(Path("user/profile.dat.damaged")));
}

TEST_F(Profiles, DamagedFilesAreKeptAsideAndTheGameStartsWithoutProfiles) {
  PlayerProfile wild;
  std::strcpy(wild.name, "x");
  const std::string valid = Header(1, "one") + Record("one");
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  };
  // None of these yields a profile. "truncated" is 28 + 107 bytes, one short of a whole record,
  // hence "holds 0". In the last two a name fills its 20 bytes without a terminator.
  const Case cases[] = {
      {"empty", "", "empty"},
      {"short header", valid.substr(0, 27), "shorter than its header"},
      {"record size", Header(1, "one", 100) + Record("one"), "record size 100"},
      {"truncated", valid.substr(0, valid.size() - 1), "holds 0"},
      {"empty list with bytes", Header(0, "") + Record("one"), "108 bytes after"},
      {"name without end", Header(1, "one") + std::string(20, 'n') + Record("one").substr(20), "has no end"},
      {"current name without end", Header(1, std::string(20, 'c')) + Record("one"), "has no end"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // The number also forms the name of the copy: the first has no suffix, the second ends in "-2"
    // and the seventh in "-7". The copies therefore have to stay in place between rounds.
    ++n;
    Write("user/profile.dat", c.bytes);
    KivoDebugOutput::Capture capture;
    EXPECT_FALSE(LoadProfiles(kProfileFileName)) << c.what;
    EXPECT_TRUE(gProfiles.empty()) << c.what;
    EXPECT_EQ(gCurrentProfile, nullptr) << c.what;
    // Kept beside it under a name of its own, never over an earlier one.
    const std::string aside = "user/profile.dat.damaged" + (n == 1 ? std::string() : "-" + std::to_string(n));
    EXPECT_EQ(Read(aside), c.bytes) << c.what;
    EXPECT_FALSE(std::filesystem::exists(Path("user/profile.dat"))) << c.what;
    const std::string text = capture.Text();
    EXPECT_NE(text.find("profile.dat is damaged"), std::string::npos) << c.what << ": " << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << c.what << ": " << text;
  }
  // The next save makes a new file; the damaged copies stay.
  ASSERT_TRUE(AddProfile("fresh"));
  ASSERT_TRUE(SaveProfiles());
  EXPECT_EQ(UserFile().size(), 28u + 108u);
  EXPECT_EQ(Read("user/profile.dat.damaged"), "");
}

TEST_F(Profiles, TheWholeRecordsOfADamagedFileAreReadAndTheOriginalKeptAside) {
  const std::string two = Header(2, "two") + Record("one") + Record("two");
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> names;
    const char* reason;
  };
  // The number of records read comes from the bytes present, not from the count alone. For the cut
  // record, 28 + 2 * 108 - 40 = 204 bytes, which is the header, one whole record and 68 bytes of
  // the next.
  const Case cases[] = {
      {"count beyond the records",
       Header(3, "two") + Record("one") + Record("two"),
       {"one", "two"},
       "names 3 profiles but holds 2"},
      {"huge count", Header(0xFFFFFFFFu, "one") + Record("one"), {"one"}, "holds 1"},
      {"last record cut", two.substr(0, two.size() - 40), {"one"}, "holds 1 and 68 bytes of a cut one"},
      {"one trailing byte", two + "x", {"one", "two"}, "1 bytes after the last profile"},
      {"a record beyond the count",
       Header(1, "one") + Record("one") + Record("two"),
       {"one"},
       "108 bytes after"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the copy of the next round would get a numbered name, and the plain name would
    // still show the bytes of an earlier case.
    std::filesystem::remove(Path("user/profile.dat.damaged"));
    Write("user/profile.dat", c.bytes);
    KivoDebugOutput::Capture capture;
    ASSERT_TRUE(LoadProfiles(kProfileFileName));
    EXPECT_EQ(Names(), c.names);
    // In the "last record cut" case the header names "two", which is lost, so another profile must
    // become current.
    ASSERT_NE(gCurrentProfile, nullptr);
    EXPECT_EQ(gProfileHeader.count, c.names.size());
    EXPECT_EQ(Read("user/profile.dat.damaged"), c.bytes);
    const std::string text = capture.Text();
    EXPECT_NE(text.find("profile.dat is damaged"), std::string::npos) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    // The profiles read are saved at once, in a file that reads back whole.
    EXPECT_EQ(UserFile().size(), 28u + 108u * c.names.size());
    KivoDebugOutput::Capture quiet;
    ASSERT_TRUE(LoadProfiles(kProfileFileName));
    EXPECT_EQ(Names(), c.names);
    EXPECT_EQ(quiet.Text().find("damaged"), std::string::npos) << quiet.Text();
  }
}

TEST_F(Profiles, ValuesUsedAsIndexesAreBroughtIntoRange) {
  ASSERT_TRUE(AddProfile("wild"));
  gCurrentProfile->location = 12;
  gCurrentProfile->stage = -4;
  gCurrentProfile->highestStage = 99;
  gCurrentProfile->levelsDone = -1;
  gCurrentProfile->musicVolume = std::nanf("");
  gCurrentProfile->soundVolume = 7.0f;
  // The save writes the values as they are; they are corrected on loading, which is why the report
  // further down still names location 12.
  ASSERT_TRUE(SaveProfiles());
  KivoDebugOutput::Capture capture;
  ASSERT_TRUE(LoadProfiles(kProfileFileName));
  EXPECT_EQ(gCurrentProfile->location, 9);
  EXPECT_EQ(gCurrentProfile->stage, 0);
  EXPECT_EQ(gCurrentProfile->highestStage, 11);
  EXPECT_EQ(gCurrentProfile->levelsDone, 0);
  // NaN compares false with both ends of a range, so it cannot be clamped like the 7.0 below. It
  // becomes 0.5, the volume a new profile starts with.
  EXPECT_EQ(gCurrentProfile->musicVolume, 0.5f);
  EXPECT_EQ(gCurrentProfile->soundVolume, 1.0f);
  EXPECT_NE(capture.Text().find("location 12 is out of range"), std::string::npos) << capture.Text();
}

TEST_F(Profiles, AFileOnlyInTheProgramFolderIsReadOnceAndSavedPerUser) {
  const std::string old = Header(1, "veteran") + Record("veteran");
  // The name differs in case from profile.dat, so the search in the program folder has to ignore
  // case.
  Write("program/Profile.DAT", old);
  ASSERT_TRUE(LoadProfiles(kProfileFileName));
  EXPECT_EQ(Names(), (std::vector<std::string>{"veteran"}));
  // Loading alone has already written the per-user copy, and the file in the program folder keeps
  // its bytes.
  EXPECT_EQ(UserFile(), old);
  EXPECT_EQ(Read("program/Profile.DAT"), old);

  // From now on the per-user copy is the one read and written.
  Write("program/Profile.DAT", Header(1, "stale") + Record("stale"));
  // Both folders hold a profile file now, and the per-user one wins: "veteran" is loaded and not
  // "stale".
  ASSERT_TRUE(LoadProfiles(kProfileFileName));
  EXPECT_EQ(Names(), (std::vector<std::string>{"veteran"}));
  ASSERT_TRUE(AddProfile("new"));
  ASSERT_TRUE(SaveProfiles());
  EXPECT_EQ(UserFile().size(), 28u + 2 * 108u);
  EXPECT_EQ(Read("program/Profile.DAT"), Header(1, "stale") + Record("stale"));
}

TEST_F(Profiles, AFailedSaveLeavesTheOldFile) {
  ASSERT_TRUE(AddProfile("one"));
  ASSERT_TRUE(SaveProfiles());
  const std::string old = UserFile();
  // The temporary file cannot be made: a folder holds its name.
  std::filesystem::create_directories(Path("user/profile.dat.tmp"));
  // With a second profile the list differs from the file, so unchanged bytes show that the failed
  // save did not touch it.
  ASSERT_TRUE(AddProfile("two"));
  KivoDebugOutput::Capture capture;
  EXPECT_FALSE(SaveProfiles());
  EXPECT_EQ(UserFile(), old);
  EXPECT_NE(capture.Text().find("profile.dat is left as it was"), std::string::npos) << capture.Text();
}

// The child saves the new list and is killed at the given step of the save.
int gKillAtStep = 0;
// Installed as the save hook, which the save calls with the number of the step it has reached.
// SIGKILL cannot be caught, so nothing is flushed or cleaned up after it.
void KillAtStep(int step) {
  if (step == gKillAtStep) {
    raise(SIGKILL);
  }
}

TEST_F(Profiles, AKillDuringASaveLeavesTheOldOrTheNewFile) {
  ASSERT_TRUE(AddProfile("old"));
  ASSERT_TRUE(SaveProfiles());
  const std::string oldFile = UserFile();
  ASSERT_TRUE(AddProfile("new one"));
  ASSERT_TRUE(AddProfile("new two"));
  gCurrentProfile->levelsDone = 3;
  // Encoded in advance, so the file left by a child can be compared byte for byte with the
  // complete new list.
  const std::string newFile = EncodeProfiles(gProfileHeader, gProfiles);

  int sawOld = 0;
  int sawNew = 0;
  bool finishedOnce = false;
  // The loop ends when a child outlives its save, which means that step no longer exists; 100 is
  // just a guard against running on.
  for (int step = 1; !finishedOnce && step < 100; ++step) {
    // An earlier child may already have put the new file in place, so each round starts from the
    // old one again.
    Write("user/profile.dat", oldFile);
    // The child works on its own copy of the memory, so its hook and kill step do not reach the
    // parent, but both share the files.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      gKillAtStep = step;
      SetProfileSaveHook(KillAtStep);
      // _exit leaves without running destructors or the rest of the test, so the child cannot
      // delete the folder the parent still checks.
      _exit(SaveProfiles() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (WIFEXITED(status)) {
      // The save ran past its last step.
      EXPECT_EQ(WEXITSTATUS(status), 0);
      finishedOnce = true;
    } else {
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "step " << step;
    }
    const std::string file = UserFile();
    ASSERT_TRUE(file == oldFile || file == newFile) << "step " << step << ": " << file.size() << " bytes";
    (file == oldFile ? sawOld : sawNew) += 1;
    if (file == newFile) {
      // This replaces the parent's list, which later children inherit. It holds the same profiles
      // as before, so they still save the same bytes.
      ASSERT_TRUE(LoadProfiles(kProfileFileName));
      EXPECT_EQ(Names(), (std::vector<std::string>{"old", "new one", "new two"}));
      EXPECT_EQ(gCurrentProfile->levelsDone, 3);
    }
  }
  EXPECT_TRUE(finishedOnce);
  // Killed before the rename the old file stays; from the rename on the new one is there.
  EXPECT_GE(sawOld, 8);
  // The last round, where the save finishes, counts as one of these, so at least one child was
  // killed with the new file already in place.
  EXPECT_GE(sawNew, 2);
}

// Borrows the two folders and the working directory from Profiles; the tables tested here are
// separate globals.
class GameData : public Profiles {};

TEST_F(GameData, WholeRecordsAreKeptAndCountsBounded) {
  // Records are 32 bytes long: 70 bytes hold two, and the remaining 6 are dropped.
  Write("program/data.dat", std::string(70, 'd'));
  ASSERT_TRUE(LoadGameData("data.dat"));
  EXPECT_EQ(gGameData.size(), 2u);
  Write("program/small.dat", std::string(31, 'd'));
  // A file too short for one record still loads, with an empty table; false is the answer for a
  // file that is missing.
  EXPECT_TRUE(LoadGameData("small.dat"));
  EXPECT_TRUE(gGameData.empty());
  EXPECT_FALSE(LoadGameData("missing.dat"));
  // The per-user copy wins over the program's.
  Write("user/data.dat", std::string(32, 'u'));
  ASSERT_TRUE(LoadGameData("data.dat"));
  ASSERT_EQ(gGameData.size(), 1u);
  EXPECT_EQ(gGameData[0].bytes[0], 'u');
  ClearGameData();
  EXPECT_TRUE(gGameData.empty());

  // A four-byte count comes first, then entries of 24 bytes. The count says 5, but the 58 bytes
  // after it hold two entries and 10 bytes over.
  Write("program/highscore.dat", "\x05\0\0\0"s + std::string(2 * 24 + 10, 'h'));
  KivoDebugOutput::Capture capture;
  ASSERT_TRUE(LoadHighScores("highscore.dat"));
  EXPECT_EQ(gHighScores.size(), 2u);
  EXPECT_NE(capture.Text().find("names 5 entries but holds 2"), std::string::npos);
  // The other way round, the count is the limit: three entries are present and one is kept.
  Write("program/highscore.dat", "\x01\0\0\0"s + std::string(3 * 24, 'h'));
  ASSERT_TRUE(LoadHighScores("highscore.dat"));
  EXPECT_EQ(gHighScores.size(), 1u);
  // Two bytes are too few for the count itself. The load fails and the entry from the load before
  // is cleared.
  Write("program/highscore.dat", "\x01\0"s);
  EXPECT_FALSE(LoadHighScores("highscore.dat"));
  EXPECT_TRUE(gHighScores.empty());
}

} // namespace
