/*
 * Draws triangles with the software rasterizer into plain memory and checks the pixels that come
 * out. A test makes a canvas and usually a texture, binds the target and a state, draws, and then
 * reads the canvas directly. The expected pixels come either from arithmetic done in the test or
 * from a second rasterizer that takes the general or the plain path over the same input. Pixel
 * centres lie at whole coordinates, so a quad meant to cover whole pixels is shifted by half a
 * pixel. Targets and states carry raw pointers, so canvases and textures have to outlive the
 * drawing.
 */
#include "platform/d3d7/Rasterizer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

using namespace d3d7;

namespace {

// Owns its pixels as 32-bit values, row after row without padding, so whole canvases can be
// compared as vectors.
struct Canvas {
  int width;
  int height;
  std::vector<std::uint32_t> pixels;
  Canvas(int w, int h, std::uint32_t fill = 0) : width(w), height(h), pixels(std::size_t(w) * h, fill) {}
  // The target points into the vector, so the canvas must stay alive and keep its size while a
  // rasterizer draws to it. The pitch is in bytes: a canvas 100 pixels wide gives 400.
  RasterTarget Target() {
    return {reinterpret_cast<std::uint8_t*>(pixels.data()), width, height, width * 4, TargetFormat::X8R8G8B8};
  }
  std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

// The raster member points into the texels of the same object. A copy would still point at the
// storage of the texture it came from, so tests pass on the address or a reference of raster
// instead of copying.
struct Texture {
  std::vector<std::uint32_t> texels;
  RasterTexture raster;
  Texture(int w, int h) : texels(std::size_t(w) * h) { raster = {texels.data(), w, h, w}; }
  std::uint32_t& At(int x, int y) { return texels[std::size_t(y) * raster.width + x]; }
};

// Gives a state whose clip rectangle is the whole target and whose first stage multiplies texel
// and vertex colour. White vertices therefore leave the texel unchanged. No texture is set here:
// callers either set one or disable the colour operation to draw in the vertex colour alone.
RasterState BaseState(int w, int h) {
  RasterState s;
  s.clipRight = w;
  s.clipBottom = h;
  s.stage[0].colorOp = TexOp::Modulate;
  s.stage[0].alphaOp = TexOp::Modulate;
  s.stage[0].colorArg2 = TexArg::Diffuse;
  s.stage[0].alphaArg2 = TexArg::Diffuse;
  s.stage[0].addressU = s.stage[0].addressV = Address::Clamp;
  s.stage[0].magFilter = s.stage[0].minFilter = Filter::Linear;
  return s;
}

// A 64x64 state that goes through both addressings, both filters and four blends as `round` counts.
RasterState RoundState(int round, const RasterTexture* texture) {
  // Bit 0 of the round picks the addressing, bit 1 the filter and bits 2 and 3 the blend, so 16
  // consecutive rounds give all combinations. Round 13 is binary 1101: wrap, point filter and
  // blend 3.
  RasterState s = BaseState(64, 64);
  s.stage[0].texture = texture;
  s.stage[0].addressU = s.stage[0].addressV = (round & 1) ? Address::Wrap : Address::Clamp;
  s.stage[0].magFilter = s.stage[0].minFilter = (round & 2) ? Filter::Linear : Filter::Point;
  const int blend = (round >> 2) % 4;
  // Blend 0 is opaque, 1 mixes by source alpha, 2 adds the source scaled by its alpha and 3 adds
  // it unscaled. With blend 0 the factors below are still filled in but blending is off.
  s.blendEnable = blend != 0;
  s.srcBlend = blend == 3 ? BlendFactor::One : BlendFactor::SrcAlpha;
  s.destBlend = blend == 1 ? BlendFactor::InvSrcAlpha : BlendFactor::One;
  return s;
}

// Both coordinate sets get the same u and v. They are passed as they are, not multiplied by q;
// with q equal to 1 at all three corners the interpolation is plainly linear.
RasterVertex V(float x, float y, float u, float v, std::uint32_t color = 0xFFFFFFFF, float q = 1) {
  RasterVertex r;
  r.x = x;
  r.y = y;
  r.q = q;
  r.u[0] = r.u[1] = u;
  r.v[0] = r.v[1] = v;
  r.diffuse = color;
  return r;
}

// A quad drawn as the device draws a strip: (0, 1, 2) and (1, 2, 3).
void Quad(Rasterizer& r, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
          std::uint32_t color = 0xFFFFFFFF) {
  // The corners are top left, bottom left, top right and bottom right, and the two triangles share
  // the edge from b to c. They wind in opposite directions, so a state that culls one winding
  // would lose half of the quad.
  RasterVertex a = V(x0, y0, u0, v0, color), b = V(x0, y1, u0, v1, color), c = V(x1, y0, u1, v0, color),
               d = V(x1, y1, u1, v1, color);
  r.DrawTriangle(a, b, c);
  r.DrawTriangle(b, c, d);
}

// A fixed seed gives the same texels on each run. Alpha is random too, which matters to the tests
// that blend.
void FillRandom(Texture& t, unsigned seed) {
  std::mt19937 rng(seed);
  for (auto& texel : t.texels) {
    texel = rng();
  }
}

} // namespace

TEST(Rasterizer, OneToOneQuadReproducesTexelsWithEveryFilterAndPath) {
  Texture tex(64, 32);
  FillRandom(tex, 1);
  for (bool generic : {false, true}) {
    for (Filter filter : {Filter::Point, Filter::Linear}) {
      Canvas canvas(100, 60, 0xFF123456);
      Rasterizer r;
      r.SetTarget(canvas.Target());
      r.SetForceGeneric(generic);
      RasterState s = BaseState(100, 60);
      s.stage[0].texture = &tex.raster;
      s.stage[0].magFilter = s.stage[0].minFilter = filter;
      r.SetState(s);
      // 37 x 23 texels of the 64 x 32 texture at (11, 7), as the engine's quads place them.
      Quad(r, 11 - 0.5f, 7 - 0.5f, 11 + 37 - 0.5f, 7 + 23 - 0.5f, 0, 0, 37 / 64.0f, 23 / 32.0f);
      for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 100; ++x) {
          // The right and bottom bounds are exclusive: 11 + 37 = 48 and 7 + 23 = 30. Pixels
          // outside must keep the fill colour, which catches a quad that is one row or column too
          // large.
          const bool inside = x >= 11 && x < 48 && y >= 7 && y < 30;
          const std::uint32_t expected = inside ? tex.At(x - 11, y - 7) : 0xFF123456;
          ASSERT_EQ(canvas.At(x, y), expected) << x << "," << y << " generic " << generic;
        }
      }
    }
  }
}

