// The engine's random generator: MT19937 with its output's top bit cleared.
#pragma once

#include <cstdint>

namespace Kivo {

class MersenneTwister {
public:
  static constexpr int kStateSize = 624;

  constexpr explicit MersenneTwister(std::uint32_t seed = 4357) { Seed(seed); }

  constexpr void Seed(std::uint32_t seed) {
    mState[0] = seed != 0 ? seed : 4357;
    for (int i = 1; i < kStateSize; ++i) {
      mState[i] = 1812433253u * (mState[i - 1] ^ (mState[i - 1] >> 30)) + static_cast<std::uint32_t>(i);
    }
    mIndex = kStateSize;
  }

  // 0 to 2147483647.
  std::uint32_t Next();
  // 0 to range - 1; range must be above 0.
  // An empty range (ranges come from data) gives 0; a number is drawn all the same, so the
  // sequence stays the one a replay expects.
  std::uint32_t NextBelow(std::uint32_t range) {
    const std::uint32_t value = Next();
    return range == 0 ? 0 : value % range;
  }
  // 0 to scale.
  float NextScaled(float scale) { return static_cast<float>(Next() / 2147483647.0 * scale); }

private:
  void Generate();

  std::uint32_t mState[kStateSize] = {};
  int mIndex = kStateSize;
};

// The process-wide generator, ready before any code runs.
extern constinit MersenneTwister gRandom;

void SeedRandom(std::uint32_t seed);
int RandomBelow(int range);
float RandomScaled(float scale);

} // namespace Kivo
