/*
 * Pins down the order in which matrix operations combine, and when the lazy transform gives up its
 * separate angle and scale fields for a full matrix. The matrix tests push points and directions
 * through chains of builder calls. The lazy tests check the complex flag first, since it decides
 * whether the simple fields still count, and then compare GetMatrix with the expected entries.
 */
#include "render/LazyTransform.h"
#include "render/Matrix3x3.h"

#include <gtest/gtest.h>

#include <cmath>

using Kivo::LazyTransform;
using Kivo::Matrix3x3;

namespace {

void ExpectMatrix(const Matrix3x3& m, const float (&expected)[3][3]) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(m.m[r][c], expected[r][c], 1e-6f) << r << "," << c;
    }
  }
}

} // namespace

TEST(Matrix3x3, BuildersApplyInCallOrder) {
  Matrix3x3 m;
  m.Translate(10, 0);
  // Acts after the translation: the origin first moves to 10, 0 and is then turned to 0, -10. In
  // the reverse order it would end at 10, 0.
  m.Rotate(3.14159265f / 2);
  float in[2] = {0, 0};
  float out[2];
  m.TransformPoint(out, in);
  EXPECT_NEAR(out[0], 0.0f, 1e-5f);
  EXPECT_NEAR(out[1], -10.0f, 1e-5f);

  Matrix3x3 s;
  s.Scale(2, 3);
  s.Translate(1, 1);
  float p[2] = {1, 1};
  s.TransformPoint(out, p);
  EXPECT_FLOAT_EQ(out[0], 3.0f);
  EXPECT_FLOAT_EQ(out[1], 4.0f);
  // A third component of 0 marks a direction, so the translation drops out and only the scale
  // applies.
  float v[3] = {1, 1, 0};
  float vo[3];
  s.TransformVector(vo, v);
  EXPECT_FLOAT_EQ(vo[0], 2.0f);
  EXPECT_FLOAT_EQ(vo[1], 3.0f);
  EXPECT_FLOAT_EQ(vo[2], 0.0f);
}

TEST(Matrix3x3, MultiplyPutsThisOnTheLeft) {
  Matrix3x3 a, b, out;
  a.Scale(2, 1);
  b.Translate(5, 0);
  // The point's x goes 1 + 5 = 6, then 6 * 2 = 12; the other order would give 7.
  a.Multiply(b, out); // scale after translate
  float p[2] = {1, 0}, q[2];
  out.TransformPoint(q, p);
  EXPECT_FLOAT_EQ(q[0], 12.0f);
}

TEST(Matrix3x3, RotateDegrees180UsesTheFloatPi) {
  Matrix3x3 m;
  m.RotateDegrees(180);
  // The sine of this rounded pi is tiny but not zero, so the entries are compared with that sine
  // and not with 0.
  const float pi = 3.1415927f;
  EXPECT_FLOAT_EQ(m.m[0][0], std::cos(pi));
  EXPECT_FLOAT_EQ(m.m[0][1], std::sin(pi));
  EXPECT_FLOAT_EQ(m.m[1][0], -std::sin(pi));
}

TEST(LazyTransform, RotationsAddUpInSimpleForm) {
  LazyTransform t;
  t.Rotate(0.5f);
  t.Rotate(0.25f);
  EXPECT_FALSE(t.complex);
  EXPECT_TRUE(t.hasRotation);
  EXPECT_FLOAT_EQ(t.angle, 0.75f);
  const float c = std::cos(0.75f), s = std::sin(0.75f);
  ExpectMatrix(t.GetMatrix(), {{c, s, 0}, {-s, c, 0}, {0, 0, 1}});
}

TEST(LazyTransform, ScaleCombinations) {
  struct Case {
    const char* name;
    float first[2];
    float second[2]; // 0, 0: no second call
    bool complex;
    float sx, sy;
  } cases[] = {
      {"positive scales multiply", {2, 3}, {0.5f, 1}, false, 1, 3},
      {"a mirror stays simple", {-1, 1}, {0, 0}, false, -1, 1},
      {"a mirror of a scale stays simple", {2, 2}, {-0.5f, 1}, false, -1, 2},
      {"a negative non-mirror goes to matrix", {-2, 1}, {0, 0}, true, 0, 0},
      {"a negative y goes to matrix", {1, -1}, {0, 0}, true, 0, 0},
      {"a second mirror goes to matrix", {-1, 1}, {-1, 1}, true, 0, 0},
  };
  // The product decides for a single negative factor: 2 * -0.5 = -1 stays simple, while -2 does
  // not. A second mirror leaves the simple form even though its product is 1.
  for (const Case& c : cases) {
    LazyTransform t;
    t.Scale(c.first[0], c.first[1]);
    if (c.second[0] != 0 || c.second[1] != 0) {
      t.Scale(c.second[0], c.second[1]);
    }
    EXPECT_EQ(t.complex, c.complex) << c.name;
    if (!c.complex) {
      EXPECT_FLOAT_EQ(t.scaleX, c.sx) << c.name;
      EXPECT_FLOAT_EQ(t.scaleY, c.sy) << c.name;
    }
  }
  LazyTransform flip;
  flip.Scale(1, -1);
  ExpectMatrix(flip.GetMatrix(), {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}});
}

TEST(LazyTransform, RotateAfterScaleIsRTimesS) {
  LazyTransform t;
  t.Scale(2, 1);
  t.Rotate(0.5f);
  EXPECT_TRUE(t.complex);
  // Later simple-form fields no longer count.
  t.scaleX = 100;
  Matrix3x3 expected;
  expected.Scale(2, 1);
  expected.Rotate(0.5f);
  ExpectMatrix(t.GetMatrix(), expected.m);

  LazyTransform u;
  u.Rotate(0.5f);
  u.Scale(2, 1);
  // Scaling after a rotation needs the matrix too, as one angle and two scales cannot record which
  // came first.
  EXPECT_TRUE(u.complex);
  Matrix3x3 sr;
  sr.Rotate(0.5f);
  sr.Scale(2, 1);
  ExpectMatrix(u.GetMatrix(), sr.m);
}