TEST(Rasterizer, TilesAndFansCoverEveryPixelExactlyOnce) {
  // Additive ONE/ONE with colour 1 counts how often each pixel is written.
  Canvas canvas(97, 83, 0);
  Rasterizer r;
  r.SetTarget(canvas.Target());
  RasterState s = BaseState(97, 83);
  // With the stage disabled the vertex colour is written directly, so each covering triangle adds
  // exactly 1 to each of the four channels.
  s.stage[0].colorOp = TexOp::Disable;
  s.blendEnable = true;
  s.srcBlend = BlendFactor::One;
  s.destBlend = BlendFactor::One;
  r.SetState(s);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> jitter(-0.45f, 0.45f);
  // Tile seams at fractional and exact positions, including pixel centres.
  std::vector<float> xs = {-3.0f}, ys = {-2.5f};
  for (float x = 5.0f; x < 95; x += 9.0f) {
    // The third interior seam and each third one after it stay exact: 23, 50 and 77, which are
    // pixel centres. There the fill rule alone decides which neighbour owns the column. The others
    // move by up to 0.45 of a pixel.
    xs.push_back(x + (xs.size() % 3 == 0 ? 0.0f : jitter(rng)));
  }
  xs.push_back(100.0f);
  for (float y = 4.5f; y < 80; y += 7.0f) {
    // Here every second seam stays exact, starting with 11.5, halfway between two rows of pixel
    // centres. The first and last values of both lists lie outside the canvas, so the outer tiles
    // are clipped.
    ys.push_back(y + (ys.size() % 2 == 0 ? 0.0f : jitter(rng)));
  }
  ys.push_back(90.0f);
  for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
      Quad(r, xs[i], ys[j], xs[i + 1], ys[j + 1], 0, 0, 1, 1, 0x01010101);
    }
  }
  for (int y = 0; y < 83; ++y) {
    for (int x = 0; x < 97; ++x) {
      // A gap between tiles would leave 0 and an overlap would give 0x02020202, so this one value
      // rules out both.
      ASSERT_EQ(canvas.At(x, y), 0x01010101u) << x << "," << y;
    }
  }

  // A fan of thin triangles around an off-centre point covers a disc-like polygon once.
  Canvas fan(64, 64, 0);
  r.SetTarget(fan.Target());
  // The state keeps its clip of 97 x 83, larger than this target. The ring spans about 2.3 to 60.3
  // across and 3.7 to 57.7 down, so it stays inside the 64 x 64 pixels anyway.
  r.SetState(s);
  const int spokes = 37;
  std::vector<RasterVertex> ring;
  for (int i = 0; i < spokes; ++i) {
    const float angle = 6.2831853f * i / spokes;
    ring.push_back(V(31.3f + 29.0f * std::cos(angle), 30.7f + 27.0f * std::sin(angle), 0, 0, 0x01010101));
  }
  const RasterVertex centre = V(29.77f, 33.1f, 0, 0, 0x01010101);
  for (int i = 0; i < spokes; ++i) {
    // The remainder closes the fan: the last triangle joins point 36 to point 0. Neighbouring
    // triangles share a spoke, and pixels along it must belong to one of them alone.
    r.DrawTriangle(centre, ring[i], ring[(i + 1) % spokes]);
  }
  int covered = 0;
  for (std::uint32_t p : fan.pixels) {
    ASSERT_TRUE(p == 0 || p == 0x01010101u) << std::hex << p;
    covered += p != 0;
  }
  // The loop above also accepts pixels that were never drawn, so the area needs its own check. The
  // ellipse has about 3.14 * 29 * 27 = 2460 pixels, and the polygon inside it slightly fewer.
  EXPECT_GT(covered, 2000);
}

