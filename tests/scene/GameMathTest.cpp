/*
 * Pins down the numeric behaviour that scenes rely on: random draws, vector and matrix maths,
 * interpolation, point tests and the countdown timer. Random tests share the global gRandSeed, so
 * each one seeds it before drawing, and the expected values come from a separate copy of the step
 * formula. Values that must be bit-exact are compared with EXPECT_EQ, and approximate ones with a
 * leeway. The matrix tests also fix the convention that points are row vectors.
 */
#include "scene/CountdownTimer.h"
#include "scene/GameRandom.h"
#include "scene/Interpolation.h"
#include "scene/sMatrix3.h"
#include "scene/sMatrix4.h"
#include "scene/sQuad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

// Unsigned arithmetic wraps by definition, which the sequence needs for large seeds. For seed 1:
// 123455 >> 1 = 61727, and 61727 + 512344345 = 512406072.
std::uint32_t NextSeed(std::uint32_t seed) {
  return ((seed * 123455u) >> 1) + 512344345u;
}

} // namespace

TEST(GameRandom, StepsFromAGivenSeed) {
  SeedRand(1);
  EXPECT_EQ(Rand(0x7fffffffu), 512406072u % 0x7fffffffu);
  EXPECT_EQ(gRandSeed, 512406072u);

  // The whole sequence of a seed, with the multiplication wrapping modulo 2^32.
  SeedRand(0xdeadbeefu);
  std::uint32_t expected = 0xdeadbeefu;
  for (int i = 0; i < 50; ++i) {
    expected = NextSeed(expected);
    // The draw is the new seed modulo the range, and the seed is kept whole for the next step. The
    // mask only matters for ranges above 2^31.
    EXPECT_EQ(Rand(1000), (expected % 1000) & 0x7fffffffu) << "draw " << i;
  }
  EXPECT_EQ(gRandSeed, expected);
}

TEST(GameRandom, EmptyRangesDoNotAdvance) {
  SeedRand(77);
  EXPECT_EQ(Rand(0), 0u);
  EXPECT_EQ(RandRange(5, 5), 5u);
  // The span of 0.00005 is smaller than one step of 0.0001, so it counts as empty and gives the
  // lower bound without using up a draw.
  EXPECT_EQ(RandFloat(0.5f, 0.50005f), 0.5f);
  EXPECT_EQ(gRandSeed, 77u);
}

TEST(GameRandom, RangesAndFloats) {
  SeedRand(12345);
  for (int i = 0; i < 200; ++i) {
    const std::uint32_t before = gRandSeed;
    const std::uint32_t value = RandRange(10, 20);
    EXPECT_EQ(value, 10 + ((NextSeed(before) % 10) & 0x7fffffffu));
    EXPECT_GE(value, 10u);
    EXPECT_LT(value, 20u);
  }
  for (int i = 0; i < 200; ++i) {
    const float value = RandFloat(0.0f, 1.0f);
    EXPECT_GE(value, 0.0f);
    EXPECT_LT(value, 1.0f);
    // Floats are drawn in steps of 1/10000, so the value times 10000 must be close to a whole
    // number.
    const double steps = value * 10000.0;
    EXPECT_NEAR(steps, std::round(steps), 1e-3) << value;
  }
  // b below a draws over the wrapped-around unsigned range.
  SeedRand(3);
  // 3 - 10 wraps to 4294967289 as the range. The next seed is 185182 + 512344345 = 512529527,
  // below that range, so the result is 512529537.
  const std::uint32_t wrapped = RandRange(10, 3);
  EXPECT_EQ(wrapped, 10 + (NextSeed(3) % 4294967289u));
}

