// The push button: its listener's calls, its looks in each state and its hover fade.
#include "WidgetTestDoubles.h"

#include "framework/ButtonListener.h"
#include "framework/ButtonWidget.h"

#include <gtest/gtest.h>

#include <map>

using namespace Kivo;
using namespace widget_test;

namespace {

// Turns each call into a line of text with the button's number, so that the order of calls can be
// compared as a list.
class RecordingListener : public ButtonListener {
public:
  Log log;
  void OnButtonDownClicks(int id, int clicks) override {
    log.push_back("downclicks " + std::to_string(id) + " " + std::to_string(clicks));
    // The base version passes the press on to OnButtonDown, which is why a down line follows each
    // downclicks line. Without this call the plain down would never be logged.
    ButtonListener::OnButtonDownClicks(id, clicks);
  }
  void OnButtonDown(int id) override { log.push_back("down " + std::to_string(id)); }
  void OnButtonClicked(int id) override { log.push_back("clicked " + std::to_string(id)); }
  void OnButtonHeld(int id) override { log.push_back("held " + std::to_string(id)); }
  void OnButtonHoverEnter(int id) override { log.push_back("enter " + std::to_string(id)); }
  void OnButtonHoverLeave(int id) override { log.push_back("leave " + std::to_string(id)); }
  void OnButtonHoverMove(int id, int x, int y) override {
    log.push_back("move " + std::to_string(id) + " " + std::to_string(x) + "," + std::to_string(y));
  }
  // Hands over the log and leaves it empty, so the next comparison sees only the calls made since.
  Log Take() {
    Log taken;
    taken.swap(log);
    return taken;
  }
};

// A button that gets its input through a real widget manager. The members are declared in the
// order they need each other: the manager takes the application's address and the button takes the
// listener's.
struct ButtonFixture {
  FakeApp app;
  WidgetManager manager{&app};
  RecordingListener listener;
  ButtonWidget button{7, &listener};