TEST(Rasterizer, TopLeftRuleOnEdgesThroughPixelCentres) {
  struct Case {
    float x0, y0, x1, y1;
    int left, top, right, bottom; // covered pixels [left, right) x [top, bottom)
  };
  // A centre exactly on a left or top edge counts as inside, one on a right or bottom edge as
  // outside. In the third case x runs from 0.99 to 3.01 and takes the centres 1, 2 and 3, while y
  // runs from 1.01 to 2.99 and takes 2 alone.
  const Case cases[] = {
      {1.0f, 1.0f, 3.0f, 3.0f, 1, 1, 3, 3},     // edges on centres: left and top in, right and bottom out
      {0.5f, 0.5f, 2.5f, 2.5f, 1, 1, 3, 3},     // edges between centres
      {0.99f, 1.01f, 3.01f, 2.99f, 1, 2, 4, 3}, // just beyond on each side
      {2.0f, 2.0f, 2.0f, 5.0f, 0, 0, 0, 0},     // zero width
  };
  for (const Case& c : cases) {
    Canvas canvas(8, 8, 0);
    Rasterizer r;
    r.SetTarget(canvas.Target());
    RasterState s = BaseState(8, 8);
    s.stage[0].colorOp = TexOp::Disable;
    r.SetState(s);
    Quad(r, c.x0, c.y0, c.x1, c.y1, 0, 0, 1, 1, 0xFFFFFFFF);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const bool in = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
        EXPECT_EQ(canvas.At(x, y), in ? 0xFFFFFFFFu : 0u) << c.x0 << " at " << x << "," << y;
      }
    }
  }
}

TEST(Rasterizer, BlendModesAndModulationGiveExactValues) {
  struct Case {
    bool blend;
    BlendFactor src, dst;
    std::uint32_t texel, diffuse, background, expected;
  };
  // Alpha is blended with the same factors as the colours: in the first case 128 * 128 / 255 + 255
  // * 127 / 255 is about 64 + 127 = 191, or 0xBF. The second case gets its half alpha from the
  // vertex instead of the texel and must end the same. In the first modulation case green is 64 *
  // 128 / 255, about 32, or 0x20.
  const Case cases[] = {
      // Half red over blue: 255*128/255 and 255*127/255.
      {true, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha, 0x80FF0000, 0xFFFFFFFF, 0xFF0000FF, 0xBF80007F},
      {true, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha, 0xFFFF0000, 0x80FFFFFF, 0xFF0000FF, 0xBF80007F},
      {true, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha, 0x00FFFFFF, 0xFFFFFFFF, 0xFF0000FF, 0xFF0000FF},
      {true, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha, 0xFF102030, 0xFFFFFFFF, 0xFF0000FF, 0xFF102030},
      // Additive saturates per channel.
      {true, BlendFactor::SrcAlpha, BlendFactor::One, 0x80808080, 0xFFFFFFFF, 0xFF404040, 0xFF808080},
      {true, BlendFactor::SrcAlpha, BlendFactor::One, 0xFFF0F0F0, 0xFFFFFFFF, 0xFF404040, 0xFFFFFFFF},
      {true, BlendFactor::One, BlendFactor::One, 0xFF404040, 0xFFFFFFFF, 0xFF404040, 0xFF808080},
      // Modulation: rounded products, white leaves the texel.
      {false, BlendFactor::One, BlendFactor::Zero, 0xFF8040FF, 0x80FF8001, 0, 0x80802001},
      {false, BlendFactor::One, BlendFactor::Zero, 0x12345678, 0xFFFFFFFF, 0, 0x12345678},
      {true, BlendFactor::Zero, BlendFactor::One, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF445566, 0xFF445566},
  };
  for (bool generic : {false, true}) {
    for (const Case& c : cases) {
      Texture tex(4, 4);
      // A texture of a single colour makes the result independent of the filter and the
      // coordinates, so what is left to test is the modulation and the blend.
      std::fill(tex.texels.begin(), tex.texels.end(), c.texel);
      Canvas canvas(8, 8, c.background);
      Rasterizer r;
      r.SetTarget(canvas.Target());
      r.SetForceGeneric(generic);
      RasterState s = BaseState(8, 8);
      s.stage[0].texture = &tex.raster;
      s.blendEnable = c.blend;
      s.srcBlend = c.src;
      s.destBlend = c.dst;
      r.SetState(s);
      Quad(r, -0.5f, -0.5f, 7.5f, 7.5f, 0, 0, 1, 1, c.diffuse);
      EXPECT_EQ(canvas.At(3, 3), c.expected)
          << std::hex << c.texel << " " << c.diffuse << " generic " << generic;
    }
  }
}