TEST(GameMath, FastInvSqrtAndVectors) {
  EXPECT_EQ(FastInvSqrt(1.0f), 1.0f);
  // The inverse root is approximate, so it and the lengths built on it get a leeway. DistanceSq
  // takes no root and is exact: 9 + 16 = 25.
  EXPECT_NEAR(FastInvSqrt(4.0f), 0.5f, 0.01f);
  const sVector2 a{3.0f, 4.0f};
  EXPECT_NEAR(a.Length(), 5.0f, 0.1f);
  EXPECT_EQ(a.DistanceSq(sVector2{0.0f, 0.0f}), 25.0f);
  sVector2 b{10.0f, 0.0f};
  b.SetLength(2.0f);
  EXPECT_NEAR(b.x, 2.0f, 0.05f);
  EXPECT_NEAR(sVector2(1.0f, 0.0f).CosAngle(sVector2{0.0f, 1.0f}), 0.0f, 1e-6f);

  sVector3 x{1.0f, 0.0f, 0.0f};
  sVector3 z;
  // The result goes into the first argument. X cross Y gives (0, 0, 1), which fixes the order of
  // the operands.
  x.Cross(z, sVector3{0.0f, 1.0f, 0.0f});
  EXPECT_EQ(z.z, 1.0f);
  EXPECT_EQ(z.Dot(sVector3{2.0f, 3.0f, 4.0f}), 4.0f);
}

TEST(GameMath, InterpolationEnds) {
  EXPECT_EQ(CosInterp(2.0f, 8.0f, 0.0f), 2.0f);
  EXPECT_NEAR(CosInterp(2.0f, 8.0f, 1.0f), 8.0f, 1e-5f);
  EXPECT_NEAR(CosInterp(2.0f, 8.0f, 0.5f), 5.0f, 1e-5f);
  EXPECT_LT(CosInterp(0.0f, 1.0f, 0.1f), 0.1f); // eases in

  const sVector2 p0{0, 0}, p1{1, 2}, p2{3, 5}, p3{7, 7};
  sVector2 out;
  // The curve passes through p1 at 0 and p2 at 1; p0 and p3 only shape the way between them.
  CatmullRom(out, p0, p1, p2, p3, 0.0f);
  EXPECT_EQ(out.x, 1.0f);
  EXPECT_EQ(out.y, 2.0f);
  CatmullRom(out, p0, p1, p2, p3, 1.0f);
  EXPECT_EQ(out.x, 3.0f);
  EXPECT_EQ(out.y, 5.0f);
}

TEST(GameMath, Matrix3KeepsTranslationInTheLastRow) {
  sMatrix3 m;
  m.SetIdentity();
  m.SetScale(2.0f, 3.0f);
  m.m[2][0] = 10.0f;
  m.m[2][1] = 20.0f;
  // Scale first, then the translation from row 2: x = 1 * 2 + 10 and y = 1 * 3 + 20.
  const sVector2 p = m.TransformPoint(sVector2{1.0f, 1.0f});
  EXPECT_EQ(p.x, 12.0f);
  EXPECT_EQ(p.y, 23.0f);

  sMatrix3 r;
  r.SetIdentity();
  r.SetRotation(3.1415927f / 2.0f);
  const sVector2 q = r.TransformPoint(sVector2{1.0f, 0.0f});
  EXPECT_NEAR(q.x, 0.0f, 1e-6f);
  // A positive quarter turn takes (1, 0) to (0, -1). With the opposite sign, rotations would run
  // the other way.
  EXPECT_NEAR(q.y, -1.0f, 1e-6f);

  sVector2 points[2] = {{1.0f, 1.0f}, {2.0f, 0.0f}};
  TransformPoints(m, points, 2);
  EXPECT_EQ(points[1].x, 14.0f);
  EXPECT_EQ(points[1].y, 20.0f);
}

