// The dialog: its buttons by mode, their place in the tree, the layout, the preferred height,
// the drawn box, dragging and the result.
#include "WidgetTestDoubles.h"

#include "framework/Dialog.h"
#include "framework/DialogButton.h"

#include <gtest/gtest.h>

using namespace Kivo;
using namespace widget_test;

namespace {

// The dialogs are declared last, so they are destroyed first, while the font and the manager still
// exist.
struct DialogFixture {
  FakeApp app;
  WidgetManager manager{&app};
  TestFont font;
  std::vector<std::unique_ptr<Dialog>> dialogs;

  DialogFixture() { manager.SetCoordinateMapping(Rect(0, 0, 640, 480), Rect(0, 0, 640, 480)); }
  // Owners take widgets out of the tree before deleting them.
  ~DialogFixture() {
    // A slot that Destroy emptied stays in the vector as null, hence the check before the dialog
    // is taken out of the tree.
    for (auto& owned : dialogs) {
      if (owned != nullptr) {
        manager.RemoveWidget(owned.get());
      }
    }
  }

  // Each dialog gets the id 42, which the listener tests look for. Its fonts are copies of the
  // fixture's font, but the copies record into the same list of draws, so a test can read
  // f.font.draws after drawing. The dialog is not added to the manager here; a test that needs it
  // in the tree does that itself.
  Dialog* Make(int mode, const std::string& header = "Header", const std::string& lines = "",
               const std::string& footer = "", Image* buttonImage = nullptr) {
    dialogs.push_back(std::make_unique<Dialog>(nullptr, buttonImage, 42, true, header, lines, footer, mode));
    Dialog* dialog = dialogs.back().get();
    dialog->SetHeaderFont(&font);
    dialog->SetLinesFont(&font);
    dialog->SetButtonFont(&font);
    return dialog;
  }
  // Deletes the dialog without removing it from the tree, so the caller decides whether it is
  // still linked at that moment. The slot is emptied, not erased.
  void Destroy(Dialog* dialog) {
    for (auto& owned : dialogs) {
      if (owned.get() == dialog) {
        owned.reset();
      }
    }
  }
};

// The labels are listed first button, then second; a mode without buttons has an empty list.
struct ModeCase {
  int mode;
  std::vector<std::string> labels;
};

class DialogModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(DialogModes, GiveTheirButtonsWithIds1000And1001) {
  DialogFixture f;
  // Every mode gets the footer "Continue", but mode 3 turns it into the label of its single
  // button.
  Dialog* dialog = f.Make(GetParam().mode, "H", "", "Continue");
  std::vector<std::string> labels;
  if (dialog->mFirstButton != nullptr) {
    EXPECT_EQ(dialog->mFirstButton->mId, 1000);
    labels.push_back(dialog->mFirstButton->mLabel);
  }
  if (dialog->mSecondButton != nullptr) {
    EXPECT_EQ(dialog->mSecondButton->mId, 1001);
    labels.push_back(dialog->mSecondButton->mLabel);
  }
  EXPECT_EQ(labels, GetParam().labels);
  // The largest int stands for "no answer yet"; it cannot be mistaken for the button ids 1000 and
  // 1001.
  EXPECT_EQ(dialog->mResult, 2147483647);
}

// Mode 7 covers a number outside 0 to 3: it gives no buttons, the same as mode 0.
INSTANTIATE_TEST_SUITE_P(Cases, DialogModes,
                         ::testing::Values(ModeCase{0, {}}, ModeCase{1, {"YES", "NO"}},
                                           ModeCase{2, {"OK", "CANCEL"}}, ModeCase{3, {"Continue"}},
                                           ModeCase{7, {}}));

TEST(DialogTree, ButtonsAreTopLevelWidgetsInFrontOfTheDialog) {
  DialogFixture f;
  Widget screen;
  f.manager.AddWidget(&screen);
  Dialog* dialog = f.Make(2);
  f.manager.AddWidget(dialog);
  // The list runs from back to front, so a later entry lies in front of an earlier one.
  std::vector<Widget*> order(f.manager.mChildren.begin(), f.manager.mChildren.end());
  EXPECT_EQ(order, (std::vector<Widget*>{&screen, dialog, dialog->mFirstButton, dialog->mSecondButton}));

  // Reordering the dialog brings its buttons along, the second directly in front of it.
  f.manager.SendToBack(dialog);
  order.assign(f.manager.mChildren.begin(), f.manager.mChildren.end());
  EXPECT_EQ(order, (std::vector<Widget*>{dialog, dialog->mSecondButton, dialog->mFirstButton, &screen}));

  f.manager.RemoveWidget(dialog);
  order.assign(f.manager.mChildren.begin(), f.manager.mChildren.end());
  EXPECT_EQ(order, (std::vector<Widget*>{&screen}));
  // The dialog still owns its buttons after leaving the tree, so they can be read here; only their
  // link to the manager is gone.
  EXPECT_EQ(dialog->mFirstButton->mManager, nullptr);
  // The screen is a local declared after the fixture and dies before it, so it has to leave the
  // tree here or the manager would keep a dangling pointer.
  f.manager.RemoveWidget(&screen);
}

// Puts a button back in the tree without its dialog. The dialog's destructor deletes that button,
// so it must unlink it first; otherwise the manager's list would hold a pointer to freed memory.
TEST(DialogTree, DeletingADialogStillInTheTreeTakesItsButtonsOut) {
  DialogFixture f;
  Dialog* dialog = f.Make(1);
  f.manager.AddWidget(dialog);
  f.manager.RemoveWidget(dialog);
  f.manager.AddWidget(dialog->mFirstButton); // as a careless owner might
  f.Destroy(dialog);
  EXPECT_TRUE(f.manager.mChildren.empty());
}

TEST(DialogLayout, TwoButtonsShareTheRowBelowTheContent) {
  DialogFixture f;
  Dialog* dialog = f.Make(2);
  // The first button starts at 100 + 24 = 124, the second at 124 + 132 + 8 = 264, and the row's
  // top is 250 - 24 - 24 = 202.
  dialog->Resize(100, 50, 320, 200);
  DialogButton* first = dialog->mFirstButton;
  DialogButton* second = dialog->mSecondButton;
  // (320 - 24 - 24 - 8) / 2 = 132 wide; the row is 24 above the bottom, 24 high.
  EXPECT_EQ(first->GetBounds(), Rect(124, 202, 132, 24));
  EXPECT_EQ(second->GetBounds(), Rect(264, 202, 132, 24));

  // The margin and the box insets only take effect at the next Resize. They narrow the row to 321
  // - 5 - 5 - 48 - 2 * 10 = 243, so each button is (243 - 8) / 2 = 117 wide, rounded down, with
  // the odd pixel left over on the right. The first starts at 100 + 5 + 24 + 10 = 139, and the
  // bottom inset of 6 lifts the row to 250 - 6 - 48 = 196.
  dialog->mButtonMargin = 10;
  dialog->mBoxInsets = DialogInsets{5, 0, 5, 6};
  dialog->Resize(100, 50, 321, 200);
  EXPECT_EQ(first->GetBounds(), Rect(139, 196, 117, 24));
  EXPECT_EQ(second->GetBounds(), Rect(264, 196, 117, 24));

  // Moving the dialog moves its buttons.
  dialog->Move(0, 0);
  EXPECT_EQ(first->GetBounds(), Rect(39, 146, 117, 24));
}

// The margin of 10 applies to a pair of buttons only. A single one is 300 - 24 - 24 = 252 wide and
// begins at 24, as if the margin were 0.
TEST(DialogLayout, OneButtonSpansTheContentWidthWithoutTheMargin) {
  DialogFixture f;
  Dialog* dialog = f.Make(3, "H", "", "Go on");
  dialog->mButtonMargin = 10;
  dialog->Resize(0, 0, 300, 100);
  EXPECT_EQ(dialog->mFirstButton->GetBounds(), Rect(24, 52, 252, 24));
}

// The image's height of 30 replaces the usual 24, and the row stays tied to the bottom: 100 - 24 -
// 30 = 46.
TEST(DialogLayout, TheButtonImageSetsTheButtonHeight) {
  DialogFixture f;
  Picture buttonImage(90, 30);
  Dialog* dialog = f.Make(2, "H", "", "", &buttonImage);
  EXPECT_EQ(dialog->mButtonHeight, 30);
  dialog->Resize(0, 0, 300, 100);
  EXPECT_EQ(dialog->mFirstButton->mHeight, 30);
  EXPECT_EQ(dialog->mFirstButton->mY, 46);
}

// The last two members have defaults, so a row names a width or extra spacing only where it
// matters.
struct HeightCase {
  const char* what;
  std::string header, lines, footer;
  int mode;
  int expected;
  int width = 320;
  int extraLineSpacing = 0;
};

class PreferredHeight : public ::testing::TestWithParam<HeightCase> {};

// The constant 48 is the 24 pixels above plus the 24 below the content, present even in an empty
// dialog. The header adds 14 - 2 = 12, text after a header adds a gap of 10, a button row adds its
// 24 and another 8, and the footer adds 8 and one line spacing of 14 + 3 = 17. In the wrapped case
// the first text line takes 12 and the other two 17 each, so the height is 48 + 12 + 34 = 94.
TEST_P(PreferredHeight, AddsThePartsThatArePresent) {
  const HeightCase& c = GetParam();
  DialogFixture f;
  // The metrics have to be set before Make, because the dialog copies the font there and would not
  // see a later change.
  f.font.ascentPadding = 2;
  f.font.lineSpacingOffset = 3;
  Dialog* dialog = f.Make(c.mode, c.header, c.lines, c.footer);
  dialog->mExtraLineSpacing = c.extraLineSpacing;
  EXPECT_EQ(dialog->GetPreferredHeight(c.width), c.expected) << c.what;
}

// The test font: height 14, ascent 10, ascent padding 2, line spacing 17.
INSTANTIATE_TEST_SUITE_P(
    Cases, PreferredHeight,
    ::testing::Values(HeightCase{"nothing", "", "", "", 0, 48},
                      HeightCase{"header and two buttons", "Title", "", "", 2, 48 + 14 - 2 + 8 + 24 + 8},
                      HeightCase{"only buttons", "", "", "", 1, 48 + 24 + 8},
                      // one line of text: ascent - padding + descent
                      HeightCase{"header and a line", "Title", "Hello", "", 0, 48 + 12 + 10 + 12},
                      HeightCase{"a line alone", "", "Hello", "", 0, 48 + 12},
                      // a 100-wide dialog leaves 48 pixels, eight characters, per line: three lines
                      HeightCase{"wrapped lines", "", "aaaa bbbb cccc", "", 0, 48 + 12 + 2 * 17, 100},
                      HeightCase{"extra line spacing", "", "aaaa bbbb cccc", "", 0, 48 + 12 + 2 * 20, 100, 3},
                      HeightCase{"footer", "Title", "", "Bye", 0, 48 + 12 + 8 + 17},
                      HeightCase{"footer as the button label is not counted", "", "", "Bye", 3,
                                 48 + 24 + 8}));

// The box sits 12 inside the widget, covering 12 to 188 across and 12 to 88 down. An outline
// reaches one pixel further than its width and height say, so 175 by 75 frames a fill of 174 by
// 74. The two shadow strips meet at y = 88 without overlapping; an overlap would blend the
// half-transparent black twice and show a darker corner.
TEST(DialogDraw, WithoutABoxImageDrawsTheEdgeTheFillAndTheShadow) {
  DialogFixture f;
  Dialog* dialog = f.Make(0, "Title", "", "");
  dialog->Resize(0, 0, 200, 100);
  RecordingImage screen(640, 480);
  Graphics g(&screen);
  dialog->Draw(&g);
  // Only the first four operations are fixed, since the header is drawn after the box. The
  // assertion stops the test before the indexing below could run past the end.
  ASSERT_GE(screen.ops.size(), 4u);
  EXPECT_EQ(screen.ops[0], (DrawOp{"outline", Rect(12, 12, 175, 75), Color(255, 255, 255), nullptr, {}}));
  EXPECT_EQ(screen.ops[1], (DrawOp{"fill", Rect(13, 13, 174, 74), Color(80, 80, 80), nullptr, {}}));
  EXPECT_EQ(screen.ops[2], (DrawOp{"fill", Rect(188, 24, 12, 64), Color(0, 0, 0, 128), nullptr, {}}));
  EXPECT_EQ(screen.ops[3], (DrawOp{"fill", Rect(24, 88, 176, 12), Color(0, 0, 0, 128), nullptr, {}}));
}

TEST(DialogDraw, HeaderLinesAndFooterStackDownTheBox) {
  DialogFixture f;
  Dialog* dialog = f.Make(0, "Title", "Hi", "Bye");
  dialog->Resize(0, 0, 200, 100);
  // No target image is needed, because the test font records each string it is asked to draw.
  Graphics g(nullptr);
  dialog->Draw(&g);
  // Each character of the test font is 6 wide, so "Title" measures 30, "Hi" 12 and "Bye" 18; the
  // centring below uses these widths.
  ASSERT_EQ(f.font.draws->size(), 3u);
  const auto& draws = *f.font.draws;
  // Header: centred, baseline one ascent below the content top.
  EXPECT_EQ(draws[0].text, "Title");
  EXPECT_EQ(draws[0].x, (200 - 30) / 2);
  EXPECT_EQ(draws[0].y, 24 + 10);
  EXPECT_EQ(draws[0].color, Color(255, 255, 255));
  // Lines: centred in the text column (26 wide margin, 148 wide), below the header's cell and gap.
  EXPECT_EQ(draws[1].text, "Hi");
  EXPECT_EQ(draws[1].x, 26 + (148 - 12) / 2);
  EXPECT_EQ(draws[1].y, 34 + 4 + 10 + 10);
  EXPECT_EQ(draws[1].color, Color(255, 255, 0));
  // Footer: one header line spacing and 8 below the end of the lines.
  EXPECT_EQ(draws[2].text, "Bye");
  EXPECT_EQ(draws[2].x, (200 - 18) / 2);
  // The lines begin at 48 and one line is 14 high, so they end at 62; the footer's baseline is
  // then 62 + 14 + 8 = 84.
  EXPECT_EQ(draws[2].y, 48 + 14 + 14 + 8);
}

// A 30 by 30 image splits into cells of 10 by 10. The insets leave a box of 100 - 4 - 6 = 90 by
// 100 - 5 - 7 = 88, so the bottom-right corner piece starts at 4 + 90 - 10 = 84 and 5 + 88 - 10 =
// 83.
TEST(DialogDraw, ABoxImageIsNineSlicedIntoTheBoxInsets) {
  DialogFixture f;
  Picture box(30, 30);
  Dialog dialog(&box, nullptr, 1, false, "", "", "", 0);
  dialog.mBoxInsets = DialogInsets{4, 5, 6, 7};
  dialog.Resize(0, 0, 100, 100);
  RecordingImage screen(640, 480);
  Graphics g(&screen);
  dialog.Draw(&g);
  ASSERT_GE(screen.ops.size(), 4u);
  // The four corners first: top-left at the box's corner, bottom-right ending at the inset edge.
  EXPECT_EQ(screen.ops[0].rect, Rect(4, 5, 10, 10));
  EXPECT_EQ(screen.ops[3].rect, Rect(84, 83, 10, 10));
  EXPECT_EQ(screen.ops[0].source, &box);
}

TEST(DialogButtonDraw, PressedShiftsThePictureAndTheLabelByThePressedOffset) {
  // The font, button and screen are rebuilt for each state, so the recorded draws start out empty
  // both times.
  for (bool pressed : {false, true}) {
    RecordingImage screen(640, 480);
    Graphics g(&screen);
    Picture component(30, 30);
    DialogButton button(1000, &component, nullptr);
    TestFont font;
    button.SetFont(&font);
    button.mLabel = "OK";
    button.mWidth = 60;
    button.mHeight = 24;
    // Pressed means both flags together: the pointer is over the button and the mouse button is
    // held.
    button.mIsOver = pressed;
    button.mIsDown = pressed;
    button.SetColor(0, Color(1, 1, 1));
    button.SetColor(1, Color(2, 2, 2));
    button.Draw(&g);
    ASSERT_FALSE(screen.ops.empty());
    int shift = pressed ? 1 : 0;
    // The picture's recorded position already contains the shift, while the label keeps its own x
    // and y and carries the shift in the recorded translation.
    EXPECT_EQ(screen.ops[0].rect.mX, shift);
    EXPECT_EQ(screen.ops[0].rect.mY, shift);
    auto& labels = *static_cast<TestFont*>(button.mLabelFont)->draws;
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].x, (60 - 12) / 2);
    // Integer division matters here: 10 / 6 is 1, so the baseline is (24 - 1 - 0 - 1 + 10) / 2 =
    // 16.
    EXPECT_EQ(labels[0].y, (24 - 10 / 6 - 0 - 1 + 10) / 2);
    EXPECT_EQ(labels[0].transX, static_cast<float>(shift));
    EXPECT_EQ(labels[0].color, pressed ? Color(2, 2, 2) : Color(1, 1, 1));
    // The context is handed back where it was.
    EXPECT_EQ(g.transX, 0.0f);
  }
}

