// Progress bars easing to their target and dragged with the mouse, word-wrapped texts in the
// block font, and the bounded use of printf formats that come from the data.
#include "UiFixture.h"

#include "scene/DataFormat.h"
#include "scene/sObjProgress.h"
#include "scene/sObjText.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// 200 x 20 at (100, 520); the knob is 10 x 10.
const char* const kBar = R"(  object volume progress
    quad 100 520 300 520 300 540 100 540
    prop _keyImg bar
    prop _keyImgBack back
    prop _keyImgCenter knob
    prop _fSpeed 0.01
  end
  object plain progress
    quad 400 520 600 520 600 540 400 540
    prop _keyImg bar
  end
  object upright progress
    quad 700 300 700 100 720 100 720 300
  end
)";

std::vector<Picture> BarPictures() {
  return {{"bar", 1, 32, 8, {0xF08000}}, {"back", 1, 32, 8, {0x303030}}, {"knob", 1, 10, 10, {0xFFFFFF}}};
}

} // namespace

using ProgressBar = UiApp;

TEST_F(ProgressBar, EasesByItsSpeedAndStopsExactlyOnTheTarget) {
  Load(kBar, BarPictures());
  auto* bar = Get<sObjProgress>("volume");
  ASSERT_NE(bar, nullptr);
  bar->SetTarget(1.0f);
  float previous = 0.0f;
  int updates = 0;
  // The limit of 200 ends the loop if the bar never fills, and the check after it then fails
  // instead of the test hanging.
  while (!bar->IsFull() && updates < 200) {
    RunUpdates(1);
    ++updates;
    const float now = bar->GetValue();
    if (now != 1.0f) {
      // Exact equality works because the test repeats the bar's own float addition, rounding
      // included.
      EXPECT_EQ(now, previous + 0.01f) << updates;
    } else {
      EXPECT_GT(previous + 0.01f, 1.0f) << "only the step that would pass 1 lands on 1";
    }
    previous = now;
  }
  EXPECT_EQ(bar->GetValue(), 1.0f);
  // A hundred additions of 0.01f pile up rounding error and may end just short of 1, which costs
  // one more update.
  EXPECT_GE(updates, 100);
  EXPECT_LE(updates, 101);
  // The distance down from 1 is 0.005, less than one step, so a single update must land on the
  // target and not pass it.
  bar->SetTarget(0.995f);
  RunUpdates(1);
  EXPECT_EQ(bar->GetValue(), 0.995f);
  EXPECT_FALSE(bar->IsFull());
}

TEST_F(ProgressBar, TargetsOutsideTheRangeAreClamped) {
  Load(kBar, BarPictures());
  auto* bar = Get<sObjProgress>("volume");
  ASSERT_NE(bar, nullptr);
  // NaN is neither below 0 nor above 1, so range comparisons alone would not catch it; it has to
  // end up as 0. Infinity clamps like any large number.
  const struct {
    float set;
    float kept;
  } cases[] = {{1.5f, 1.0f},
               {-2.0f, 0.0f},
               {0.25f, 0.25f},
               {std::numeric_limits<float>::quiet_NaN(), 0.0f},
               {std::numeric_limits<float>::infinity(), 1.0f}};
  for (const auto& c : cases) {
    bar->SetTarget(c.set);
    EXPECT_EQ(bar->target, c.kept) << c.set;
  }
}

