/*
 * Exercises the image base class without a pixel backend, along with the frame tables of an
 * animation. Outline drawing is observed through a subclass that records the fills it receives, so
 * the test sees the exact rectangles and their order. The other tests set public fields directly
 * and then call one or a few methods, so each result follows from those fields alone.
 */
#include "render/Image.h"
#include "render/ImageAnimation.h"
#include <climits>

#include <gtest/gtest.h>

#include <climits>
#include <vector>

using Kivo::Color;
using Kivo::Image;
using Kivo::ImageAnimation;
using Kivo::Rect;

namespace {

class FillRecorder : public Image {
public:
  std::vector<Rect> fills;
  void FillRect(const Rect& rect, const Color&, int) override { fills.push_back(rect); }
};

} // namespace

TEST(ImageBase, DrawRectIsFourFillsCoveringOneMorePixel) {
  struct Case {
    Rect rect;
    // The order is part of the check: top, bottom, left, right. For 10, 20, 5, 3 the outline
    // covers 6 columns and 4 rows; rows 20 and 23 run full width, and the sides take just rows 21
    // and 22 between them.
    std::vector<Rect> expected;
  } cases[] = {
      {Rect(10, 20, 5, 3), {Rect(10, 20, 6, 1), Rect(10, 23, 6, 1), Rect(10, 21, 1, 2), Rect(15, 21, 1, 2)}},
      // Height 0: top and bottom are the same row, the sides fill nothing.
      {Rect(0, 0, 4, 0), {Rect(0, 0, 5, 1), Rect(0, 0, 5, 1), Rect(0, 1, 1, -1), Rect(4, 1, 1, -1)}},
      {Rect(1, 1, 2, 1), {Rect(1, 1, 3, 1), Rect(1, 2, 3, 1), Rect(1, 2, 1, 0), Rect(3, 2, 1, 0)}},
  };
  for (const Case& c : cases) {
    FillRecorder image;
    image.DrawRect(c.rect, Color::White, 0);
    EXPECT_EQ(image.fills, c.expected);
  }
}

TEST(ImageBase, CopyKeepsGeometryAndAnimationButNotPath) {
  Image original;
  original.mPath = "images/a.png";
  original.mWidth = 100;
  original.mHeight = 100;
  original.mCelRows = 3;
  original.mCelColumns = 2;
  original.mFrameAnimation = std::make_unique<ImageAnimation>();
  original.mFrameAnimation->mFrameOrder = {1, 0};

  Image copy(original);
  EXPECT_TRUE(copy.mPath.empty());
  // 100 / 3 in integer division; the remaining pixel row belongs to no cell.
  EXPECT_EQ(copy.GetCellHeight(), 33);
  ASSERT_NE(copy.mFrameAnimation, nullptr);
  EXPECT_NE(copy.mFrameAnimation.get(), original.mFrameAnimation.get());
  EXPECT_EQ(copy.mFrameAnimation->mFrameOrder, original.mFrameAnimation->mFrameOrder);

  Image target;
  target.mFrameAnimation = std::make_unique<ImageAnimation>();
  Image plain;
  plain.mCelRows = 4;
  // A source without an animation clears the target's old one instead of leaving it beside the new
  // grid.
  plain.CopyCellLayoutTo(&target);
  EXPECT_EQ(target.mCelRows, 4);
  EXPECT_EQ(target.mFrameAnimation, nullptr);
}

TEST(ImageBase, CelsOutsideTheGridNameNothing) {
  Image image;
  image.mWidth = 40;
  image.mHeight = 20;
  image.mCelColumns = 4;
  image.mCelRows = 2;
  Rect cel;
  // Row comes before column. Cels are 40 / 4 by 20 / 2, so row 1, column 2 starts at 20, 10.
  ASSERT_TRUE(image.GetCelRect(1, 2, cel));
  EXPECT_EQ(cel, Rect(20, 10, 10, 10));
  EXPECT_FALSE(image.GetCelRect(2, 0, cel));
  EXPECT_FALSE(image.GetCelRect(0, -1, cel));
  EXPECT_FALSE(image.GetCelRect(0, 4, cel));
}

TEST(ImageAnimation, SetupFrames) {
  struct Case {
    const char* name;
    // Kind 2 runs forward and back without repeating the ends, so 4 frames give 2 * 4 - 2 = 6
    // steps. Begin and end delays replace the first and last table entries: 5 * 5 + 30 = 55.
    int kind, delay, frames, begin, end;
    std::vector<int> givenOrder;
    int expectedCount, expectedTotal;
    std::vector<int> expectedOrder, expectedDelays;
  } cases[] = {
      {"defaults", 0, 1, 0, 0, 0, {}, 1, 1, {}, {}},
      {"ping-pong of 2", 2, 1, 2, 0, 0, {}, 2, 2, {0, 1}, {}},
      {"ping-pong of 3", 2, 1, 3, 0, 0, {}, 4, 4, {0, 1, 2, 1}, {}},
      {"ping-pong of 4 with end delay", 2, 5, 4, 0, 30, {}, 6, 55, {0, 1, 2, 3, 2, 1}, {5, 5, 5, 5, 5, 30}},
      {"begin delay", 3, 10, 3, 50, 0, {}, 3, 70, {}, {50, 10, 10}},
      {"manifest order wins", 3, 2, 9, 0, 0, {4, 3, 2, 1, 0}, 5, 10, {4, 3, 2, 1, 0}, {}},
      {"bad delay becomes 1", 1, -3, 2, 0, 0, {}, 2, 2, {}, {}},
      {"huge delay times the count stops at INT_MAX", 3, 2000000000, 4, 0, 0, {}, 4, INT_MAX, {}, {}},
      // clang-format off
      {"huge delays add up to INT_MAX", 3, 1, 3, 2000000000, 2000000000, {}, 3, INT_MAX, {},
       {2000000000, 1, 2000000000}},
      // clang-format on
  };
  for (const Case& c : cases) {
    ImageAnimation anim;
    anim.mKind = c.kind;
    anim.mDelay = c.delay;
    // A non-empty order must be set before SetupFrames, where its 5 entries override the 9 frames
    // passed in.
    anim.mFrameOrder = c.givenOrder;
    anim.SetupFrames(c.frames, c.begin, c.end);
    EXPECT_EQ(anim.mFrameCount, c.expectedCount) << c.name;
    EXPECT_EQ(anim.mTotalTime, c.expectedTotal) << c.name;
    EXPECT_EQ(anim.mFrameOrder, c.expectedOrder) << c.name;
    EXPECT_EQ(anim.mFrameDelays, c.expectedDelays) << c.name;
  }
}

TEST(ImageAnimation, PerFrameDelayGrowsWithZeros) {
  ImageAnimation anim;
  anim.SetPerFrameDelay(3, 7);
  EXPECT_EQ(anim.mFrameDelays, (std::vector<int>{0, 0, 0, 7}));
  // A negative index is ignored, leaving the four entries from before.
  anim.SetPerFrameDelay(-1, 9);
  EXPECT_EQ(anim.mFrameDelays.size(), 4u);
}
