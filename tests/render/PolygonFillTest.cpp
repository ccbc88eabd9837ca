/*
 * Checks polygon clipping and filling by looking at the triangles handed to the rasterizer table
 * rather than at finished pixels. The fixture saves the global table, puts Record in each slot and
 * restores the table afterwards. FillClippedPolygon and BlitTransformed then clip, triangulate and
 * call through the table, and Record copies the vertices into gDrawn for the test to compare. The
 * clip and index tests use plain suites and call the functions directly, without the fixture.
 * Results that reach the rasterizer are in 16.16 fixed point, so expected floats go through Fixed
 * first.
 */
#include "FakeImageRegistry.h"

#include "render/Matrix3x3.h"
#include "render/MemoryImage.h"
#include "render/PolygonFill.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using Kivo::Color;
using Kivo::PolyVertex;
using Kivo::RasterVertex;
using Kivo::Rect;

namespace {

// Holds the vertices by value, so a triangle can still be read after the rasterizer call that
// delivered it has returned.
struct FillDrawn {
  int index;
  RasterVertex v[3];
};

// Global because Record is installed as a plain function pointer and cannot capture the running
// test. SetUp empties it; a test that fills twice has to clear it in between.
std::vector<FillDrawn> gDrawn;
int gCurrentIndex = 0;

void Record(const RasterVertex* vertices, void*, int, const Kivo::PolyTexture*, const Kivo::PolyColor*) {
  gDrawn.push_back({gCurrentIndex, {vertices[0], vertices[1], vertices[2]}});
}

// Puts a recording rasterizer in every slot, so the tests see what each triangle would draw.
class PolygonFill : public ::testing::Test {
protected:
  // As long as the table itself: the largest index in these tests is 0x7F, which needs 128 slots.
  // SetUp and TearDown copy whole arrays, so the two lengths have to stay equal.
  Kivo::SpanRasterizer saved[128];
  void SetUp() override {
    std::copy(std::begin(Kivo::gSpanRasterizers), std::end(Kivo::gSpanRasterizers), saved);
    std::fill(std::begin(Kivo::gSpanRasterizers), std::end(Kivo::gSpanRasterizers), &Record);
    gDrawn.clear();
  }
  // The table is shared by the whole process, and IsEmptyInThisEngine expects nulls in it. Leaving
  // Record behind would make that test depend on the order in which tests run.
  void TearDown() override { std::copy(std::begin(saved), std::end(saved), Kivo::gSpanRasterizers); }
};

// Converts to 16.16 by scaling and truncating toward zero: 13.5 becomes 884736. The multiplier is
// a power of two, so the halves and whole numbers used here convert exactly.
int Fixed(float v) {
  return static_cast<int>(v * 65536.0f);
}

// Walks until a null pointer, so the list must be terminated; the count returned by the clipper is
// not consulted here.
std::vector<std::pair<float, float>> Points(const PolyVertex* const* list) {
  std::vector<std::pair<float, float>> out;
  for (int i = 0; list[i] != nullptr; ++i) {
    out.emplace_back(list[i]->x, list[i]->y);
  }
  return out;
}

} // namespace

TEST(PolygonFillTable, IsEmptyInThisEngine) {
  for (Kivo::SpanRasterizer entry : Kivo::gSpanRasterizers) {
    EXPECT_EQ(entry, nullptr);
  }
}

// The format supplies the bits above 0x1F and the features the ones below: 0x888 adds 0x20, 0x565
// adds 0x40, 0x555 adds 0x60, while 0x8888 and the unknown 0x1234 add nothing. So 0x888 with 0x1B
// gives 0x20 | 0x1B = 0x3B.
TEST(PolygonFillTable, IndexIsFormatBitsOrFeatures) {
  struct Case {
    int format, features, index;
  } cases[] = {
      {0x8888, 0x10, 0x10}, {0x888, 0x1B, 0x3B}, {0x565, 0x02, 0x42}, {0x555, 0x1F, 0x7F}, {0x1234, 3, 3}};
  for (const Case& c : cases) {
    EXPECT_EQ(Kivo::SelectSpanRasterizer(c.features, nullptr, 0, nullptr, nullptr, c.format, nullptr),
              c.index);
  }
}