TEST(Rasterizer, ClampAndWrapAddressing) {
  Texture tex(4, 1);
  const std::uint32_t texels[4] = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004};
  std::copy(texels, texels + 4, tex.texels.begin());
  for (Address mode : {Address::Clamp, Address::Wrap}) {
    Canvas canvas(12, 1, 0);
    Rasterizer r;
    r.SetTarget(canvas.Target());
    RasterState s = BaseState(12, 1);
    s.stage[0].texture = &tex.raster;
    s.stage[0].addressU = s.stage[0].addressV = mode;
    s.stage[0].magFilter = s.stage[0].minFilter = Filter::Point;
    r.SetState(s);
    // u from -1 to 2 over 12 pixels: one texel per pixel, starting 4 texels left of the texture.
    Quad(r, -0.5f, -0.5f, 11.5f, 0.5f, -1, 0, 2, 1);
    for (int x = 0; x < 12; ++x) {
      const int texel = x - 4;
      // The texel index runs from -4 to 7. The remainder of a negative number is negative in C++,
      // so 8 is added first. Pixel 1 asks for texel -3: clamping gives texel 0, wrapping gives 5 %
      // 4 = 1.
      const int expected = mode == Address::Clamp ? std::clamp(texel, 0, 3) : (texel + 8) % 4;
      EXPECT_EQ(canvas.At(x, 0), texels[expected]) << x;
    }
  }
}

TEST(Rasterizer, LinearFilterWeightsInEighthTexels) {
  // Two texels, black and white, stretched over 8 pixels: pixel x samples at (x + 0.5) / 4 - 0.5.
  Texture tex(2, 1);
  tex.texels = {0xFF000000, 0xFFFFFFFF};
  // Assigning to a vector may move its storage, so the pointer in raster is taken again.
  tex.raster.texels = tex.texels.data();
  for (Address mode : {Address::Clamp, Address::Wrap}) {
    for (bool generic : {false, true}) {
      Canvas canvas(8, 1, 0);
      Rasterizer r;
      r.SetTarget(canvas.Target());
      r.SetForceGeneric(generic);
      RasterState s = BaseState(8, 1);
      s.stage[0].texture = &tex.raster;
      s.stage[0].addressU = s.stage[0].addressV = mode;
      r.SetState(s);
      Quad(r, -0.5f, -0.5f, 7.5f, 0.5f, 0, 0, 1, 1);
      for (int x = 0; x < 8; ++x) {
        const double pos = (x + 0.5) / 4.0 - 0.5;
        // The position is negative for the first two pixels, so it needs floor: a cast would round
        // towards zero and choose the wrong pair of texels.
        int i0 = static_cast<int>(std::floor(pos));
        // Positions are odd multiples of an eighth, so the weight is a whole number of 256ths and
        // the cast loses nothing. Pixel 0 lies at -0.375, which gives texel -1 and weight 160.
        const int weight = static_cast<int>((pos - i0) * 256);
        auto texel = [&](int i) {
          if (mode == Address::Clamp) {
            i = std::clamp(i, 0, 1);
          } else {
            i = (i + 2) % 2;
          }
          return i == 0 ? 0 : 255;
        };
        // Adding 128 before the shift rounds to nearest. For pixel 0 with wrapping, texel -1 is
        // the white one: (255 * 96 + 0 * 160 + 128) >> 8 = 96. With clamping both texels are black
        // and the result is 0.
        const int value = (texel(i0) * (256 - weight) + texel(i0 + 1) * weight + 128) >> 8;
        EXPECT_EQ(canvas.At(x, 0) & 0xFF, static_cast<std::uint32_t>(value))
            << x << " wrap " << (mode == Address::Wrap);
      }
    }
  }
}

