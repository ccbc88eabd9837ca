/*
 * Checks the small value types used for drawing through tables of inputs and expected results. The
 * cases centre on the edges: zero alpha, rectangles that just touch, and ratios with a zero term.
 * Each test builds its own values and shares no state, so they can run in any order.
 */
#include "render/Color.h"
#include "render/Ratio.h"
#include "render/Rect.h"

#include <gtest/gtest.h>

using Kivo::Color;
using Kivo::Ratio;
using Kivo::Rect;

// Alpha sits in the top byte. A zero there becomes 255, so plain 0 is opaque black and full
// transparency cannot be given in packed form.
TEST(Color, PackedValuesReadZeroAlphaAsOpaque) {
  struct Case {
    std::uint32_t packed;
    Color expected;
  } cases[] = {
      {0x00FF0000u, Color(255, 0, 0, 255)},
      {0x80FF0000u, Color(255, 0, 0, 128)},
      {0u, Color(0, 0, 0, 255)},
      {0xFF123456u, Color(0x12, 0x34, 0x56, 255)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Color(c.packed), c.expected) << std::hex << c.packed;
  }
  EXPECT_EQ(Color(), Color::Black);
}

TEST(Color, ToIntRoundTripsAndWhiteNeedsFullAlpha) {
  Color c(18, 52, 86, 255);
  EXPECT_EQ(c.ToInt(), 0xFF123456u);
  EXPECT_EQ(Color(c.ToInt()), c);
  EXPECT_FALSE(Color(255, 255, 255, 254).IsWhite());
  EXPECT_TRUE(Color(255, 255, 255, 255).IsWhite());
  EXPECT_TRUE(Color(1, 2, 3, 4) != Color(1, 2, 3, 5));
  EXPECT_EQ(Color::Opaque(Color(1, 2, 3, 4)), Color(1, 2, 3, 255));
}

// At x = 10 the other rectangle touches the base's right edge and keeps its position with width 0;
// at x = 11 the result is all zeros.
TEST(Rect, IntersectionKeepsTouchingEdgesAndZeroesDisjoint) {
  Rect base(0, 0, 10, 10);
  struct Case {
    Rect other;
    Rect expected;
  } cases[] = {
      {Rect(10, 0, 5, 5), Rect(10, 0, 0, 5)},   {Rect(11, 0, 5, 5), Rect(0, 0, 0, 0)},
      {Rect(2, 3, 4, 4), Rect(2, 3, 4, 4)},     {Rect(0, 20, 10, 10), Rect(0, 0, 0, 0)},
      {Rect(-5, -5, 10, 10), Rect(0, 0, 5, 5)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Kivo::RectIntersection(base, c.other), c.expected);
    EXPECT_EQ(Kivo::RectIntersection(c.other, base), c.expected);
  }
  // The first rectangle ends at 0.5 + 2 = 2.5, which leaves 1.5 from 1 onwards.
  Kivo::DoubleRect d = Kivo::IntersectDoubleRect({0.5, 0.5, 2, 2}, {1, 1, 4, 4});
  EXPECT_EQ(d, Kivo::DoubleRect(1, 1, 1.5, 1.5));
}

// Both terms are divided by their common divisor: 1366 and 768 share 2. Setting 0 by 0 leaves the
// old ratio in place.
TEST(Ratio, SetReducesToLowestTerms) {
  struct Case {
    int n, d, en, ed;
  } cases[] = {{640, 480, 4, 3},    {800, 600, 4, 3},      {1024, 768, 4, 3}, {1280, 1024, 5, 4},
               {1920, 1080, 16, 9}, {1366, 768, 683, 384}, {5, 0, 1, 0},      {0, 7, 0, 1}};
  for (const Case& c : cases) {
    Ratio r;
    r.Set(c.n, c.d);
    EXPECT_EQ(r, Ratio(c.en, c.ed)) << c.n << "x" << c.d;
  }
  Ratio kept(16, 9);
  kept.Set(0, 0);
  EXPECT_EQ(kept, Ratio(16, 9));
}

// 683/384 is barely wider than 16/9, as 683 * 9 = 6147 exceeds 16 * 384 = 6144. Equal ratios and a
// zero denominator count as not wider.
TEST(Ratio, WiderAspectIsOneDirectionalAndTruncating) {
  struct Case {
    Ratio first, second;
    bool wider;
  } cases[] = {{{16, 9}, {4, 3}, true},  {{4, 3}, {16, 9}, false}, {{4, 3}, {4, 3}, false},
               {{16, 10}, {4, 3}, true}, {{5, 4}, {4, 3}, false},  {{683, 384}, {16, 9}, true},
               {{1, 0}, {4, 3}, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(Kivo::IsWiderAspect(c.first, c.second), c.wider)
        << c.first.mNumerator << "/" << c.first.mDenominator << " vs " << c.second.mNumerator << "/"
        << c.second.mDenominator;
  }
}