// The flags have a priority: disabled wins over down, and down wins over over. The last two cases
// set several flags at once to prove it.
TEST(DialogButtonDraw, CelsOfTheComponentImagePickTheState) {
  RecordingImage screen(640, 480);
  Graphics g(&screen);
  Picture component(90, 90);
  DialogButton button(1000, &component, nullptr);
  button.mWidth = 30;
  button.mHeight = 30;
  button.mNormalCel = Rect(0, 0, 30, 30);
  button.mOverCel = Rect(30, 0, 30, 30);
  button.mDownCel = Rect(60, 0, 30, 30);
  button.mDisabledCel = Rect(0, 30, 30, 30);
  struct {
    bool over, down, disabled;
    int celX, celY;
  } cases[] = {{false, false, false, 0, 0},
               {true, false, false, 30, 0},
               {true, true, false, 60, 0},
               {true, true, true, 0, 30}};
  for (const auto& c : cases) {
    // The recorder only ever appends, so without clearing it the first operation would still be
    // that of the previous case.
    screen.ops.clear();
    button.mIsOver = c.over;
    button.mIsDown = c.down;
    button.mDisabled = c.disabled;
    button.Draw(&g);
    ASSERT_FALSE(screen.ops.empty());
    // The first piece drawn starts at the top-left of the chosen cel, which is enough to tell the
    // four cels apart.
    EXPECT_EQ(screen.ops[0].sourceRect.mX, c.celX);
    EXPECT_EQ(screen.ops[0].sourceRect.mY, c.celY);
  }
}

