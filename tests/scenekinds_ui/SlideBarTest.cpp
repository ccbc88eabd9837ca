// The slide bar: items one step apart, the glide that brings a chosen item into view, picks by
// click and double click, refusals, and the items' grow and shrink animations as drawn.
#include "UiFixture.h"

#include "scene/sObjSlideBar.h"

#include <cmath>

namespace {

// 600 x 100 at (100, 400): three steps of 200.
std::string BarLayout(int itemWidth) {
  return "  object stages slidebar\n    quad 100 400 700 400 700 500 100 500\n    prop _iNumPict 3\n"
         "    prop _fWidthPic " +
         std::to_string(itemWidth) + "\n    prop _fHeightPic 80\n  end\n";
}

std::vector<Picture> Stages() {
  return {{"stage", 1, 16, 16, {0x40C040}}};
}

std::vector<float> Centres(const sObjSlideBar& bar) {
  std::vector<float> xs;
  for (const sObjSprite& item : bar.items) {
    xs.push_back(std::round(item.center.x * 100.0f) / 100.0f);
  }
  return xs;
}

} // namespace

class SlideBar : public UiApp {
protected:
  sObjSlideBar* LoadBar(int itemWidth) {
    Load(BarLayout(itemWidth), Stages());
    auto* bar = Get<sObjSlideBar>("stages");
    if (bar != nullptr) {
      for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(bar->AddItem("s" + std::to_string(i), "stage"));
      }
      bar->maxIndex = 4;
    }
    return bar;
  }
};

TEST_F(SlideBar, ChoosingTheLastItemGlidesTheStripUntilItShowsNoEmptyEnd) {
  sObjSlideBar* bar = LoadBar(150);
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->AddItem("none", "missing"));
  EXPECT_EQ(Centres(*bar), (std::vector<float>{200, 400, 600, 800, 1000}));
  bar->SelectItem(4);
  EXPECT_EQ(log.Take(), std::vector<std::string>{"slide stages s4 1"});
  EXPECT_EQ(bar->scrollLeft, 42);
  RunUpdates(41);
  EXPECT_NEAR(bar->items[4].center.x, 1000.0f - 400.0f * 41.0f / 42.0f, 0.05f);
  RunUpdates(1);
  EXPECT_NEAR(bar->items[4].center.x, 600.0f, 0.05f);
  EXPECT_NEAR(bar->items[0].center.x, -200.0f, 0.05f);
  EXPECT_EQ(bar->scrollLeft, 0);
  RunUpdates(5);
  EXPECT_NEAR(bar->items[4].center.x, 600.0f, 0.05f);
  EXPECT_FLOAT_EQ(bar->GetPosition(), 1.0f);

  // The picked item has grown to 1.2 times its size; the others stay as they were.
  Frame();
  ASSERT_EQ(QuadsAt(510, 402, 690, 498).size(), 1u);
  ASSERT_EQ(QuadsAt(325, 410, 475, 490).size(), 1u);
}

TEST_F(SlideBar, ClicksPickItemsOnceAndOnlyUpToTheHighestAllowed) {
  sObjSlideBar* bar = LoadBar(150);
  ASSERT_NE(bar, nullptr);
  bar->maxIndex = 1;
  Move(400, 450);
  ASSERT_EQ(scene[0]->focusChild, bar);
  Click(200, 450);
  Click(200, 450); // the selected item again
  Click(600, 450); // above the highest allowed
  EXPECT_EQ(log.Take(), std::vector<std::string>{"slide stages s0 1"});
  EXPECT_EQ(bar->selected, 0);
  EXPECT_EQ(bar->scrollLeft, 40) << "the first item cannot move right of its place";
  EXPECT_FLOAT_EQ(bar->scrollStep, 0.0f);

  DoubleClick(400, 450);
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"slide stages s1 1", "slide stages s1 2"}));
  RunUpdates(20);
  // s0 shrank back, s1 grew.
  EXPECT_NEAR(bar->items[0].quad.corners[1].x - bar->items[0].quad.corners[0].x, 150.0f, 0.1f);
  EXPECT_NEAR(bar->items[1].quad.corners[1].x - bar->items[1].quad.corners[0].x, 180.0f, 0.1f);
}

TEST_F(SlideBar, AnItemPartlyOutsideTheBarCannotBePicked) {
  sObjSlideBar* bar = LoadBar(250); // the first item reaches 25 pixels past the bar's left end
  ASSERT_NE(bar, nullptr);
  Move(150, 450);
  Click(150, 450);
  Click(400, 450);
  EXPECT_EQ(log.Take(), std::vector<std::string>{"slide stages s1 1"});
}

TEST_F(SlideBar, AnInvisibleBarNeitherGlidesNorAnimates) {
  sObjSlideBar* bar = LoadBar(150);
  ASSERT_NE(bar, nullptr);
  bar->SelectItem(2);
  bar->visible = false;
  RunUpdates(60);
  EXPECT_EQ(Centres(*bar), (std::vector<float>{200, 400, 600, 800, 1000}));
  EXPECT_NE(bar->items[2].currentAnimation, nullptr);
  bar->visible = true;
  RunUpdates(41);
  EXPECT_NEAR(bar->items[2].center.x, 400.0f, 0.05f);
}
