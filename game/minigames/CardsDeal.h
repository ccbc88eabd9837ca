// Memory cards apart from drawing: the faces dealt in pairs, the pair test and the hint.
#pragma once

#include <vector>

namespace Kivo::Puzzles {

constexpr int kCardFaces = 8;

struct CardsDeal {
  std::vector<int> face;
  std::vector<bool> gone;

  // Cards come in pairs: an odd count (or cards missing from the layout, passed as a smaller
  // count) leaves the last card out, so every card dealt has a partner of its face.
  static int PlayableCount(int count) { return count < 0 ? 0 : count - count % 2; }
  void Deal(int count);
  bool Matches(int a, int b) const { return a != b && face[a] == face[b]; }
  void Remove(int a, int b);
  bool AllGone() const;
  // The first card in play and the next card after it of the same face.
  bool Hint(int& first, int& second) const;
};

} // namespace Kivo::Puzzles
