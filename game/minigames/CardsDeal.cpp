/*
 * Deals faces in equal pairs, shuffles them, and marks cards as gone by index without shifting the
 * rest.
 */
#include "game/minigames/CardsDeal.h"

#include "scene/GameRandom.h"

#include <utility>

namespace Kivo::Puzzles {

void CardsDeal::Deal(int count) {
  const int n = PlayableCount(count);
  face.assign(static_cast<std::size_t>(n), 0);
  gone.assign(static_cast<std::size_t>(n), false);
  // With n = 4, cards 0 and 1 share one draw and 2 and 3 another.
  for (int i = 0; i + 1 < n; i += 2) {
    face[i] = face[i + 1] = static_cast<int>(Rand(kCardFaces * 1000) / 1000);
  }
  // Swapping only moves faces about, so the pairs stay complete.
  for (int i = 0; i < n; ++i) {
    std::swap(face[i], face[Rand(static_cast<std::uint32_t>(n))]);
  }
}

void CardsDeal::Remove(int a, int b) {
  gone[a] = true;
  gone[b] = true;
}

bool CardsDeal::AllGone() const {
  for (bool g : gone) {
    if (!g) {
      return false;
    }
  }
  return true;
}

bool CardsDeal::Hint(int& first, int& second) const {
  for (int a = 0; a < static_cast<int>(face.size()); ++a) {
    if (gone[a]) {
      continue;
    }
    for (int b = a + 1; b < static_cast<int>(face.size()); ++b) {
      if (!gone[b] && face[b] == face[a]) {
        first = a;
        second = b;
        return true;
      }
    }
    // Only the first card in play is tried.
    return false;
  }
  return false;
}

} // namespace Kivo::Puzzles