TEST(Rasterizer, PerspectiveCorrectInterpolation) {
  // A horizontal strip whose right end is four times farther away: u is linear in u*q and q.
  Texture tex(256, 1);
  for (int i = 0; i < 256; ++i) {
    // The low byte of a texel is its own index, so a drawn pixel tells which texel was sampled.
    tex.At(i, 0) = 0xFF000000u | static_cast<std::uint32_t>(i);
  }
  Canvas canvas(64, 1, 0);
  Rasterizer r;
  r.SetTarget(canvas.Target());
  RasterState s = BaseState(64, 1);
  s.stage[0].texture = &tex.raster;
  s.stage[0].magFilter = s.stage[0].minFilter = Filter::Point;
  r.SetState(s);
  const float qRight = 0.25f;
  RasterVertex a = V(-0.5f, -0.5f, 0, 0), b = V(-0.5f, 0.5f, 0, 1),
               c = V(63.5f, -0.5f, 1, 0, 0xFFFFFFFF, qRight), d = V(63.5f, 0.5f, 1, 1, 0xFFFFFFFF, qRight);
  r.DrawTriangle(a, b, c);
  r.DrawTriangle(b, c, d);
  for (int x = 0; x < 64; x += 7) {
    const double t = (x + 0.5) / 64.0;
    // Pixel 28 has t = 0.445, which gives u = 0.111 / 0.666 = 0.167 and texel 42. Interpolating u
    // without q would give texel 114, far beyond the tolerance of one texel below.
    const double u = (t * qRight) / ((1 - t) + t * qRight);
    const int expected = static_cast<int>(u * 256);
    EXPECT_NEAR(static_cast<int>(canvas.At(x, 0) & 0xFF), expected, 1) << x;
  }
}

TEST(Rasterizer, GouraudColourAndHugeTrianglesThroughTheGuardBand) {
  Canvas canvas(16, 16, 0);
  Rasterizer r;
  r.SetTarget(canvas.Target());
  RasterState s = BaseState(16, 16);
  s.stage[0].colorOp = TexOp::Disable;
  r.SetState(s);
  // Red rises from 0 at x = -0.5 to 255 at x = 15.5 over a triangle pair far larger than the target.
  const float far = 1.0e7f;
  const float slope = 255.0f / 16.0f;
  RasterVertex a = V(-0.5f, -far, 0, 0, 0xFF000000), b = V(-0.5f, far, 0, 0, 0xFF000000),
               c = V(15.5f, -far, 0, 0, 0xFFFF0000), d = V(15.5f, far, 0, 0, 0xFFFF0000);
  r.DrawTriangle(a, b, c);
  r.DrawTriangle(b, c, d);
  for (int y = 0; y < 16; y += 5) {
    for (int x = 0; x < 16; ++x) {
      // Pixel 0 gives 0.5 * 15.94, rounded to 8, and pixel 15 gives 15.5 * 15.94, rounded to 247.
      // One step of difference is allowed for the interpolation.
      const int expected = static_cast<int>(std::lround((x + 0.5) * slope));
      const int red = static_cast<int>((canvas.At(x, y) >> 16) & 0xFF);
      EXPECT_NEAR(red, expected, 1) << x << "," << y;
      EXPECT_EQ(canvas.At(x, y) >> 24, 0xFFu);
    }
  }
}

