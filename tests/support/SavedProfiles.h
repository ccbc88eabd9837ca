// The players as the game saved them, decoded from its profile file.
#pragma once

#include "scene/FileHelpers.h"
#include "scene/PlayerProfiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <list>
#include <optional>
#include <string>
#include <vector>

namespace SavedProfiles {

inline std::optional<PlayerProfile> Named(const std::vector<std::uint8_t>& bytes, const char* name) {
  ProfileHeader header;
  std::list<PlayerProfile> profiles;
  std::string reason;
  DecodeProfiles(bytes.data(), bytes.size(), header, profiles, reason);
  for (const PlayerProfile& profile : profiles) {
    if (std::strcmp(profile.name, name) == 0) {
      return profile;
    }
  }
  return std::nullopt;
}

// The player of that name in the running game's profile file; a failure when there is none.
inline PlayerProfile InGameFile(const char* name) {
  std::vector<std::uint8_t> bytes(64 * 1024);
  std::FILE* file = OpenBinaryFile(gProfilePath.c_str(), kFileRead);
  if (file == nullptr) {
    ADD_FAILURE() << "cannot read " << gProfilePath;
    return PlayerProfile{};
  }
  bytes.resize(ReadWholeFile(file, bytes.data(), bytes.size()));
  std::fclose(file);
  const std::optional<PlayerProfile> found = Named(bytes, name);
  if (!found) {
    ADD_FAILURE() << "no saved profile named " << name << " in " << gProfilePath;
    return PlayerProfile{};
  }
  return *found;
}

} // namespace SavedProfiles
