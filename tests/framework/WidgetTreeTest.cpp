// The widget tree: z-order, the update walk, dirty marking, the hit test and detaching.
#include "WidgetTestDoubles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>

using namespace Kivo;
using namespace widget_test;

namespace {

// Checks the widget tree by its effects: child order, update counters, dirty flags, hit results
// and logged callbacks. The parameterised tests run one body over a table, building a fresh tree
// for each case and letting the case's lambdas change it. Child lists run from back to front, so a
// later sibling lies in front of an earlier one. A case's text also becomes its test name, so
// texts must stay distinct within a suite after the characters are replaced. The helper here casts
// children to LogWidget unchecked, so its container must hold nothing else.
std::string Order(WidgetContainer& container) {
  std::string order;
  for (Widget* child : container.mChildren) {
    order += static_cast<LogWidget*>(child)->name;
  }
  return order;
}

// The operation gets the widgets by order of addition, so w[2] is always "c" wherever it sits in
// the list. The expected string spells the names from back to front.
struct ZOrderCase {
  const char* what;
  std::vector<int> zOrders; // widgets a, b, c, ... added in this order
  std::function<void(WidgetContainer&, std::vector<LogWidget*>&)> operation;
  const char* expected;
};

class ZOrder : public ::testing::TestWithParam<ZOrderCase> {};

TEST_P(ZOrder, KeepsTheListSortedWithTheDocumentedTieBreaks) {
  const ZOrderCase& c = GetParam();
  Log log;
  WidgetContainer parent;
  std::vector<std::unique_ptr<LogWidget>> owned;
  std::vector<LogWidget*> w;
  for (std::size_t i = 0; i < c.zOrders.size(); ++i) {
    owned.push_back(std::make_unique<LogWidget>(&log, std::string(1, static_cast<char>('a' + i))));
    // Set before AddWidget because the insertion picks the place from it: with z values 0, 10, 5,
    // widget c goes in between the others and the order reads "acb".
    owned.back()->mZOrder = c.zOrders[i];
    w.push_back(owned.back().get());
    parent.AddWidget(w.back());
  }
  c.operation(parent, w);
  EXPECT_EQ(Order(parent), c.expected);
}

// Reordering works only among equal z values. With 0, 5, 5, sending c to the back takes it past b,
// which also has 5, but not past a with 0, giving "acb". With 0, 10, bringing a to the front
// leaves "ab".
INSTANTIATE_TEST_SUITE_P(
    Cases, ZOrder,
    ::testing::Values(
        ZOrderCase{"equal z keeps the order of addition", {0, 0, 0}, [](auto&, auto&) {}, "abc"},
        ZOrderCase{
            "send the last to the back", {0, 0, 0}, [](auto& p, auto& w) { p.SendToBack(w[2]); }, "cab"},
        ZOrderCase{
            "bring the first to the front", {0, 0, 0}, [](auto& p, auto& w) { p.BringToFront(w[0]); }, "bca"},
        ZOrderCase{"z 5 lands between 0 and 10", {0, 10, 5}, [](auto&, auto&) {}, "acb"},
        ZOrderCase{
            "send to back keeps z order", {0, 10, 5}, [](auto& p, auto& w) { p.SendToBack(w[2]); }, "acb"},
        ZOrderCase{"bring to front stays behind a greater z",
                   {0, 10},
                   [](auto& p, auto& w) { p.BringToFront(w[0]); },
                   "ab"},
        ZOrderCase{"send to back goes behind equals only",
                   {0, 5, 5},
                   [](auto& p, auto& w) { p.SendToBack(w[2]); },
                   "acb"},
        ZOrderCase{
            "move behind with equal z", {0, 0, 0}, [](auto& p, auto& w) { p.MoveBehind(w[2], w[1]); }, "acb"},
        ZOrderCase{
            "move behind the last", {0, 0, 0}, [](auto& p, auto& w) { p.MoveBehind(w[0], w[2]); }, "bac"},
        ZOrderCase{"move behind a lower z keeps the sorted place",
                   {0, 0, 5},
                   [](auto& p, auto& w) { p.MoveBehind(w[2], w[0]); },
                   "abc"},
        ZOrderCase{"move in front with equal z",
                   {0, 0, 0},
                   [](auto& p, auto& w) { p.MoveInFront(w[0], w[1]); },
                   "bac"},
        ZOrderCase{"move in front of the last",
                   {0, 0, 0},
                   [](auto& p, auto& w) { p.MoveInFront(w[0], w[2]); },
                   "bca"},
        ZOrderCase{"move behind a stranger acts like bring to front",
                   {0, 0, 0},
                   [](auto& p, auto& w) {
                     // Never added to the parent, so there is no position to move behind and w[0]
                     // ends up last. The null log is enough because nothing makes this widget log.
                     LogWidget stranger(nullptr, "x");
                     p.MoveBehind(w[0], &stranger);
                   },
                   "bca"},
        ZOrderCase{"reordering a stranger does nothing",
                   {0, 0},
                   [](auto& p, auto&) {
                     // All three calls get a widget that is not in the list; the order must stay
                     // "ab".
                     LogWidget stranger(nullptr, "x");
                     p.BringToFront(&stranger);
                     p.SendToBack(&stranger);
                     p.RemoveWidget(&stranger);
                   },
                   "ab"},
        ZOrderCase{
            "adding twice changes nothing", {0, 0}, [](auto& p, auto& w) { p.AddWidget(w[0]); }, "ab"}),
    [](const auto& info) {
      // GoogleTest takes only letters, digits and underscores in these names, so "z 5 lands
      // between 0 and 10" becomes "z_5_lands_between_0_and_10".
      std::string name = info.param.what;
      // The cast matters because std::isalnum has undefined behaviour for negative char values.
      std::replace_if(
          name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); },
          '_');
      return name;
    });

