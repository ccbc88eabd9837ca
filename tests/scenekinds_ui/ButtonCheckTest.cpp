// Buttons and check boxes under injected mouse input: hover, press, click on a release inside,
// none after leaving, the cels a grid gives, the cross-fade, and check boxes toggling.
#include "UiFixture.h"

#include "scene/sObjButton.h"
#include "scene/sObjCheck.h"

namespace {

constexpr std::uint32_t kNormal = 0x0000C0, kHover = 0x00C000, kPressed = 0xC00000;

const char* const kButton = R"(  object ok button
    quad 100 100 200 100 200 140 100 140
    prop _keyImg btn
    prop _sFont FONT_TEXT
  end
  object off check
    quad 300 100 340 100 340 140 300 140
    prop _keyImg box
  end
)";

// Each button column is 40 pixels wide, so three columns make the 120-pixel sheet width that the
// ColumnShown calls pass. The resize drops the colours of unused columns; above five columns it
// would pad with black.
std::vector<Picture> Pictures(int buttonColumns) {
  std::vector<std::uint32_t> colours = {kNormal, kHover, kPressed, 0x808080, 0x404040};
  colours.resize(static_cast<std::size_t>(buttonColumns));
  return {{"btn", buttonColumns, 40 * buttonColumns, 20, colours}, {"box", 2, 40, 20, {0x606060, 0xE0E000}}};
}

} // namespace

using Buttons = UiApp;

TEST_F(Buttons, PressAndReleaseInsideReportOneClickAndLeaveItHovered) {
  Load(kButton, Pictures(3));
  auto* ok = Get<sObjButton>("ok");
  ASSERT_NE(ok, nullptr);
  // Cels count from 1. With three columns the first two entries share column 1, while hover draws
  // column 2 and pressed column 3.
  EXPECT_EQ(std::vector<int>(ok->stateCels, ok->stateCels + 4), (std::vector<int>{1, 1, 2, 3}));

  Move(150, 120);
  EXPECT_EQ(ok->state, sObjButton::kHover);
  EXPECT_EQ(scene[0]->focusChild, ok);
  Press(150, 120);
  EXPECT_EQ(ok->state, sObjButton::kPressed);
  EXPECT_TRUE(log.events.empty());
  Release(150, 120);
  EXPECT_EQ(log.Take(), std::vector<std::string>{"button ok"});
  Frame();
  // During the fade the same rectangle is drawn twice: the hover column first, then the pressed
  // column over it.
  std::vector<DrawnQuad> fading = QuadsAt(100, 100, 200, 140);
  ASSERT_EQ(fading.size(), 2u);
  EXPECT_EQ(ColumnShown(fading[0], 120, 3), 2);
  EXPECT_EQ(ColumnShown(fading[1], 120, 3), 3);
  EXPECT_EQ(ok->state, sObjButton::kHover);
  // The pressed column fades out over the hover column for 17 updates.
  EXPECT_EQ(ok->fadingCel, 3);
  EXPECT_EQ(ok->fadeAlpha, 255);
  // The alpha drops by 15 an update: 255 - 16 * 15 = 15, and the 17th update brings it to 0.
  RunUpdates(16);
  EXPECT_EQ(ok->fadeAlpha, 15);
  RunUpdates(1);
  EXPECT_EQ(ok->fadeAlpha, 0);
  Frame();
  const std::vector<DrawnQuad> drawn = QuadsAt(100, 100, 200, 140);
  ASSERT_EQ(drawn.size(), 1u) << "the fade has ended: only the hover column";
  EXPECT_EQ(ColumnShown(drawn[0], 120, 3), 2);
  EXPECT_EQ(drawn[0].colour, 0xFFFFFFFFu);
}

TEST_F(Buttons, ReleaseOutsideAfterLeavingReportsNothing) {
  Load(kButton, Pictures(3));
  auto* ok = Get<sObjButton>("ok");
  ASSERT_NE(ok, nullptr);
  Move(150, 120);
  Press(150, 120);
  // Leaving drops both the pressed state and the focus, so coming back and releasing inside only
  // hovers: a click needs its press and release without a leave in between.
  Move(250, 120);
  EXPECT_EQ(ok->state, sObjButton::kNormal);
  EXPECT_EQ(scene[0]->focusChild, nullptr);
  Release(250, 120);
  Move(150, 120);
  Release(150, 120);
  EXPECT_TRUE(log.events.empty());
  EXPECT_EQ(ok->state, sObjButton::kHover);
}

TEST_F(Buttons, RightButtonFadedOrAnimatingButtonsIgnoreThePress) {
  Load(kButton, Pictures(3));
  auto* ok = Get<sObjButton>("ok");
  ASSERT_NE(ok, nullptr);
  Move(150, 120);
  Click(150, 120, 2);
  EXPECT_EQ(ok->state, sObjButton::kHover);
  // One step below opaque is already enough to refuse the press.
  ok->alpha = 254;
  Click(150, 120);
  EXPECT_EQ(ok->state, sObjButton::kHover);
  ok->alpha = 255;
  ok->animations.emplace_back();
  // The pointer refers to an element of the vector, so it is taken after emplace_back, which may
  // move the storage, and cleared again once the click has been tried.
  ok->currentAnimation = &ok->animations.back();
  Click(150, 120);
  ok->currentAnimation = nullptr;
  EXPECT_EQ(ok->state, sObjButton::kHover);
  // A disabled button must not even turn to hover when the pointer moves over it.
  ok->state = sObjButton::kDisabled;
  Move(160, 120);
  Click(160, 120);
  EXPECT_EQ(ok->state, sObjButton::kDisabled);
  EXPECT_TRUE(log.events.empty());
}

