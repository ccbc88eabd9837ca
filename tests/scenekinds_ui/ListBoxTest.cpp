// The list box under the mouse and the wheel: selection by click, scrolling a long list into view
// and back, empty lists, and the rows, selector and colours it draws clipped to its quad.
#include "UiFixture.h"

#include "scene/sObjListbox.h"

namespace {

// 200 x 60 at (100, 300); the selector is 20 high, so three rows of 20 fit.
const char* const kList = R"(  object players listbox
    quad 100 300 300 300 300 360 100 360
    prop _sFont FONT_TEXT
    prop _keyImgSelector sel
    prop _colObjNorm 16777215
    prop _colObjSel 65280
    prop _colObjPress 255
  end
)";

constexpr std::uint32_t kSelectedText = 0xFF0000, kHoverText = 0x00FF00;

std::vector<Picture> Selector() {
  return {{"sel", 2, 40, 20, {0x202080, 0x802020}}};
}

} // namespace

using ListBox = UiApp;

TEST_F(ListBox, AClickOnARowSelectsAndReportsItAndBelowTheLastRowNothing) {
  Load(kList, Selector());
  auto* list = Get<sObjListbox>("players");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->itemHeight, 20);
  list->AddItem("ANNA");
  list->AddItem("");
  list->AddItem("BOB");
  EXPECT_EQ(list->items.size(), 2u);
  EXPECT_STREQ(list->GetSelectedText(), "BOB");

  Move(150, 305);
  EXPECT_EQ(list->hovered, 0);
  Click(150, 305);
  EXPECT_STREQ(list->GetSelectedText(), "ANNA");
  Click(150, 350);    // the third row is empty
  Click(150, 325, 2); // any button selects
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"list players ANNA", "list players BOB"}));
  EXPECT_EQ(list->selected, 1);

  list->RemoveItemByText("ANNA");
  EXPECT_STREQ(list->GetSelectedText(), "BOB");
  list->RemoveItem(5);
  list->RemoveItem(-1);
  list->RemoveItem(0);
  EXPECT_EQ(list->selected, -1);
  EXPECT_STREQ(list->GetSelectedText(), "");
}

TEST_F(ListBox, SelectingTheLastOfALongListScrollsItInAndTheWheelScrollsBack) {
  Load(kList, Selector());
  auto* list = Get<sObjListbox>("players");
  ASSERT_NE(list, nullptr);
  for (const char* name : {"A", "B", "C", "D", "E"}) {
    list->AddItem(name);
  }
  // The fifth row's bottom sits on the quad's bottom.
  EXPECT_EQ(list->scroll, -40);
  EXPECT_EQ(list->GetItemOverflow(4), 0);
  EXPECT_EQ(list->GetItemOverflow(0), -40);

  Move(150, 330);
  EXPECT_EQ(list->hovered, 3);
  Wheel(150, 330, -2); // already at the end
  EXPECT_EQ(list->scroll, -40);
  Wheel(150, 330, 3); // one pixel per notch
  EXPECT_EQ(list->scroll, -37);
  for (int i = 0; i < 60; ++i) {
    Wheel(150, 330, 1);
  }
  EXPECT_EQ(list->scroll, 0) << "the wheel stops once the first row is in";
  Move(150, 305);
  Click(150, 305);
  EXPECT_EQ(log.Take(), std::vector<std::string>{"list players A"});
  Wheel(150, 330, -5);
  EXPECT_EQ(list->scroll, -5);
}

TEST_F(ListBox, EmptyListsAndListsThatFitIgnoreTheWheelAndClicks) {
  Load(kList, Selector());
  auto* list = Get<sObjListbox>("players");
  ASSERT_NE(list, nullptr);
  Move(150, 310);
  EXPECT_EQ(list->hovered, -1);
  Click(150, 310);
  Wheel(150, 310, 4);
  Wheel(150, 310, -4);
  EXPECT_EQ(list->scroll, 0);
  list->AddItem("ONE");
  Wheel(150, 310, 4);
  Wheel(150, 310, -4);
  EXPECT_EQ(list->scroll, 0);
  list->Clear();
  Move(150, 310);
  Click(150, 310);
  EXPECT_TRUE(log.events.empty());
  EXPECT_EQ(list->scroll, 0);
}

TEST_F(ListBox, DrawsRowsWithTheSelectorAndColoursClippedToItsQuad) {
  Load(kList, Selector());
  auto* list = Get<sObjListbox>("players");
  ASSERT_NE(list, nullptr);
  for (const char* name : {"AA", "BB", "CC", "DD"}) {
    list->AddItem(name);
  }
  list->scroll = -10; // row 0 half above the top, row 3 half below the bottom
  list->selected = 0;
  Move(150, 315); // row 1
  ASSERT_EQ(list->hovered, 1);
  Frame();
  EXPECT_TRUE(QuadsAt(100, 290, 300, 310).empty()) << "no selector behind a row partly outside";
  std::vector<DrawnQuad> hover = QuadsAt(100, 310, 300, 330);
  ASSERT_EQ(hover.size(), 1u);
  EXPECT_EQ(ColumnShown(hover[0], 40, 2), 1);

  // Two blocks per row, centred: x from 192 to 208.
  const int blocks = 2 * kBlockWidth * kBlockHeight;
  EXPECT_GT(Count(100, 300, 200, 10, kSelectedText), 0);
  EXPECT_LT(Count(100, 300, 200, 10, kSelectedText), blocks) << "cut at the top";
  EXPECT_EQ(Count(100, 290, 200, 10, kSelectedText), 0);
  EXPECT_EQ(Count(100, 310, 200, 20, kHoverText), blocks);
  EXPECT_EQ(Count(100, 330, 200, 20, 0xFFFFFF), blocks);
  EXPECT_EQ(Count(192, 330, 16, 20, 0xFFFFFF), blocks);
  EXPECT_EQ(Count(0, 360, 800, 20, 0xFFFFFF), 0) << "the fourth row is clipped at the bottom";

  list->scroll = 0;
  list->selected = 2;
  Frame();
  std::vector<DrawnQuad> selected = QuadsAt(100, 340, 300, 360);
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(ColumnShown(selected[0], 40, 2), 2);
  EXPECT_EQ(Count(100, 340, 200, 20, kSelectedText), blocks);
}