TEST(Rasterizer, SpecialisedRoutinesMatchTheGeneralOne) {
  // Textures one texel wide or tall, and two wide, take their own paths in the eight-pixel spans.
  const int sizes[][2] = {{32, 16}, {1, 8}, {2, 4}, {8, 1}};
  std::minstd_rand rng(11);
  std::uniform_real_distribution<float> pos(-10.0f, 74.0f);
  std::uniform_real_distribution<float> uv(-1.5f, 2.5f);
  for (int round = 0; round < 64 + 16 * 3; ++round) {
    // The first 64 rounds use the 32 x 16 texture, and each of the three small sizes then gets 16
    // rounds, enough for all combinations of RoundState. Round 80 gives 1 + 16 / 16 = 2, the 2 x 4
    // texture.
    const int* size = sizes[round < 64 ? 0 : 1 + (round - 64) / 16];
    Texture tex(size[0], size[1]);
    FillRandom(tex, 3 + round);
    RasterState s = RoundState(round, (round % 5 == 0) ? nullptr : &tex.raster);
    // One specialised rasterizer per instruction set, against the general routine.
    Canvas general(64, 64, 0xFF204060);
    std::vector<Canvas> fast;
    std::vector<std::unique_ptr<Rasterizer>> rfs;
    for (SimdLevel level : {SimdLevel::Plain, SimdLevel::Sse2, SimdLevel::Avx2}) {
      // The levels are ordered, so those above what this processor offers are left out and the
      // test still runs with the rest.
      if (level <= DetectSimdLevel()) {
        fast.emplace_back(64, 64, 0xFF204060);
        rfs.push_back(std::make_unique<Rasterizer>());
        rfs.back()->SetSimdLevel(level);
      }
    }
    for (std::size_t k = 0; k < rfs.size(); ++k) {
      // Targets are taken after the vector of canvases has stopped growing, so no canvas is moved
      // once its pixel pointer has been handed out.
      rfs[k]->SetTarget(fast[k].Target());
      rfs[k]->SetState(s);
    }
    Rasterizer rg;
    rg.SetTarget(general.Target());
    rg.SetForceGeneric(true);
    rg.SetState(s);
    for (int i = 0; i < 6; ++i) {
      const std::uint32_t colors[4] = {0xFFFFFFFF, 0x80FFFFFF,
                                       static_cast<std::uint32_t>(rng()) | 0x01000000u,
                                       static_cast<std::uint32_t>(rng())};
      RasterVertex v[3];
      const bool gouraud = i % 2 == 1;
      for (auto& vert : v) {
        // The language does not fix the order in which these arguments draw their random numbers,
        // so vertices may differ between compilers. All rasterizers get the same three vertices,
        // so the comparison still holds. Odd triangles have a colour per corner, even ones a
        // single colour.
        vert = V(pos(rng), pos(rng), uv(rng), uv(rng),
                 gouraud ? static_cast<std::uint32_t>(rng()) * 2654435761u : colors[i % 4]);
        if (round % 3 == 0) {
          // Every third round varies q between 0.25 and 2.23, so the perspective path is compared
          // as well as the linear one.
          vert.q = 0.25f + (rng() % 100) / 50.0f;
        }
      }
      for (auto& rf : rfs) {
        rf->DrawTriangle(v[0], v[1], v[2]);
      }
      rg.DrawTriangle(v[0], v[1], v[2]);
    }
    for (std::size_t k = 0; k < fast.size(); ++k) {
      ASSERT_EQ(fast[k].pixels, general.pixels) << "round " << round << ", instruction set " << k;
    }
  }
}

// Quads placed texel for texel (whole-pixel offsets, no turn, no scale) take their own routines:
// reaching over the texture's edges, clamped and wrapped, under every blend and colour, they give
// the general routine's pixels on every instruction set.
TEST(Rasterizer, TexelForTexelQuadsMatchTheGeneralRoutine) {
  Texture tex(32, 16);
  FillRandom(tex, 9);
  // Alpha below 64 becomes 0, alpha above 160 becomes 255, and values from 64 to 160 stay partial.
  for (auto& texel : tex.texels) {
    const std::uint32_t alpha = texel >> 24;
    // Runs of clear and opaque texels as pictures have them, between partial ones.
    texel = (texel & 0x00FFFFFF) | (alpha < 64 ? 0u : alpha > 160 ? 0xFF000000u : texel & 0xFF000000u);
  }
  struct Place {
    float x, y; // the quad's top-left pixel
    int u, v;   // the texel there
    int w, h;   // its size in pixels
  };
  // The third place starts left of the canvas and is larger than the 32 x 16 texture. The fourth
  // starts at texel (-4, -2), and the fifth runs from column 28 to 41, past the right edge.
  const Place places[] = {{3, 2, 0, 0, 32, 16},    {10, 20, 5, 3, 19, 9},   {-6, 30, 0, 0, 45, 20},
                          {40, 1, -4, -2, 20, 12}, {1, 40, 28, 10, 13, 11}, {50, 50, 0, 0, 3, 2}};
  for (int round = 0; round < 32; ++round) {
    RasterState s = RoundState(round, &tex.raster);
    const std::uint32_t colors[] = {0xFFFFFFFF, 0x80FFFFFF, 0xC0FF8040};
    // The index is 0 to 2: one comes from the second half of the rounds and one from rounds
    // divisible by three. Round 18 gets 1 + 1 = 2, the tinted colour, while round 3 gets 1.
    const std::uint32_t color = colors[(round >> 4) % 2 + (round % 3 == 0 ? 1 : 0)];
    auto draw = [&](Rasterizer& r) {
      r.SetState(s);
      for (const Place& p : places) {
        Quad(r, p.x - 0.5f, p.y - 0.5f, p.x + p.w - 0.5f, p.y + p.h - 0.5f, p.u / 32.0f, p.v / 16.0f,
             (p.u + p.w) / 32.0f, (p.v + p.h) / 16.0f, color);
      }
      // One picture as three strips split at fractions of a pixel, as a grid of a picture's parts
      // places them: slopes a rounding off, still texel for texel.
      for (int k = 0; k < 3; ++k) {
        // The middle strip runs from 40.67 to 51.33 and its u from 10.67 / 32 to 21.33 / 32, so
        // pixel 41 still samples texel 11.
        const float a = 30 + 32.0f * k / 3, b = 30 + 32.0f * (k + 1) / 3;
        Quad(r, a - 0.5f, 36 - 0.5f, b - 0.5f, 36 + 16 - 0.5f, (a - 30) / 32.0f, 0, (b - 30) / 32.0f, 1,
             color);
      }
    };
    Canvas general(64, 64, 0xFF204060);
    Rasterizer rg;
    rg.SetTarget(general.Target());
    rg.SetForceGeneric(true);
    draw(rg);
    for (SimdLevel level : {SimdLevel::Plain, SimdLevel::Sse2, SimdLevel::Avx2}) {
      if (level > DetectSimdLevel()) {
        continue;
      }
      Canvas fast(64, 64, 0xFF204060);
      Rasterizer rf;
      rf.SetSimdLevel(level);
      rf.SetTarget(fast.Target());
      draw(rf);
      ASSERT_EQ(fast.pixels, general.pixels) << "round " << round << ", level " << static_cast<int>(level);
    }
  }
}