// Vertices come in strip order: top left, top right, bottom left, bottom right. Taking the second
// triangle in list order (TR, BL, BR) would turn it the other way round from the first, so its
// last two vertices are expected swapped.
TEST_F(PolygonFill, StripKeepsOneWinding) {
  const PolyVertex v[4] = {{0, 0, 0, 0, 0}, {10, 0, 1, 0, 0}, {0, 10, 0, 1, 0}, {10, 10, 1, 1, 0}};
  Kivo::FillClippedPolygon(Rect(0, 0, 100, 100), Color::White, v, 4, nullptr, nullptr, 400, 0x8888, false,
                           false);
  ASSERT_EQ(gDrawn.size(), 2u);
  // (TL, TR, BL) then (TR, BR, BL).
  const float expected[2][3][2] = {{{0, 0}, {10, 0}, {0, 10}}, {{10, 0}, {10, 10}, {0, 10}}};
  for (int t = 0; t < 2; ++t) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(gDrawn[static_cast<std::size_t>(t)].v[k].x, Fixed(expected[t][k][0])) << t << "," << k;
      EXPECT_EQ(gDrawn[static_cast<std::size_t>(t)].v[k].y, Fixed(expected[t][k][1])) << t << "," << k;
    }
  }
  // Two vertices make no triangle, so nothing may be drawn. Without the clear, the two triangles
  // from the first fill would still be in the list.
  gDrawn.clear();
  Kivo::FillClippedPolygon(Rect(0, 0, 100, 100), Color::White, v, 2, nullptr, nullptr, 400, 0x8888, false,
                           false);
  EXPECT_TRUE(gDrawn.empty());
}

// The clip range is 0 to 9 on both axes, both ends included. In the pentagon case the long side
// runs along x + y = 16, so it meets x = 9 at y = 7 and y = 9 at x = 7. The comparison is ordered,
// so each expected list also fixes the vertex at which the output starts.
TEST(PolygonClip, Cases) {
  struct Case {
    const char* name;
    PolyVertex tri[3];
    std::vector<std::pair<float, float>> expected;
  } cases[] = {
      {"inside", {{2, 2}, {8, 2}, {2, 8}}, {{2, 2}, {8, 2}, {2, 8}}},
      {"left of the clip", {{-9, 1}, {-5, 1}, {-7, 5}}, {}},
      {"below the clip", {{1, 20}, {5, 20}, {3, 25}}, {}},
      // Right edge inclusive at x = 9.
      {"across the right edge", {{5, 0}, {13, 0}, {5, 8}}, {{5, 0}, {9, 0}, {9, 4}, {5, 8}}},
      {"corner cut into a pentagon", {{4, 4}, {12, 4}, {4, 12}}, {{4, 4}, {9, 4}, {9, 7}, {7, 9}, {4, 9}}},
      {"covering the whole rect", {{-10, -10}, {40, -10}, {-10, 40}}, {{9, 0}, {9, 9}, {0, 9}, {0, 0}}},
  };
  for (const Case& c : cases) {
    const PolyVertex* tri[3] = {&c.tri[0], &c.tri[1], &c.tri[2]};
    // The extra slot leaves room for the null pointer that Points looks for after the last vertex.
    const PolyVertex* out[Kivo::kMaxClipVertices + 1];
    int n = Kivo::ClipPolygonToRect(tri, out, 0, 9, 0, 9);
    EXPECT_EQ(n, static_cast<int>(c.expected.size())) << c.name;
    // The array starts uninitialised, so it is read only when the clipper reports vertices; an
    // empty result is not assumed to carry a terminator.
    if (n > 0) {
      auto got = Points(out);
      ASSERT_EQ(got.size(), c.expected.size()) << c.name;
      for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].first, c.expected[i].first, 1e-4f) << c.name << " " << i;
        EXPECT_NEAR(got[i].second, c.expected[i].second, 1e-4f) << c.name << " " << i;
      }
    }
  }
}