TEST_F(Buttons, ColumnCountsGiveTheStateCels) {
  // One column serves all states, two are split between the first and last pair, and four give
  // each state its own. Five match no known arrangement and fall back to cel 1.
  const struct {
    int columns;
    std::vector<int> cels;
  } cases[] = {{1, {1, 1, 1, 1}}, {2, {1, 1, 2, 2}}, {4, {1, 2, 3, 4}}, {5, {1, 1, 1, 1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.columns);
    // Each pass loads the same object and picture names again, so the scene, the archive and the
    // resource records of the previous pass are cleared first.
    DeleteScene(scene);
    CloseDataArchive();
    gResourceRecords.clear();
    Load(kButton, Pictures(c.columns));
    auto* ok = Get<sObjButton>("ok");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(std::vector<int>(ok->stateCels, ok->stateCels + 4), c.cels);
  }
}

TEST_F(Buttons, APressedCaptionSitsOnePixelLowerRight) {
  Load(R"(  object ok button
    quad 100 100 200 100 200 140 100 140
    prop _sFont FONT_TEXT
    prop _iDeltaX 4
  end
)");
  auto* ok = Get<sObjButton>("ok");
  ASSERT_NE(ok, nullptr);
  ok->caption = "OK";
  Frame();
  // Two blocks of 6 x 10 centred on x 150 (width 16) and on the centre line.
  const int left = 150 - 8 + 4;
  // Integer division gives 120 + (10 - 1 - 1) / 2 = 124, so the blocks cover y 114 to 123. With
  // _iDeltaX 4 the first one starts at x 146.
  const int baseline = 120 + (kBlockHeight - kBlockHeight / 6 - 1) / 2;
  EXPECT_EQ(Count(left, baseline - kBlockHeight, kBlockWidth, kBlockHeight, 0xFFFFFF),
            kBlockWidth * kBlockHeight);
  // An empty column just left of the block pins its left edge; the full count alone would not show
  // a block drawn too wide.
  EXPECT_EQ(Count(left - 1, baseline - kBlockHeight, 1, kBlockHeight, 0xFFFFFF), 0);
  Move(150, 120);
  Press(150, 120);
  Frame();
  // Pressed, the first block starts at (147, 115), and the column at x 146 that was inked before
  // must now be empty.
  EXPECT_EQ(Count(left + 1, baseline - kBlockHeight + 1, kBlockWidth, kBlockHeight, 0xFFFFFF),
            kBlockWidth * kBlockHeight);
  EXPECT_EQ(Count(left, baseline - kBlockHeight, 1, kBlockHeight, 0xFFFFFF), 0);
}

TEST_F(Buttons, WithoutAFontNameAButtonReadsNoAnimations) {
  Load(R"(  object plain button
    prop _sAnimYet spin
  end
  object named button
    prop _sFont FONT_SMALL
  end
)");
  auto* plain = Get<sObjButton>("plain");
  auto* named = Get<sObjButton>("named");
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(named, nullptr);
  // The layout names the animation spin for this button, but without _sFont the name is not taken
  // over.
  EXPECT_EQ(plain->initialAnimation, "");
  EXPECT_EQ(plain->captionFont, nullptr);
  EXPECT_EQ(named->captionFont, nullptr); // FONT_SMALL is not bound in these tests
}

using CheckBoxes = UiApp;

TEST_F(CheckBoxes, APressWhileHoveredTogglesAndReports) {
  Load(kButton, Pictures(3));
  auto* box = Get<sObjCheck>("off");
  ASSERT_NE(box, nullptr);
  // The last of the three entries is the checked state, the only one on column 2.
  EXPECT_EQ(std::vector<int>(box->stateCels, box->stateCels + 3), (std::vector<int>{1, 1, 2}));
  Move(320, 120);
  EXPECT_TRUE(box->hover);
  Click(320, 120);
  EXPECT_EQ(box->state, sObjCheck::kChecked);
  Frame();
  const std::vector<DrawnQuad> drawn = QuadsAt(300, 100, 340, 140);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(ColumnShown(drawn[0], 40, 2), 2);
  // This click unchecks the box again. The one after it uses button 2 and must change nothing,
  // hence two events for three clicks.
  Click(320, 120);
  Click(320, 120, 2);
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"check off 1", "check off 0"}));
  // Setting the state from code reports no event; only clicks do.
  box->SetChecked(true);
  EXPECT_EQ(box->state, sObjCheck::kChecked);
  EXPECT_TRUE(log.events.empty());
  Move(500, 500);
  EXPECT_FALSE(box->hover);
}
