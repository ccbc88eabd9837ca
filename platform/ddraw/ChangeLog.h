// The last changes of a surface's pixels, each with the version it gave the surface, so that one
// who saw an earlier version can tell what changed since.
#pragma once

#include "platform/win32/Types.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Kivo::dd {

class ChangeLog {
public:
  void Note(std::uint64_t version, const RECT& area) {
    if (mCount >= kKept) {
      mForgotten = mEntries[mCount % kKept].version;
    }
    mEntries[mCount % kKept] = Entry{version, area};
    ++mCount;
  }

  // The areas changed after `version`; false when some of them are no longer kept.
  bool Since(std::uint64_t version, std::vector<RECT>& areas) const {
    areas.clear();
    if (version < mForgotten) {
      return false;
    }
    const std::size_t kept = mCount < kKept ? mCount : kKept;
    for (std::size_t i = 0; i < kept; ++i) {
      const Entry& entry = mEntries[(mCount - 1 - i) % kKept];
      if (entry.version <= version) {
        break;
      }
      areas.push_back(entry.area);
    }
    return true;
  }

  // Everything before `version` counts as forgotten (a surface made or replaced then).
  void ForgetBefore(std::uint64_t version) {
    mForgotten = version;
    mCount = 0;
  }

private:
  static constexpr std::size_t kKept = 64;
  struct Entry {
    std::uint64_t version = 0;
    RECT area{};
  };
  std::array<Entry, kKept> mEntries{};
  std::size_t mCount = 0;
  std::uint64_t mForgotten = 0; // the newest version whose change is no longer kept
};

} // namespace Kivo::dd