// Colour 3 of the dialog becomes the label's normal colour 0 and colour 4 becomes its colour 1.
// Setting them reaches buttons that already exist. Without a button image the label starts out
// black, with one white.
TEST(DialogColors, ButtonLabelsFollowTheDialogsColoursThreeAndFour) {
  DialogFixture f;
  Picture buttonImage(90, 24);
  Dialog* plain = f.Make(1);
  Dialog* pictured = f.Make(1, "H", "", "", &buttonImage);
  EXPECT_EQ(plain->mFirstButton->GetColor(0), Color(0, 0, 0));
  EXPECT_EQ(pictured->mFirstButton->GetColor(0), Color(255, 255, 255));
  pictured->SetColor(3, Color(1, 2, 3));
  pictured->SetColor(4, Color(4, 5, 6));
  for (DialogButton* button : {pictured->mFirstButton, pictured->mSecondButton}) {
    EXPECT_EQ(button->GetColor(0), Color(1, 2, 3));
    EXPECT_EQ(button->GetColor(1), Color(4, 5, 6));
  }
}

struct DragCase {
  const char* what;
  int toX, toY; // where the mouse goes, pressed at (110, 110) on a 200 x 100 dialog at (100, 100)
  int expectX, expectY;
};

class DialogDragging : public ::testing::TestWithParam<DragCase> {};