TEST(Rasterizer, SixteenBitTargetsAndCulling) {
  std::vector<std::uint16_t> pixels(16, 0);
  // The pitch of 8 bytes is four pixels of two bytes each.
  RasterTarget target{reinterpret_cast<std::uint8_t*>(pixels.data()), 4, 4, 8, TargetFormat::R5G6B5};
  Rasterizer r;
  r.SetTarget(target);
  RasterState s = BaseState(4, 4);
  s.stage[0].colorOp = TexOp::Disable;
  s.cull = Cull::CounterClockwise;
  r.SetState(s);
  // Clockwise on the screen (y down): drawn. Counter-clockwise: culled.
  r.DrawTriangle(V(-0.5f, -0.5f, 0, 0, 0xFFFF8040), V(3.5f, -0.5f, 0, 0, 0xFFFF8040),
                 V(-0.5f, 3.5f, 0, 0, 0xFFFF8040));
  // The 8-bit channels are cut down to 5, 6 and 5 bits: 0xFF gives 31, 0x80 gives 32 and 0x40
  // gives 8.
  EXPECT_EQ(pixels[0], (31 << 11) | (0x80 >> 2) << 5 | (0x40 >> 3));
  r.DrawTriangle(V(3.5f, 3.5f, 0, 0, 0xFF0000FF), V(3.5f, -0.5f, 0, 0, 0xFF0000FF),
                 V(-0.5f, 3.5f, 0, 0, 0xFF0000FF));
  // The culled triangle covers the bottom right corner, so that pixel would be blue had it been
  // drawn.
  EXPECT_EQ(pixels[15], 0);
  s.blendEnable = true;
  s.srcBlend = BlendFactor::SrcAlpha;
  s.destBlend = BlendFactor::InvSrcAlpha;
  s.cull = Cull::None;
  r.SetState(s);
  r.DrawTriangle(V(-0.5f, -0.5f, 0, 0, 0x800000FF), V(3.5f, -0.5f, 0, 0, 0x800000FF),
                 V(-0.5f, 3.5f, 0, 0, 0x800000FF));
  // Red 255 * 127 / 255 = 127 -> 15; green 130 * 127 / 255 = 65 -> 16; blue 66 * 127 / 255 + 128 -> 161
  // -> 20.
  EXPECT_EQ(pixels[0], (15 << 11) | (16 << 5) | 20);
}

