// A flush that repeats the previous one but for a few draws renders only what those draws touch,
// and gives the pixels of rendering it whole.
#include "platform/d3d7/Rasterizer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace d3d7;

namespace {

constexpr int kReuseWidth = 160;
constexpr int kReuseHeight = 120;

// The raster description points into the texel vector, so a copied instance would go on using the
// first one's texels.
struct ReuseTexture {
  std::vector<std::uint32_t> texels;
  RasterTexture raster;
  ReuseTexture(int size, unsigned seed, std::uint32_t alphaMask, std::uint64_t version)
      : texels(std::size_t(size) * size) {
    std::minstd_rand rng(seed);
    for (auto& t : texels) {
      // The generator stays below 2^31, so the top bit comes from the mask alone. Mask 0x7F000000
      // gives alpha 0x7F throughout, and 0xC0000000 gives 0xC0 to 0xFF.
      t = static_cast<std::uint32_t>(rng()) | alphaMask;
    }
    raster = {texels.data(), size, size, size};
    raster.version = version;
    raster.opaque = alphaMask == 0xFF000000u;
  }
};

struct ReuseSprite {
  float x, y, size;
  int texture;
  std::uint32_t color = 0xFFFFFFFF;
};

// An opaque background under sprites that blend, as a screen of the game draws.
struct ReuseScene {
  bool background = true;
  float backgroundHeight = kReuseHeight;
  std::vector<ReuseSprite> sprites;
};

class FrameReuse : public testing::Test {
protected:
  FrameReuse()
      : textures{ReuseTexture(64, 1, 0xFF000000u, 11), ReuseTexture(16, 2, 0x7F000000u, 12),
                 ReuseTexture(16, 3, 0xC0000000u, 13)} {}

  // The permission is shared by the process, so it is restored even when a test fails while it is
  // off.
  void TearDown() override { AllowFrameReuse(true); }

  static ReuseScene Base() {
    ReuseScene scene;
    // Two rows of six, 25 pixels apart with sizes 16, 20 and 24, so no sprites overlap and each
    // one's damage stands alone. Textures 1 and 2 alternate; 0 is the background.
    for (int i = 0; i < 12; ++i) {
      scene.sprites.push_back(ReuseSprite{static_cast<float>(8 + (i % 6) * 25),
                                          static_cast<float>(10 + (i / 6) * 55),
                                          16.0f + static_cast<float>(i % 3) * 4, 1 + i % 2});
    }
    return scene;
  }

  void Draw(Rasterizer& r, const ReuseScene& scene) {
    RasterState s;
    s.clipRight = kReuseWidth;
    s.clipBottom = kReuseHeight;
    s.stage[0].colorOp = s.stage[0].alphaOp = TexOp::Modulate;
    s.stage[0].colorArg2 = s.stage[0].alphaArg2 = TexArg::Diffuse;
    s.stage[0].addressU = s.stage[0].addressV = Address::Clamp;
    s.stage[0].magFilter = s.stage[0].minFilter = Filter::Linear;
    s.blendEnable = true;
    s.srcBlend = BlendFactor::SrcAlpha;
    s.destBlend = BlendFactor::InvSrcAlpha;
    auto quad = [&](float x0, float y0, float x1, float y1, const ReuseTexture& t, std::uint32_t color) {
      s.stage[0].texture = &t.raster;
      r.SetState(s);
      auto v = [&](float x, float y, float u, float w) {
        RasterVertex out;
        // Moves the edges half a pixel back so that a quad starting at 8 covers pixel 8 first and
        // texels line up with pixel centres.
        out.x = x - 0.5f;
        out.y = y - 0.5f;
        out.u[0] = u;
        out.v[0] = w;
        out.diffuse = color;
        return out;
      };
      r.DrawTriangle(v(x0, y0, 0, 0), v(x0, y1, 0, 1), v(x1, y0, 1, 0));
      r.DrawTriangle(v(x0, y1, 0, 1), v(x1, y0, 1, 0), v(x1, y1, 1, 1));
    };
    if (scene.background) {
      quad(0, 0, kReuseWidth, scene.backgroundHeight, textures[0], 0xFFFFFFFF);
    }
    for (const ReuseSprite& sprite : scene.sprites) {
      quad(sprite.x, sprite.y, sprite.x + sprite.size, sprite.y + sprite.size, textures[sprite.texture],
           sprite.color);
    }
  }

  // A deferred rasterizer drawing into `pixels`.
  static void Aim(Rasterizer& r, std::vector<std::uint32_t>& pixels, bool reuse) {
    // The target is used through a raw pointer, so the vector must not be resized while the
    // rasterizer draws into it.
    r.SetTarget({reinterpret_cast<std::uint8_t*>(pixels.data()), kReuseWidth, kReuseHeight, kReuseWidth * 4,
                 TargetFormat::X8R8G8B8});
    r.SetDeferred(true);
    r.SetFrameReuse(reuse);
  }

