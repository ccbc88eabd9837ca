// The draw pass: which widgets are drawn, in which order, where and clipped to what, and when
// the requested overlays come.
#include "WidgetTestDoubles.h"

#include <gtest/gtest.h>

using namespace Kivo;
using namespace widget_test;

namespace {

// The manager in the base is built before the image, so the image is attached in the constructor
// body. The manager keeps only a pointer to it.
struct DrawFixture : ManagerFixture {
  RecordingImage screen{640, 480};
  DrawFixture() { manager.mImage = &screen; }
};

// Gives the clip as "x,y,width,height", so a draw callback can store it and the test can compare
// it once the pass is over.
std::string ClipOf(Graphics* g) {
  const Rect& r = g->clipRect;
  return std::to_string(r.mX) + "," + std::to_string(r.mY) + "," + std::to_string(r.mWidth) + "," +
         std::to_string(r.mHeight);
}

TEST(DrawPass, DrawsOnlyDirtyTopLevelWidgetsWithTheirWholeSubtree) {
  DrawFixture f;
  LogWidget* screen = f.Add("screen", 0, 0, 640, 480);
  f.Make("panel", 10, 20, 100, 100, screen);
  LogWidget* hud = f.Add("hud", 600, 0, 40, 40);
  LogWidget* hidden = f.Add("hidden", 0, 0, 10, 10);
  hidden->mVisible = false;
  // Clears the dirty marks left by building the scene, so that later draws come only from what the
  // test invalidates.
  f.CleanAll();
  f.Take();
  EXPECT_FALSE(f.manager.DrawDirtyWidgets());
  EXPECT_TRUE(f.Take().empty());

  hud->Invalidate();
  // The flag is set directly to show that a dirty widget still stays undrawn while it is
  // invisible.
  hidden->mDirty = true;
  EXPECT_TRUE(f.manager.DrawDirtyWidgets());
  EXPECT_EQ(f.Take(), (Log{"hud:draw@600,0"}));
  EXPECT_FALSE(hud->mDirty);

  screen->mChildren.front()->Invalidate(); // the nested panel: its top-level screen is redrawn whole
  EXPECT_TRUE(f.manager.DrawDirtyWidgets());
  // The hud was clean after the pass above, yet it is drawn again: invalidating the screen also
  // marks the widget that overlaps it in front.
  EXPECT_EQ(f.Take(), (Log{"screen:draw@0,0", "panel:draw@10,20", "hud:draw@600,0"}));
}

TEST(DrawPass, UpdatesComeBeforeDrawsAndDrawingHappensOnlyAfterAChange) {
  DrawFixture f;
  LogWidget* a = f.Add("a", 0, 0, 100, 100);
  LogWidget* b = f.Add("b", 200, 0, 100, 100);
  // The change is made during the update, so the first draw pass after it picks it up and the
  // second finds nothing dirty. The widget b is in front of a but does not overlap it, so it stays
  // clean.
  a->onUpdate = [a] { a->Invalidate(); };
  f.CleanAll();
  f.Take();
  f.manager.RunUpdate();
  f.manager.DrawDirtyWidgets();
  f.manager.DrawDirtyWidgets();
  EXPECT_EQ(f.Take(), (Log{"a:update", "b:update", "a:draw@0,0"}));
  (void)b;
}

TEST(DrawPass, TheApplicationAreaOffsetAndThe3DStateShapeTheContext) {
  for (bool threeD : {false, true}) {
    DrawFixture f;
    f.app.hardware3D = threeD;
    // The application area begins at x 80 and the drawing origin is shifted back by that much, so
    // the widget at 100,50 draws at 20,50.
    f.manager.SetCoordinateMapping(Rect(80, 0, 640, 480), Rect(0, 0, 800, 480));
    LogWidget* w = f.Add("w", 100, 50, 20, 20);
    // Both start as the opposite of what is expected, so the checks fail if the callback never
    // runs.
    bool quick = !threeD;
    bool smooth = threeD;
    w->onDraw = [&](Graphics* g) {
      quick = g->quickStretch;
      smooth = g->smoothSampling;
    };
    f.Take();
    f.manager.DrawDirtyWidgets();
    EXPECT_EQ(f.Take(), (Log{"w:draw@20,50"}));
    EXPECT_EQ(quick, !threeD);
    EXPECT_EQ(smooth, threeD);
  }
}

TEST(DrawPass, ChildrenAreClippedToTheirBoundsUnlessTheyOptOut) {
  DrawFixture f;
  LogWidget* parent = f.Add("parent", 100, 100, 200, 200);
  LogWidget* clipped = f.Make("clipped", 150, 150, 100, 100, parent);
  // Its absolute place is 250,100. With clipping off it receives the parent's whole clip instead
  // of a cut to its own bounds.
  LogWidget* free = f.Make("free", 150, 0, 100, 100, parent);
  free->mClip = false;
  std::string parentClip, clippedClip, freeClip;
  parent->onDraw = [&](Graphics* g) { parentClip = ClipOf(g); };
  clipped->onDraw = [&](Graphics* g) { clippedClip = ClipOf(g); };
  free->onDraw = [&](Graphics* g) { freeClip = ClipOf(g); };
  f.manager.DrawDirtyWidgets();
  EXPECT_EQ(parentClip, "100,100,200,200");
  // The child covers 250 to 350 on both axes and the parent ends at 300, which leaves 50 by 50.
  EXPECT_EQ(clippedClip, "250,250,50,50"); // cut by the parent's clip as well
  EXPECT_EQ(freeClip, "100,100,200,200");
}

TEST(DrawPass, AWidgetsDrawingStateDoesNotReachItsChildren) {
  DrawFixture f;
  LogWidget* parent = f.Add("parent", 0, 0, 200, 200);
  LogWidget* child = f.Make("child", 10, 10, 50, 50, parent);
  // If the parent's context were handed on as it stands, the child would draw at 80,80 in red. It
  // gets 10,10 and black, so the translation and the colour end with the parent's own drawing.
  parent->onDraw = [](Graphics* g) {
    g->Translate(70, 70);
    g->SetColor(Color(255, 0, 0));
  };
  Color childColor;
  child->onDraw = [&](Graphics* g) { childColor = g->GetColor(); };
  f.Take();
  f.manager.DrawDirtyWidgets();
  EXPECT_EQ(f.Take(), (Log{"parent:draw@0,0", "child:draw@10,10"}));
  EXPECT_EQ(childColor, Color::Black);
}

TEST(DrawPass, WithoutTheDrawFlagOnlyTheChildrenDraw) {
  DrawFixture f;
  LogWidget* parent = f.Add("parent", 0, 0, 200, 200);
  f.Make("child", 10, 10, 50, 50, parent);
  // The first member lists flags to add and the second flags to remove.
  parent->mFlagChange = FlagChange{0, WF_DRAW};
  f.Take();
  f.manager.DrawDirtyWidgets();
  // The flags of the parent pass down: its children do not draw either, unless they add it back.
  EXPECT_TRUE(f.Take().empty());
  static_cast<LogWidget*>(parent->mChildren.front())->mFlagChange = FlagChange{WF_DRAW, 0};
  parent->Invalidate();
  f.manager.DrawDirtyWidgets();
  EXPECT_EQ(f.Take(), (Log{"child:draw@10,10"}));
}

TEST(DrawPass, PaintsIntoTheTargetImage) {
  DrawFixture f;
  LogWidget* w = f.Add("w", 30, 40, 100, 100);
  w->onDraw = [](Graphics* g) {
    g->SetColor(Color(1, 2, 3));
    g->FillRect(0, 0, 500, 10); // clipped to the widget
  };
  f.manager.DrawDirtyWidgets();
  ASSERT_EQ(f.screen.ops.size(), 1u);
  // The fill is given in the widget's coordinates: its origin moves to 30,40 and its width of 500
  // is cut to 100, the widget's own width.
  EXPECT_EQ(f.screen.ops[0].rect, Rect(30, 40, 100, 10));
  EXPECT_EQ(f.screen.ops[0].color, Color(1, 2, 3));
}

// Member initializers run in declaration order, so the screen is at the back, then the dialog,
// then the hud. Reordering these members would change the stacking and the expected logs.
struct OverlayScene : DrawFixture {
  LogWidget* screenWidget = Add("screen", 0, 0, 640, 480);
  LogWidget* dialog = Add("dialog", 100, 100, 200, 100);
  LogWidget* hud = Add("hud", 600, 0, 40, 40);
  OverlayScene() {
    dialog->mDrawPriority = 1;
    hud->mDrawPriority = 1;
  }
};

TEST(Overlays, ComeAfterTheTreeOrBeforeTheFirstWidgetOfHigherPriority) {
  OverlayScene f;
  f.screenWidget->onDraw = [&](Graphics*) { f.screenWidget->RequestOverlay(0); };
  f.Take();
  f.manager.DrawDirtyWidgets();
  // The dialog has draw priority 1, so the screen's priority-0 overlay goes before it.
  EXPECT_EQ(f.Take(),
            (Log{"screen:draw@0,0", "screen:overlay@0,0", "dialog:draw@100,100", "hud:draw@600,0"}));

  f.screenWidget->Invalidate();
  // Invalidating the screen marked the two widgets in front as well. Clearing them by hand leaves
  // the screen as the only widget drawn, and its overlay must still come.
  f.dialog->mDirty = false;
  f.hud->mDirty = false;
  f.manager.DrawDirtyWidgets();
  EXPECT_EQ(f.Take(), (Log{"screen:draw@0,0", "screen:overlay@0,0"}));
}

TEST(Overlays, LowerPrioritiesFirstThenInQueueOrder) {
  OverlayScene f;
  // Priority 2 goes first, then the two requests of priority 5 in the order they were made: hud
  // before screen. The dialog and the hud are hidden, which stops their normal drawing but not
  // their overlays.
  f.screenWidget->onDraw = [&](Graphics*) {
    f.hud->RequestOverlay(5);
    f.dialog->RequestOverlay(2);
    f.screenWidget->RequestOverlay(5);
  };
  f.dialog->mVisible = false;
  f.hud->mVisible = false;
  f.Take();
  f.manager.DrawDirtyWidgets();
  EXPECT_EQ(f.Take(),
            (Log{"screen:draw@0,0", "dialog:overlay@100,100", "hud:overlay@600,0", "screen:overlay@0,0"}));
  // The pass must leave the queue empty and the lowest priority reset, or the next pass would act
  // on old requests.
  EXPECT_TRUE(f.manager.mOverlayRequests.empty());
  EXPECT_EQ(f.manager.mLowestPendingPriority, NO_OVERLAY_PRIORITY);
}

TEST(Overlays, AreShiftedByTheApplicationAreaLikeTheWidgets) {
  OverlayScene f;
  f.manager.SetCoordinateMapping(Rect(80, 0, 640, 480), Rect(0, 0, 800, 480));
  // Priority 9 is above the hud's 1, so the overlay waits until the hud is drawn and is the last
  // entry in the log.
  f.dialog->onDraw = [&](Graphics*) { f.dialog->RequestOverlay(9); };
  f.Take();
  f.manager.DrawDirtyWidgets();
  Log log = f.Take();
  EXPECT_EQ(log.back(), "dialog:overlay@20,100");
}

} // namespace
