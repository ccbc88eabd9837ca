// Game sprites: hit tests by opaque pixels or by the quad, their keys, the silhouette, and the
// sparkles that glint over opaque pixels.
#include "../scenekinds/SceneKindsSupport.h"
#include "SceneFxSupport.h"

#include "render/DDImage.h"
#include "render/DrawMode.h"
#include "render/Graphics.h"
#include "scene/GameRandom.h"
#include "scene/HitTestImage.h"
#include "scene/sObjGameSprite.h"
#include "scene/TextTable.h"

namespace {

// Checks game sprites against small generated pictures, without a real screen. The fixture
// registers the pictures in the global resource table and seeds the random generator before a
// test, then empties the resource and text tables after it. Item turns a picture key and extra
// keys into a ready sprite by way of ApplyProperties. Draws go to a recorder, so the tests can
// count them and see which image came first. Two orders matter: BuildMaskImage has to come before
// ShowMask, and InitSparkles and StartSparkles before Update can place a sparkle.
constexpr std::uint32_t kRed = 0xFFFF0000u;

class GameSprites : public ::testing::Test {
protected:
  void SetUp() override {
    // A fixed seed makes the sparkle places and lifetimes repeat, which the count of placed
    // sparkles below relies on.
    SeedRand(5);
    // Left half opaque red, right half transparent.
    halves = AddResource("halves", Picture(10, 10, [](int x, int) { return x < 5 ? kRed : 0x00FF0000u; }));
    solid = AddResource("solid", Picture(12, 12, [](int, int) { return kRed; }));
    clear = AddResource("clear", Picture(8, 8, [](int, int) { return 0u; }));
    // Width and height differ, so the half sizes 3 and 2 show whether the sparkle quad mixes up
    // its axes.
    glint = AddResource("glint", Picture(6, 4, [](int, int) { return 0xFFFFFFFFu; }));
  }
  void TearDown() override {
    // The tables are globals and outlive the fixture, so entries left here would be found by the
    // next test.
    gResourceRecords.clear();
    gTexts.clear();
  }
  // A game sprite of the picture at (100, 100) with extra keys.
  std::unique_ptr<sObjGameSprite> Item(const std::string& key, PropertyList extra = {}) {
    auto item = std::make_unique<sObjGameSprite>();
    item->properties = {{"_keyImg", key}};
    item->properties.insert(item->properties.end(), extra.begin(), extra.end());
    // The quad stays 10 units wide whatever the picture's size.
    item->quad = Square(100.0f, 100.0f, 10.0f);
    item->ApplyProperties();
    return item;
  }

  Kivo::Image* halves = nullptr;
  Kivo::Image* solid = nullptr;
  Kivo::Image* clear = nullptr;
  Kivo::Image* glint = nullptr;
};

// Rows follow each other without padding, so (3, 8) in a picture 12 wide is element 8 * 12 + 3 =
// 99. There is no range check; the caller keeps x and y inside.
std::uint32_t PixelOf(Kivo::DDImage& image, int x, int y) {
  return image.GetBits()[y * image.GetWidth() + x];
}

// The software blend rounds opaque white down by a step or two.
bool IsWhite(std::uint32_t pixel) {
  // Alpha has to be exactly 255, while a colour channel may lie up to 7 below it.
  return (pixel >> 24) == 0xFF && ((pixel >> 16) & 0xFF) >= 0xF8 && ((pixel >> 8) & 0xFF) >= 0xF8 &&
         (pixel & 0xFF) >= 0xF8;
}

} // namespace

