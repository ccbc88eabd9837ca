#include "scene/GameRandom.h"

std::uint32_t gRandSeed = 0;

namespace {

void Step() {
  gRandSeed = ((gRandSeed * 123455u) >> 1) + 512344345u;
}

} // namespace

void SeedRand(std::uint32_t seed) {
  gRandSeed = seed;
}

std::uint32_t Rand(std::uint32_t n) {
  if (n == 0) {
    return 0;
  }
  Step();
  return (gRandSeed % n) & 0x7fffffffu;
}

std::uint32_t RandRange(std::uint32_t a, std::uint32_t b) {
  if (a == b) {
    return a;
  }
  Step();
  return a + ((gRandSeed % (b - a)) & 0x7fffffffu);
}

float RandFloat(float a, float b) {
  // Out of the 32-bit range (or NaN) the conversion has no value of its own; take the
  // "integer indefinite" a 32-bit conversion gives there.
  const float scaled = (b - a) * 10000.0f;
  const std::int32_t k =
      scaled > -2147483648.0f && scaled < 2147483648.0f ? static_cast<std::int32_t>(scaled) : INT32_MIN;
  if (k == 0) {
    return a;
  }
  Step();
  const std::uint32_t r = (gRandSeed % static_cast<std::uint32_t>(k)) & 0x7fffffffu;
  return static_cast<float>(a + r / 10000.0);
}
