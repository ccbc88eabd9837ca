// The widget's own state: colours, digits, centred text and the digit strip.
#include "WidgetTestDoubles.h"

#include <gtest/gtest.h>

using namespace Kivo;
using namespace widget_test;

namespace {

TEST(WidgetColors, SetColorGrowsTheListWithOpaqueBlack) {
  Widget w;
  // Setting index 5 on an empty list makes it 6 long; the five entries before it are filled in.
  w.SetColor(5, Color(1, 2, 3, 4));
  ASSERT_EQ(w.mColors.size(), 6u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(w.mColors[i], Color(0, 0, 0, 255));
  }
  EXPECT_EQ(w.GetColor(5), Color(1, 2, 3, 4));
}

TEST(WidgetColors, IndexesPastTheEndGiveBlackOrTheFallback) {
  Widget w;
  const int rgb[][3] = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
  // The three-part form has no alpha, so the colours come out opaque.
  w.SetColorsRgb(rgb, 3);
  EXPECT_EQ(w.GetColor(1), Color(40, 50, 60, 255));
  EXPECT_EQ(w.GetColor(10), Color::Black);
  EXPECT_EQ(w.GetColorOr(10, Color::White), Color::White);
  EXPECT_EQ(w.GetColorOr(2, Color::White), Color(70, 80, 90, 255));
  // Writing through the shared black does not change what the next miss returns.
  w.GetColor(10) = Color(9, 9, 9);
  EXPECT_EQ(w.GetColor(11), Color::Black);
}

TEST(WidgetColors, SetColorsReplacesTheListAndRedraws) {
  ManagerFixture f;
  LogWidget* w = f.Add("w", 0, 0, 10, 10);
  w->SetColor(7, Color::White);
  // Cleaned after the first colour is set, so that the dirty mark below can only come from
  // replacing the list, which shrinks from 8 entries to 2.
  f.CleanAll();
  const int rgba[][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  w->SetColors(rgba, 2);
  EXPECT_EQ(w->mColors, (std::vector<Color>{Color(1, 2, 3, 4), Color(5, 6, 7, 8)}));
  EXPECT_TRUE(w->mDirty);
}

// Zero counts as one digit and a minus sign is not counted, so -5 gives 1. The last cases cover
// ten digits up to the largest int.
struct DigitsCase {
  int number;
  int digits;
};

class CountDigits : public ::testing::TestWithParam<DigitsCase> {};

TEST_P(CountDigits, CountsDecimalDigits) {
  Widget w;
  EXPECT_EQ(w.CountDigits(GetParam().number), GetParam().digits);
}

INSTANTIATE_TEST_SUITE_P(Cases, CountDigits,
                         ::testing::Values(DigitsCase{0, 1}, DigitsCase{9, 1}, DigitsCase{10, 2},
                                           DigitsCase{-5, 1}, DigitsCase{1050, 4}, DigitsCase{999999999, 9},
                                           DigitsCase{1000000000, 10}, DigitsCase{2147483647, 10}));

TEST(DigitStrip, DrawsEachDigitAsItsCellOfTheStrip) {
  RecordingImage screen(640, 480);
  Picture strip(100, 20);
  Graphics g(&screen);
  Widget w;
  w.DrawDigitStripNumber(&g, 1050, 5, 7, &strip, 2);
  ASSERT_EQ(screen.ops.size(), 4u);
  const int digits[] = {1, 0, 5, 0};
  for (int i = 0; i < 4; ++i) {
    // The strip of 100 holds ten cells of 10. With a gap of 2 the digits stand 12 apart, at x 5,
    // 17, 29 and 41, and digit 5 is taken from x 50.
    EXPECT_EQ(screen.ops[i].rect, Rect(5 + i * 12, 7, 10, 20)) << i;
    EXPECT_EQ(screen.ops[i].sourceRect, Rect(digits[i] * 10, 0, 10, 20)) << i;
  }
  // The caller's clip is untouched.
  EXPECT_EQ(g.clipRect, Rect(0, 0, 640, 480));

  screen.ops.clear();
  // Zero must still draw one cell rather than nothing.
  w.DrawDigitStripNumber(&g, 0, 0, 0, &strip, 0);
  ASSERT_EQ(screen.ops.size(), 1u);
  EXPECT_EQ(screen.ops[0].sourceRect, Rect(0, 0, 10, 20));
}

TEST(CenteredText, CentresOnTheWidgetAndReportsTheTextRectangle) {
  Widget w;
  w.mWidth = 100;
  TestFont font;
  Graphics g(nullptr);
  g.SetFont(&font);
  // The test font is 6 wide for each character, so five take 30 and the left edge is (100 - 30) /
  // 2 = 35. The y passed in is the baseline, and the rectangle starts 10 above it.
  EXPECT_EQ(w.DrawCenteredText(&g, 30, "abcde"), Rect(35, 20, 30, 14));
  ASSERT_EQ(font.draws->size(), 1u);
  EXPECT_EQ((*font.draws)[0].x, 35);
  EXPECT_EQ((*font.draws)[0].y, 30);
  // Wider than the widget: the left edge goes negative.
  EXPECT_EQ(w.DrawCenteredText(&g, 30, std::string(20, 'x')).mX, -10);
}

TEST(CenteredText, ShadowedTextDrawsTheShadowFirstAndCoversBoth) {
  Widget w;
  w.mWidth = 100;
  TestFont font;
  Graphics g(nullptr);
  g.SetFont(&font);
  Rect covered = w.DrawCenteredTextShadowed(&g, 30, "abcde", Color(255, 0, 0), Color(0, 0, 0), POINT{-2, 3});
  // The text covers 35,20 to 65,34 and the shadow, moved by -2,3, covers 33,23 to 63,37. Together
  // they span 33,20 to 65,37, which is 32 by 17.
  EXPECT_EQ(covered, Rect(33, 20, 32, 17));
  ASSERT_EQ(font.draws->size(), 2u);
  EXPECT_EQ((*font.draws)[0].x, 33);
  EXPECT_EQ((*font.draws)[0].y, 33);
  EXPECT_EQ((*font.draws)[0].color, Color(0, 0, 0));
  EXPECT_EQ((*font.draws)[1].x, 35);
  EXPECT_EQ((*font.draws)[1].color, Color(255, 0, 0));
}

TEST(JustifiedText, ForcesColourCodesOnForTheCallOnly) {
  Widget w;
  TestFont font;
  Graphics g(nullptr);
  g.SetFont(&font);
  g.colorCodes = false;
  // The result is the width of two of the four characters, 2 * 6 = 12. The caller's setting must
  // be put back afterwards.
  EXPECT_EQ(w.DrawJustifiedText(&g, "abcd", 0, 10, 100, -1, false, 1, 2), 12);
  EXPECT_FALSE(g.colorCodes);
}

} // namespace