// The four moves take the list from ab to ba, ab, ba and back to ab, so each one really changes
// it. Only the widget that was moved is told; b shifts as a result but hears nothing, and adding a
// widget does not count either.
TEST(ZOrder, ReorderingTellsTheWidget) {
  struct Counting : Widget {
    int changes = 0;
    void OnOrderChanged() override { ++changes; }
  } a, b;
  WidgetContainer parent;
  parent.AddWidget(&a);
  parent.AddWidget(&b);
  parent.BringToFront(&a);
  parent.SendToBack(&a);
  parent.MoveInFront(&a, &b);
  parent.MoveBehind(&a, &b);
  EXPECT_EQ(a.changes, 4);
  EXPECT_EQ(b.changes, 0);
}

// During the update of one widget, the tree changes; every remaining child updates exactly once.
struct UpdateChangeCase {
  const char* what;
  // An index into the order of addition, which is a valid index only from 0 to 3.
  int actor; // whose update changes the tree
  std::function<void(WidgetManager&, std::vector<LogWidget*>&)> change;
  // Indexed by creation order, not by the place in the list after the change.
  std::vector<int> expectedUpdates; // for a, b, c, d
};

class UpdateWalk : public ::testing::TestWithParam<UpdateChangeCase> {};

TEST_P(UpdateWalk, ChangesDuringTheWalkSkipAndRepeatNothing) {
  const UpdateChangeCase& c = GetParam();
  ManagerFixture f;
  std::vector<LogWidget*> w;
  for (const char* name : {"a", "b", "c", "d"}) {
    w.push_back(f.Add(name, 0, 0, 10, 10));
  }
  // Makes the change happen once. Should the walk wrongly visit the actor twice, the counter shows
  // it without the tree being changed a second time.
  bool done = false;
  w[c.actor]->onUpdate = [&] {
    if (!done) {
      done = true;
      c.change(f.manager, w);
    }
  };
  f.manager.RunUpdate();
  // Removed widgets can still be read here because the fixture owns them; removal only takes them
  // out of the tree.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(w[i]->mUpdateCounter, c.expectedUpdates[i]) << "widget " << w[i]->name;
  }
}

