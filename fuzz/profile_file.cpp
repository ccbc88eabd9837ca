// Reads the input as "profile.dat"; a list read back writes the same bytes, unless values had to
// be brought into range.
#include "platform/win32/kernel/DebugOutput.h"
#include "scene/PlayerProfiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool clamped = false;
  static const bool quiet = (KivoDebugOutput::SetSink([](std::string_view text) {
                               clamped = clamped || text.find("out of range") != std::string_view::npos;
                             }),
                             true);
  (void)quiet;
  clamped = false;
  ProfileHeader header;
  std::list<PlayerProfile> profiles;
  std::string reason;
  const ProfileFileState state = DecodeProfiles(data, size, header, profiles, reason);
  if (state == ProfileFileState::Damaged) {
    if (reason.empty() || !profiles.empty()) {
      std::abort();
    }
    return 0;
  }
  for (const PlayerProfile& p : profiles) {
    if (std::memchr(p.name, '\0', sizeof p.name) == nullptr || p.location < 0 ||
        p.location >= PlayerProfile::kLocations) {
      std::abort();
    }
  }
  const std::string written = EncodeProfiles(header, profiles);
  if (state == ProfileFileState::Partial) {
    // The whole records read make a file of their own.
    if (reason.empty() || profiles.empty() || written.size() != 28 + 108 * profiles.size()) {
      std::abort();
    }
    return 0;
  }
  if (!clamped && (written.size() != size || std::memcmp(written.data(), data, size) != 0)) {
    std::abort();
  }
  return 0;
}