// The press grabs the dialog 10 right of and below its corner, so its new corner is the mouse
// minus 10, held within -8 and 8 past the far edge. A mouse at 700 asks for 690 but gets 640 + 8 -
// 200 = 448; downwards the limit is 480 + 8 - 100 = 388.
TEST_P(DialogDragging, FollowsTheMouseAndMayStickOutEightPixels) {
  const DragCase& c = GetParam();
  DialogFixture f;
  Dialog* dialog = f.Make(0);
  dialog->Resize(100, 100, 200, 100);
  f.manager.AddWidget(dialog);
  f.manager.MouseDrag(110, 110);
  f.manager.MouseDown(110, 110, 1);
  f.manager.MouseDrag(c.toX, c.toY);
  EXPECT_EQ(dialog->mX, c.expectX) << c.what;
  EXPECT_EQ(dialog->mY, c.expectY) << c.what;
  f.manager.MouseUp(c.toX, c.toY, 1);
  EXPECT_FALSE(dialog->mDragging);
  // The drag cursor is kind 2 and the release sets it back to 0, each exactly once.
  EXPECT_EQ(f.app.cursorKinds, (std::vector<int>{2, 0}));
}

INSTANTIATE_TEST_SUITE_P(Cases, DialogDragging,
                         ::testing::Values(DragCase{"inside", 160, 130, 150, 120},
                                           DragCase{"past the left edge", -50, 110, -8, 100},
                                           DragCase{"past the right edge", 700, 110, 448, 100},
                                           DragCase{"past the top edge", 110, -50, 100, -8},
                                           DragCase{"past the bottom edge", 110, 900, 100, 388}));

