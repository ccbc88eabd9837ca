/*
 * Compares the Mersenne Twister with known MT19937 outputs and with second generators run in step,
 * then checks the ranges and the functions that use the shared generator.
 */
#include "framework/MTRand.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Next returns 31 bits, so the reference values are masked: 3499211612 becomes 1351727964, while
// 581869302 is unchanged.
TEST(MersenneTwister, MatchesTheReferenceOutputsWithTopBitCleared) {
  // Reference MT19937 for seed 5489: 3499211612, 581869302, 3890346734, 3586334585, 545404204.
  Kivo::MersenneTwister generator(5489);
  const std::uint32_t reference[] = {3499211612u, 581869302u, 3890346734u, 3586334585u, 545404204u};
  for (std::uint32_t value : reference) {
    EXPECT_EQ(generator.Next(), value & 0x7FFFFFFFu);
  }
  // The 10000th output of the reference generator crosses many block refills.
  generator.Seed(5489);
  // Seeding again restarts the sequence. At 624 numbers a block, 10000 outputs reach into the 17th
  // block.
  std::uint32_t last = 0;
  for (int i = 0; i < 10000; ++i) {
    last = generator.Next();
  }
  EXPECT_EQ(last, 4123659995u & 0x7FFFFFFFu);
}

TEST(MersenneTwister, SeedZeroAndTheDefaultAreSeed4357) {
  Kivo::MersenneTwister byDefault;
  Kivo::MersenneTwister zero(0);
  Kivo::MersenneTwister explicitSeed(4357);
  EXPECT_EQ(explicitSeed.Next(), 2146374468u);
  EXPECT_EQ(byDefault.Next(), 2146374468u);
  EXPECT_EQ(zero.Next(), 2146374468u);
  // A thousand more numbers carry the comparison past the first refill at 624.
  for (int i = 0; i < 1000; ++i) {
    const std::uint32_t expected = explicitSeed.Next();
    EXPECT_EQ(byDefault.Next(), expected);
    EXPECT_EQ(zero.Next(), expected);
  }
}

TEST(MersenneTwister, RangesHoldAtTheirEdges) {
  Kivo::MersenneTwister generator(1);
  for (int i = 0; i < 20000; ++i) {
    EXPECT_EQ(generator.NextBelow(1), 0u);
    const std::uint32_t die = generator.NextBelow(6);
    EXPECT_LT(die, 6u);
    const float unit = generator.NextScaled(1.0f);
    EXPECT_GE(unit, 0.0f);
    EXPECT_LE(unit, 1.0f);
    EXPECT_LE(generator.Next(), 2147483647u);
  }
  // An empty range gives 0 and still uses up one number.
  Kivo::MersenneTwister twin(7);
  generator.Seed(7);
  // Had the empty range returned early without drawing, the two generators would be one number
  // apart in the comparison below.
  EXPECT_EQ(generator.NextBelow(0), 0u);
  twin.Next();
  EXPECT_EQ(generator.Next(), twin.Next());
  Kivo::SeedRandom(3);
  // RandomBelow takes a signed range; zero and negative values both give 0.
  for (int range : {0, -5}) {
    EXPECT_EQ(Kivo::RandomBelow(range), 0) << range;
  }
}

TEST(MersenneTwister, TheEngineGeneratorStartsSeededWith4357AndReseeds) {
  // In a fresh process (the threadsafe style re-runs the program for this test alone).
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The range is applied as a remainder: the first number, 2146374468, gives 146374454. The child
  // process reports a match as exit code 0.
  EXPECT_EXIT(
      {
        Kivo::MersenneTwister reference(4357);
        std::exit(Kivo::RandomBelow(1000000007) == static_cast<int>(reference.Next() % 1000000007u) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  Kivo::SeedRandom(99);
  Kivo::MersenneTwister seeded(99);
  // Both sides draw the same number of values in the same order; an extra draw on one side would
  // break the next comparison.
  EXPECT_EQ(Kivo::RandomBelow(10), static_cast<int>(seeded.NextBelow(10)));
  EXPECT_FLOAT_EQ(Kivo::RandomScaled(5.0f), seeded.NextScaled(5.0f));
}

} // namespace