  ButtonFixture() {
    // Both rectangles are the same, so mouse positions in the tests are application coordinates
    // without scaling or offset.
    manager.SetCoordinateMapping(Rect(0, 0, 640, 480), Rect(0, 0, 640, 480));
    button.Resize(100, 100, 50, 20);
    manager.AddWidget(&button);
  }
  // Takes the button out while the manager is still alive, since members are destroyed in reverse
  // order and the button would otherwise go first.
  ~ButtonFixture() { manager.RemoveWidget(&button); }
};

TEST(ButtonListenerCalls, AClickIsAReleaseOverTheButton) {
  ButtonFixture f;
  // The button lies at 100,100, so this point is logged as 10,5 within it. Moving there before
  // pressing keeps the enter and move lines ahead of the press.
  f.manager.MouseDrag(110, 105);
  f.manager.MouseDown(110, 105, 1);
  f.manager.MouseUp(110, 105, 1);
  EXPECT_EQ(f.listener.Take(), (Log{"enter 7", "move 7 10,5", "downclicks 7 1", "down 7", "clicked 7"}));
}

TEST(ButtonListenerCalls, ReleasingOutsideIsNoClickUnlessTheMouseCameBack) {
  ButtonFixture f;
  f.manager.MouseDrag(110, 105);
  f.manager.MouseDown(110, 105, 1);
  f.manager.MouseDrag(300, 300);
  f.manager.MouseUp(300, 300, 1);
  Log log = f.listener.Take();
  EXPECT_EQ(std::count(log.begin(), log.end(), "clicked 7"), 0);

  f.manager.MouseDrag(110, 105);
  f.manager.MouseDown(110, 105, 1);
  f.manager.MouseDrag(300, 300);
  // 120,110 is inside the button again, which covers 100 to 149 across and 100 to 119 down. Only
  // the last line is checked, as leaving and returning add lines of their own.
  f.manager.MouseDrag(120, 110);
  f.manager.MouseUp(120, 110, 1);
  log = f.listener.Take();
  EXPECT_EQ(log.back(), "clicked 7");
}

// The codes given to MouseDown and MouseUp and the click count the listener should hear. A size of
// 2 counts as two clicks with either sign, while 3 is a single click.
struct CodeCase {
  int press;
  int release;
  int clicks;
};

class ButtonClickCodes : public ::testing::TestWithParam<CodeCase> {};

TEST_P(ButtonClickCodes, EveryButtonPressesAndClicksWithItsCount) {
  ButtonFixture f;
  f.manager.MouseDrag(110, 105);
  // Discards the enter and move lines, so the comparison starts at the press.
  f.listener.Take();
  f.manager.MouseDown(110, 105, GetParam().press);
  f.manager.MouseUp(110, 105, GetParam().release);
  EXPECT_EQ(f.listener.Take(),
            (Log{"downclicks 7 " + std::to_string(GetParam().clicks), "down 7", "clicked 7"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, ButtonClickCodes,
                         ::testing::Values(CodeCase{1, 1, 1}, CodeCase{2, 1, 2}, CodeCase{-1, -1, 1},
                                           CodeCase{-2, -1, 2}, CodeCase{3, 3, 1}));

TEST(ButtonListenerCalls, NoClickWhileTheApplicationIsInactive) {
  ButtonFixture f;
  f.manager.MouseDrag(110, 105);
  f.manager.MouseDown(110, 105, 1);
  // The mouse stays over the button, so only the lost focus can be what prevents the click.
  f.manager.OnAppFocusLost();
  f.manager.MouseUp(110, 105, 1);
  Log log = f.listener.Take();
  EXPECT_EQ(std::count(log.begin(), log.end(), "clicked 7"), 0);
}

TEST(ButtonListenerCalls, HeldOncePerUpdateWhilePressedAndOver) {
  ButtonFixture f;
  f.manager.MouseDrag(110, 105);
  f.manager.MouseDown(110, 105, 1);
  f.listener.Take();
  f.manager.RunUpdate();
  f.manager.RunUpdate();
  // The button is still pressed but the mouse has left it, so the third update adds no held line.
  f.manager.MouseDrag(300, 300);
  f.manager.RunUpdate();
  EXPECT_EQ(f.listener.Take(), (Log{"held 7", "held 7", "leave 7"}));
}

// Draws the button alone into a recording image.
struct LookFixture {
  RecordingListener listener;
  ButtonWidget button{1, &listener};
  RecordingImage screen{640, 480};
  Graphics g{&screen};
  TestFont font;
  Picture normal{50, 20};
  Picture over{50, 20};
  Picture down{50, 20};
  Picture disabled{50, 20};

  // The button is not given to a manager: its flags are set directly and it draws at the origin.
  // The two label colours differ so that a test can tell which one was used.
  LookFixture() {
    button.mWidth = 50;
    button.mHeight = 20;
    button.mLabel = "OK";
    button.SetFont(&font);
    button.SetColor(0, Color(10, 0, 0));
    button.SetColor(1, Color(20, 0, 0));
  }
  // Reads the text draws from the font the button actually holds. The cast relies on that being a
  // TestFont, which SetFont was given in the constructor.
  std::vector<TextDraw>& Labels() { return *static_cast<TestFont*>(button.mLabelFont)->draws; }
  // Keeps only the filled rectangles, in drawing order, so the bevel can be compared apart from
  // other drawing.
  std::vector<DrawOp> Fills() {
    std::vector<DrawOp> fills;
    for (const DrawOp& op : screen.ops) {
      if (op.kind == "fill") {
        fills.push_back(op);
      }
    }
    return fills;
  }
};

DrawOp Fill(int x, int y, int w, int h, Color c) {
  return DrawOp{"fill", Rect(x, y, w, h), c, nullptr, {}};
}

const Color FACE(212, 212, 212), DARK(0, 0, 0), LIGHT(255, 255, 255), SHADOW(132, 132, 132);

TEST(ButtonLooks, ReleasedBevelAndCentredLabel) {
  LookFixture f;
  f.button.Draw(&f.g);
  // The order counts, because later edges paint over earlier ones. The light edges are 49 and 19
  // long, one short of the full size, which leaves the far corners to the dark edges.
  EXPECT_EQ(f.Fills(),
            (std::vector<DrawOp>{Fill(0, 0, 50, 20, FACE), Fill(0, 0, 49, 1, LIGHT), Fill(0, 0, 1, 19, LIGHT),
                                 Fill(0, 19, 50, 1, DARK), Fill(49, 0, 1, 20, DARK),
                                 Fill(1, 18, 48, 1, SHADOW), Fill(48, 1, 1, 18, SHADOW)}));
  ASSERT_EQ(f.Labels().size(), 1u);
  // x = (50 - 12) / 2, y = (20 - 10 / 6 - 1 + 10) / 2
  EXPECT_EQ(f.Labels()[0].x, 19);
  // All in whole numbers: 10 / 6 is 1, so (20 - 1 - 1 + 10) / 2 is 14.
  EXPECT_EQ(f.Labels()[0].y, 14);
  EXPECT_EQ(f.Labels()[0].color, Color(10, 0, 0));
}

TEST(ButtonLooks, PressedBevelIsInvertedAndTheLabelSinks) {
  LookFixture f;
  // Both flags are needed for the pressed look. It swaps light and dark, puts the shadow inside
  // the top and left edges, and moves the label by one pixel each way, from 19,14 to 20,15.
  f.button.mIsDown = true;
  f.button.mIsOver = true;
  f.button.Draw(&f.g);
  EXPECT_EQ(f.Fills(),
            (std::vector<DrawOp>{Fill(0, 0, 50, 20, FACE), Fill(0, 0, 49, 1, DARK), Fill(0, 0, 1, 19, DARK),
                                 Fill(0, 19, 50, 1, LIGHT), Fill(49, 0, 1, 20, LIGHT),
                                 Fill(1, 1, 47, 1, SHADOW), Fill(1, 1, 1, 17, SHADOW)}));
  EXPECT_EQ(f.Labels()[0].x, 20);
  EXPECT_EQ(f.Labels()[0].y, 15);
  EXPECT_EQ(f.Labels()[0].color, Color(20, 0, 0));
}

TEST(ButtonLooks, InvertPressedShowsTheReleasedButtonPressed) {
  LookFixture f;
  f.button.mInvertPressed = true;
  f.button.Draw(&f.g);
  // The second fill is the top edge, which is light on a released button and dark on a pressed
  // one.
  EXPECT_EQ(f.Fills()[1], Fill(0, 0, 49, 1, DARK));
  EXPECT_EQ(f.Labels()[0].x, 20);
}

TEST(ButtonLooks, FramelessKeepsOnlyTheLabelAndDrawNothingDrawsNothing) {
  LookFixture f;
  f.button.mFrameless = true;
  f.button.Draw(&f.g);
  // Label text is recorded by the font and not by the screen image, so the image stays empty
  // although the label was drawn.
  EXPECT_TRUE(f.screen.ops.empty());
  EXPECT_EQ(f.Labels().size(), 1u);
  f.button.mDrawNothing = true;
  f.button.Draw(&f.g);
  // The font's list keeps growing, so a count still at 1 means that the second draw added no
  // label.
  EXPECT_EQ(f.Labels().size(), 1u);
}

TEST(ButtonLooks, LabelJustification) {
  // The label is 12 wide in a button of 50: 0 centres it at 19, 1 puts it at the right at 50 - 12
  // = 38, and -1 at the left at 0. The offset of 3 is added in each case.
  for (auto [justification, x] : {std::pair{0, 19}, std::pair{1, 38}, std::pair{-1, 0}}) {
    LookFixture f;
    f.button.mLabelJustification = justification;
    f.button.mLabelOffsetX = 3;
    f.button.Draw(&f.g);
    EXPECT_EQ(f.Labels()[0].x, x + 3) << justification;
  }
}

// One state of the button with the images it has, and the image and position expected from them.
// The has fields decide which image pointers are set; the normal image is there in each case.
struct ImageCase {
  const char* what;
  bool over, down, disabled, invert;
  bool hasOver, hasDown, hasDisabled;
  const char* drawn; // "normal", "over", "down" or "disabled"
  int at;            // drawn at (at, at)
};

class ButtonImages : public ::testing::TestWithParam<ImageCase> {};

TEST_P(ButtonImages, EachStatePicksItsImage) {
  const ImageCase& c = GetParam();
  LookFixture f;
  f.button.mNormalImage = &f.normal;
  f.button.mOverImage = c.hasOver ? &f.over : nullptr;
  f.button.mDownImage = c.hasDown ? &f.down : nullptr;
  f.button.mDisabledImage = c.hasDisabled ? &f.disabled : nullptr;
  f.button.mIsOver = c.over;
  f.button.mIsDown = c.down;
  f.button.mDisabled = c.disabled;
  f.button.mInvertPressed = c.invert;
  f.button.Draw(&f.g);
  // With an image there is no face or bevel, so exactly one drawing operation is left.
  ASSERT_EQ(f.screen.ops.size(), 1u);
  // Turns the image pointer into a name, so that a failure says which image was drawn instead of
  // printing an address.
  std::map<Image*, std::string> names{
      {&f.normal, "normal"}, {&f.over, "over"}, {&f.down, "down"}, {&f.disabled, "disabled"}};
  EXPECT_EQ(names[f.screen.ops[0].source], c.drawn);
  EXPECT_EQ(f.screen.ops[0].rect.mX, c.at);
  EXPECT_EQ(f.screen.ops[0].rect.mY, c.at);
}

// When the image for a state is missing, the over image is next if the mouse or a press calls for
// it, and the normal image comes last. A press without a down image is shown by moving the
// substitute to 1,1; a real down image stays at 0,0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ButtonImages,
    ::testing::Values(
        ImageCase{"released", false, false, false, false, true, true, true, "normal", 0},
        ImageCase{"hovered", true, false, false, false, true, true, true, "over", 0},
        ImageCase{"hovered without an over image", true, false, false, false, false, true, true, "normal", 0},
        ImageCase{"pressed", true, true, false, false, true, true, true, "down", 0},
        ImageCase{"pressed without a down image", true, true, false, false, true, false, true, "over", 1},
        ImageCase{"pressed with only the normal image", true, true, false, false, false, false, true,
                  "normal", 1},
        ImageCase{"pressed but dragged off", false, true, false, false, true, true, true, "over", 0},
        ImageCase{"disabled", false, false, true, false, true, true, true, "disabled", 0},
        ImageCase{"disabled without a disabled image", true, true, true, false, true, true, false, "over", 0},
        ImageCase{"inverted released", false, false, false, true, true, true, true, "down", 0}));

TEST(ButtonImages, CelsAreCutFromTheNormalImage) {
  LookFixture f;
  Picture sheet(150, 20);
  f.button.mNormalImage = &sheet;
  f.button.mNormalCel = Rect(0, 0, 50, 20);
  // The sheet holds three cels of 50 side by side, so the second begins at x 50. No over image is
  // set: the cel alone selects the hovered look.
  f.button.mOverCel = Rect(50, 0, 50, 20);
  f.button.mIsOver = true;
  f.button.Draw(&f.g);
  ASSERT_EQ(f.screen.ops.size(), 1u);
  EXPECT_EQ(f.screen.ops[0].source, &sheet);
  EXPECT_EQ(f.screen.ops[0].sourceRect, Rect(50, 0, 50, 20));
}

TEST(ButtonImages, TintedImagesTakeTheTintColour) {
  LookFixture f;
  f.button.mNormalImage = &f.normal;
  f.button.mTintImages = true;
  f.button.mTintColor = Color(0, 255, 0, 100);
  f.button.Draw(&f.g);
  EXPECT_EQ(f.screen.ops[0].color, Color(0, 255, 0, 100));
  // Tinting must be off again after the draw, or whatever is drawn next with the same Graphics
  // would be tinted as well.
  EXPECT_FALSE(f.g.imageTinting);
}

TEST(HoverFade, FadesInOverFourUpdatesAndOutOverEight) {
  ButtonFixture f;
  Picture normalImage(50, 20);
  Picture overImage(50, 20);
  f.button.mNormalImage = &normalImage;
  f.button.mOverImage = &overImage;
  // Steps of 1/4 and 1/8 are exact in binary, so the fades can be compared for equality: four
  // updates to reach 1.0, where the fifth keeps it, and eight to return to 0.
  f.button.mFadeInSpeed = 0.25;
  f.button.mFadeOutSpeed = 0.125;
  f.manager.MouseDrag(110, 105);
  std::vector<double> fades;
  for (int i = 0; i < 5; ++i) {
    f.manager.RunUpdate();
    fades.push_back(f.button.mHoverFade);
  }
  EXPECT_EQ(fades, (std::vector<double>{0.25, 0.5, 0.75, 1.0, 1.0}));

  RecordingImage screen(640, 480);
  Graphics g(&screen);
  f.button.Draw(&g);
  ASSERT_EQ(screen.ops.size(), 1u); // full strength: the normal image is not drawn beneath
  EXPECT_EQ(screen.ops[0].source, &overImage);
  EXPECT_EQ(screen.ops[0].color.mAlpha, 255);

  f.manager.MouseDrag(400, 400);
  int updates = 0;
  // The limit of 100 turns a fade that never ends into a failed count instead of an endless loop.
  while (f.button.mHoverFade > 0 && updates < 100) {
    f.manager.RunUpdate();
    ++updates;
  }
  EXPECT_EQ(updates, 8);
}

TEST(HoverFade, HalfwayDrawsTheNormalImageAndTheOverImageBlended) {
  LookFixture f;
  f.button.mNormalImage = &f.normal;
  f.button.mOverImage = &f.over;
  f.button.mHoverFade = 0.5;
  f.button.Draw(&f.g);
  // The normal image goes first and the over image is blended on top. Its alpha is 0.5 of 255,
  // which is 127.5, cut to 127.
  ASSERT_EQ(f.screen.ops.size(), 2u);
  EXPECT_EQ(f.screen.ops[0].source, &f.normal);
  EXPECT_EQ(f.screen.ops[0].color, Color::White);
  EXPECT_EQ(f.screen.ops[1].source, &f.over);
  EXPECT_EQ(f.screen.ops[1].color, Color(255, 255, 255, 127));
  EXPECT_FALSE(f.g.imageTinting);
}

TEST(HoverFade, WithoutFadeInTheOverImageShowsAtOnceAndLeavingFadesItOut) {
  ButtonFixture f;
  Picture overImage(50, 20);
  f.button.mOverImage = &overImage;
  f.button.mFadeOutSpeed = 0.1;
  f.manager.MouseDrag(110, 105);
  f.manager.RunUpdate();
  // Without a fade-in speed the fade stays at 0 while the mouse is over the button, and the over
  // image shows without it.
  EXPECT_EQ(f.button.mHoverFade, 0.0);
  f.manager.MouseDrag(400, 400);
  // Leaving sets the fade to 1.0 within the mouse call itself, so the first update already takes
  // it down by 0.1 to 0.9.
  EXPECT_EQ(f.button.mHoverFade, 1.0);
  f.manager.RunUpdate();
  EXPECT_DOUBLE_EQ(f.button.mHoverFade, 0.9);
  // Coming back without a fade-in cuts the fade.
  f.manager.MouseDrag(110, 105);
  EXPECT_EQ(f.button.mHoverFade, 0.0);
}

TEST(ButtonState, IsPressedOnlyWhenDownOverAndEnabled) {
  RecordingListener listener;
  ButtonWidget b(1, &listener);
  // The conditions are added one at a time: down alone is not pressed, down and over is, and
  // disabling takes it away again although both flags stay set.
  b.mIsDown = true;
  EXPECT_FALSE(b.IsPressed());
  b.mIsOver = true;
  EXPECT_TRUE(b.IsPressed());
  b.mDisabled = true;
  EXPECT_FALSE(b.IsPressed());
}

} // namespace

namespace {

TEST(ButtonLooks, TheDefaultFaceIsMadeOnTheFirstDrawOfALabel) {
  RecordingListener listener;
  ButtonWidget button(1, &listener);
  button.mWidth = 80;
  button.mHeight = 20;
  RecordingImage screen(640, 480);
  Graphics g(&screen);
  // With no label there is no text to draw, so this draw must not create a font.
  button.Draw(&g);
  EXPECT_EQ(button.mLabelFont, nullptr);
  button.mLabel = "Play";
  button.Draw(&g);
  ASSERT_NE(button.mLabelFont, nullptr);
  // 10 points at 96 dots per inch.
  EXPECT_GT(button.mLabelFont->GetHeight(), 10);
  EXPECT_GT(button.mLabelFont->StringWidth("Play"), 0);
}

} // namespace