TEST(GameMath, Matrix4Projections) {
  sMatrix4 m;
  m.SetIdentity();
  m.SetPerspective(800.0f, 600.0f, 1.0f, 10.0f);
  EXPECT_FLOAT_EQ(m.m[0][0], 2.0f / 800.0f);
  // With near 1 and far 10 this is far / (far - near) = 10 / 9, and the entry in the last row is
  // that times -near.
  EXPECT_FLOAT_EQ(m.m[2][2], 10.0f / 9.0f);
  EXPECT_EQ(m.m[2][3], 1.0f);
  EXPECT_FLOAT_EQ(m.m[3][2], -10.0f / 9.0f);
  EXPECT_EQ(m.m[3][3], 0.0f);

  sMatrix4 view;
  view.SetIdentity();
  view.SetLookAt(sVector3{0, 0, -5}, sVector3{0, 0, 0}, sVector3{0, 1, 0});
  EXPECT_NEAR(view.m[0][0], 1.0f, 0.01f);
  EXPECT_NEAR(view.m[1][1], 1.0f, 0.01f);
  EXPECT_NEAR(view.m[2][2], 1.0f, 0.01f);
  // The origin lies 5 units in front of an eye at z = -5, and the shift is kept in the last row.
  EXPECT_NEAR(view.m[3][2], 5.0f, 0.05f);
  EXPECT_EQ(view.m[3][3], 1.0f);
}

TEST(PointInQuad, EdgesAndCornersAreInside) {
  // Corners go round in this order on purpose; the reversed quad below shows that the test depends
  // on it.
  const sQuad square{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}};
  struct Case {
    float x, y;
    bool inside;
  };
  const Case cases[] = {
      {5, 5, true},       {0, 0, true},       {10, 0, true},      {10, 10, true},  {0, 10, true},
      {5, 0, true},       {10, 5, true},      {5, 10, true},      {0, 5, true},    {10.01f, 5, false},
      {-0.01f, 5, false}, {5, -0.01f, false}, {5, 10.01f, false}, {11, 11, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsPointInQuad(square, c.x, c.y), c.inside) << c.x << "," << c.y;
  }
  // A diamond: the corner of the bounding box is outside.
  const sQuad diamond{{{5, 0}, {10, 5}, {5, 10}, {0, 5}}};
  EXPECT_TRUE(IsPointInQuad(diamond, 5, 5));
  // This is the middle of the edge from (5, 0) to (10, 5), so slanted edges count as inside too.
  EXPECT_TRUE(IsPointInQuad(diamond, 7.5f, 2.5f));
  EXPECT_FALSE(IsPointInQuad(diamond, 1, 1));
  // Counter-clockwise corners have every point on the outer side.
  const sQuad reversed{{{0, 0}, {0, 10}, {10, 10}, {10, 0}}};
  EXPECT_FALSE(IsPointInQuad(reversed, 5, 5));
}

TEST(CountdownTimer, RunsAcrossItsEnd) {
  CountdownTimer timer;
  EXPECT_FALSE(timer.IsRunning());
  // With a total of 0, progress is 0 rather than the result of a division by zero.
  EXPECT_EQ(timer.Progress(), 0.0f);

  timer.total = 0.03f;
  timer.remaining = 0.03f;
  timer.step = 0.01f;
  EXPECT_TRUE(timer.IsRunning());
  EXPECT_EQ(timer.Progress(), 0.0f);
  int ticks = 0;
  // The limit of 10 ends the loop if a timer never stops, and the tick count then fails below.
  while (timer.IsRunning() && ticks < 10) {
    timer.Tick();
    ++ticks;
  }
  // Float steps of 0.01 land on 0 after three or four ticks, never below it.
  EXPECT_GE(ticks, 3);
  EXPECT_LE(ticks, 4);
  EXPECT_EQ(timer.remaining, 0.0f);
  EXPECT_EQ(timer.Progress(), 1.0f);
  timer.Tick();
  EXPECT_EQ(timer.remaining, 0.0f);

  timer.total = 1.0f;
  // Less than one step is left: the tick must stop at 0 and not go on to -0.005.
  timer.remaining = 0.005f;
  timer.Tick();
  EXPECT_EQ(timer.remaining, 0.0f);
  EXPECT_FALSE(timer.IsRunning());

  timer.Clear();
  EXPECT_EQ(timer.total, 0.0f);
  EXPECT_EQ(timer.step, 0.0f);
}