namespace {

// Rotated, tinted, alpha-blended and additive quads with clears and state changes between them,
// over a target taller than several bands and wider than the eight-pixel spans.
void DrawMixedScene(Rasterizer& r, const RasterTexture& big, const RasterTexture& small, int w, int h) {
  // The generator is seeded anew on each call, so repeated calls draw the same scene. The
  // comparison of levels and thread counts depends on this.
  std::minstd_rand rng(7);
  std::uniform_real_distribution<float> pos(-40.0f, static_cast<float>(w) + 40.0f);
  r.Clear(0, 0, w, h, 0xFF141428);
  for (int i = 0; i < 90; ++i) {
    RasterState s = BaseState(w, h);
    // Kind 0 is opaque, 1 and 3 mix by alpha, 2 and 5 add the source scaled by alpha and 4 adds it
    // unscaled. Kind 5 uses the small texture.
    const int kind = i % 6;
    s.stage[0].texture = kind == 5 ? &small : &big;
    s.stage[0].addressU = s.stage[0].addressV = (i % 4 == 1) ? Address::Wrap : Address::Clamp;
    s.stage[0].magFilter = s.stage[0].minFilter = (i % 7 == 3) ? Filter::Point : Filter::Linear;
    s.blendEnable = kind != 0;
    s.srcBlend = kind == 4 ? BlendFactor::One : BlendFactor::SrcAlpha;
    s.destBlend = (kind == 2 || kind == 4 || kind == 5) ? BlendFactor::One : BlendFactor::InvSrcAlpha;
    // Every ninth quad is clipped on the left and at the bottom, so a changed clip rectangle must
    // stay with its own quad.
    s.clipLeft = (i % 9 == 0) ? 13 : 0;
    s.clipBottom = (i % 9 == 0) ? h - 21 : h;
    r.SetState(s);
    const float cx = pos(rng), cy = pos(rng) * h / w;
    const float size = 8.0f + static_cast<float>(rng() % 120);
    const float angle = static_cast<float>(rng() % 360) * 0.01745f;
    // These are half the side turned by the angle. Sides run from 8 to 127 pixels, and many quads
    // reach over the edges of the target.
    const float c = std::cos(angle) * size / 2, n = std::sin(angle) * size / 2;
    const std::uint32_t colors[4] = {0xFFFFFFFF, 0x9FFFFFFF,
                                     0xC0FF8040 ^ (static_cast<std::uint32_t>(rng()) & 0x3F3F3F), 0};
    const std::uint32_t color = colors[i % 3];
    const float du = (i % 4 == 1) ? 1.75f : 1.0f;
    RasterVertex v[4] = {V(cx - c + n, cy - n - c, 0, 0, color), V(cx + c + n, cy + n - c, du, 0, color),
                         V(cx - c - n, cy - n + c, 0, du, color), V(cx + c - n, cy + n + c, du, du, color)};
    // Two opposite corners get other colours, so these quads take the path that interpolates
    // colour.
    if (i % 11 == 5) {
      v[3].diffuse = 0x80FF0000;
      v[0].diffuse = 0xFF00FF80;
    }
    r.DrawTriangle(v[0], v[1], v[2]);
    r.DrawTriangle(v[1], v[2], v[3]);
    if (i == 45) {
      // This clear has to cover the quads up to number 45 and lie under the later ones, also when
      // the drawing is queued and split among threads.
      r.Clear(w / 4, h / 3, w / 2, h / 2, 0xFF808000);
    }
  }
}

} // namespace

TEST(Rasterizer, EverySimdLevelAndThreadCountGivesThePlainPixels) {
  const int w = 203, h = 150;
  Texture big(128, 128), small(16, 16);
  FillRandom(big, 5);
  FillRandom(small, 6);
  Canvas plain(w, h);
  {
    // The reference is drawn at the plain level in the rasterizer's initial mode and read without
    // a flush.
    Rasterizer r;
    r.SetSimdLevel(SimdLevel::Plain);
    r.SetTarget(plain.Target());
    DrawMixedScene(r, big.raster, small.raster, w, h);
  }
  const SimdLevel best = DetectSimdLevel();
  for (SimdLevel level : {SimdLevel::Plain, SimdLevel::Sse2, SimdLevel::Avx2}) {
    if (level > best) {
      continue;
    }
    for (int threads : {1, 2, 5}) {
      for (bool deferred : {false, true}) {
        SetRasterThreads(threads);
        // The scene starts by clearing the whole target, so this fill cannot reach the final
        // pixels. It serves to show that a deferred scene has not touched the canvas yet.
        Canvas canvas(w, h, 0x12345678);
        Rasterizer r;
        r.SetSimdLevel(level);
        EXPECT_EQ(r.GetSimdLevel(), level);
        r.SetDeferred(deferred);
        r.SetTarget(canvas.Target());
        DrawMixedScene(r, big.raster, small.raster, w, h);
        EXPECT_EQ(r.HasPending(), deferred);
        if (deferred) {
          EXPECT_EQ(canvas.At(w / 2, h / 2), 0x12345678u) << "nothing is drawn before the flush";
        }
        // The states and vertices of the scene are gone by now, while the textures and the canvas
        // still exist. Without deferring nothing is pending, and the flush must change nothing.
        r.Flush();
        EXPECT_FALSE(r.HasPending());
        ASSERT_EQ(canvas.pixels, plain.pixels)
            << "level " << static_cast<int>(level) << ", " << threads << " threads, deferred " << deferred;
      }
    }
  }
  // The thread count is set by a free function and not per rasterizer, so it is put back to 0 at
  // the end.
  SetRasterThreads(0);
}