// Two dangers are covered: skipping and repeating. When a moves itself to the front, the list
// becomes b, c, d, a and the walk meets a again at the end, yet its count must stay 1. When c goes
// to the back, carrying on from its new place would repeat a and b. A sibling removed before its
// turn stays at 0, while one removed after it keeps its 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateWalk,
    ::testing::Values(
        UpdateChangeCase{"removes itself", 1, [](auto& m, auto& w) { m.RemoveWidget(w[1]); }, {1, 1, 1, 1}},
        UpdateChangeCase{
            "removes the next sibling", 1, [](auto& m, auto& w) { m.RemoveWidget(w[2]); }, {1, 1, 0, 1}},
        UpdateChangeCase{
            "removes an earlier sibling", 2, [](auto& m, auto& w) { m.RemoveWidget(w[0]); }, {1, 1, 1, 1}},
        UpdateChangeCase{"removes two later siblings",
                         0,
                         [](auto& m, auto& w) {
                           m.RemoveWidget(w[1]);
                           m.RemoveWidget(w[2]);
                         },
                         {1, 0, 0, 1}},
        UpdateChangeCase{
            "brings itself to the front", 0, [](auto& m, auto& w) { m.BringToFront(w[0]); }, {1, 1, 1, 1}},
        UpdateChangeCase{
            "sends itself to the back", 2, [](auto& m, auto& w) { m.SendToBack(w[2]); }, {1, 1, 1, 1}}),
    [](const auto& info) {
      // Replacing spaces is enough while these texts hold only letters and spaces; other
      // punctuation would need the wider replacement used for the z-order cases.
      std::string name = info.param.what;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

// The button comes before the dialog although it was nested in the screen: a whole subtree is
// finished before the next sibling starts.
TEST(UpdateWalk, NestedChildrenUpdateAfterTheirParentInListOrder) {
  ManagerFixture f;
  LogWidget* screen = f.Add("screen", 0, 0, 100, 100);
  f.Make("button", 0, 0, 10, 10, screen);
  f.Add("dialog", 0, 0, 10, 10);
  f.Take();
  f.manager.RunUpdate();
  EXPECT_EQ(f.Take(), (Log{"screen:update", "button:update", "dialog:update"}));
}

TEST(UpdateWalk, FlagChangesShapeTheSubtreeAndAreUndoneForSiblings) {
  ManagerFixture f;
  LogWidget* frozen = f.Add("frozen", 0, 0, 10, 10);
  LogWidget* inside = f.Make("inside", 0, 0, 5, 5, frozen);
  // Starts at x 20, clear of the frozen widget that ends at 10, so redrawing the frozen one cannot
  // mark it through overlap. If it were dirty, the changed flags would have leaked to the sibling.
  LogWidget* after = f.Add("after", 20, 0, 10, 10);
  // The first value holds flags to add for the subtree, the second flags to remove: here updates
  // stop while invalidation on each pass is switched on.
  frozen->mFlagChange = FlagChange{WF_INVALIDATE_ON_UPDATE, WF_UPDATE};
  // Adding widgets marks them dirty, so without this the dirty checks below would say nothing
  // about the update pass.
  f.CleanAll();
  f.manager.RunUpdate();
  EXPECT_EQ(frozen->mUpdateCounter, 0);
  EXPECT_EQ(inside->mUpdateCounter, 0);
  EXPECT_EQ(after->mUpdateCounter, 1);
  // Invalidate-on-update reaches the whole subtree every pass.
  EXPECT_TRUE(frozen->mDirty);
  EXPECT_TRUE(inside->mDirty);
  EXPECT_FALSE(after->mDirty);
}

TEST(UpdateWalk, WidgetsBehindTheModalWidgetGetTheBelowModalChange) {
  ManagerFixture f;
  LogWidget* screen = f.Add("screen", 0, 0, 640, 480);
  LogWidget* dialog = f.Add("dialog", 100, 100, 200, 100);
  LogWidget* tooltip = f.Add("tooltip", 0, 0, 10, 10);
  // Takes updating away from what lies behind the dialog. The tooltip was added later, lies in
  // front and keeps its updates.
  f.manager.PushModalLayer(dialog, FlagChange{0, WF_UPDATE});
  f.manager.RunUpdate();
  EXPECT_EQ(screen->mUpdateCounter, 0);
  EXPECT_EQ(dialog->mUpdateCounter, 1);
  EXPECT_EQ(tooltip->mUpdateCounter, 1);
  f.manager.PopModal(dialog);
  f.manager.RunUpdate();
  // One, not two: the screen missed the first pass and took part only in the one after the modal
  // widget was popped.
  EXPECT_EQ(screen->mUpdateCounter, 1);
}

TEST(UpdateWalk, PassFlagsAreRestoredWhenAnUpdateThrows) {
  ManagerFixture f;
  LogWidget* parent = f.Add("parent", 0, 0, 10, 10);
  LogWidget* child = f.Make("child", 0, 0, 5, 5, parent);
  // Gives the pass flags something to restore: they are changed for this subtree at the moment the
  // child throws.
  parent->mFlagChange = FlagChange{0, WF_DRAW};
  child->onUpdate = [] { throw std::runtime_error("boom"); };
  // The test holds the flags itself and calls UpdateTree directly, so it can look at them after
  // the exception has left the walk.
  PassFlags pass = f.manager.MakePassFlags();
  // RunUpdate is bypassed here, so the pass counter is advanced by hand before the walk.
  ++f.manager.mUpdateCounter;
  EXPECT_THROW(f.manager.UpdateTree(pass), std::runtime_error);
  EXPECT_EQ(pass.above, WF_DEFAULT_FLAGS);
  EXPECT_EQ(pass.below, WF_DEFAULT_FLAGS);
}

// The first pass runs on an empty tree and reports clean; adding a widget makes the second report
// dirty. The final count of 3 includes the clean pass.
TEST(UpdateWalk, RunUpdateReportsDirtinessForeverOnceSet) {
  ManagerFixture f;
  EXPECT_FALSE(f.manager.RunUpdate());
  f.Add("a", 0, 0, 10, 10);
  EXPECT_TRUE(f.manager.RunUpdate());
  f.CleanAll();
  f.manager.mDirty = true; // nothing clears the root's flag but a test
  EXPECT_TRUE(f.manager.RunUpdate());
  EXPECT_EQ(f.manager.UpdateCount(), 3);
}

// Layout for the dirty-marking cases, back to front.
struct DirtyScene : ManagerFixture {
  // These initialisers run after the fixture base is ready and in order of declaration, which sets
  // the z-order; swapping two lines changes what lies in front of what.
  LogWidget* floor = Add("floor", 0, 0, 640, 480);
  // Spans 100 to 400 both ways and so contains the whole target, which spans 150 to 250. That
  // makes it the opaque widget at which a walk toward the back can stop.
  LogWidget* cover = Add("cover", 100, 100, 300, 300);
  // Ends at 170, so it overlaps the target's corner without covering it: it must be redrawn but
  // cannot end the walk.
  LogWidget* mid = Add("mid", 120, 120, 50, 50);
  LogWidget* target = Add("target", 150, 150, 100, 100);
  LogWidget* front = Add("front", 200, 200, 100, 100);
  // Touches nothing but the floor, so it turns dirty through its own change or through the floor.
  LogWidget* far = Add("far", 500, 0, 50, 50);

  // Leaves out the manager's own flag, which the test body checks separately. Returning a set
  // keeps the order of marking out of the comparison.
  std::set<std::string> Dirty() {
    std::set<std::string> dirty;
    for (auto& widget : owned) {
      if (widget->mDirty) {
        dirty.insert(widget->name);
      }
    }
    return dirty;
  }
};

struct DirtyCase {
  const char* what;
  // Runs before the flags are cleared, so anything it marks while setting up does not count toward
  // the expected set.
  std::function<void(DirtyScene&)> prepare;
  std::function<void(DirtyScene&)> action;
  std::set<std::string> expected;
};

class DirtyMarking : public ::testing::TestWithParam<DirtyCase> {};

TEST_P(DirtyMarking, MarksWhatMustBeRedrawn) {
  const DirtyCase& c = GetParam();
  DirtyScene scene;
  c.prepare(scene);
  scene.CleanAll();
  c.action(scene);
  EXPECT_EQ(scene.Dirty(), c.expected);
  // The root must be dirty exactly when some widget is, for that flag is what a pass reports.
  EXPECT_EQ(scene.manager.mDirty, !c.expected.empty());
}

auto Nothing = [](DirtyScene&) {};

// With a transparent target the walk goes backward: mid is marked because it overlaps, then cover
// is marked and, being opaque and containing the target, ends the walk. The floor stays clean, and
// far with it. In front of the target only overlapping visible widgets are added, here just front.
// Moving far uncovers the floor, and a redrawn floor takes along all that lies on it.
INSTANTIATE_TEST_SUITE_P(
    Cases, DirtyMarking,
    ::testing::Values(DirtyCase{"opaque widget redraws itself and what overlaps in front",
                                Nothing,
                                [](DirtyScene& s) { s.target->Invalidate(); },
                                {"target", "front"}},
                      DirtyCase{"hidden widgets in front are skipped",
                                [](DirtyScene& s) { s.front->mVisible = false; },
                                [](DirtyScene& s) { s.target->Invalidate(); },
                                {"target"}},
                      DirtyCase{"transparent widget redraws behind down to the first opaque cover",
                                [](DirtyScene& s) { s.target->mHasTransparencies = true; },
                                [](DirtyScene& s) { s.target->Invalidate(); },
                                {"cover", "mid", "target", "front"}},
                      DirtyCase{"a cover with alpha does not stop the walk",
                                [](DirtyScene& s) {
                                  // Without this the target would hide what is behind it and the
                                  // walk toward the back would not be needed.
                                  s.target->mHasTransparencies = true;
                                  // Now the cover lets the floor show through, so the walk reaches
                                  // the floor; as that spans the whole area, even far must be
                                  // redrawn.
                                  s.cover->mHasAlpha = true;
                                },
                                [](DirtyScene& s) { s.target->Invalidate(); },
                                {"floor", "cover", "mid", "target", "front", "far"}},
                      DirtyCase{"hiding redraws what lay behind",
                                Nothing,
                                [](DirtyScene& s) { s.target->SetVisible(false); },
                                {"cover", "mid", "target", "front"}},
                      DirtyCase{"showing redraws only the widget and what is in front",
                                [](DirtyScene& s) { s.target->mVisible = false; },
                                [](DirtyScene& s) { s.target->SetVisible(true); },
                                {"target", "front"}},
                      DirtyCase{"moving redraws the floor behind and so all on it",
                                Nothing,
                                [](DirtyScene& s) { s.far->Move(560, 0); },
                                {"floor", "cover", "mid", "target", "front", "far"}},
                      DirtyCase{"an unchanged size redraws nothing",
                                Nothing,
                                [](DirtyScene& s) { s.far->Resize(500, 0, 50, 50); },
                                {}},
                      DirtyCase{"a nested widget redraws its top-level ancestor",
                                [](DirtyScene& s) { s.Make("inner", 10, 10, 5, 5, s.far); },
                                [](DirtyScene& s) { s.owned.back()->Invalidate(); },
                                {"far", "inner"}},
                      DirtyCase{"invalidate all marks everything",
                                Nothing,
                                [](DirtyScene& s) { s.manager.InvalidateAll(); },
                                {"floor", "cover", "mid", "target", "front", "far"}}),
    [](const auto& info) {
      std::string name = info.param.what;
      std::replace_if(
          name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); },
          '_');
      return name;
    });