  // The scene drawn whole by a rasterizer that reuses nothing, onto `start`.
  std::vector<std::uint32_t> Whole(const ReuseScene& scene, std::vector<std::uint32_t> start) {
    Rasterizer r;
    Aim(r, start, false);
    Draw(r, scene);
    r.Flush();
    return start;
  }

  ReuseTexture textures[3];
};

// Sums the rectangles one by one, so any overlap would count twice.
std::int64_t Area(const std::vector<RasterRect>& rects) {
  std::int64_t area = 0;
  for (const RasterRect& r : rects) {
    area += static_cast<std::int64_t>(r.right - r.left) * (r.bottom - r.top);
  }
  return area;
}

TEST_F(FrameReuse, ASecondFlushRendersOnlyWhatChangedAndGivesTheWholePicture) {
  const struct Case {
    const char* name;
    std::function<void(ReuseScene&, ReuseTexture*)> change;
    bool partial;
    std::int64_t maxArea; // damage of the second flush at most (bands of rows take whole spans)
    bool kept = true;     // whether the second flush's jobs are kept for the next to compare with
  } cases[] = {
      {"nothing changed", [](ReuseScene&, ReuseTexture*) {}, true, 0},
      {"a sprite moved", [](ReuseScene& s, ReuseTexture*) { s.sprites[3].x += 7; }, true, 2 * 30 * 30},
      {"a sprite tinted", [](ReuseScene& s, ReuseTexture*) { s.sprites[8].color = 0xFF80FF80; }, true,
       30 * 30},
      {"a sprite added",
       [](ReuseScene& s, ReuseTexture*) {
         // Put in the middle, this moves every later draw one place along. The small limit holds
         // only if the shifted but equal draws are still recognised as unchanged.
         s.sprites.insert(s.sprites.begin() + 2, ReuseSprite{70, 40, 20, 2});
       },
       true, 30 * 30},
      {"a sprite removed", [](ReuseScene& s, ReuseTexture*) { s.sprites.erase(s.sprites.begin() + 5); }, true,
       30 * 30},
      {"a texture's texels changed",
       [](ReuseScene&, ReuseTexture* t) {
         t[2].texels[40] ^= 0x00FFFFFF;
         // The new version is what announces the changed texel. The texture is used in both rows
         // of sprites, hence the limit of 64 full-width rows.
         t[2].raster.version = 99;
       },
       true, kReuseWidth * 64},
      {"a texture of unknown version", [](ReuseScene&, ReuseTexture* t) { t[2].raster.version = 0; }, true,
       kReuseWidth * 64},
      {"no opaque background", [](ReuseScene& s, ReuseTexture*) { s.background = false; }, true,
       kReuseWidth * kReuseHeight, false},
      {"the background seen through",
       [](ReuseScene& s, ReuseTexture*) {
         // A translucent sprite over the entire target touches every pixel, so the damage may be
         // the whole picture while the flush still counts as partial.
         s.sprites.push_back(ReuseSprite{0, 0, 200, 1});
       },
       true, kReuseWidth * kReuseHeight},
  };
  for (const Case& c : cases) {
    // The cases share the textures, and two of them alter this version, so it is put back for the
    // next one.
    textures[2].raster.version = 13;
    ReuseScene scene = Base();
    std::vector<std::uint32_t> pixels(std::size_t(kReuseWidth) * kReuseHeight, 0xFF102030u);
    // A new rasterizer has no earlier flush to compare with, which is why its first one must cover
    // everything.
    Rasterizer r;
    Aim(r, pixels, true);
    Draw(r, scene);
    r.Flush();
    EXPECT_EQ(Area(r.FlushedDamage()), std::int64_t(kReuseWidth) * kReuseHeight)
        << c.name << ": the first flush is whole";
    // Without an opaque background, sprites blend over what was there before. The whole drawing
    // used for comparison must therefore start from the same pixels as the second flush.
    const std::vector<std::uint32_t> before = pixels;
    c.change(scene, textures);
    const std::uint64_t partials = PartialFlushCount();
    Draw(r, scene);
    r.Flush();
    // The counter keeps running between cases, so its difference is checked. A flush with no
    // damage still counts as partial.
    EXPECT_EQ(PartialFlushCount() - partials, c.partial ? 1u : 0u) << c.name;
    EXPECT_LE(Area(r.FlushedDamage()), c.maxArea) << c.name;
    EXPECT_TRUE(pixels == Whole(scene, before)) << c.name;
    // Outside the damage nothing moved.
    for (int y = 0; y < kReuseHeight; ++y) {
      for (int x = 0; x < kReuseWidth; ++x) {
        bool inside = false;
        for (const RasterRect& d : r.FlushedDamage()) {
          // Rectangles include left and top but not right and bottom.
          inside = inside || (x >= d.left && x < d.right && y >= d.top && y < d.bottom);
        }
        const std::size_t i = std::size_t(y) * kReuseWidth + x;
        if (!inside && pixels[i] != before[i]) {
          ADD_FAILURE() << c.name << ": pixel " << x << "," << y << " changed outside the damage";
          // Ends the outer loop too, so a case reports one stray pixel and not thousands.
          y = kReuseHeight;
          break;
        }
      }
    }
    const std::vector<std::uint32_t> second = pixels;
    const std::uint64_t thirdPartials = PartialFlushCount();
    Draw(r, scene);
    r.Flush();
    // Repeating the flush shows whether the second one was remembered. Where its jobs were not
    // kept, this one has to be drawn whole.
    EXPECT_EQ(PartialFlushCount() - thirdPartials, c.kept ? 1u : 0u) << c.name << ": the same flush again";
    EXPECT_TRUE(pixels == Whole(scene, second)) << c.name;
  }
}

TEST_F(FrameReuse, WritesOfOthersAreDrawnAgainAndAnUnknownTargetIsDrawnWhole) {
  for (bool known : {true, false}) {
    const ReuseScene scene = Base();
    std::vector<std::uint32_t> pixels(std::size_t(kReuseWidth) * kReuseHeight, 0);
    Rasterizer r;
    Aim(r, pixels, true);
    Draw(r, scene);
    r.Flush();
    const std::vector<std::uint32_t> drawn = pixels;
    // Somebody else paints a box between the flushes.
    for (int y = 50; y < 70; ++y) {
      for (int x = 100; x < 130; ++x) {
        pixels[std::size_t(y) * kReuseWidth + x] = 0xFFFF00FFu;
      }
    }
    if (known) {
      // Reporting the box lets the next flush stay partial although the scene itself is unchanged.
      // When the extent is not known, everything has to be drawn again.
      r.TargetChangedElsewhere(RasterRect{100, 50, 130, 70});
    } else {
      r.TargetReplacedElsewhere();
    }
    const std::uint64_t partials = PartialFlushCount();
    Draw(r, scene);
    r.Flush();
    EXPECT_EQ(PartialFlushCount() - partials, known ? 1u : 0u);
    // The opaque background covers the target, so redrawing must remove every trace of the painted
    // box.
    EXPECT_EQ(pixels, drawn) << (known ? "the box drawn over" : "drawn whole");
    if (known) {
      // The box is 30 by 20 pixels; the limit of 40 by 32 leaves some room around it, but far less
      // than the whole target.
      EXPECT_LE(Area(r.FlushedDamage()), 40 * 32);
    }
  }
}

TEST_F(FrameReuse, WritesBelowEveryDrawAreKeptAsTheyAre) {
  ReuseScene scene;
  scene.backgroundHeight = 60;
  scene.sprites.push_back(ReuseSprite{10, 10, 20, 1});
  std::vector<std::uint32_t> pixels(std::size_t(kReuseWidth) * kReuseHeight, 0);
  Rasterizer r;
  Aim(r, pixels, true);
  Draw(r, scene);
  r.Flush();
  for (int y = 100; y < 110; ++y) {
    pixels[std::size_t(y) * kReuseWidth + 5] = 0xFFFF00FFu;
  }
  // This strip is damage, but the background ends at row 60 and nothing draws there. The flush
  // must leave these pixels alone, neither clearing them nor restoring old ones.
  r.TargetChangedElsewhere(RasterRect{5, 100, 6, 110});
  scene.sprites[0].x += 4;
  const std::vector<std::uint32_t> before = pixels;
  Draw(r, scene);
  r.Flush();
  EXPECT_EQ(pixels, Whole(scene, before));
  EXPECT_EQ(pixels[std::size_t(105) * kReuseWidth + 5], 0xFFFF00FFu) << "no draw reaches it";
}

TEST_F(FrameReuse, AProcessThatForbidsReuseDrawsWholeAndTheCheckFindsNoDifference) {
  ReuseScene scene = Base();
  std::vector<std::uint32_t> pixels(std::size_t(kReuseWidth) * kReuseHeight, 0);
  Rasterizer r;
  Aim(r, pixels, true);
  // Turns on the rasterizer's own comparison. Its mismatch counter keeps running, so the value
  // from before the loop is the one to compare with.
  CheckFrameReuse(true);
  const std::uint64_t mismatches = FrameReuseMismatches();
  for (int frame = 0; frame < 6; ++frame) {
    // Forbids reuse in frames 1 and 4.
    AllowFrameReuse(frame % 3 != 1);
    scene.sprites[static_cast<std::size_t>(frame)].y += 3;
    const std::uint64_t partials = PartialFlushCount();
    Draw(r, scene);
    r.Flush();
    // Frames 2, 3 and 5 are partial. Frame 2 directly follows a whole one, so frames drawn with
    // reuse forbidden must still be remembered for comparison.
    EXPECT_EQ(PartialFlushCount() - partials, (frame > 0 && frame % 3 != 1) ? 1u : 0u) << frame;
  }
  CheckFrameReuse(false);
  EXPECT_EQ(FrameReuseMismatches(), mismatches);
  // Starting from zeros is enough here, since the opaque background hides whatever earlier frames
  // left behind.
  EXPECT_EQ(pixels, Whole(scene, std::vector<std::uint32_t>(pixels.size(), 0)));
}

} // namespace