TEST_F(ProgressBar, ADraggableBarFollowsThePointerAndReportsTheValue) {
  Load(kBar, BarPictures());
  auto* bar = Get<sObjProgress>("volume");
  ASSERT_NE(bar, nullptr);
  Move(150, 530);
  Click(150, 530);
  EXPECT_TRUE(log.events.empty()) << "only draggable bars take the mouse";
  EXPECT_EQ(bar->GetValue(), 0.0f);

  // The axis length comes from the game's approximate square root, so a quarter of the way
  // along reads a little less than 0.25.
  const float length = sVector2{200.0f, 0.0f}.Length();
  // A pointer dx pixels along the axis reads dx * 200 / length², so 50 pixels give 0.25 * scale,
  // which would be exactly 0.25 with a true length of 200.
  const float scale = 200.0f * 200.0f / (length * length);
  auto reported = [](float value) {
    char text[48];
    std::snprintf(text, sizeof text, "value volume %.3f", static_cast<double>(value));
    return std::string(text);
  };
  bar->SetDraggable(true);
  Move(151, 530);
  ASSERT_EQ(scene[0]->focusChild, bar);
  Press(150, 530);
  EXPECT_EQ(log.Take(), std::vector<std::string>{reported(0.25f * scale)});
  // During a drag the pointer is projected on the axis and its height does not matter: x 350 gives
  // about 1.25, clamped to 1, x 50 gives about -0.25, clamped to 0, and x 250 gives 0.75 * scale.
  Move(350, 530); // beyond the right end
  Move(50, 600);  // left of the start, outside the bar
  Move(250, 700);
  EXPECT_EQ(log.Take(),
            (std::vector<std::string>{"value volume 1.000", "value volume 0.000", reported(0.75f * scale)}));
  Release(250, 700);
  log.Take(); // the release may come with a last drag to its own point
  Move(280, 530);
  EXPECT_TRUE(log.events.empty()) << "the drag ended with the release";
  EXPECT_FLOAT_EQ(bar->GetValue(), 0.75f * scale);
  // The drag has to move the target along with the value; otherwise the updates below would ease
  // the bar back to its old target.
  EXPECT_FLOAT_EQ(bar->target, 0.75f * scale);
  RunUpdates(3);
  EXPECT_FLOAT_EQ(bar->GetValue(), 0.75f * scale);
}

TEST_F(ProgressBar, TheKnobIsHitBeyondTheBarAndABarWithoutOneOnlyInside) {
  Load(kBar, BarPictures());
  auto* volume = Get<sObjProgress>("volume");
  auto* plain = Get<sObjProgress>("plain");
  ASSERT_NE(volume, nullptr);
  ASSERT_NE(plain, nullptr);
  volume->SetDraggable(true);
  plain->SetDraggable(true);
  volume->SetTarget(1.0f);
  // A speed of 1 covers the whole range, so one update fills the bar.
  volume->speed = 1.0f;
  RunUpdates(1);
  Frame(); // places the knob on the right end: 295..305 x 525..535
  // The bar ends at x 300, so only the knob, which reaches 305, can take this press. The other bar
  // is pressed at the same 3 pixels past its end, but has no knob there.
  Move(303, 530);
  Press(303, 530);
  Release(303, 530);
  // Only the first event is checked, since the release may add another. Take() also empties the
  // log, so the last check sees nothing but the second bar's events.
  EXPECT_EQ(log.Take().at(0), "value volume 1.000");
  Move(603, 530);
  Press(603, 530);
  Release(603, 530);
  EXPECT_TRUE(log.events.empty());
}

TEST_F(ProgressBar, BeforeItsFirstDrawingTheKnobCoversNothing) {
  Load(kBar, BarPictures());
  auto* volume = Get<sObjProgress>("volume");
  ASSERT_NE(volume, nullptr);
  volume->SetDraggable(true);
  // No Frame() comes before this: the knob gets its place when it is drawn, and until then a point
  // far from the bar must not count as a hit on it.
  Move(600, 50);
  Press(600, 50);
  Release(600, 50);
  EXPECT_EQ(scene[0]->focusChild, nullptr);
  EXPECT_TRUE(log.events.empty());
  EXPECT_FALSE(volume->dragging);
}

TEST_F(ProgressBar, AnUprightBarProjectsThePointerOnItsVerticalAxis) {
  Load(kBar, BarPictures());
  auto* bar = Get<sObjProgress>("upright");
  ASSERT_NE(bar, nullptr);
  bar->SetDraggable(true);
  // The quad's first corner is at y 300 and its second at y 100, so the axis runs upwards: y 150
  // is 150 of 200 pixels along, or 0.75.
  Move(710, 150);
  Press(710, 150);
  ASSERT_EQ(log.events.size(), 1u);
  // rfind with position 0 tests for a prefix. Only "0.7" is compared, because the approximate
  // length shifts the later digits.
  EXPECT_EQ(log.events[0].rfind("value upright 0.7", 0), 0u) << log.events[0];
  // The axis length comes from the game's approximate square root.
  EXPECT_NEAR(bar->GetValue(), 0.75f, 0.01f);
}

