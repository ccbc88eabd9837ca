// The edit box under typed text, editing keys and the mouse: the length limit, the bytes it
// takes (code-page letters too), the caret keys, caret placement by clicks and drags, and what it
// draws.
#include "UiFixture.h"

#include "scene/sObjEditBox.h"

namespace {

// 200 x 30 at (100, 200); blue-ish text colour 0x30A0F0 is red 0xF0, green 0xA0, blue 0x30.
std::string EditLayout(int limit) {
  return "  object name editbox\n    quad 100 200 300 200 300 230 100 230\n    prop _sFont FONT_TEXT\n"
         "    prop _colObj 3186928\n    prop _intNumChar " +
         std::to_string(limit) + "\n  end\n";
}

constexpr int kVkBack = 0x08, kVkEnd = 0x23, kVkHome = 0x24, kVkLeft = 0x25, kVkRight = 0x27,
              kVkDelete = 0x2E;

} // namespace

using EditBox = UiApp;

TEST_F(EditBox, TypingStopsAtTheLimitButSetTextKeepsALongerText) {
  Load(EditLayout(3));
  auto* box = Get<sObjEditBox>("name");
  ASSERT_NE(box, nullptr);
  Type("abcd");
  EXPECT_STREQ(box->GetText(), "abc");
  EXPECT_EQ(box->caretIndex, 2);
  EXPECT_EQ(box->caretX, 3 * kBlockAdvance);
  box->SetText("longer than three");
  EXPECT_STREQ(box->GetText(), "longer than three");
  EXPECT_EQ(box->caretX, 17 * kBlockAdvance);
  Type("x");
  EXPECT_STREQ(box->GetText(), "longer than three");
}

TEST_F(EditBox, TakesLettersDigitsSpacesAndCodePageLettersOnly) {
  Load(EditLayout(20));
  auto* box = Get<sObjEditBox>("name");
  ASSERT_NE(box, nullptr);
  Type(",-_.!?");
  EXPECT_STREQ(box->GetText(), "");
  // Cyrillic capital and small zhe are 0xC6 and 0xE6 in the code page; the euro sign is 0x88.
  Type("Az 9\xD0\x96\xD0\xB6\xE2\x82\xAC");
  EXPECT_EQ(std::string(box->GetText()), "Az 9\xC6\xE6");
}

TEST_F(EditBox, EditingKeysMoveTheCaretAndRemoveCharacters) {
  Load(EditLayout(10));
  auto* box = Get<sObjEditBox>("name");
  ASSERT_NE(box, nullptr);
  Type("abcd");
  Key(kVkHome);
  EXPECT_EQ(box->caretIndex, -1);
  EXPECT_EQ(box->caretX, 0);
  Key(kVkBack); // nothing left of the caret
  EXPECT_STREQ(box->GetText(), "abcd");
  Key(kVkDelete);
  EXPECT_STREQ(box->GetText(), "bcd");
  Key(kVkEnd);
  Key(kVkBack);
  EXPECT_STREQ(box->GetText(), "bc");
  Key(kVkDelete); // nothing right of the caret
  EXPECT_STREQ(box->GetText(), "bc");
  Key(kVkLeft);
  Type("X");
  EXPECT_STREQ(box->GetText(), "bXc");
  EXPECT_EQ(box->caretIndex, 1);
  EXPECT_EQ(box->caretX, 2 * kBlockAdvance);
  Key(kVkRight);
  Key(kVkRight);
  EXPECT_EQ(box->caretIndex, 2);
  EXPECT_EQ(box->caretX, 3 * kBlockAdvance);
  Key(kVkLeft);
  Key(kVkLeft);
  Key(kVkLeft);
  Key(kVkLeft);
  EXPECT_EQ(box->caretIndex, -1);
  EXPECT_EQ(box->caretX, 0);
}

TEST_F(EditBox, AClickPlacesTheCaretBySideOfTheCharacterAndADragFollows) {
  Load(EditLayout(10));
  auto* box = Get<sObjEditBox>("name");
  ASSERT_NE(box, nullptr);
  box->SetText("abcd");
  const struct {
    int x;
    int index;
    int caretX;
  } cases[] = {
      {100 + kBlockAdvance + 6, 1, 2 * kBlockAdvance}, // right half of "b"
      {100 + kBlockAdvance + 2, 0, kBlockAdvance},     // left half of "b"
      {100 + 4 * kBlockAdvance + 30, 3, 4 * kBlockAdvance},
      {100, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    Click(c.x, 215);
    EXPECT_EQ(box->caretIndex, c.index);
    EXPECT_EQ(box->caretX, c.caretX);
    EXPECT_FALSE(box->dragging);
  }
  Press(100 + 3, 215);
  EXPECT_TRUE(box->dragging);
  Move(100 + 2 * kBlockAdvance + 6, 215); // right half of "c"
  EXPECT_EQ(box->caretIndex, 2);
  Move(100 + 3 * kBlockAdvance + 6, 400); // leaving the box ends the drag
  EXPECT_FALSE(box->dragging);
  Release(100 + 3 * kBlockAdvance + 6, 400);
  EXPECT_TRUE(log.events.empty()) << "an edit box reports nothing";
}

TEST_F(EditBox, DrawsItsTextAtTheLeftAndTheCaretInItsColour) {
  Load(EditLayout(10));
  auto* box = Get<sObjEditBox>("name");
  ASSERT_NE(box, nullptr);
  Frame();
  std::vector<DrawnQuad> caret = QuadsAt(100, 200, 103, 230);
  ASSERT_EQ(caret.size(), 1u) << "an empty box shows its caret at the left edge";
  EXPECT_EQ(caret[0].colour, 0xFFF0A030u);

  Type("ab");
  Frame();
  const int baseline = 215 + (kBlockHeight - kBlockHeight / 6 - 1) / 2;
  EXPECT_EQ(Count(100, baseline - kBlockHeight, kBlockWidth, kBlockHeight, 0xF0A030),
            kBlockWidth * kBlockHeight);
  EXPECT_EQ(Count(100 + kBlockAdvance, baseline - kBlockHeight, kBlockWidth, kBlockHeight, 0xF0A030),
            kBlockWidth * kBlockHeight);
  EXPECT_EQ(Count(100 + 2 * kBlockAdvance, 200, 100, 30, 0xF0A030), 0);
  EXPECT_EQ(QuadsAt(100 + 2 * kBlockAdvance, 200, 103 + 2 * kBlockAdvance, 230).size(), 1u);
}
