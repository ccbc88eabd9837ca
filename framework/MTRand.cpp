/*
 * Refills the generator's 624-word state in one pass and hands the words out one at a time,
 * scrambled. The free functions draw from the one shared gRandom, so each draw shifts the sequence
 * for all later callers.
 */
#include "framework/MTRand.h"

namespace Kivo {

constinit MersenneTwister gRandom;

void MersenneTwister::Generate() {
  constexpr std::uint32_t kMatrix = 0x9908B0DFu;
  constexpr std::uint32_t kUpper = 0x80000000u;
  constexpr std::uint32_t kLower = 0x7FFFFFFFu;
  constexpr int kMiddle = 397;
  for (int i = 0; i < kStateSize; ++i) {
    const std::uint32_t y = (mState[i] & kUpper) | (mState[(i + 1) % kStateSize] & kLower);
    mState[i] = mState[(i + kMiddle) % kStateSize] ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
  }
  mIndex = 0;
}

std::uint32_t MersenneTwister::Next() {
  if (mIndex >= kStateSize) {
    Generate();
  }
  std::uint32_t y = mState[mIndex++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y & 0x7FFFFFFFu;
}

void SeedRandom(std::uint32_t seed) {
  gRandom.Seed(seed);
}

int RandomBelow(int range) {
  // A negative range is passed as 0 rather than as a huge unsigned number, and still uses up a
  // draw.
  return static_cast<int>(gRandom.NextBelow(range > 0 ? static_cast<std::uint32_t>(range) : 0));
}

float RandomScaled(float scale) {
  return gRandom.NextScaled(scale);
}

} // namespace Kivo
