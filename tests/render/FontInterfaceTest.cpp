/*
 * Checks what the Font base class supplies on its own: zeroed metrics, values derived from them,
 * and character widths that go through the one width method a subclass provides.
 */
#include "render/Font.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class RecordingFont : public Kivo::Font {
public:
  std::vector<std::string> asked;
  // Seven pixels per character. Each query is logged, so a test can see exactly what the base
  // class asked for.
  int StringWidth(const std::string& text) override {
    asked.push_back(text);
    return static_cast<int>(text.size()) * 7;
  }
  Kivo::Font* Clone() override { return new RecordingFont(*this); }
};

TEST(FontInterface, FreshFontHasZeroMetrics) {
  RecordingFont font;
  EXPECT_EQ(font.GetAscent(), 0);
  EXPECT_EQ(font.GetAscentPadding(), 0);
  EXPECT_EQ(font.GetDescent(), 0);
  EXPECT_EQ(font.GetHeight(), 0);
  EXPECT_EQ(font.GetLineSpacingOffset(), 0);
  EXPECT_EQ(font.GetLineSpacing(), 0);
}

TEST(FontInterface, DerivedMetricsFollowTheFields) {
  RecordingFont font;
  font.ascent = 12;
  font.height = 16;
  font.lineSpacingOffset = -3;
  // Descent is height minus ascent, 16 - 12 = 4; line spacing is height plus offset, 16 - 3 = 13.
  EXPECT_EQ(font.GetDescent(), 4);
  EXPECT_EQ(font.GetLineSpacing(), 13);
}

TEST(FontInterface, CharWidthsAskTheStringWidthOfOneCharacter) {
  RecordingFont font;
  EXPECT_EQ(font.CharWidth('x'), 7);
  // The second argument, 'x', does not reach the width query; only "y" is asked for.
  EXPECT_EQ(font.KernedCharWidth('y', 'x'), 7);
  ASSERT_EQ(font.asked.size(), 2u);
  EXPECT_EQ(font.asked[0], "x");
  EXPECT_EQ(font.asked[1], "y");
}

TEST(FontInterface, CopyKeepsAllFourMetrics) {
  RecordingFont font;
  font.ascent = 1;
  font.ascentPadding = 2;
  font.height = 3;
  font.lineSpacingOffset = 4;
  std::unique_ptr<Kivo::Font> copy(font.Clone());
  EXPECT_EQ(copy->GetAscent(), 1);
  EXPECT_EQ(copy->GetAscentPadding(), 2);
  EXPECT_EQ(copy->GetHeight(), 3);
  EXPECT_EQ(copy->GetLineSpacingOffset(), 4);
}

} // namespace