// The local coordinates are compared only when a widget is expected, so the zeros beside an empty
// name have no effect.
struct HitCase {
  const char* what;
  std::function<void(ManagerFixture&)> build;
  int x;
  int y;
  const char* expected; // name, or "" for nothing
  int localX;
  int localY;
};

class HitTest : public ::testing::TestWithParam<HitCase> {};

TEST_P(HitTest, FindsTheFrontMostWidgetThatTakesThePoint) {
  const HitCase& c = GetParam();
  ManagerFixture f;
  c.build(f);
  // Starting at -1 keeps outputs that were never written from passing as a correct 0.
  int localX = -1;
  int localY = -1;
  Widget* found = f.manager.FindWidgetAt(c.x, c.y, &localX, &localY);
  // A miss becomes an empty string so that hits and misses share one comparison. The cast relies
  // on the builders adding LogWidget objects only.
  std::string name = found != nullptr ? static_cast<LogWidget*>(found)->name : "";
  EXPECT_EQ(name, c.expected);
  if (found != nullptr) {
    EXPECT_EQ(localX, c.localX);
    EXPECT_EQ(localY, c.localY);
  }
}

// The two share the square from 50 up to but not including 100. Cases rely on "front" being added
// last, since they reach it through owned.back().
auto TwoOverlapping = [](ManagerFixture& f) {
  f.Add("back", 0, 0, 100, 100);
  f.Add("front", 50, 50, 100, 100);
};