// When the dialog is stopped by an edge, the grab point is recomputed from the mouse and held
// between 8 and 200 - 9 = 191. At -50 the mouse would be at -42 within the dialog, so the grab
// becomes 8; at 900 it would be 452, so it becomes 191.
TEST(DialogDragging, TheGrabPointStaysInsideTheDialog) {
  DialogFixture f;
  Dialog* dialog = f.Make(0);
  dialog->Resize(100, 100, 200, 100);
  f.manager.AddWidget(dialog);
  f.manager.MouseDown(110, 110, 1);
  f.manager.MouseDrag(-50, 110); // the dialog stops at -8; the mouse is 42 left of it
  EXPECT_EQ(dialog->mGrabX, 8);
  f.manager.MouseDrag(900, 110);
  EXPECT_EQ(dialog->mGrabX, 191);
  EXPECT_EQ(dialog->mX, 448);
}

// The last argument of MouseDown is the click count: -1 is a right click and 2 a double click.
TEST(DialogDragging, ARightClickDragsTooButADoubleClickDoesNot) {
  DialogFixture f;
  Dialog* dialog = f.Make(0);
  dialog->Resize(100, 100, 200, 100);
  f.manager.AddWidget(dialog);
  f.manager.MouseDown(110, 110, -1);
  EXPECT_TRUE(dialog->mDragging);
  f.manager.MouseUp(110, 110, -1);
  f.manager.MouseDown(110, 110, 2);
  EXPECT_FALSE(dialog->mDragging);
  // Without a drag in progress, moving the held mouse leaves the dialog where it was.
  f.manager.MouseDrag(200, 200);
  EXPECT_EQ(dialog->mX, 100);
}