// The weight is measured from the outside vertex: at x = 15 it is (20 - 15) / 20 = 0.25, so y =
// 0.25 * 10 = 2.5 and u = 1 - 0.25 = 0.75. The clipped coordinate itself is compared exactly,
// since it must equal the edge and not a rounded neighbour of it.
TEST(PolygonClip, CrossingInterpolatesFromTheOutsideVertex) {
  PolyVertex outside{20, 0, 1.0f, 0.5f, 0xFF0000FFu};
  PolyVertex inside{0, 10, 0.0f, 0.0f, 0x00FF00FFu};
  PolyVertex out;
  Kivo::LerpClipVertexAtX(outside, inside, out, 15);
  EXPECT_EQ(out.x, 15.0f);
  EXPECT_FLOAT_EQ(out.y, 2.5f);
  EXPECT_FLOAT_EQ(out.u, 0.75f);
  EXPECT_FLOAT_EQ(out.v, 0.375f);
  // t = 0.25 per byte, truncated: FF->00 gives 191, 00->FF gives 63.
  EXPECT_EQ(out.color, 0xBF3F00FFu);
  // Halfway down, (5 - 0) / 10 = 0.5, so x falls from 20 to 10.
  Kivo::LerpClipVertexAtY(outside, inside, out, 5);
  EXPECT_EQ(out.y, 5.0f);
  EXPECT_FLOAT_EQ(out.x, 10.0f);
}

// The long side runs along x + y = 14 and the limits are 0 to 9, which leaves (0,2), (9,2), (9,5),
// (5,9) and (0,9). Five vertices give 5 - 2 = 3 triangles. Each starts at the same vertex, and its
// second vertex is the third of the triangle before, so the fan has no gaps.
TEST_F(PolygonFill, PentagonIsFannedIntoThreeTriangles) {
  // A triangle clipped by two edges of the rect leaves five vertices.
  const PolyVertex v[3] = {{-5, 2}, {12, 2}, {-5, 19}};
  Kivo::FillClippedPolygon(Rect(0, 0, 10, 10), Color::White, v, 3, nullptr, nullptr, 40, 0x8888, false,
                           false);
  ASSERT_EQ(gDrawn.size(), 3u);
  for (const FillDrawn& d : gDrawn) {
    EXPECT_EQ(d.v[0].x, gDrawn[0].v[0].x);
    EXPECT_EQ(d.v[0].y, gDrawn[0].v[0].y);
  }
  EXPECT_EQ(gDrawn[1].v[1].x, gDrawn[0].v[2].x);
  EXPECT_EQ(gDrawn[2].v[1].x, gDrawn[1].v[2].x);
}

// The 4 x 4 source part is centred on (16, 16), so its corner lies 2 pixels up and left, less
// another half pixel: 13.5 on both axes. Texture coordinates arrive in texels as 16.16, running
// from 4 to 4 + 4 = 8 across the part.
TEST_F(PolygonFill, MatrixBlitSetsUpTexturedTriangles) {
  KivoTest::FakeImageRegistry app;
  auto src = KivoTest::MakeFilled(&app, 8, 4, 0x80FFFFFFu);
  auto dst = KivoTest::MakeFilled(&app, 32, 32, 0xFF000000u);
  Kivo::Matrix3x3 identity;
  dst->BlitTransformed(src.get(), 16, 16, identity, Rect(0, 0, 32, 32), Color::White, 0, Rect(4, 0, 4, 4),
                       false);
  ASSERT_EQ(gDrawn.size(), 2u);
  const RasterVertex& tl = gDrawn[0].v[0];
  EXPECT_EQ(tl.x, Fixed(16 - 2 - 0.5f));
  EXPECT_EQ(tl.y, Fixed(16 - 2 - 0.5f));
  // u: 4 / 8 of the 8-texel width in 16.16.
  EXPECT_EQ(tl.u, 4 * 65536);
  EXPECT_EQ(tl.v, 0);
  EXPECT_EQ(gDrawn[0].v[1].u, 8 * 65536);
}