// Edges are half open: front starts at 50 and is 100 wide, so 50 hits and 150 misses. Insets of 10
// on the right and 30 at the bottom of a 100 x 100 widget leave 89, 69 as the last point inside,
// and x 90 misses. Local coordinates are the point minus the positions of all ancestors: 115 - 100
// - 10 gives 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, HitTest,
    ::testing::Values(
        HitCase{"front wins where both lie", TwoOverlapping, 60, 70, "front", 10, 20},
        HitCase{"the back one elsewhere", TwoOverlapping, 10, 10, "back", 10, 10},
        HitCase{"left and top edges are inside", TwoOverlapping, 50, 50, "front", 0, 0},
        HitCase{"right edge is outside", TwoOverlapping, 150, 60, "", 0, 0},
        HitCase{"bottom edge is outside", TwoOverlapping, 60, 150, "", 0, 0},
        HitCase{"a refused point goes to the widget behind",
                [](ManagerFixture& f) {
                  TwoOverlapping(f);
                  f.owned.back()->acceptsPoint = false;
                },
                60, 60, "back", 60, 60},
        HitCase{"hidden widgets are skipped",
                [](ManagerFixture& f) {
                  TwoOverlapping(f);
                  f.owned.back()->mVisible = false;
                },
                60, 60, "back", 60, 60},
        HitCase{"insets shrink the hit area",
                [](ManagerFixture& f) {
                  TwoOverlapping(f);
                  // Left and top insets of 20 move the start of the front widget's hit area from
                  // 50 to 70, so the point at 60 falls through to the back one.
                  f.owned.back()->mInsets = Rect(20, 20, 0, 0);
                },
                60, 60, "back", 60, 60},
        HitCase{"right and bottom insets",
                [](ManagerFixture& f) { f.Add("w", 0, 0, 100, 100)->mInsets = Rect(0, 0, 10, 30); }, 89, 69,
                "w", 89, 69},
        HitCase{"right inset excludes",
                [](ManagerFixture& f) { f.Add("w", 0, 0, 100, 100)->mInsets = Rect(0, 0, 10, 30); }, 90, 10,
                "", 0, 0},
        HitCase{
            "children before their parent, in the child's coordinates",
            [](ManagerFixture& f) { f.Make("child", 10, 20, 30, 30, f.Add("parent", 100, 100, 100, 100)); },
            115, 125, "child", 5, 5},
        HitCase{
            "children outside the parent's bounds",
            [](ManagerFixture& f) { f.Make("child", 150, 0, 30, 30, f.Add("parent", 100, 100, 100, 100)); },
            260, 110, "child", 10, 10},
        HitCase{"a mouse-invisible parent passes points to its children",
                [](ManagerFixture& f) {
                  LogWidget* parent = f.Add("parent", 0, 0, 100, 100);
                  // The point at 50, 50 misses the 10 x 10 child, and the parent does not take it
                  // for itself, so the result is nothing.
                  parent->mMouseVisible = false;
                  f.Make("child", 0, 0, 10, 10, parent);
                },
                50, 50, "", 0, 0},
        HitCase{"a flag change without mouse hides the subtree",
                [](ManagerFixture& f) {
                  TwoOverlapping(f);
                  // The second value removes the mouse flag, which makes the search go on to the
                  // widget behind.
                  f.owned.back()->mFlagChange = FlagChange{0, WF_MOUSE};
                },
                60, 60, "back", 60, 60},
        HitCase{"below the modal widget nothing takes the mouse",
                [](ManagerFixture& f) {
                  f.Add("screen", 0, 0, 640, 480);
                  // The point lies on the screen widget but outside the dialog. The search returns
                  // nothing, not the screen, because the modal widget takes the mouse away from
                  // what is behind it.
                  f.manager.PushModal(f.Add("dialog", 100, 100, 100, 100));
                },
                10, 10, "", 0, 0},
        HitCase{"the modal widget itself takes the mouse",
                [](ManagerFixture& f) {
                  f.Add("screen", 0, 0, 640, 480);
                  f.manager.PushModal(f.Add("dialog", 100, 100, 100, 100));
                },
                110, 110, "dialog", 10, 10}),
    [](const auto& info) {
      std::string name = info.param.what;
      std::replace_if(
          name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); },
          '_');
      return name;
    });