TEST_F(ProgressBar, DrawsTheBackgroundTheBarUpToTheValueAndTheKnobOnIt) {
  Load(kBar, BarPictures());
  auto* bar = Get<sObjProgress>("volume");
  ASSERT_NE(bar, nullptr);
  bar->SetTarget(0.5f);
  bar->speed = 1.0f;
  RunUpdates(1);
  Frame();
  // Only the background spans the full rectangle here, as the half-full bar ends at x 200. A full
  // bar would make it two quads.
  EXPECT_EQ(QuadsAt(100, 520, 300, 540).size(), 1u) << "the background, whole";
  const std::vector<DrawnQuad> part = QuadsAt(100, 520, 200, 540);
  ASSERT_EQ(part.size(), 1u);
  // The picture is cropped along with the quad, not squeezed into it.
  EXPECT_NEAR(part[0].uRight, 0.5f, 1e-4f) << "the left half of the bar picture";
  EXPECT_EQ(QuadsAt(195, 525, 205, 535).size(), 1u) << "the knob, centred on the value";
}

using Text = UiApp;

namespace {

// 64 pixels wide: eight characters a line.
const char* const kText = R"(  object caption text
    quad 400 100 464 100 464 200 400 200
    prop _sFont FONT_TEXT
    prop _iAlign 2
    prop _colObj 65535
  end
  object unbound text
    quad 400 300 464 300 464 400 400 400
    prop _sFont FONT_NONE
    prop _sAnimYet wobble
  end
)";

// The layout's _colObj 65535 is 0x00FFFF with red in the lowest byte, so it shows as 0xFFFF00 in
// the drawn frame.
constexpr std::uint32_t kYellow = 0xFFFF00;

} // namespace

TEST_F(Text, WrapsAtTheBoxWidthAndGivesALongWordALineOfItsOwn) {
  Load(kText);
  auto* caption = Get<sObjText>("caption");
  ASSERT_NE(caption, nullptr);
  // "AAAA BBBB" needs nine characters and the line holds eight, so it breaks at the space; "BBBB
  // CC" needs seven and fits.
  caption->text = "AAAA BBBB CC";
  Frame();
  const int block = kBlockWidth * kBlockHeight;
  // Line one: "AAAA"; line two: "BBBB CC", each line the font's height lower.
  EXPECT_EQ(Count(400, 100, 64, kBlockHeight, kYellow), 4 * block);
  EXPECT_EQ(Count(400, 100 + kBlockHeight, 64, kBlockHeight, kYellow), 6 * block);
  // "CC" follows four letters and a space, so it starts in character column 5, at x 440.
  EXPECT_EQ(Count(400 + 5 * kBlockAdvance, 100 + kBlockHeight, 16, kBlockHeight, kYellow), 2 * block);
  EXPECT_EQ(Count(400, 100 + 2 * kBlockHeight, 200, 80, kYellow), 0);

  // The twelve-letter word fills line two with eight letters. Its last four go on to line three,
  // where " CD" still fits behind them: six blocks, with "CD" again in column 5.
  caption->text = "AB ABCDEFGHIJKL CD";
  Frame();
  EXPECT_EQ(Count(400, 100, 64, kBlockHeight, kYellow), 2 * block);
  // The long word starts a line of its own and breaks where it overflows the width.
  EXPECT_EQ(Count(400, 100 + kBlockHeight, 200, kBlockHeight, kYellow), 8 * block);
  EXPECT_EQ(Count(400, 100 + 2 * kBlockHeight, 64, kBlockHeight, kYellow), 6 * block);
  EXPECT_EQ(Count(400 + 5 * kBlockAdvance, 100 + 2 * kBlockHeight, 16, kBlockHeight, kYellow), 2 * block);
  EXPECT_EQ(Count(464, 100, 100, 100, kYellow), 0) << "nothing beyond the width";
}

