// Input through the widget manager: mouse-over, presses and their capture, click codes, focus,
// keys, tab order, application focus, modal layers, popups and coordinate mapping.
#include "WidgetTestDoubles.h"

#include <gtest/gtest.h>

using namespace Kivo;
using namespace widget_test;

namespace {

// These are the Windows virtual key codes. The log prints keys as numbers, so the control key
// shows up as "keydown 17".
constexpr int KEY_TAB = 9;
constexpr int KEY_SHIFT = 16;
constexpr int KEY_CONTROL = 17;

// One press and release. The codes carry the button and the click count together: 1 and 2 are a
// single and a double click of button 0, -1 and -2 the same for button 1, and 3 is button 2. The
// held bit is 1 shifted left by the button number, so buttons 0, 1 and 2 give 1, 2 and 4.
struct ClickCase {
  int pressCode;
  int releaseCode;
  const char* down;
  const char* up;
  int heldBit;
};

class ClickCodes : public ::testing::TestWithParam<ClickCase> {};

TEST_P(ClickCodes, DecodeIntoButtonAndClickCount) {
  const ClickCase& c = GetParam();
  ManagerFixture f;
  f.Add("w", 100, 100, 100, 100);
  // Brings the mouse over the widget first, so that the enter and move messages are thrown away
  // with the log and only the press and the release remain.
  f.manager.MouseDrag(110, 120);
  f.Take();
  f.manager.MouseDown(110, 120, c.pressCode);
  EXPECT_EQ(f.manager.mHeldButtons, c.heldBit);
  // The click count of a release comes from its own code: a double click pressed with 2 and
  // released with 1 logs c2, then c1.
  f.manager.MouseUp(110, 120, c.releaseCode);
  EXPECT_EQ(f.manager.mHeldButtons, 0);
  EXPECT_EQ(f.Take(), (Log{c.down, c.up}));
}

INSTANTIATE_TEST_SUITE_P(Cases, ClickCodes,
                         ::testing::Values(ClickCase{1, 1, "w:down 10,20 b0 c1", "w:up 10,20 b0 c1", 1},
                                           ClickCase{2, 1, "w:down 10,20 b0 c2", "w:up 10,20 b0 c1", 1},
                                           ClickCase{-1, -1, "w:down 10,20 b1 c1", "w:up 10,20 b1 c1", 2},
                                           ClickCase{-2, -1, "w:down 10,20 b1 c2", "w:up 10,20 b1 c1", 2},
                                           ClickCase{3, 3, "w:down 10,20 b2 c1", "w:up 10,20 b2 c1", 4}));

TEST(MouseOver, EntersLeavesAndMovesInLocalCoordinates) {
  ManagerFixture f;
  f.Add("a", 0, 0, 100, 100);
  f.Add("b", 100, 0, 100, 100);
  f.manager.MouseDrag(10, 10);
  f.manager.MouseDrag(10, 10); // no movement, nothing sent
  f.manager.MouseDrag(20, 30);
  // The old widget is left before the new one is entered, and the move is given relative to b: 150
  // - 100 = 50.
  f.manager.MouseDrag(150, 30);
  f.manager.MouseExit();
  EXPECT_EQ(f.Take(), (Log{"a:enter", "a:move 10,10", "a:move 20,30", "a:leave", "b:enter", "b:move 50,30",
                           "b:leave"}));
  EXPECT_FALSE(f.manager.mMouseInWindow);
}

TEST(MouseOver, DisabledWidgetInFrontMeansOverNothing) {
  ManagerFixture f;
  f.Add("back", 0, 0, 100, 100);
  LogWidget* front = f.Add("front", 0, 0, 50, 50);
  // A disabled widget still blocks the mouse. The search does not fall through to the widget
  // behind it, so nothing is entered.
  front->SetDisabled(true);
  f.manager.MouseDrag(10, 10);
  EXPECT_EQ(f.manager.mMouseOverWidget, nullptr);
  EXPECT_TRUE(f.Take().empty());
  front->SetDisabled(false); // enabling under the mouse repeats the move
  EXPECT_EQ(f.Take(), (Log{"front:enter", "front:move 10,10"}));
  front->SetDisabled(true);
  EXPECT_EQ(f.Take(), (Log{"front:leave"}));
}

TEST(MouseOver, TreeChangesUnderAStillMouseAreNoticed) {
  ManagerFixture f;
  LogWidget* back = f.Add("back", 0, 0, 100, 100);
  f.manager.MouseDrag(10, 10);
  f.Take();
  // Adding, hiding and moving a widget each repeat the search at the last mouse position, without
  // any mouse event. Callbacks can therefore run inside these calls.
  LogWidget* front = f.Add("front", 0, 0, 50, 50);
  EXPECT_EQ(f.Take(), (Log{"back:leave", "front:enter", "front:move 10,10"}));
  front->SetVisible(false);
  EXPECT_EQ(f.Take(), (Log{"front:leave", "back:enter", "back:move 10,10"}));
  // Nothing lies under 10,10 any more, so there is a leave with no enter after it.
  back->Move(200, 200);
  EXPECT_EQ(f.Take(), (Log{"back:leave"}));
}

TEST(MouseOver, HandCursorFollowsTheMouse) {
  ManagerFixture f;
  f.Add("link", 0, 0, 50, 50)->mHandCursor = true;
  f.manager.MouseDrag(10, 10);
  f.manager.MouseDrag(80, 80);
  // Kind 1 is asked for over the link and kind 0 once the mouse is over nothing.
  EXPECT_EQ(f.app.cursorKinds, (std::vector<int>{1, 0}));
}

TEST(Capture, ThePressedWidgetGetsDragsAndTheReleaseWherever) {
  ManagerFixture f;
  f.Add("a", 100, 100, 100, 100);
  f.manager.MouseDrag(150, 150);
  f.manager.MouseDown(150, 150, 1);
  // Outside the widget the drag is still sent in its local coordinates, 300 - 100 = 200, and may
  // exceed its size.
  f.manager.MouseDrag(300, 300);
  f.manager.MouseDrag(160, 160);
  f.manager.MouseDrag(300, 320);
  f.manager.MouseUp(300, 320, 1);
  // The drag comes before the leave or enter that the same movement causes, and no move message is
  // sent while the button is held.
  EXPECT_EQ(f.Take(), (Log{"a:enter", "a:move 50,50", "a:down 50,50 b0 c1", "a:drag 200,200", "a:leave",
                           "a:drag 60,60", "a:enter", "a:drag 200,220", "a:leave", "a:up 200,220 b0 c1"}));
  EXPECT_EQ(f.manager.mMouseDownWidget, nullptr);
}

TEST(Capture, WhileHeldNoOtherWidgetIsOver) {
  ManagerFixture f;
  f.Add("a", 0, 0, 100, 100);
  f.Add("b", 200, 0, 100, 100);
  f.manager.MouseDrag(50, 50);
  f.manager.MouseDown(50, 50, 1);
  f.Take();
  // The mouse is now over b, but the press belongs to a. The widget under the mouse is recorded as
  // none, not as b.
  f.manager.MouseDrag(250, 50);
  EXPECT_EQ(f.Take(), (Log{"a:drag 250,50", "a:leave"}));
  EXPECT_EQ(f.manager.mMouseOverWidget, nullptr);
}

TEST(Capture, ASecondButtonGoesToTheWidgetAlreadyPressed) {
  ManagerFixture f;
  LogWidget* a = f.Add("a", 0, 0, 100, 100);
  f.Add("b", 200, 0, 100, 100);
  f.manager.MouseDrag(50, 50);
  f.manager.MouseDown(50, 50, 1);
  f.manager.MouseDrag(250, 50);
  f.Take();
  // The position is over b, yet the press goes to a because a already holds button 0. The held
  // bits become 1 + 2 = 3, and the capture ends only when both are cleared.
  f.manager.MouseDown(250, 60, -1);
  EXPECT_EQ(f.manager.mMouseDownWidget, a);
  EXPECT_EQ(f.manager.mHeldButtons, 3);
  f.manager.MouseUp(250, 60, -1);
  EXPECT_EQ(f.manager.mMouseDownWidget, a); // the left button is still held
  f.manager.MouseUp(250, 60, 1);
  EXPECT_EQ(f.manager.mMouseDownWidget, nullptr);
  Log log = f.Take();
  // Only the presence of these entries is checked; the order and the other messages around them
  // are left open.
  EXPECT_NE(std::find(log.begin(), log.end(), "a:down 250,60 b1 c1"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "a:up 250,60 b1 c1"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "a:up 250,60 b0 c1"), log.end());
}

TEST(Capture, ReleasingAButtonThatIsNotHeldOnlyMoves) {
  ManagerFixture f;
  f.Add("a", 0, 0, 100, 100);
  f.manager.MouseDrag(50, 50);
  f.manager.MouseDown(50, 50, 1);
  f.Take();
  // Button 1 was never pressed, so no release is sent. The position has not changed either, so
  // there is not even a movement to report.
  f.manager.MouseUp(50, 50, -1);
  EXPECT_TRUE(f.Take().empty());
  EXPECT_EQ(f.manager.mHeldButtons, 1);
}

TEST(Capture, ForgettingThePressedWidgetReleasesItsButtons) {
  ManagerFixture f;
  LogWidget* a = f.Add("a", 0, 0, 100, 100);
  f.manager.MouseDrag(50, 50);
  f.manager.MouseDown(50, 50, 1);
  f.manager.MouseDown(50, 50, 3);
  f.Take();
  f.manager.RemoveWidget(a);
  // Each held button gets its own release at the last mouse position, here bits 1 and 4 for
  // buttons 0 and 2. All of this happens before the detach, so the widget still has its manager
  // when it hears of it.
  EXPECT_EQ(f.Take(), (Log{"a:leave", "a:up 50,50 b0 c1", "a:up 50,50 b2 c1", "a:detach"}));
  EXPECT_EQ(f.manager.mHeldButtons, 0);
  EXPECT_FALSE(a->mIsDown);
}

TEST(Capture, ReleaseHeldButtonsEndsThePress) {
  ManagerFixture f;
  LogWidget* a = f.Add("a", 0, 0, 100, 100);
  f.manager.MouseDrag(10, 10);
  f.manager.MouseDown(10, 10, -1);
  EXPECT_TRUE(a->mIsDown);
  f.Take();
  // Ends the press without a mouse event, using the last known position. The mouse is still over
  // the widget, so no leave is sent.
  f.manager.ReleaseHeldButtons();
  EXPECT_EQ(f.Take(), (Log{"a:up 10,10 b1 c1"}));
  EXPECT_FALSE(a->mIsDown);
  EXPECT_EQ(f.manager.mMouseDownWidget, nullptr);
}

TEST(Capture, AWidgetAppearingOverThePressedOneEndsItsMouseOverButNotThePress) {
  ManagerFixture f;
  LogWidget* a = f.Add("a", 0, 0, 100, 100);
  f.manager.MouseDrag(50, 50);
  f.manager.MouseDown(50, 50, 1);
  f.Take();
  // The cover takes the place in front but is not entered while a is held. Its enter and move wait
  // for the release below, which repeats the search.
  f.Add("cover", 0, 0, 100, 100);
  EXPECT_EQ(f.Take(), (Log{"a:leave"}));
  EXPECT_EQ(f.manager.mMouseDownWidget, a);
  f.manager.MouseUp(50, 50, 1);
  EXPECT_EQ(f.Take(), (Log{"a:up 50,50 b0 c1", "cover:enter", "cover:move 50,50"}));
}

TEST(Capture, APressedWidgetThatRemovesItselfWhileDraggedIsReleasedCleanly) {
  struct Remover : LogWidget {
    using LogWidget::LogWidget;
    void OnMouseDrag(int x, int y) override {
      LogWidget::OnMouseDrag(x, y);
      // The widget leaves the tree in the middle of the manager's own drag handling. After this
      // callback the manager must check its state again instead of going on with the widget it
      // called.
      mManager->RemoveWidget(this);
    }
  };
  ManagerFixture f;
  // Declared after the fixture and so destroyed before it. The drag has removed it from the
  // manager by then, so no pointer to it is left behind there.
  Remover remover(&f.log, "r", 0, 0, 100, 100);
  f.manager.AddWidget(&remover);
  f.manager.MouseDrag(50, 50);
  f.manager.MouseDown(50, 50, 1);
  f.Take();
  f.manager.MouseDrag(60, 60);
  // The release is reported at 60,60: the new position is stored before the drag callback runs.
  EXPECT_EQ(f.Take(), (Log{"r:drag 60,60", "r:leave", "r:up 60,60 b0 c1", "r:detach"}));
  EXPECT_EQ(f.manager.mMouseOverWidget, nullptr);
  EXPECT_EQ(f.manager.mMouseDownWidget, nullptr);
  EXPECT_EQ(f.manager.mHeldButtons, 0);
}

TEST(Focus, PressingAWidgetThatWantsFocusGivesItTheKeys) {
  ManagerFixture f;
  LogWidget* field = f.Add("field", 0, 0, 100, 20);
  LogWidget* label = f.Add("label", 0, 30, 100, 20);
  field->mWantsFocus = true;
  f.manager.MouseDown(10, 40, 1); // the label does not want the focus
  f.manager.MouseUp(10, 40, 1);
  EXPECT_EQ(f.manager.mFocusWidget, nullptr);
  f.manager.MouseDown(10, 10, 1);
  f.manager.MouseUp(10, 10, 1);
  EXPECT_EQ(f.manager.mFocusWidget, field);
  EXPECT_TRUE(field->mHasFocus);
  f.Take();
  f.manager.KeyDown('A');
  f.manager.KeyChar('a');
  f.manager.KeyUp('A');
  // The wheel goes to the widget with the focus, not to the one under the mouse.
  f.manager.MouseWheel(-2);
  EXPECT_EQ(f.Take(), (Log{"field:keydown 65", "field:char a", "field:keyup 65", "field:wheel -2"}));
  // Setting the focus directly does not ask whether the widget wants it; that flag counts only for
  // presses. The old widget is blurred before the new one gains the focus, and setting the same
  // widget again sends nothing.
  f.manager.SetFocus(label);
  EXPECT_EQ(f.Take(), (Log{"field:blur", "label:focus"}));
  f.manager.SetFocus(label);
  EXPECT_TRUE(f.Take().empty());
}

TEST(Focus, ADetachedWidgetCannotTakeTheFocus) {
  ManagerFixture f;
  LogWidget* field = f.Add("field", 0, 0, 100, 20);
  f.manager.SetFocus(field);
  // Made without a parent and never added, so it has no place in the manager's tree. The field is
  // blurred all the same, which leaves nobody with the focus.
  LogWidget* loose = f.Make("loose", 0, 0, 10, 10, nullptr);
  f.Take();
  f.manager.SetFocus(loose);
  EXPECT_EQ(f.Take(), (Log{"field:blur"}));
  EXPECT_EQ(f.manager.mFocusWidget, nullptr);
}

TEST(Keys, StatesAreKeptAndCtrlTabGoesOnlyToItsTarget) {
  ManagerFixture f;
  LogWidget* field = f.Add("field", 0, 0, 100, 20);
  LogWidget* switcher = f.Add("switcher", 0, 30, 10, 10);
  f.manager.SetFocus(field);
  f.Take();
  f.manager.KeyDown(KEY_CONTROL);
  EXPECT_TRUE(f.manager.mKeyStates[KEY_CONTROL]);
  // With control held and no target set, neither the tab character nor the tab release reaches the
  // field. Once a target is set it gets the character although the field has the focus, and after
  // control is released tab is an ordinary character for the field again.
  f.manager.KeyChar('\t');
  f.manager.KeyUp(KEY_TAB);
  f.manager.mCtrlTabTarget = switcher;
  f.manager.KeyChar('\t');
  f.manager.KeyUp(KEY_CONTROL);
  f.manager.KeyChar('\t');
  f.manager.KeyDown(300); // no state, still passed on
  EXPECT_EQ(f.Take(), (Log{"field:keydown 17", "switcher:char \t", "field:keyup 17", "field:char \t",
                           "field:keydown 300"}));
  EXPECT_FALSE(f.manager.mKeyStates[KEY_CONTROL]);
}

struct TabCase {
  const char* what;
  bool shift;
  bool hasPrevious;
  const char* expectedFocus;
};

class TabOrder : public ::testing::TestWithParam<TabCase> {};

TEST_P(TabOrder, TabAndShiftTabFollowTheTargets) {
  const TabCase& c = GetParam();
  ManagerFixture f;
  LogWidget* first = f.Add("first", 0, 0, 10, 10);
  LogWidget* second = f.Add("second", 0, 20, 10, 10);
  LogWidget* third = f.Add("third", 0, 40, 10, 10);
  second->mTabNext = third;
  second->mTabPrev = c.hasPrevious ? first : nullptr;
  f.manager.SetFocus(second);
  if (c.shift) {
    // Shift is read from the stored key states, so it must go down before tab does.
    f.manager.KeyDown(KEY_SHIFT);
  }
  f.manager.KeyDown(KEY_TAB);
  // Without a previous target, shift and tab leave the focus where it was instead of clearing it.
  EXPECT_EQ(static_cast<LogWidget*>(f.manager.mFocusWidget)->name, c.expectedFocus) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TabOrder,
    ::testing::Values(TabCase{"tab", false, true, "third"}, TabCase{"shift tab", true, true, "first"},
                      TabCase{"shift tab without a previous target", true, false, "second"}));

TEST(AppFocus, LosingItReleasesHeldKeysThenBlursAndRegainingRefocuses) {
  ManagerFixture f;
  LogWidget* field = f.Add("field", 0, 0, 100, 20);
  f.manager.SetFocus(field);
  f.manager.KeyDown(KEY_SHIFT);
  f.manager.KeyDown('W');
  f.Take();
  // The releases for shift (16) and 'W' (87) go out before the blur, while the field still has the
  // focus, so it does not keep keys that look held. The focus widget itself is remembered for the
  // return, and a second call changes nothing.
  f.manager.OnAppFocusLost();
  f.manager.OnAppFocusLost();
  EXPECT_EQ(f.Take(), (Log{"field:keyup 16", "field:keyup 87", "field:blur"}));
  EXPECT_EQ(f.manager.mFocusWidget, field);
  EXPECT_FALSE(f.manager.mKeyStates['W']);
  f.manager.OnAppFocusGained();
  f.manager.OnAppFocusGained();
  EXPECT_EQ(f.Take(), (Log{"field:focus"}));
}

TEST(AppFocus, FocusSetWhileInactiveIsGainedOnlyOnReturn) {
  ManagerFixture f;
  LogWidget* field = f.Add("field", 0, 0, 100, 20);
  f.manager.OnAppFocusLost();
  // The choice is remembered, but the widget is told of it only when the application becomes
  // active.
  f.manager.SetFocus(field);
  EXPECT_FALSE(field->mHasFocus);
  f.manager.OnAppFocusGained();
  EXPECT_TRUE(field->mHasFocus);
}

TEST(Modal, PushingTakesFocusAndPressFromBehindAndPoppingGivesFocusBack) {
  ManagerFixture f;
  LogWidget* screen = f.Add("screen", 0, 0, 640, 480);
  f.manager.SetFocus(screen);
  f.manager.MouseDrag(10, 10);
  f.manager.MouseDown(10, 10, 1);
  LogWidget* dialog = f.Add("dialog", 200, 200, 200, 100);
  f.Take();
  // The dialog is not under the mouse; the screen loses the mouse, the press and the focus because
  // it lies behind the dialog. The release is sent now, as the real one could no longer reach it.
  f.manager.PushModal(dialog);
  EXPECT_EQ(f.Take(), (Log{"screen:leave", "screen:up 10,10 b0 c1", "screen:blur"}));
  EXPECT_EQ(f.manager.mBaseModalWidget, dialog);
  // Behind the dialog the mouse finds nothing and keys find nobody.
  f.manager.MouseDown(10, 10, 1);
  f.manager.MouseUp(10, 10, 1);
  f.manager.KeyDown('A');
  f.manager.KeyUp('A');
  EXPECT_TRUE(f.Take().empty());
  f.manager.PopModal(dialog);
  // The focus taken away by the push comes back, but the pop itself sends no enter to the screen.
  EXPECT_EQ(f.Take(), (Log{"screen:focus"}));
  EXPECT_EQ(f.manager.mBaseModalWidget, nullptr);
  EXPECT_TRUE(f.manager.mModalLayers.empty());
}

TEST(Modal, WidgetsInFrontOfTheModalOneStillTakeInput) {
  ManagerFixture f;
  f.Add("screen", 0, 0, 640, 480);
  LogWidget* dialog = f.Add("dialog", 200, 200, 200, 100);
  // Added after the dialog and so in front of it. The point 220,270 lies in both, and only widgets
  // behind the modal one are shut out.
  f.Add("button", 210, 260, 50, 20);
  f.manager.PushModal(dialog);
  f.manager.MouseDrag(220, 270);
  EXPECT_EQ(static_cast<LogWidget*>(f.manager.mMouseOverWidget)->name, "button");
}

TEST(Modal, AFocusWidgetBehindTheModalOneMayKeepTheFocusWhenTheChangeAllows) {
  ManagerFixture f;
  LogWidget* screen = f.Add("screen", 0, 0, 640, 480);
  LogWidget* overlay = f.Add("overlay", 0, 0, 100, 100);
  f.manager.SetFocus(screen);
  // This layer takes only the mouse from the widgets behind it. The focus is dropped when a layer
  // takes the keys as well, as the plain push does in the first modal test.
  f.manager.PushModalLayer(overlay, FlagChange{0, WF_MOUSE});
  EXPECT_EQ(f.manager.mFocusWidget, screen);
}

TEST(Modal, PoppingALayerThatIsNotOnTopDoesNothing) {
  ManagerFixture f;
  LogWidget* lower = f.Add("lower", 0, 0, 100, 100);
  LogWidget* upper = f.Add("upper", 0, 0, 50, 50);
  f.manager.PushModal(lower);
  f.manager.PushModal(upper);
  // Layers must be popped from the top. Naming a lower one is ignored, so both stay until the
  // upper one is popped.
  f.manager.PopModal(lower);
  EXPECT_EQ(f.manager.mModalLayers.size(), 2u);
  EXPECT_EQ(f.manager.mBaseModalWidget, upper);
  f.manager.PopModal(upper);
  EXPECT_EQ(f.manager.mBaseModalWidget, lower);
  // The lower layer's flag change is in force again, which for a plain push is the default one.
  EXPECT_EQ(f.manager.mBelowModalChange, f.manager.mDefaultModalChange);
}

TEST(Modal, RemovingTheLowerOfTwoDialogsDiscardsBothLayersOnThePop) {
  ManagerFixture f;
  LogWidget* screen = f.Add("screen", 0, 0, 640, 480);
  f.manager.SetFocus(screen);
  LogWidget* lower = f.Add("lower", 0, 0, 100, 100);
  f.manager.PushModal(lower);
  LogWidget* upper = f.Add("upper", 0, 0, 50, 50);
  f.manager.PushModal(upper);
  // The layer of the removed dialog stays below the upper one for now. Popping the upper one drops
  // both, since there is no dialog left to return to, and the focus goes back to the screen, which
  // had it before the first push.
  f.manager.RemoveWidget(lower);
  f.Take();
  f.manager.PopModal(upper);
  EXPECT_TRUE(f.manager.mModalLayers.empty());
  EXPECT_EQ(f.manager.mBaseModalWidget, nullptr);
  EXPECT_EQ(f.manager.mBelowModalChange, FlagChange{});
  EXPECT_EQ(f.manager.mFocusWidget, screen);
}

TEST(Popup, APressOutsideRemovesIt) {
  ManagerFixture f;
  f.Add("screen", 0, 0, 640, 480);
  LogWidget* menu = f.Add("menu", 100, 100, 50, 50);
  f.manager.mPopupWidget = menu;
  // A press inside the popup keeps it; only the press at 10,10 outside its bounds takes it out of
  // the manager and clears the pointer.
  f.manager.MouseDown(120, 120, 1);
  f.manager.MouseUp(120, 120, 1);
  EXPECT_TRUE(f.manager.HasWidget(menu));
  f.manager.MouseDown(10, 10, 1);
  EXPECT_FALSE(f.manager.HasWidget(menu));
  EXPECT_EQ(f.manager.mPopupWidget, nullptr);
}

struct MappingCase {
  Rect app;
  Rect window;
  int x, y;
  int appX, appY;
};

class CoordinateMapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(CoordinateMapping, MapsWindowPointsIntoTheApplicationArea) {
  const MappingCase& c = GetParam();
  ManagerFixture f;
  f.manager.SetCoordinateMapping(c.app, c.window);
  // The area's offset counts as a margin on both sides: an area at x 80 with width 640 gives 80 +
  // 640 + 80 = 800.
  EXPECT_EQ(f.manager.mWidth, 2 * c.app.mX + c.app.mWidth);
  EXPECT_EQ(f.manager.mHeight, 2 * c.app.mY + c.app.mHeight);
  int x = c.x;
  int y = c.y;
  // Changes both arguments in place. The window offset is subtracted, the result is scaled by
  // application size over window size, and the application offset is added.
  f.manager.MapWindowToApp(x, y);
  EXPECT_EQ(x, c.appX);
  EXPECT_EQ(y, c.appY);
}

// The last case shows the order and the rounding: 641 * 640 / 1280 is 320 in whole numbers, plus
// 80 gives 400, and y 1 becomes 0. Points outside the picture are not clamped, as the -40 shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, CoordinateMapping,
    ::testing::Values(MappingCase{{0, 0, 640, 480}, {0, 0, 800, 600}, 400, 300, 320, 240},
                      MappingCase{{0, 0, 640, 480}, {0, 0, 640, 480}, 17, 33, 17, 33},
                      // letterboxed: the picture starts 80 pixels into the window
                      MappingCase{{0, 0, 640, 480}, {80, 0, 640, 480}, 40, 10, -40, 10},
                      MappingCase{{80, 0, 640, 480}, {0, 0, 1280, 960}, 641, 1, 400, 0}));

} // namespace