// The press only reports the button as down; the result is set on release. The listener gets the
// pair of dialog id 42 and button id 1001 for both events.
TEST(DialogResult, ClickingAButtonSetsTheResultAndTellsTheListener) {
  DialogFixture f;
  Dialog* dialog = f.Make(1);
  dialog->Resize(100, 100, 320, 200);
  f.manager.AddWidget(dialog);
  DialogButton* no = dialog->mSecondButton;
  int x = no->mX + 5;
  int y = no->mY + 5;
  // Moving onto the button before the press puts the pointer over it, and that is where the first
  // cursor change checked below comes from.
  f.manager.MouseDrag(x, y);
  f.manager.MouseDown(x, y, 1);
  EXPECT_EQ(dialog->mResult, 2147483647);
  f.manager.MouseUp(x, y, 1);
  EXPECT_EQ(dialog->mResult, 1001);
  EXPECT_EQ(f.app.dialogButtonsDown, (std::vector<std::pair<int, int>>{{42, 1001}}));
  EXPECT_EQ(f.app.dialogButtonsClicked, (std::vector<std::pair<int, int>>{{42, 1001}}));
  // Dialog buttons show the hand cursor; the press did not start a drag of the dialog.
  EXPECT_EQ(f.app.cursorKinds.front(), 1);
  EXPECT_FALSE(dialog->mDragging);
}

