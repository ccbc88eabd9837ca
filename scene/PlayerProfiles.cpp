/*
 * Keeps the player profiles in memory and in one binary file. LoadProfiles chooses the file,
 * decodes it and picks the current profile; adding, deleting and selecting change only memory
 * until SaveProfiles writes the list out. The list, the current pointer and the header describe
 * one state and have to change together. LoadProfiles must run before a save, because it sets the
 * path. Saving goes through a temporary file, so the old file stays until the new one is complete.
 */
#include "scene/PlayerProfiles.h"

#include "framework/FileUtils.h"
#include "framework/PathUtils.h"
#include "framework/SystemInfo.h"
#include "platform/win32/Kernel.h"
#include "scene/FileHelpers.h"
#include "scene/GameOptions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

// A list, because gCurrentProfile and the pointers from FindProfile must survive adding profiles
// and erasing others.
std::list<PlayerProfile> gProfiles;
ProfileHeader gProfileHeader;
PlayerProfile* gCurrentProfile = nullptr;
// Set by LoadProfiles even when it finds no file, so that a first save has a target.
std::string gProfilePath;

namespace {

ProfileSaveHook gSaveHook = nullptr;

// The highest stage the map can show.
constexpr std::int32_t kLastStage = 11;

void Report(const std::string& what) {
  const std::string line = "Profiles: " + what + "\n";
  OutputDebugStringA(line.c_str());
}

void PutU32(std::string& out, std::uint32_t value) {
  // Lowest byte first, whatever the machine's own order: 0x01020304 is written as 04 03 02 01.
  for (int i = 0; i < 4; ++i) {
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

void PutI32(std::string& out, std::int32_t value) {
  PutU32(out, static_cast<std::uint32_t>(value));
}

void PutFloat(std::string& out, float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  PutU32(out, bits);
}

void PutBytes(std::string& out, const void* bytes, std::size_t size) {
  out.append(static_cast<const char*>(bytes), size);
}

std::uint32_t GetU32(const std::uint8_t* at) {
  return at[0] | (static_cast<std::uint32_t>(at[1]) << 8) | (static_cast<std::uint32_t>(at[2]) << 16) |
         (static_cast<std::uint32_t>(at[3]) << 24);
}

std::int32_t GetI32(const std::uint8_t* at) {
  return static_cast<std::int32_t>(GetU32(at));
}

float GetFloat(const std::uint8_t* at) {
  const std::uint32_t bits = GetU32(at);
  float value = 0.0f;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

bool Terminated(const char* name) {
  // Names are later used as C strings, so a field without a zero inside its bounds would be read
  // past its end.
  return std::memchr(name, '\0', PlayerProfile::kNameSize) != nullptr;
}

// The name as a profile holds it: up to its first NUL and at most 19 characters.
std::string CutName(const std::string& name) {
  // Without a NUL, find gives npos, the largest value, and drops out of the minimum. A name of 25
  // characters is cut to 19.
  return name.substr(0, std::min({name.find('\0'), name.size(), PlayerProfile::kNameSize - 1}));
}

void CopyName(char (&target)[PlayerProfile::kNameSize], const std::string& name) {
  // Clearing the whole field first leaves a terminating zero and keeps old bytes out of the saved
  // file.
  std::memset(target, 0, sizeof target);
  const std::string cut = CutName(name);
  std::memcpy(target, cut.data(), cut.size());
}

// The offsets mirror the order in which EncodeProfiles writes the fields and add up to 108 bytes,
// so both have to change together. The name is copied unchecked; the caller tests its end before
// using it as a string.
PlayerProfile DecodeProfile(const std::uint8_t* at) {
  PlayerProfile p;
  std::memcpy(p.name, at, sizeof p.name);
  p.fullScreen = at[20];
  p.customCursors = at[21];
  std::memcpy(p.reserved0, at + 22, sizeof p.reserved0);
  p.musicVolume = GetFloat(at + 24);
  p.soundVolume = GetFloat(at + 28);
  p.stage = GetI32(at + 32);
  p.highestStage = GetI32(at + 36);
  p.location = GetI32(at + 40);
  for (int i = 0; i < PlayerProfile::kLocations; ++i) {
    p.locationDone[i] = GetI32(at + 44 + 4 * i);
  }
  p.levelsDone = GetI32(at + 84);
  std::memcpy(p.reserved1, at + 88, sizeof p.reserved1);
  return p;
}

// Values the screens use as indexes or volumes are brought into range; the file stays readable.
void Clamp(PlayerProfile& p) {
  auto clampInt = [&p](std::int32_t& value, std::int32_t low, std::int32_t high, const char* field) {
    if (value < low || value > high) {
      Report(std::string("profile \"") + p.name + "\": " + field + " " + std::to_string(value) +
             " is out of range, taken as " + std::to_string(std::clamp(value, low, high)));
      // A highest stage of 14 becomes 11, and a location of -1 becomes 0.
      value = std::clamp(value, low, high);
    }
  };
  auto clampVolume = [&p](float& value, float fallback, const char* field) {
    // NaN is tested first because clamp would hand it back unchanged; it gets the fallback
    // instead.
    const float fixed = std::isnan(value) ? fallback : std::clamp(value, 0.0f, 1.0f);
    // Written as a negated equality so that a NaN, which equals nothing, also counts as changed.
    if (!(fixed == value)) {
      Report(std::string("profile \"") + p.name + "\": " + field + " is out of range, taken as " +
             std::to_string(fixed));
      value = fixed;
    }
  };
  clampVolume(p.musicVolume, 0.5f, "music volume");
  clampVolume(p.soundVolume, 0.7f, "sound volume");
  clampInt(p.highestStage, 0, kLastStage, "highest stage");
  clampInt(p.stage, 0, kLastStage, "stage");
  clampInt(p.location, 0, PlayerProfile::kLocations - 1, "location");
  clampInt(p.levelsDone, 0, INT32_MAX, "levels done");
}

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Renames the damaged file to a name of its own beside it, never over an earlier one.
void MoveAside(const std::string& path, const std::string& reason,
               const std::string& outcome = "starting without profiles") {
  for (int n = 1; n <= 1000; ++n) {
    // The names tried are "x.damaged", then "x.damaged-2", "x.damaged-3" and so on.
    const std::string target = path + ".damaged" + (n == 1 ? std::string() : "-" + std::to_string(n));
    if (Exists(target)) {
      continue;
    }
    // MoveFileA fails when the target exists, so a file that appears after the test above is not
    // overwritten either.
    if (MoveFileA(path.c_str(), target.c_str())) {
      Report(path + " is damaged (" + reason + "); moved aside to " + target + ", " + outcome);
      return;
    }
    // A failed move ends the search, and the file stays where it is.
    break;
  }
  Report(path + " is damaged (" + reason + ") and could not be moved aside; " + outcome);
}

// Whether the file holds exactly the bytes.
bool ReadsBack(const std::string& path, const std::string& bytes) {
  std::FILE* file = OpenBinaryFile(path.c_str(), kFileRead);
  if (file == nullptr) {
    return false;
  }
  // Room for one byte more than expected, so a longer file gives a larger count and fails the
  // comparison.
  std::string held(bytes.size() + 1, '\0');
  const std::size_t got = ReadWholeFile(file, held.data(), held.size());
  CloseBinaryFile(file);
  return got == bytes.size() && held.compare(0, got, bytes) == 0;
}

void Step(int& step) {
  ++step;
  if (gSaveHook != nullptr) {
    gSaveHook(step);
  }
}

void PointAtProfile(std::list<PlayerProfile>::iterator it) {
  // The pointer and the name in the header are set together, since the saved file records the
  // current profile by name only.
  gCurrentProfile = &*it;
  std::memcpy(gProfileHeader.currentName, it->name, sizeof gProfileHeader.currentName);
}

} // namespace

std::string UserDataPath(const std::string& name) {
  const std::string folder = Kivo::GetSharedDataFolder();
  const bool absolute =
      !name.empty() && (name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':'));
  if (folder.empty() || absolute) {
    return name;
  }
  // No separator is added, so the folder has to end with one.
  return folder + name;
}

std::string EncodeProfiles(const ProfileHeader& header, const std::list<PlayerProfile>& profiles) {
  std::string out;
  out.reserve(sizeof(ProfileHeader) + profiles.size() * sizeof(PlayerProfile));
  // The count comes from the header, not from the list, so the caller has to bring it up to date
  // first, as SaveProfiles does.
  PutU32(out, header.count);
  PutBytes(out, header.currentName, sizeof header.currentName);
  PutU32(out, header.recordSize);
  for (const PlayerProfile& p : profiles) {
    PutBytes(out, p.name, sizeof p.name);
    out += static_cast<char>(p.fullScreen);
    out += static_cast<char>(p.customCursors);
    PutBytes(out, p.reserved0, sizeof p.reserved0);
    PutFloat(out, p.musicVolume);
    PutFloat(out, p.soundVolume);
    PutI32(out, p.stage);
    PutI32(out, p.highestStage);
    PutI32(out, p.location);
    for (std::int32_t done : p.locationDone) {
      PutI32(out, done);
    }
    PutI32(out, p.levelsDone);
    PutBytes(out, p.reserved1, sizeof p.reserved1);
  }
  return out;
}

ProfileFileState DecodeProfiles(const std::uint8_t* bytes, std::size_t size, ProfileHeader& header,
                                std::list<PlayerProfile>& profiles, std::string& reason) {
  // The reason must come in empty, because any text in it is taken further down as a sign of a
  // fault.
  header = ProfileHeader{};
  profiles.clear();
  constexpr std::size_t kHeader = sizeof(ProfileHeader);
  constexpr std::size_t kRecord = ProfileHeader::kRecordSize;
  auto damaged = [&](std::string why) {
    header = ProfileHeader{};
    profiles.clear();
    reason = std::move(why);
    return ProfileFileState::Damaged;
  };
  if (bytes == nullptr || size < kHeader) {
    return damaged("shorter than its header: " + std::to_string(size) + " bytes");
  }
  ProfileHeader read;
  read.count = GetU32(bytes);
  std::memcpy(read.currentName, bytes + 4, sizeof read.currentName);
  read.recordSize = GetU32(bytes + 24);
  // The offsets in DecodeProfile hold for this one record size, so a file with another size is
  // refused whole.
  if (read.recordSize != kRecord) {
    return damaged("record size " + std::to_string(read.recordSize) + " instead of 108");
  }
  if (!Terminated(read.currentName)) {
    return damaged("the current profile's name has no end");
  }
  // The header takes 28 bytes. A file of 300 bytes leaves 272, which is 2 whole records and 56
  // bytes of a cut one; if the header names 3 profiles, two are read and the state is Partial.
  const std::size_t present = (size - kHeader) / kRecord;
  // Whole records are read; a count beyond them or bytes after them only cost what is missing.
  std::size_t count = read.count;
  if (count > present) {
    reason = "it names " + std::to_string(read.count) + " profiles but holds " + std::to_string(present);
    if (size != kHeader + present * kRecord) {
      reason += " and " + std::to_string(size - kHeader - present * kRecord) + " bytes of a cut one";
    }
    count = present;
  } else if (size != kHeader + count * kRecord) {
    reason = std::to_string(size - kHeader - count * kRecord) + " bytes after the last profile";
  }
  // With a fault and no profile to read there is nothing to keep, so this counts as Damaged rather
  // than Partial.
  if (count == 0 && !reason.empty()) {
    return damaged(reason);
  }
  read.count = static_cast<std::uint32_t>(count);
  for (std::uint32_t i = 0; i < read.count; ++i) {
    PlayerProfile p = DecodeProfile(bytes + kHeader + i * kRecord);
    // Checked before Clamp, which puts the name into its reports. One bad name discards the
    // records already read as well.
    if (!Terminated(p.name)) {
      return damaged("the name of profile " + std::to_string(i + 1) + " has no end");
    }
    Clamp(p);
    profiles.push_back(p);
  }
  header = read;
  if (!reason.empty()) {
    return ProfileFileState::Partial;
  }
  return read.count == 0 ? ProfileFileState::Empty : ProfileFileState::Read;
}

bool LoadProfiles(const std::string& name, const std::string& saveAs) {
  gProfiles.clear();
  gCurrentProfile = nullptr;
  gProfileHeader = ProfileHeader{};
  gProfilePath = UserDataPath(saveAs.empty() ? name : saveAs);
  // Another file's reader leaves the file read as it is, damaged or not.
  const bool apart = !saveAs.empty();
  auto moveAside = [apart](const std::string& path, const std::string& reason) {
    if (apart) {
      Report(path + " is " + reason + "; starting without profiles");
    } else {
      MoveAside(path, reason);
    }
  };

  // A file only in the program's folder is read from there this once, then saved per user.
  std::string source = UserDataPath(name);
  // The per-user file wins whenever it exists; the plain name is tried only when it is a different
  // path.
  if (!Exists(source) && source != name && Exists(name)) {
    source = name;
  }
  if (!Exists(source)) {
    return false;
  }
  FileBuffer file;
  if (!file.SetPath(source.c_str())) {
    Report(source + ": the path is too long to be read; starting without profiles");
    return false;
  }
  if (!LoadFileBuffer(file)) {
    const DWORD attributes = GetFileAttributesA(source.c_str());
    std::FILE* probe = OpenBinaryFile(source.c_str(), kFileRead);
    CloseBinaryFile(probe);
    // The load also fails for an empty file. One that can still be opened and is no directory is
    // taken as empty; anything else is only reported and stays in place.
    if (probe != nullptr && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      moveAside(source, "empty");
    } else {
      Report(source + " cannot be read; starting without profiles");
    }
    return false;
  }
  std::list<PlayerProfile> profiles;
  ProfileHeader header;
  std::string reason;
  const ProfileFileState state = DecodeProfiles(file.data, file.size, header, profiles, reason);
  // Everything needed has been copied out by now, and the file's bytes are not used again.
  FreeFileBuffer(file);
  if (state == ProfileFileState::Damaged) {
    moveAside(source, reason);
    return false;
  }
  if (state == ProfileFileState::Partial) {
    MoveAside(source, reason, "reading the " + std::to_string(header.count) + " whole profiles it holds");
  }
  gProfileHeader = header;
  // A sound file with no profiles keeps its header but returns false, as if there were no file.
  if (state == ProfileFileState::Empty) {
    return false;
  }
  gProfiles = std::move(profiles);
  const std::string current(gProfileHeader.currentName);
  auto found = std::find_if(gProfiles.begin(), gProfiles.end(),
                            [&](const PlayerProfile& p) { return current == p.name; });
  if (found == gProfiles.end()) {
    Report(source + " names \"" + current +
           "\" as current, which it does not hold; the first profile is current");
    // The list cannot be empty here, since a file without profiles has already returned, so begin
    // is a real element.
    found = gProfiles.begin();
  }
  PointAtProfile(found);
  if (source != gProfilePath && !apart) {
    Report("read " + source + " from the program's folder; saving it to " + gProfilePath);
    SaveProfiles();
  } else if (state == ProfileFileState::Partial) {
    SaveProfiles();
  }
  return true;
}

bool SaveProfiles() {
  // Size and count are refreshed from the list before encoding, whatever the header held.
  gProfileHeader.recordSize = ProfileHeader::kRecordSize;
  gProfileHeader.count = static_cast<std::uint32_t>(gProfiles.size());
  if (gProfilePath.empty()) {
    Report("no file to save to");
    return false;
  }
  const std::string bytes = EncodeProfiles(gProfileHeader, gProfiles);
  const std::string folder = Kivo::DirectoryOf(gProfilePath);
  if (!folder.empty()) {
    Kivo::MakeDirectories(folder);
  }
  // Placed beside the target, so the final move is a rename within one folder.
  const std::string temporary = gProfilePath + ".tmp";
  int step = 0;
  // The hook sees a running number after each stage. With three profiles: 1 before opening, 2
  // opened, 3 header, 4 to 6 records, 7 flushed, 8 committed, 9 closed, 10 read back and 11
  // replaced.
  Step(step);
  std::FILE* file = OpenBinaryFile(temporary.c_str(), kFileWrite);
  if (file == nullptr) {
    Report("cannot write " + temporary + "; " + gProfilePath + " is left as it was");
    return false;
  }
  Step(step);
  bool ok = WriteBytes(file, bytes.data(), 1, sizeof(ProfileHeader));
  Step(step);
  for (std::size_t at = sizeof(ProfileHeader); ok && at < bytes.size(); at += ProfileHeader::kRecordSize) {
    ok = WriteBytes(file, bytes.data() + at, 1, ProfileHeader::kRecordSize);
    Step(step);
  }
  // fflush passes the C library's buffer to the system, and _commit then has the system write it
  // to disk. In the other order, buffered bytes would miss the commit.
  ok = ok && std::fflush(file) == 0;
  Step(step);
  ok = ok && _commit(_fileno(file)) == 0;
  Step(step);
  // fclose stands first in the expression so that the file is closed even after an earlier
  // failure; otherwise the temporary file could not be deleted.
  ok = std::fclose(file) == 0 && ok;
  Step(step);
  // Read back after closing and before the move, so a bad copy never takes the place of the old
  // file.
  ok = ok && ReadsBack(temporary, bytes);
  Step(step);
  if (!ok) {
    Report("writing " + temporary + " failed; " + gProfilePath + " is left as it was");
    DeleteFileA(temporary.c_str());
    return false;
  }
  // One call replaces the target, so there is no moment in which this code has deleted the old
  // file and not yet put the new one there.
  if (!MoveFileExA(temporary.c_str(), gProfilePath.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    Report("cannot replace " + gProfilePath + " with " + temporary + "; it is left as it was");
    DeleteFileA(temporary.c_str());
    return false;
  }
  Step(step);
  return true;
}

void CloseProfiles() {
  SaveProfiles();
  // Saved first, because clearing drops the profiles from memory and ends every pointer to them.
  gProfiles.clear();
  gCurrentProfile = nullptr;
  gProfileHeader.count = 0;
}

bool FindProfile(const std::string& name, PlayerProfile*& profile) {
  for (PlayerProfile& p : gProfiles) {
    if (name == p.name) {
      // Set only on a match; otherwise the caller's pointer keeps its value. Upper and lower case
      // count as different.
      profile = &p;
      return true;
    }
  }
  return false;
}

bool AddProfile(const std::string& name) {
  const std::string cut = CutName(name);
  PlayerProfile* existing = nullptr;
  // Compared in its cut form, so two long names that agree in their first 19 characters count as
  // the same profile.
  if (FindProfile(cut, existing)) {
    return false;
  }
  PlayerProfile profile;
  CopyName(profile.name, cut);
  // The display settings in force are copied into the new profile; its other fields keep the
  // defaults of the struct.
  profile.fullScreen = gOptFullScreen ? 1 : 0;
  profile.customCursors = gOptCustomCursors ? 1 : 0;
  gProfiles.push_back(profile);
  gProfileHeader.count = static_cast<std::uint32_t>(gProfiles.size());
  PointAtProfile(std::prev(gProfiles.end()));
  return true;
}

void DeleteProfile(const std::string& name) {
  auto it = std::find_if(gProfiles.begin(), gProfiles.end(),
                         [&](const PlayerProfile& p) { return name == p.name; });
  if (it == gProfiles.end()) {
    return;
  }
  if (gProfiles.size() == 1) {
    gCurrentProfile = nullptr;
  } else {
    // Done before erase, while the iterator and its neighbours are valid. Of A, B and C, deleting
    // B makes A current, and deleting A makes B current, whichever was current before.
    PointAtProfile(it == gProfiles.begin() ? std::next(it) : std::prev(it));
  }
  gProfiles.erase(it);
  gProfileHeader.count = static_cast<std::uint32_t>(gProfiles.size());
}

void SelectProfile(const std::string& name) {
  PlayerProfile* profile = nullptr;
  if (FindProfile(CutName(name), profile)) {
    gCurrentProfile = profile;
  }
  CopyName(gProfileHeader.currentName, name);
}

void SetProfileSaveHook(ProfileSaveHook hook) {
  // Stays in force for later saves until it is replaced; null turns it off.
  gSaveHook = hook;
}
