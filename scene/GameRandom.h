// The game's own random numbers: a small congruential generator, apart from the engine's
// Mersenne Twister, so that levels and mini-games draw the same sequence from the same seed.
#pragma once

#include <cstdint>

extern std::uint32_t gRandSeed;

void SeedRand(std::uint32_t seed);
// 0 .. n - 1; 0 for n == 0 without advancing the generator.
std::uint32_t Rand(std::uint32_t n);
// a .. b - 1, with b - a taken unsigned: b < a draws over the wrapped-around range.
std::uint32_t RandRange(std::uint32_t a, std::uint32_t b);
// [a, b) in steps of 0.0001; a without a draw when the range is below one step.
float RandFloat(float a, float b);
