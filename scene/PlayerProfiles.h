// The players' profiles ("profile.dat"): per player the options and the progress through the map,
// one list with one current profile.
//
// The file lives in the per-user data folder, so that replacing the program never loses progress;
// a "profile.dat" found only in the program's folder is read from there once and saved to the
// per-user folder at once. Saves replace the file in one step, so a crash during a save leaves the
// old file or the new one. A damaged file is moved aside (kept) and the game starts without
// profiles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

// 108 bytes, the same in memory and in the file (little-endian).
struct PlayerProfile {
  static constexpr std::size_t kNameSize = 20; // at most 19 characters and a NUL
  static constexpr int kLocations = 10;

  char name[kNameSize] = {};
  std::uint8_t fullScreen = 0;    // 1 = full screen
  std::uint8_t customCursors = 0; // 1 = the game's own cursors
  std::uint8_t reserved0[2] = {};
  float musicVolume = 0.5f; // 0..1
  float soundVolume = 0.7f; // 0..1
  std::int32_t stage = 0;   // current stage of the map
  std::int32_t highestStage = 0;
  std::int32_t location = 0;                  // current location in the stage
  std::int32_t locationDone[kLocations] = {}; // 1 = completed
  std::int32_t levelsDone = 0;                // levels completed in the current location
  std::uint8_t reserved1[20] = {};
};
static_assert(sizeof(PlayerProfile) == 108, "the record is 108 bytes in the file");

// 28 bytes at the start of the file.
struct ProfileHeader {
  static constexpr std::uint32_t kRecordSize = 108;

  std::uint32_t count = 0;
  char currentName[PlayerProfile::kNameSize] = {};
  std::uint32_t recordSize = kRecordSize;
};
static_assert(sizeof(ProfileHeader) == 28, "the header is 28 bytes in the file");

constexpr const char* kProfileFileName = "profile.dat";
// Where a demo replay saves the profiles it read, so the player's own file is never written.
constexpr const char* kReplayProfileFileName = "replay-profile.dat";

// In file order; references stay valid until their profile is deleted.
extern std::list<PlayerProfile> gProfiles;
extern ProfileHeader gProfileHeader;
// The current profile, or null.
extern PlayerProfile* gCurrentProfile;
// Where the profiles are saved: the per-user folder's copy of the name given to LoadProfiles.
extern std::string gProfilePath;

// The path a data file of the game has in the per-user data folder (the name itself when that
// folder is not known, or the name is absolute).
std::string UserDataPath(const std::string& name);

// Reads the profiles; false when there are none (no file, an empty list, or a damaged file, which
// is moved aside and reported). When a header names no profile of the file, the first becomes
// current, since the game relies on a current profile whenever profiles exist.
// With `saveAs` (a demo replay's own file) the profiles are read from `name` but saved to that
// file only, and a damaged `name` is left where it is.
bool LoadProfiles(const std::string& name, const std::string& saveAs = {});
// Writes the list to gProfilePath through a temporary file, flushed and checked, then renamed over
// the old file. False (reported in the debug output, the old file untouched) when that fails.
// Called at shutdown and after every advance of a profile's progress.
bool SaveProfiles();
// SaveProfiles, then the list is emptied.
void CloseProfiles();

// Exact, case-sensitive; profile is set only on success.
bool FindProfile(const std::string& name, PlayerProfile*& profile);
// The name is cut to 19 characters; false when a profile of that name exists. The new profile
// takes the global options and becomes current.
bool AddProfile(const std::string& name);
// The current profile moves to a neighbour: the next one when the first is deleted, else the
// previous one; nothing is current once the last profile has gone.
void DeleteProfile(const std::string& name);
// Makes the profile of that name current (unchanged when there is none); the header takes the name.
void SelectProfile(const std::string& name);

// The profile file's bytes for a header and a list, and the reader behind LoadProfiles.
std::string EncodeProfiles(const ProfileHeader& header, const std::list<PlayerProfile>& profiles);
enum class ProfileFileState { Read, Empty, Partial, Damaged };
// On Damaged, reason says what is wrong and the outputs are empty. On Partial, the header's count
// or the bytes after the records were wrong: the whole records present are read, the header counts
// them, and reason says what was wrong.
ProfileFileState DecodeProfiles(const std::uint8_t* bytes, std::size_t size, ProfileHeader& header,
                                std::list<PlayerProfile>& profiles, std::string& reason);

// For the tests of the save's steps: called with a growing step number at each point of a save.
using ProfileSaveHook = void (*)(int step);
void SetProfileSaveHook(ProfileSaveHook hook);