TEST_F(GameSprites, HitOnAnOpaquePixelAndMissedOnATransparentOneInsideTheQuad) {
  auto item = Item("halves");
  EXPECT_TRUE(item->IsHitAt(102.0f, 105.0f));
  // The offset (4.9, 9.9) falls in column 4, the last opaque one, and row 9, the last row.
  EXPECT_TRUE(item->IsHitAt(104.9f, 109.9f));
  EXPECT_FALSE(item->IsHitAt(107.0f, 105.0f)) << "inside the quad, on a transparent pixel";
  EXPECT_FALSE(item->IsHitAt(99.5f, 105.0f));
  EXPECT_FALSE(item->IsHitAt(102.0f, 110.0f)) << "y equal to the height";

  // With _iVertex set, the point that just missed on a transparent pixel counts as a hit, and only
  // the quad's edge limits it.
  auto byQuad = Item("halves", {{"_iVertex", "1"}});
  EXPECT_TRUE(byQuad->quadHit);
  EXPECT_TRUE(byQuad->IsHitAt(107.0f, 105.0f));
  EXPECT_FALSE(byQuad->IsHitAt(111.0f, 105.0f));

  // Here the points are relative to the picture. Cutting -0.5 to an integer would give the opaque
  // column 0, so a negative value has to be refused before it is converted.
  struct Case {
    float x, y;
    bool hit;
  } cases[] = {{0, 0, true},      {4.99f, 9.99f, true}, {5, 0, false}, {10, 0, false},
               {-0.5f, 0, false}, {0, -1, false},       {0, 10, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(HitTestImage(halves, {c.x, c.y}), c.hit) << c.x << ", " << c.y;
  }
  EXPECT_FALSE(HitTestImage(nullptr, {0, 0}));
}

TEST_F(GameSprites, KeysAndTheStateLoadingResets) {
  // The text has to be in the table before the sprite that names its key applies its properties.
  gTexts.push_back({"itemKey", "Old lamp"});
  // The two flags read their values differently: "2" leaves _iStatic off, while "yes" turns
  // _iVertex on. A group that is not a number becomes 0.
  struct Case {
    PropertyList keys;
    bool quadHit, isStatic;
    int group;
  } cases[] = {
      {{{"_iVertex", "0"}, {"_iStatic", "2"}}, false, false, 0},
      {{{"_iVertex", "1"}, {"_iStatic", "1"}, {"_iGroup", "3"}}, true, true, 3},
      {{{"_iVertex", "yes"}, {"_iGroup", "x"}}, true, false, 0},
  };
  for (const Case& c : cases) {
    auto item = Item("solid", c.keys);
    EXPECT_EQ(item->quadHit, c.quadHit);
    EXPECT_EQ(item->isStatic, c.isStatic);
    EXPECT_EQ(item->group, c.group);
  }
  auto item = Item("solid", {{"_keyText", "itemKey"}});
  EXPECT_EQ(item->title, "Old lamp");
  EXPECT_EQ(item->image, solid);
  // Values other than the defaults, so that the second ApplyProperties has something to reset.
  item->gameState = 4;
  item->gameFlag = true;
  item->savedQuad = Square(1, 2, 3);
  item->ApplyProperties();
  EXPECT_EQ(item->gameState, 0);
  EXPECT_FALSE(item->gameFlag);
  EXPECT_EQ(item->savedQuad.corners[0].y, 2.0f) << "the mini-games' own copy stays";
}

TEST_F(GameSprites, TheSilhouetteIsAWhiteShapeWithABlackRimDrawnInsteadOfThePicture) {
  auto item = Item("solid");
  // Without a built silhouette the request is refused, so Draw never has to show a mask that does
  // not exist.
  item->ShowMask(true);
  EXPECT_FALSE(item->showMask) << "no silhouette yet";
  item->BuildMaskImage();
  ASSERT_NE(item->maskImage, nullptr);
  Kivo::DDImage& mask = *item->maskImage;
  ASSERT_EQ(mask.GetWidth(), 12);
  EXPECT_TRUE(IsWhite(PixelOf(mask, 6, 6))) << std::hex << PixelOf(mask, 6, 6);
  EXPECT_EQ(PixelOf(mask, 0, 0), 0xFF000000u);
  EXPECT_EQ(PixelOf(mask, 11, 5), 0xFF000000u);
  // Column 3 and row 8 are already white, so the rim takes at most three pixels at the left and at
  // the bottom.
  EXPECT_TRUE(IsWhite(PixelOf(mask, 3, 8)));

  auto halfItem = Item("halves");
  halfItem->BuildMaskImage();
  EXPECT_EQ(PixelOf(*halfItem->maskImage, 8, 5) >> 24, 0u) << "transparent stays transparent";
  EXPECT_EQ(PixelOf(*halfItem->maskImage, 0, 5), 0xFF000000u);

  // A picture smaller than the rim: no shrunken shape to draw, only the black one.
  AddResource("tiny", Picture(3, 3, [](int, int) { return kRed; }));
  auto tiny = Item("tiny");
  tiny->BuildMaskImage();
  ASSERT_NE(tiny->maskImage, nullptr);
  EXPECT_EQ(PixelOf(*tiny->maskImage, 1, 1), 0xFF000000u);

  // The same call as at the start now takes effect, because the mask exists.
  item->ShowMask(true);
  EXPECT_TRUE(item->showMask);
  DrawRecorder target;
  Kivo::Graphics g(&target);
  item->Draw(&g);
  ASSERT_EQ(target.draws.size(), 1u);
  EXPECT_EQ(target.draws[0].image, item->maskImage.get());
  // While a key-frame animation runs, the picture is drawn.
  item->animations.emplace_back();
  // The pointer goes into the vector, so it is taken after emplace_back, which may move the
  // elements. showMask is still on, and the animation wins over it.
  item->currentAnimation = &item->animations[0];
  item->Draw(&g);
  ASSERT_EQ(target.draws.size(), 2u);
  EXPECT_EQ(target.draws[1].image, solid);

  item->currentAnimation = nullptr;
  // The mask and its flag go together; a flag left on would refer to a released image.
  item->ReleaseResources();
  EXPECT_EQ(item->maskImage, nullptr);
  EXPECT_FALSE(item->showMask);
}

TEST_F(GameSprites, SparklesGlintOverOpaquePixelsAndFade) {
  auto item = Item("halves");
  // With both durations at 0.5 the timer total is certain, whatever the random generator gives.
  item->InitSparkles(6, 0.5f, 0.5f);
  ASSERT_EQ(item->sparkles.size(), 6u);
  for (const Sparkle& s : item->sparkles) {
    EXPECT_FLOAT_EQ(s.timer.total, 0.5f);
    EXPECT_EQ(s.alpha, 0);
  }
  item->StartSparkles(nullptr);
  EXPECT_FALSE(item->sparklesOn);
  item->StartSparkles(glint);
  ASSERT_TRUE(item->sparklesOn);
  for (int i = 0; i < 30; ++i) {
    item->Update(i);
  }
  int placed = 0;
  for (const Sparkle& s : item->sparkles) {
    // A sparkle without a running timer has found no opaque pixel yet, so its position means
    // nothing.
    if (!s.timer.IsRunning()) {
      continue;
    }
    ++placed;
    EXPECT_LT(s.x, 105.0f) << "on the opaque half";
    EXPECT_FLOAT_EQ(s.quad.corners[0].x, s.x - 3.0f);
    EXPECT_FLOAT_EQ(s.quad.corners[2].y, s.y + 2.0f);
    // Alpha falls in a straight line and is truncated: at half the life, 0.5 * 255 = 127.5 gives
    // 127.
    EXPECT_EQ(s.alpha, static_cast<int>((1.0f - s.timer.Progress()) * 255.0f));
  }
  EXPECT_GT(placed, 3);

  // A first life lasts between 0.3 and 1 times the total.
  auto fresh = Item("solid");
  fresh->InitSparkles(20, 1.0f, 1.0f);
  fresh->StartSparkles(glint);
  // One update has to place all 20, since a sparkle still waiting would fail the lower bound.
  fresh->Update(0);
  for (const Sparkle& s : fresh->sparkles) {
    EXPECT_GE(s.timer.remaining, 0.3f);
    EXPECT_LE(s.timer.remaining, 1.0f);
  }

  DrawRecorder target;
  Kivo::Graphics g(&target);
  item->Draw(&g);
  // One draw for the picture and one for each running sparkle; those still waiting add none.
  ASSERT_EQ(target.draws.size(), 1u + static_cast<std::size_t>(placed));
  EXPECT_EQ(target.draws[0].image, halves);
  EXPECT_EQ(target.draws[1].image, glint);
  EXPECT_EQ(target.draws[1].drawMode, Kivo::DRAWMODE_ADDITIVE);
  // If the additive mode stayed on, whatever is drawn next would be added to the screen too.
  EXPECT_EQ(g.GetDrawMode(), Kivo::DRAWMODE_NORMAL);

  item->StopSparkles();
  // A second InitSparkles replaces the old set, so six become two and not eight.
  item->InitSparkles(2, 0.1f, 0.2f);
  EXPECT_EQ(item->sparkles.size(), 2u);
  target.draws.clear();
  item->Draw(&g);
  EXPECT_EQ(target.draws.size(), 1u) << "stopped sparkles are not drawn";

  // A fully transparent sprite never shows one: every sparkle keeps trying.
  auto empty = Item("clear");
  empty->InitSparkles(4, 0.2f, 0.4f);
  empty->StartSparkles(glint);
  for (int i = 0; i < 100; ++i) {
    empty->Update(i);
  }
  for (const Sparkle& s : empty->sparkles) {
    EXPECT_FALSE(s.timer.IsRunning());
    EXPECT_EQ(s.alpha, 0);
  }
}
