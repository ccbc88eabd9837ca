/*
 * Keeps a container's children in one list, ordered from back to front by z-order, and runs every
 * tree walk over it. Update and draw walks go from back to front, carrying a PassFlags that each
 * container changes for its own branch, while the hit test goes from front to back. Invalidation
 * climbs from a widget to the root, where overlapping siblings are marked as well. Children may be
 * removed or reordered during an update walk, because the walk's position is a member that TakeOut
 * keeps valid.
 */
#include "framework/WidgetContainer.h"

#include "framework/Widget.h"
#include "framework/WidgetManager.h"
#include "render/Graphics.h"

#include <iterator>
#include <vector>

namespace Kivo {

namespace {

// Puts both flag words of a pass back on every way out of a walk; the above-byte stays as the
// walk left it.
class PassFlagsRestore {
public:
  // Must be constructed before ApplyOwnChange, so that the saved words are the parent's. A
  // container's change then reaches its descendants but not its siblings.
  explicit PassFlagsRestore(PassFlags& pass) : mPass(pass), mAbove(pass.above), mBelow(pass.below) {}
  ~PassFlagsRestore() {
    mPass.above = mAbove;
    mPass.below = mBelow;
  }
  PassFlagsRestore(const PassFlagsRestore&) = delete;
  PassFlagsRestore& operator=(const PassFlagsRestore&) = delete;

private:
  PassFlags& mPass;
  std::uint32_t mAbove;
  std::uint32_t mBelow;
};

// Both words take the change because aboveInForce can be raised midway through the branch, and the
// other word must then be ready.
void ApplyOwnChange(PassFlags& pass, const FlagChange& change) {
  pass.above = change.Apply(pass.above);
  pass.below = change.Apply(pass.below);
}

} // namespace

// The position starts as an iterator of this list, so TakeOut can compare it before the first
// walk.
WidgetContainer::WidgetContainer() : mUpdatePosition(mChildren.begin()) {}

// Children are held by plain pointers and are not deleted here; RemoveAllWidgets does that on
// request.
WidgetContainer::~WidgetContainer() = default;

Rect WidgetContainer::GetBounds() {
  return Rect(mX, mY, mWidth, mHeight);
}

// The comparisons are strict, so rectangles that merely share an edge do not overlap: 0 to 10 and
// 10 to 20 are apart. Both must be in the same parent's coordinates.
bool WidgetContainer::Overlaps(WidgetContainer* other) {
  Rect mine = GetBounds();
  Rect theirs = other->GetBounds();
  return theirs.mX + theirs.mWidth > mine.mX && theirs.mY + theirs.mHeight > mine.mY &&
         theirs.mX < mine.mX + mine.mWidth && theirs.mY < mine.mY + mine.mHeight;
}

WidgetContainer::WidgetList::iterator WidgetContainer::Find(Widget* widget) {
  for (auto it = mChildren.begin(); it != mChildren.end(); ++it) {
    if (*it == widget) {
      return it;
    }
  }
  return mChildren.end();
}

Widget* WidgetContainer::BaseModalWidget() const {
  return mManager != nullptr ? mManager->mBaseModalWidget : nullptr;
}

// Keeps mZOrder from falling along the list; the hint only decides the place among equals. With
// orders 0, 1, 1, 2 and a new widget of order 1, a hint of end() puts it after the second 1, and a
// hint of begin() before the first.
void WidgetContainer::InsertByZOrder(WidgetList::iterator hint, Widget* widget) {
  int z = widget->mZOrder;
  auto at = hint;
  if (hint != mChildren.end()) {
    while (at != mChildren.end() && (*at)->mZOrder < z) {
      ++at;
    }
    if (at != mChildren.end() && (at == mChildren.begin() || (*at)->mZOrder == z)) {
      mChildren.insert(at, widget);
      return;
    }
  }
  // Reached with an end() hint, or when the forward scan stopped at a higher order. Stepping back
  // finds the last widget that is not above the new one.
  while (at != mChildren.begin()) {
    --at;
    if ((*at)->mZOrder <= z) {
      mChildren.insert(std::next(at), widget);
      return;
    }
  }
  mChildren.push_front(widget);
}

// A widget already in the list is ignored. It is not taken out of a former parent, so it must be
// removed there first.
void WidgetContainer::AddWidget(Widget* widget) {
  if (HasWidget(widget)) {
    return;
  }
  InsertByZOrder(mChildren.end(), widget);
  // Both pointers are set before OnAttach and InvalidateFull, since the invalidation climbs
  // through mParent.
  widget->mManager = mManager;
  widget->mParent = this;
  if (mManager != nullptr) {
    widget->OnAttach(mManager);
    widget->InvalidateFull();
    mManager->RecheckMouseOver();
  }
  Invalidate();
}

bool WidgetContainer::TakeOut(Widget* widget) {
  auto it = Find(widget);
  if (it == mChildren.end()) {
    return false;
  }
  // Erasing would leave a running walk with a dead iterator, so the position steps on first and
  // the flag tells the walk not to step again. If B of A, B, C removes itself during its update,
  // the walk goes on with C.
  if (mUpdatePosition == it) {
    ++mUpdatePosition;
    mPositionAdvanced = true;
  }
  mChildren.erase(it);
  return true;
}

// Detaching comes first because its invalidation still needs the parent link and the widget's
// place in the list. The widget is not deleted and stays with the caller.
void WidgetContainer::RemoveWidget(Widget* widget) {
  if (!HasWidget(widget)) {
    return;
  }
  widget->DetachFromManager();
  widget->mParent = nullptr;
  TakeOut(widget);
}

bool WidgetContainer::HasWidget(Widget* widget) {
  return Find(widget) != mChildren.end();
}

void WidgetContainer::ForgetWidget(Widget*) {}

// Works from the leaves up, so the whole branch lets go of the manager. The local copy of the
// pointer serves until the end, and a branch without a manager returns at once.
void WidgetContainer::DetachFromManager() {
  WidgetManager* manager = mManager;
  if (manager == nullptr) {
    return;
  }
  for (Widget* child : mChildren) {
    child->DetachFromManager();
  }
  // The cast holds only when this container really is a Widget, so the method must not be called
  // on a bare container.
  Widget* self = static_cast<Widget*>(this);
  manager->ForgetWidget(self);
  // Modal layers remember widgets to go back to; clearing these entries keeps them from pointing
  // at a widget that may be deleted next.
  for (ModalLayer& layer : manager->mModalLayers) {
    if (layer.mPrevBaseModalWidget == self) {
      layer.mPrevBaseModalWidget = nullptr;
    }
    if (layer.mPrevFocusWidget == self) {
      layer.mPrevFocusWidget = nullptr;
    }
  }
  OnDetach(manager);
  InvalidateChildFull(self);
  mManager = nullptr;
}

// Takes the front child anew on each turn, so no iterator has to survive the removal. Without the
// recursive flag, grandchildren are not deleted even when their parent is.
void WidgetContainer::RemoveAllWidgets(bool deleteThem, bool recursive) {
  while (!mChildren.empty()) {
    Widget* child = mChildren.front();
    RemoveWidget(child);
    if (recursive) {
      child->RemoveAllWidgets(deleteThem, recursive);
    }
    if (deleteThem) {
      delete child;
    }
  }
}

void WidgetContainer::SetFocus(Widget*) {}

// Depth first from back to front: 1 when a is met first, -1 when b is, 0 when neither is found. A
// parent is met before its descendants and so counts as behind them.
int WidgetContainer::IsBehindSearch(WidgetContainer* a, WidgetContainer* b) {
  for (Widget* child : mChildren) {
    if (child == a) {
      return 1;
    }
    if (child == b) {
      return -1;
    }
    if (int found = child->IsBehindSearch(a, b); found != 0) {
      return found;
    }
  }
  return 0;
}

bool WidgetContainer::IsBehind(WidgetContainer* a, WidgetContainer* b) {
  return IsBehindSearch(a, b) == 1;
}

void WidgetContainer::InvalidateAll() {
  Invalidate();
  for (Widget* child : mChildren) {
    // Marking the child first makes its own Invalidate stop at this container instead of climbing
    // to the root again.
    child->mDirty = true;
    child->InvalidateAll();
  }
}

// Moves the widget to the front of those with the same z-order only; one of order 1 stays behind
// every sibling of order 2.
void WidgetContainer::BringToFront(Widget* widget) {
  if (!TakeOut(widget)) {
    return;
  }
  InsertByZOrder(mChildren.end(), widget);
  widget->OnOrderChanged();
}

void WidgetContainer::SendToBack(Widget* widget) {
  if (!TakeOut(widget)) {
    return;
  }
  InsertByZOrder(mChildren.begin(), widget);
  widget->OnOrderChanged();
}

void WidgetContainer::MoveBehind(Widget* widget, Widget* reference) {
  if (!TakeOut(widget)) {
    return;
  }
  // The reference is looked up after the removal. If it is not a child, Find gives end() and the
  // widget lands in front of its equals.
  InsertByZOrder(Find(reference), widget);
  widget->OnOrderChanged();
}

void WidgetContainer::MoveInFront(Widget* widget, Widget* reference) {
  if (!TakeOut(widget)) {
    return;
  }
  auto hint = Find(reference);
  if (hint != mChildren.end()) {
    ++hint;
  }
  InsertByZOrder(hint, widget);
  widget->OnOrderChanged();
}

POINT WidgetContainer::GetScreenPosition() {
  if (mParent == nullptr) {
    return POINT{mX, mY};
  }
  POINT parent = mParent->GetScreenPosition();
  return POINT{mX + parent.x, mY + parent.y};
}

// The early return on a dirty child also ends the recursion between siblings that overlap each
// other.
void WidgetContainer::InvalidateChild(Widget* child) {
  if (child->mDirty) {
    return;
  }
  Invalidate();
  child->mDirty = true;
  // Only the root marks siblings. Deeper down that isn't needed, because DrawTree draws all
  // visible children of a branch whether they are dirty or not.
  if (mParent != nullptr) {
    return;
  }
  // What lies behind shows through such a child, so the siblings behind it need marking as well.
  if (child->mHasTransparencies) {
    InvalidateChildFull(child);
    return;
  }
  auto it = Find(child);
  if (it == mChildren.end()) {
    return;
  }
  // Copy first: an invalidation hook may reorder the list.
  std::vector<Widget*> inFront(std::next(it), mChildren.end());
  for (Widget* other : inFront) {
    if (other->mVisible && other->Overlaps(child)) {
      InvalidateChild(other);
    }
  }
}

void WidgetContainer::Invalidate() {
  if (mParent != nullptr) {
    // AddWidget sets mParent only on a Widget, which is what makes this downcast valid.
    mParent->InvalidateChild(static_cast<Widget*>(this));
  } else {
    mDirty = true;
  }
}

// Unlike InvalidateChild, this does not stop at a child that is already dirty, and it also marks
// siblings behind the child.
void WidgetContainer::InvalidateChildFull(Widget* child) {
  InvalidateFull();
  child->mDirty = true;
  if (mParent != nullptr) {
    return;
  }
  auto it = Find(child);
  if (it == mChildren.end()) {
    return;
  }
  std::vector<Widget*> behind(mChildren.begin(), it);
  std::vector<Widget*> inFront(std::next(it), mChildren.end());
  // Only the part inside the container has to be covered. A child at x -50 with width 100 counts
  // as 0 to 49, so a sibling starting at 0 can still cover it.
  Rect visible = Rect(0, 0, mWidth, mHeight).Intersection(child->GetBounds());
  for (auto back = behind.rbegin(); back != behind.rend(); ++back) {
    Widget* other = *back;
    if (!other->mVisible) {
      continue;
    }
    // Going back from the nearest sibling, the first opaque one that holds two opposite corners
    // covers the whole rectangle, and nothing further behind can show. The -1 is needed because
    // Contains excludes the right and bottom edges.
    if (!other->mHasTransparencies && !other->mHasAlpha && other->Contains(visible.mX, visible.mY) &&
        other->Contains(visible.mX + visible.mWidth - 1, visible.mY + visible.mHeight - 1)) {
      other->Invalidate();
      break;
    }
    if (other->Overlaps(child)) {
      InvalidateChild(other);
    }
  }
  for (Widget* other : inFront) {
    if (other->mVisible && other->Overlaps(child)) {
      InvalidateChild(other);
    }
  }
}

void WidgetContainer::InvalidateFull() {
  if (mParent != nullptr) {
    mParent->InvalidateChildFull(static_cast<Widget*>(this));
  } else {
    mDirty = true;
  }
}

// Hands the manager down the tree. An override has to call this base method, or its children stay
// without a manager.
void WidgetContainer::OnAttach(WidgetManager* manager) {
  for (Widget* child : mChildren) {
    child->mManager = manager;
    child->OnAttach(manager);
    Invalidate();
  }
}

void WidgetContainer::OnDetach(WidgetManager* manager) {
  for (Widget* child : mChildren) {
    manager->ForgetWidget(child);
    child->OnDetach(manager);
    // Cleared after the child's OnDetach, so that hook can still use the pointer when it has not
    // been cleared earlier.
    child->mManager = nullptr;
  }
  if (manager->mPopupWidget == this) {
    manager->mPopupWidget = nullptr;
  }
}

void WidgetContainer::Update() {
  ++mUpdateCounter;
}

void WidgetContainer::UpdateTree(PassFlags& pass) {
  PassFlagsRestore restore(pass);
  ApplyOwnChange(pass, mFlagChange);
  std::uint32_t flags = pass.Effective();
  if ((flags & WF_INVALIDATE_ON_UPDATE) != 0) {
    Invalidate();
  }
  if (mManager == nullptr) {
    return;
  }
  // The stored count limits Update to once per manager count, even if a widget is moved to the
  // front during the walk and met a second time.
  if ((flags & WF_UPDATE) != 0 && mLastUpdateCount != mManager->UpdateCount()) {
    mLastUpdateCount = mManager->UpdateCount();
    Update();
  }
  mUpdatePosition = mChildren.begin();
  while (mUpdatePosition != mChildren.end()) {
    mPositionAdvanced = false;
    Widget* child = *mUpdatePosition;
    // Raised before the modal child is walked and not undone by PassFlagsRestore, so it holds for
    // that child and for everything in front of it.
    if (child == BaseModalWidget()) {
      pass.aboveInForce = true;
    }
    child->UpdateTree(pass);
    if (!mPositionAdvanced) {
      ++mUpdatePosition;
    }
  }
  // If this walk was started inside another one over the same container, the position now stands
  // at end(). The raised flag keeps the outer loop from stepping past it.
  mPositionAdvanced = true;
}

void WidgetContainer::UpdateSmooth(float) {}

// The same walk as UpdateTree, sharing its position, but without the once-per-count check: each
// call with WF_UPDATE in force runs UpdateSmooth.
void WidgetContainer::UpdateSmoothTree(PassFlags& pass, float fraction) {
  PassFlagsRestore restore(pass);
  ApplyOwnChange(pass, mFlagChange);
  if (mManager == nullptr) {
    return;
  }
  if ((pass.Effective() & WF_UPDATE) != 0) {
    UpdateSmooth(fraction);
  }
  mUpdatePosition = mChildren.begin();
  while (mUpdatePosition != mChildren.end()) {
    mPositionAdvanced = false;
    Widget* child = *mUpdatePosition;
    if (child == BaseModalWidget()) {
      pass.aboveInForce = true;
    }
    child->UpdateSmoothTree(pass, fraction);
    if (!mPositionAdvanced) {
      ++mUpdatePosition;
    }
  }
  mPositionAdvanced = true;
}

void WidgetContainer::Draw(Graphics*) {}

void WidgetContainer::DrawTree(PassFlags& pass, Graphics* g) {
  // Overlays waiting at a lower priority are flushed before this container draws anything.
  if (mManager != nullptr && mDrawPriority > mManager->mLowestPendingPriority) {
    mManager->FlushOverlays(mDrawPriority);
  }
  PassFlagsRestore restore(pass);
  ApplyOwnChange(pass, mFlagChange);
  std::uint32_t flags = pass.Effective();
  if (mClip && (flags & WF_CLIP) != 0) {
    // The origin is already the container's own corner. The children's copies are made from this
    // Graphics, so they inherit the clip.
    g->IntersectClip(0, 0, mWidth, mHeight);
  }
  if (mChildren.empty()) {
    if ((flags & WF_DRAW) != 0) {
      Draw(g);
    }
    return;
  }
  if ((flags & WF_DRAW) != 0) {
    // The saved state keeps whatever Draw changes from leaking into the children; a container
    // without children has nobody to protect.
    g->PushState();
    Draw(g);
    g->PopState();
  }
  for (Widget* child : mChildren) {
    if (!child->mVisible) {
      continue;
    }
    if (child == BaseModalWidget()) {
      pass.aboveInForce = true;
    }
    // A copy for each child confines its translation and clipping to its own branch.
    Graphics copy(*g);
    copy.Translate(child->mX, child->mY);
    child->DrawTree(pass, &copy);
    child->mDirty = false;
  }
}

void WidgetContainer::NotifySystemColorsChanged() {
  OnSystemColorsChanged();
  for (Widget* child : mChildren) {
    child->NotifySystemColorsChanged();
  }
}

void WidgetContainer::OnSystemColorsChanged() {}

// Searches from front to back and lets a child's descendants answer before the child itself. They
// are asked even when the point is outside the child or its mMouseVisible is off.
Widget* WidgetContainer::FindChildAt(int x, int y, std::uint32_t flags, bool* found, int* localX,
                                     int* localY) {
  flags = mFlagChange.Apply(flags);
  bool belowModal = false;
  for (auto it = mChildren.rbegin(); it != mChildren.rend(); ++it) {
    Widget* child = *it;
    std::uint32_t childFlags = child->mFlagChange.Apply(flags);
    if (belowModal && mManager != nullptr) {
      childFlags = mManager->mBelowModalChange.Apply(childFlags);
    }
    if ((childFlags & WF_MOUSE) != 0 && child->mVisible) {
      bool foundInside = false;
      Widget* inner =
          child->FindChildAt(x - child->mX, y - child->mY, childFlags, &foundInside, localX, localY);
      if (foundInside) {
        if (found != nullptr) {
          *found = true;
        }
        return inner;
      }
      // The inner rectangle is in this container's coordinates, while AcceptsPoint expects the
      // child's own.
      if (child->mMouseVisible && child->GetInnerRect().Contains(x, y) &&
          child->AcceptsPoint(x - child->mX, y - child->mY)) {
        if (found != nullptr) {
          *found = true;
        }
        if (localX != nullptr) {
          *localX = x - child->mX;
        }
        if (localY != nullptr) {
          *localY = y - child->mY;
        }
        return child;
      }
    }
    // Checked after the modal child has had its turn, so the restriction reaches only the siblings
    // behind it.
    if (child == BaseModalWidget()) {
      belowModal = true;
    }
  }
  if (found != nullptr) {
    *found = false;
  }
  return nullptr;
}

} // namespace Kivo