// An id other than the dialog's own two buttons changes neither the result nor what the listener
// hears.
TEST(DialogResult, OtherButtonIdsAreIgnored) {
  DialogFixture f;
  Dialog* dialog = f.Make(2);
  dialog->OnButtonDown(5);
  dialog->OnButtonClicked(5);
  EXPECT_EQ(dialog->mResult, 2147483647);
  EXPECT_TRUE(f.app.dialogButtonsClicked.empty());
}

// No button can be clicked on a dialog outside the tree, so waiting on would never end.
TEST(WaitForResult, ADialogOutsideTheTreeReturnsNoResultAfterOneStep) {
  DialogFixture f;
  Dialog* dialog = f.Make(2);
  EXPECT_EQ(dialog->WaitForResult(false), 2147483647);
  EXPECT_EQ(f.app.pumpSteps, 1);
}

// The fake raises its step counter before calling the hook, so the click lands within the third
// step and the wait ends right after it. Passing true asks the wait to close the dialog, which the
// app records by id.
TEST(WaitForResult, PumpsUntilAButtonEndsItAndClosesWhenAsked) {
  DialogFixture f;
  Dialog* dialog = f.Make(2);
  f.manager.AddWidget(dialog);
  f.app.onPumpStep = [&] {
    if (f.app.pumpSteps == 3) {
      dialog->OnButtonClicked(1000);
    }
    return true;
  };
  EXPECT_EQ(dialog->WaitForResult(true), 1000);
  EXPECT_EQ(f.app.pumpSteps, 3);
  EXPECT_EQ(f.app.closedDialogs, (std::vector<int>{42}));
}

// A pump step that returns false ends the wait even though the dialog is unanswered. The first
// step returns true and the second false, hence two steps.
TEST(WaitForResult, StopsWhenThePumpRefuses) {
  DialogFixture f;
  Dialog* dialog = f.Make(2);
  f.manager.AddWidget(dialog);
  f.app.onPumpStep = [&] { return f.app.pumpSteps < 2; };
  EXPECT_EQ(dialog->WaitForResult(false), 2147483647);
  EXPECT_EQ(f.app.pumpSteps, 2);
}

// The wait has to hand back the clicked result without touching the dialog after the pump step,
// because by then its memory is freed. Although closing was requested, nothing is closed, since
// the dialog no longer exists.
TEST(WaitForResult, SurvivesTheDialogBeingDeletedInsideThePump) {
  DialogFixture f;
  Dialog* dialog = f.Make(2);
  f.manager.AddWidget(dialog);
  f.app.onPumpStep = [&] {
    dialog->OnButtonClicked(1001);
    // The dialog leaves the tree before it is deleted, as Destroy does not unlink it.
    f.manager.RemoveWidget(dialog);
    f.Destroy(dialog);
    return true;
  };
  EXPECT_EQ(dialog->WaitForResult(true), 1001);
  EXPECT_TRUE(f.app.closedDialogs.empty());
}

} // namespace

namespace {

TEST(DialogFonts, MissingFontsBecomeTheDefaultFaceAndGivenOnesAreCopied) {
  FakeApp app;
  Dialog dialog(nullptr, nullptr, 1, true, "Header", "", "", 0);
  EXPECT_EQ(dialog.mHeaderFont, nullptr);
  // Fonts are created on first need, not in the constructor: both are still null until this
  // measurement asks for them.
  int height = dialog.GetPreferredHeight(300);
  ASSERT_NE(dialog.mHeaderFont, nullptr);
  ASSERT_NE(dialog.mLinesFont, nullptr);
  // 14 points for the header, 12 for the lines.
  EXPECT_GT(dialog.mHeaderFont->GetHeight(), dialog.mLinesFont->GetHeight());
  EXPECT_GT(height, 48);

  TestFont font;
  dialog.SetHeaderFont(&font);
  // The dialog keeps its own copy, so the caller's font may go away afterwards; the height of 14
  // shows that the copy carries the same metrics.
  EXPECT_NE(dialog.mHeaderFont, &font);
  EXPECT_EQ(dialog.mHeaderFont->GetHeight(), 14);
}

} // namespace