TEST_F(Text, AFontNameOutsideTheTableDrawsNothingAndReadsNoAnimations) {
  Load(kText);
  auto* unbound = Get<sObjText>("unbound");
  ASSERT_NE(unbound, nullptr);
  EXPECT_EQ(unbound->font, nullptr);
  // The layout asks for wobble, but a text whose font was not found leaves the animation name
  // unread.
  EXPECT_EQ(unbound->initialAnimation, "");
  unbound->text = "AAAA";
  Frame();
  EXPECT_EQ(Count(300, 250, 300, 200, 0xFFFFFF), 0);
}

TEST_F(Text, AnAbsurdLineSpacingFromTheDataIsBounded) {
  Load(R"(  object far text
    quad 400 100 464 100 464 200 400 200
    prop _sFont FONT_TEXT
    prop _iLineSpacing 2147483647
  end
  object back text
    quad 400 300 464 300 464 400 400 400
    prop _sFont FONT_TEXT
    prop _iLineSpacing -2147483647
  end
)");
  auto* far = Get<sObjText>("far");
  auto* back = Get<sObjText>("back");
  ASSERT_NE(far, nullptr);
  ASSERT_NE(back, nullptr);
  // Added to a line's position, a spacing near the int limit could overflow, so it is held to 4096
  // either way.
  EXPECT_EQ(far->lineSpacing, 4096);
  EXPECT_EQ(back->lineSpacing, -4096);
  far->text = back->text = "AAAA BBBB CCCC DDDD EEEE FFFF";
  Frame();
  // Each word needs a line of its own. The second line already lies thousands of pixels below the
  // box, so only the first four blocks are seen here.
  EXPECT_EQ(Count(400, 100, 64, kBlockHeight, 0xFFFFFF), 4 * kBlockWidth * kBlockHeight);
}

TEST(DataFormat, UsesOnlyFormatsWithExactlyTheExpectedIntegerConversions) {
  // A format whose conversions do not match the values in number and kind comes back unchanged.
  // "%*d" would consume an extra argument, "%ld" expects a long, and "%123d" is refused although
  // the two-digit width in "%02d" is accepted.
  const struct {
    const char* format;
    std::vector<int> values;
    // The bound includes the terminating zero: 12 leaves room for 11 characters, which cuts
    // "123456789:59" before its last digit. A bound of 0 returns the format itself.
    std::size_t bound;
    const char* shown;
  } cases[] = {
      {"%d:%02d", {3, 7}, 12, "3:07"},
      {"%d%%", {50}, 64, "50%"},
      {"Items: %i", {4}, 32, "Items: 4"},
      {"%d:%02d", {123456789, 59}, 12, "123456789:5"}, // cut to the buffer
      {"%d", {1, 2}, 12, "%d"},
      {"%d %d", {1}, 12, "%d %d"},
      {"%s", {1}, 12, "%s"},
      {"%n%d", {1}, 12, "%n%d"},
      {"%5.2f", {1}, 12, "%5.2f"},
      {"%*d", {1}, 12, "%*d"},
      {"%ld", {1}, 12, "%ld"},
      {"%123d", {1}, 12, "%123d"},
      {"50%", {}, 12, "50%"},
      {"plain", {}, 12, "plain"},
      {"%d", {7}, 0, "%d"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatDataText(c.format, c.values, c.bound), c.shown) << c.format;
  }
  // "%%" prints a percent sign and takes no value, so it is not counted.
  EXPECT_EQ(CountIntegerConversions("%d:%02d %%"), 2);
  // A counter text the mini-games fill with one int: anything else is shown as it stands.
  EXPECT_EQ(OneIntegerFormat("Items: %d"), "Items: %d");
  // The result is still meant to go through printf, so a refused format has each percent sign
  // doubled and prints as it was written.
  EXPECT_EQ(OneIntegerFormat("%s%n"), "%%s%%n");
  EXPECT_EQ(OneIntegerFormat("%d of %d"), "%%d of %%d");
  EXPECT_EQ(OneIntegerFormat("50%"), "50%%");
  // A lone percent sign is malformed and gives -1, which keeps it apart from a valid text with 0
  // conversions.
  EXPECT_EQ(CountIntegerConversions("%"), -1);
}
