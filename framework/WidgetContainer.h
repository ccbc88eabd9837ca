// A node of the widget tree: its ordered children (back to front), dirty tracking, the update and
// draw walks, the mouse hit test and attaching subtrees to a widget manager.
#pragma once

#include "framework/WidgetFlags.h"
#include "platform/win32/Types.h"
#include "render/Rect.h"

#include <list>

namespace Kivo {

class Graphics;
class Widget;
class WidgetManager;

class WidgetContainer {
public:
  using WidgetList = std::list<Widget*>;

  // Back to front; not owned.
  WidgetList mChildren;
  // The manager's own manager is itself.
  WidgetManager* mManager = nullptr;
  WidgetContainer* mParent = nullptr;
  // Where this container's update walk stands; removals and reorders move it on.
  WidgetList::iterator mUpdatePosition;
  bool mPositionAdvanced = false;
  int mLastUpdateCount = 0;
  int mUpdateCounter = 0;
  bool mDirty = false;
  int mX = 0;
  int mY = 0;
  int mWidth = 0;
  int mHeight = 0;
  bool mHasTransparencies = false;
  bool mClip = true;
  FlagChange mFlagChange;
  int mDrawPriority = 0;
  int mZOrder = 0;

  WidgetContainer();
  WidgetContainer(const WidgetContainer&) = delete;
  WidgetContainer& operator=(const WidgetContainer&) = delete;

  // Releases the child list only: children are neither removed nor deleted.
  virtual ~WidgetContainer();
  virtual Rect GetBounds();
  virtual bool Overlaps(WidgetContainer* other);
  virtual void AddWidget(Widget* widget);
  virtual void RemoveWidget(Widget* widget);
  virtual bool HasWidget(Widget* widget);
  virtual void ForgetWidget(Widget* widget);
  virtual void RemoveAllWidgets(bool deleteThem, bool recursive);
  virtual void SetFocus(Widget* widget);
  virtual bool IsBehind(WidgetContainer* a, WidgetContainer* b);
  virtual void InvalidateAll();
  virtual void BringToFront(Widget* widget);
  virtual void SendToBack(Widget* widget);
  virtual void MoveBehind(Widget* widget, Widget* reference);
  virtual void MoveInFront(Widget* widget, Widget* reference);
  virtual POINT GetScreenPosition();
  virtual void InvalidateChild(Widget* child);
  virtual void Invalidate();
  virtual void InvalidateChildFull(Widget* child);
  virtual void InvalidateFull();
  virtual void OnAttach(WidgetManager* manager);
  virtual void OnDetach(WidgetManager* manager);
  virtual void Update();
  virtual void UpdateTree(PassFlags& pass);
  virtual void UpdateSmooth(float fraction);
  virtual void UpdateSmoothTree(PassFlags& pass, float fraction);
  virtual void Draw(Graphics* g);
  virtual void DrawTree(PassFlags& pass, Graphics* g);
  virtual void NotifySystemColorsChanged();
  virtual void OnSystemColorsChanged();

  void InsertByZOrder(WidgetList::iterator hint, Widget* widget);
  // The hit test in this container's coordinates; the outputs are optional.
  Widget* FindChildAt(int x, int y, std::uint32_t flags, bool* found, int* localX, int* localY);
  // 1 when `a` is met first, -1 when `b` is, 0 when neither is in the subtree.
  int IsBehindSearch(WidgetContainer* a, WidgetContainer* b);
  void DetachFromManager();

private:
  bool TakeOut(Widget* widget);
  WidgetList::iterator Find(Widget* widget);
  Widget* BaseModalWidget() const;
};

} // namespace Kivo