// Each row names the one slot its fill must reach. Having a source gives 0x10, a source with alpha
// adds 0x08, a colour other than white 0x02 and vertex colours 0x04; the format bits come on top.
// The fifth row is thus 0x60 | 0x02 = 0x62.
TEST_F(PolygonFill, FeaturesFollowSourceColourAndFormat) {
  KivoTest::FakeImageRegistry app;
  auto opaque = KivoTest::MakeFilled(&app, 4, 4, 0xFFFFFFFFu);
  auto clear = KivoTest::MakeFilled(&app, 4, 4, 0x00FFFFFFu);
  const PolyVertex v[3] = {{1, 1}, {3, 1}, {1, 3}};
  struct Case {
    Kivo::MemoryImage* source;
    Color color;
    bool linear, vertexColors;
    int format, index;
  } cases[] = {
      {opaque.get(), Color::White, false, false, 0x8888, 0x10},
      {clear.get(), Color::White, false, false, 0x8888, 0x18},
      {opaque.get(), Color(1, 2, 3), true, false, 0x888, 0x20 | 0x1B},
      {nullptr, Color::White, false, true, 0x565, 0x44},
      {nullptr, Color(9, 9, 9, 9), false, false, 0x555, 0x62},
  };
  for (const Case& c : cases) {
    gDrawn.clear();
    // Starting at -1 makes 0 mean exactly one call: a fill that misses the slot leaves -1, and a
    // second triangle would give 1.
    int seen = -1;
    // Hides the fixture's member of the same name on purpose of scope: this copy holds the table
    // full of Record, while the member must keep the entries from before the test for TearDown.
    Kivo::SpanRasterizer saved[128];
    std::copy(std::begin(Kivo::gSpanRasterizers), std::end(Kivo::gSpanRasterizers), saved);
    std::fill(std::begin(Kivo::gSpanRasterizers), std::end(Kivo::gSpanRasterizers), nullptr);
    // A lambda converts to a function pointer only if it captures nothing, so the counter is
    // reached through a static. It is pointed at the new local on each pass, because the previous
    // one no longer exists.
    static int* sSeen;
    sSeen = &seen;
    Kivo::gSpanRasterizers[c.index] = [](const RasterVertex*, void*, int, const Kivo::PolyTexture*,
                                         const Kivo::PolyColor*) { ++*sSeen; };
    std::uint32_t pixels[16] = {};
    Kivo::FillClippedPolygon(Rect(0, 0, 4, 4), c.color, v, 3, c.source, pixels, 16, c.format, c.linear,
                             c.vertexColors);
    EXPECT_EQ(seen, 0) << std::hex << c.index;
    std::copy(std::begin(saved), std::end(saved), Kivo::gSpanRasterizers);
  }
}

// No triangle count is asserted, since dropping a bad triangle is as acceptable as clipping it.
// Whatever does get drawn has to lie within 0 to 9: values such as 1e30 do not fit a 16.16 int,
// and converting them would be undefined.
TEST_F(PolygonFill, NonFiniteAndHugeVerticesAreClippedOrDropped) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const PolyVertex v[5] = {{nan, 0}, {1e30f, 1e30f}, {-1e30f, 5}, {5, -1e30f}, {nan, nan}};
  Kivo::FillClippedPolygon(Rect(0, 0, 10, 10), Color::White, v, 5, nullptr, nullptr, 40, 0x8888, false, true);
  for (const FillDrawn& d : gDrawn) {
    for (const RasterVertex& r : d.v) {
      EXPECT_GE(r.x, 0);
      EXPECT_LE(r.x, 9 * 65536);
      EXPECT_GE(r.y, 0);
      EXPECT_LE(r.y, 9 * 65536);
    }
  }
}