TEST(HitTest, DisabledWidgetHidesWhatIsBehindFromTheEnabledSearch) {
  ManagerFixture f;
  f.Add("back", 0, 0, 100, 100);
  f.Add("front", 0, 0, 50, 50)->mDisabled = true;
  // The plain search still finds the disabled widget. The enabled one then gives nothing and does
  // not go on to the widget behind, so a disabled control shields what it covers.
  EXPECT_NE(f.manager.FindWidgetAt(10, 10), nullptr);
  EXPECT_EQ(f.manager.FindEnabledWidgetAt(10, 10), nullptr);
}

TEST(IsBehind, WalksDepthFirstWithParentsBeforeChildren) {
  ManagerFixture f;
  LogWidget* a = f.Add("a", 0, 0, 10, 10);
  LogWidget* a1 = f.Make("a1", 0, 0, 10, 10, a);
  LogWidget* b = f.Add("b", 0, 0, 10, 10);
  // Shares the log but is never added, so the walk cannot meet it.
  LogWidget stranger(&f.log, "x");
  EXPECT_TRUE(f.manager.IsBehind(a, a1));
  EXPECT_TRUE(f.manager.IsBehind(a1, b));
  EXPECT_FALSE(f.manager.IsBehind(b, a1));
  // The answer depends on which of the two the walk meets first. A stranger is never met, so it is
  // behind nothing, while any widget in the tree counts as behind it.
  EXPECT_FALSE(f.manager.IsBehind(&stranger, a));
  EXPECT_TRUE(f.manager.IsBehind(a, &stranger));
}

TEST(Detach, RemovingASubtreeDetachesDeepestFirstAndForgetsInputState) {
  ManagerFixture f;
  LogWidget* dialog = f.Add("dialog", 100, 100, 200, 200);
  LogWidget* field = f.Make("field", 10, 10, 50, 20, dialog);
  f.manager.SetFocus(field);
  // The field sits at 10, 10 inside a dialog at 100, 100, so 115, 115 falls 5 pixels inside it and
  // makes it the widget under the mouse.
  f.manager.MouseDrag(115, 115);
  ASSERT_EQ(f.manager.mMouseOverWidget, field);
  // Drops the entries from gaining focus and the mouse, leaving only what the removal causes.
  f.Take();
  f.manager.RemoveWidget(dialog);
  // Nested widgets hear of the detach twice: once from the walk, once from their parent.
  EXPECT_EQ(f.Take(), (Log{"field:leave", "field:blur", "field:detach", "field:detach", "dialog:detach"}));
  EXPECT_EQ(f.manager.mFocusWidget, nullptr);
  EXPECT_EQ(f.manager.mMouseOverWidget, nullptr);
  EXPECT_EQ(dialog->mManager, nullptr);
  EXPECT_EQ(field->mManager, nullptr);
  EXPECT_EQ(dialog->mParent, nullptr);
  // Only the link at the top of the removed subtree is cut; nested widgets keep their parent, so
  // the subtree stays in one piece.
  EXPECT_EQ(field->mParent, dialog);
}

TEST(Detach, AttachingASubtreeSetsTheManagerThroughout) {
  ManagerFixture f;
  // A null parent keeps the subtree unattached while it is built, so the manager must be passed
  // down to all three levels by the single AddWidget on the root.
  LogWidget* screen = f.Make("screen", 0, 0, 100, 100, nullptr);
  LogWidget* inner = f.Make("inner", 0, 0, 10, 10, screen);
  LogWidget* deeper = f.Make("deeper", 0, 0, 5, 5, inner);
  EXPECT_EQ(deeper->mManager, nullptr);
  f.manager.AddWidget(screen);
  EXPECT_EQ(screen->mManager, &f.manager);
  EXPECT_EQ(deeper->mManager, &f.manager);
  EXPECT_TRUE(screen->mDirty);
}

TEST(Detach, RemoveAllCanDeleteTheWholeTree) {
  ManagerFixture f;
  // Plain widgets from new, because the manager deletes them here. Widgets from Make belong to the
  // fixture and would be freed twice.
  auto* outer = new Widget;
  outer->AddWidget(new Widget);
  outer->AddWidget(new Widget);
  f.manager.AddWidget(outer);
  f.manager.RemoveAllWidgets(true, true);
  EXPECT_TRUE(f.manager.mChildren.empty());
}

TEST(ScreenPosition, AddsTheParentsPositions) {
  ManagerFixture f;
  LogWidget* a = f.Add("a", 100, 50, 200, 200);
  LogWidget* b = f.Make("b", 10, 20, 50, 50, a);
  // Sums positions up the parent chain: 100 + 10 across and 50 + 20 down.
  POINT p = b->GetScreenPosition();
  EXPECT_EQ(p.x, 110);
  EXPECT_EQ(p.y, 70);
}

} // namespace
