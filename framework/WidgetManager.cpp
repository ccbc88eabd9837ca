/*
 * Routes mouse and key input to single widgets and runs the update and draw passes over the tree.
 * A hit test picks the widget under the pointer as the mouse-over widget; a press makes it the
 * target of drags and releases until the last held button goes up. Key events and the wheel go to
 * the focus widget, apart from Ctrl+Tab. Modal layers form a stack, and the current one decides
 * the flags for widgets behind its modal widget. The tracked pointers do not own their widgets, so
 * ForgetWidget drops them, and they are mostly cleared before a callback runs so that re-entrant
 * calls see settled state.
 */
#include "framework/WidgetManager.h"

#include "framework/AppServices.h"
#include "framework/Widget.h"
#include "render/Graphics.h"

#include <algorithm>

#include "render/DDImage.h"

namespace Kivo {

namespace {

// The screen image's pixels stay locked for the whole pass, so the software draws do not lock
// and unlock the surface once each.
class PassLock {
public:
  // A null image, or one that is not a DDImage, makes the cast yield null, and the lock then does
  // nothing.
  explicit PassLock(Image* image) {
    mImage = dynamic_cast<DDImage*>(image);
    mLocked = mImage != nullptr && mImage->LockPixels();
  }
  ~PassLock() {
    // The unlock is paired only with a lock that succeeded; copying is deleted so that it cannot
    // run twice.
    if (mLocked) {
      mImage->UnlockPixels();
    }
  }
  PassLock(const PassLock&) = delete;
  PassLock& operator=(const PassLock&) = delete;

private:
  DDImage* mImage = nullptr;
  bool mLocked = false;
};

constexpr int kManagerTabKey = 9;
constexpr int KEY_CONTROL = 17;

// Guards the index into mKeyStates, which covers 0 to 254. A key outside that range is not
// recorded but still reaches the focus widget.
bool HasKeyState(int key) {
  return key >= 0 && key < KEY_STATE_COUNT;
}

} // namespace

WidgetManager::WidgetManager(AppServices* app) : mApp(app) {
  mManager = this;
}

WidgetManager::~WidgetManager() = default;

// Any negative code (-1, -2) is the right button and 3 is the middle one; everything else,
// including the double click 2, counts as left.
int WidgetManager::ButtonBitOf(int clickCode) {
  if (clickCode < 0) {
    return MOUSE_BIT_RIGHT;
  }
  if (clickCode == 3) {
    return MOUSE_BIT_MIDDLE;
  }
  return MOUSE_BIT_LEFT;
}

Widget* WidgetManager::FindWidgetAt(int x, int y, int* localX, int* localY) {
  bool found = false;
  return FindChildAt(x, y, GetBaseFlags(), &found, localX, localY);
}

Widget* WidgetManager::FindEnabledWidgetAt(int x, int y, int* localX, int* localY) {
  Widget* widget = FindWidgetAt(x, y, localX, localY);
  if (widget != nullptr && widget->mDisabled) {
    return nullptr;
  }
  return widget;
}

// The flag is set before the callback, so OnMouseEnter already sees the widget as hovered.
// LeaveWidget mirrors this.
void WidgetManager::EnterWidget(Widget* widget) {
  widget->mIsOver = true;
  widget->OnMouseEnter();
  if (widget->mHandCursor) {
    widget->SetHandCursor(true);
  }
}

void WidgetManager::LeaveWidget(Widget* widget) {
  widget->mIsOver = false;
  widget->OnMouseLeave();
  if (widget->mHandCursor) {
    widget->SetHandCursor(false);
  }
}

// The enter and leave calls are made only when the widget under the pointer changes. The same
// widget gets OnMouseMove only if the position changed too, so RecheckMouseOver can replay the
// last position without sending a false move.
void WidgetManager::MouseMove(int x, int y) {
  int previousX = mLastMouseX;
  int previousY = mLastMouseY;
  mLastMouseX = x;
  mLastMouseY = y;
  int localX = 0;
  int localY = 0;
  Widget* widget = FindEnabledWidgetAt(x, y, &localX, &localY);
  if (widget != mMouseOverWidget) {
    if (Widget* old = mMouseOverWidget; old != nullptr) {
      // Cleared before the callback: if OnMouseLeave leads to ForgetWidget for this widget, it is
      // not told to leave a second time.
      mMouseOverWidget = nullptr;
      LeaveWidget(old);
    }
    mMouseOverWidget = widget;
    if (widget != nullptr) {
      EnterWidget(widget);
      widget->OnMouseMove(localX, localY);
    }
  } else if (widget != nullptr && (x != previousX || y != previousY)) {
    widget->OnMouseMove(localX, localY);
  }
}

bool WidgetManager::MouseDrag(int x, int y) {
  if (mHeldButtons != 0) {
    MouseDragHeld(x, y);
  } else {
    mMouseInWindow = true;
    MouseMove(x, y);
  }
  return true;
}

// While a button is held only the pressed widget can be the mouse-over widget. It gets each drag
// even when the pointer is outside it, and enters or leaves as the pointer crosses its edge.
void WidgetManager::MouseDragHeld(int x, int y) {
  mMouseInWindow = true;
  mLastMouseX = x;
  mLastMouseY = y;
  if (mMouseOverWidget != nullptr && mMouseOverWidget != mMouseDownWidget) {
    Widget* old = mMouseOverWidget;
    mMouseOverWidget = nullptr;
    LeaveWidget(old);
  }
  Widget* down = mMouseDownWidget;
  // The button went down where no enabled widget was, so there is nobody to drag.
  if (down == nullptr) {
    return;
  }
  // Drag positions are relative to the widget's screen position: with the origin at (100, 50), a
  // pointer at (90, 60) is reported as (-10, 10).
  POINT origin = down->GetScreenPosition();
  down->OnMouseDrag(x - origin.x, y - origin.y);
  Widget* widget = FindEnabledWidgetAt(x, y);
  if (widget == down && mMouseOverWidget == nullptr) {
    mMouseOverWidget = down;
    EnterWidget(down);
  } else if (widget != down && mMouseOverWidget != nullptr) {
    Widget* old = mMouseOverWidget;
    mMouseOverWidget = nullptr;
    LeaveWidget(old);
  }
}

bool WidgetManager::MouseDown(int x, int y, int clickCode) {
  int bit = ButtonBitOf(clickCode);
  // Hover is brought up to date first, so a widget is entered before it is pressed.
  MouseMove(x, y);
  if (mPopupWidget != nullptr && !mPopupWidget->Contains(x, y)) {
    DismissPopupWidget();
  }
  int localX = 0;
  int localY = 0;
  // The hit test comes after the popup's dismissal, so the same press can land on what the popup
  // was covering.
  Widget* widget = FindEnabledWidgetAt(x, y, &localX, &localY);
  // A second button pressed during a hold goes to the widget that took the first, wherever the
  // pointer is now.
  if (mMouseDownWidget != nullptr) {
    widget = mMouseDownWidget;
    localX = x - widget->mX;
    localY = y - widget->mY;
  }
  mHeldButtons |= bit;
  mMouseDownWidget = widget;
  if (widget != nullptr) {
    if (widget->WantsFocus()) {
      SetFocus(widget);
    }
    widget->mIsDown = true;
    widget->OnMouseDownCode(localX, localY, clickCode);
  }
  return true;
}

bool WidgetManager::MouseUp(int x, int y, int clickCode) {
  int bit = ButtonBitOf(clickCode);
  Widget* down = mMouseDownWidget;
  if (down != nullptr && (mHeldButtons & bit) != 0) {
    mHeldButtons &= ~bit;
    // The widget stays the press target until its last button is up. With left and right held
    // (bits 3), releasing left leaves 2 and keeps it.
    if (mHeldButtons == 0) {
      mMouseDownWidget = nullptr;
    }
    down->mIsDown = false;
    down->OnMouseUpCode(x - down->mX, y - down->mY, clickCode);
  } else {
    mHeldButtons &= ~bit;
  }
  // Hover was restricted to the pressed widget during the hold; this finds what is really under
  // the pointer now.
  MouseMove(x, y);
  return true;
}

bool WidgetManager::MouseExit() {
  mMouseInWindow = false;
  if (Widget* old = mMouseOverWidget; old != nullptr) {
    mMouseOverWidget = nullptr;
    LeaveWidget(old);
  }
  return true;
}

// For use when the tree changes under a resting pointer. During a hold it can only take hover away
// from the pressed widget; otherwise it repeats the last move, provided the pointer is in the
// window.
void WidgetManager::RecheckMouseOver() {
  if (mMouseDownWidget != nullptr) {
    if (mMouseOverWidget != nullptr && FindEnabledWidgetAt(mLastMouseX, mLastMouseY) != mMouseDownWidget) {
      Widget* old = mMouseOverWidget;
      mMouseOverWidget = nullptr;
      LeaveWidget(old);
    }
  } else if (mMouseInWindow) {
    MouseMove(mLastMouseX, mLastMouseY);
  }
}

bool WidgetManager::KeyDown(int key) {
  if (HasKeyState(key)) {
    mKeyStates[key] = true;
  }
  if (mFocusWidget != nullptr) {
    mFocusWidget->OnKeyDown(key);
  }
  return true;
}

bool WidgetManager::KeyUp(int key) {
  if (HasKeyState(key)) {
    mKeyStates[key] = false;
  }
  // Ctrl+Tab is kept from the focus widget on release as well, matching KeyChar, which hands its
  // character to mCtrlTabTarget or drops it when there is none.
  if (key == kManagerTabKey && mKeyStates[KEY_CONTROL]) {
    return true;
  }
  if (mFocusWidget != nullptr) {
    mFocusWidget->OnKeyUp(key);
  }
  return true;
}

bool WidgetManager::KeyChar(char character) {
  if (character == kManagerTabKey && mKeyStates[KEY_CONTROL]) {
    if (mCtrlTabTarget != nullptr) {
      mCtrlTabTarget->OnKeyChar(character);
    }
    return true;
  }
  if (mFocusWidget != nullptr) {
    mFocusWidget->OnKeyChar(character);
  }
  return true;
}

void WidgetManager::MouseWheel(int delta) {
  if (mFocusWidget != nullptr) {
    mFocusWidget->OnMouseWheel(delta);
  }
}

void WidgetManager::SetFocus(Widget* widget) {
  if (widget == mFocusWidget) {
    return;
  }
  if (Widget* old = mFocusWidget; old != nullptr) {
    old->OnFocusLost();
  }
  // A null widget or one attached to another manager leaves nothing focused. While the application
  // is inactive the choice is only recorded, and OnAppFocusGained delivers the gain later.
  if (widget != nullptr && widget->mManager == this) {
    mFocusWidget = widget;
    if (mAppActive) {
      widget->OnFocusGained();
    }
  } else {
    mFocusWidget = nullptr;
  }
}

void WidgetManager::OnAppFocusLost() {
  if (!mAppActive) {
    return;
  }
  // Key releases that happen while another application is active may not arrive here, so held keys
  // are let go now. This precedes the focus loss so that the focus widget sees its releases first.
  for (int key = 0; key < KEY_STATE_COUNT; ++key) {
    if (mKeyStates[key]) {
      KeyUp(key);
    }
  }
  mAppActive = false;
  // mFocusWidget is kept, which lets the same widget regain focus when the application becomes
  // active again.
  if (mFocusWidget != nullptr) {
    mFocusWidget->OnFocusLost();
  }
}

void WidgetManager::OnAppFocusGained() {
  if (mAppActive) {
    return;
  }
  mAppActive = true;
  if (mFocusWidget != nullptr) {
    mFocusWidget->OnFocusGained();
  }
}

// Each role is given up with its usual closing call (leave, button up, focus lost), so the widget
// must still be alive here.
void WidgetManager::ForgetWidget(Widget* widget) {
  if (widget == mMouseOverWidget) {
    mMouseOverWidget = nullptr;
    LeaveWidget(widget);
  }
  if (widget == mMouseDownWidget) {
    mMouseDownWidget = nullptr;
    SendHeldButtonsUp(widget, mHeldButtons);
    mHeldButtons = 0;
  }
  if (widget == mFocusWidget) {
    mFocusWidget = nullptr;
    widget->OnFocusLost();
  }
  if (widget == mBaseModalWidget) {
    mBaseModalWidget = nullptr;
  }
}

// Sends one release per set bit at the last known mouse position, in the order left, right,
// middle: bits 5 give codes 1 and then 3.
void WidgetManager::SendHeldButtonsUp(Widget* widget, int buttonBits) {
  static constexpr struct {
    int bit;
    int code;
  } kButtons[] = {{MOUSE_BIT_LEFT, 1}, {MOUSE_BIT_RIGHT, -1}, {MOUSE_BIT_MIDDLE, 3}};
  for (const auto& button : kButtons) {
    if ((buttonBits & button.bit) != 0) {
      widget->mIsDown = false;
      widget->OnMouseUpCode(mLastMouseX - widget->mX, mLastMouseY - widget->mY, button.code);
    }
  }
}

void WidgetManager::ReleaseHeldButtons() {
  if (mMouseDownWidget != nullptr && mHeldButtons != 0) {
    SendHeldButtonsUp(mMouseDownWidget, mHeldButtons);
  }
  mHeldButtons = 0;
  mMouseDownWidget = nullptr;
}

// Changing the modal widget does not by itself disturb input state. Hover and press are withdrawn
// only if the change removes WF_MOUSE, focus only if it removes WF_FOCUS, and then just from
// widgets behind the modal one.
void WidgetManager::ApplyModalLayer(Widget* widget, const FlagChange& belowChange) {
  mBaseModalWidget = widget;
  mBelowModalChange = belowChange;
  if ((belowChange.remove & WF_MOUSE) != 0) {
    if (Widget* over = mMouseOverWidget; over != nullptr && IsBehind(over, widget)) {
      mMouseOverWidget = nullptr;
      LeaveWidget(over);
    }
    if (Widget* down = mMouseDownWidget; down != nullptr && IsBehind(down, widget)) {
      // The bits are saved because the shared state is cleared before the releases go out.
      int held = mHeldButtons;
      mMouseDownWidget = nullptr;
      mHeldButtons = 0;
      SendHeldButtonsUp(down, held);
    }
  }
  if ((belowChange.remove & WF_FOCUS) != 0) {
    if (Widget* focus = mFocusWidget; focus != nullptr && IsBehind(focus, widget)) {
      mFocusWidget = nullptr;
      focus->OnFocusLost();
    }
  }
}

void WidgetManager::PushModal(Widget* widget) {
  PushModalLayer(widget, mDefaultModalChange);
}

void WidgetManager::PushModalLayer(Widget* widget, const FlagChange& belowChange) {
  // The old state must be saved first: ApplyModalLayer overwrites the modal widget and its flag
  // change, and may clear the focus.
  mModalLayers.push_back(ModalLayer{widget, mBaseModalWidget, mFocusWidget, mBelowModalChange});
  ApplyModalLayer(widget, belowChange);
}

void WidgetManager::PopModal(Widget* widget) {
  // Layers come off strictly from the top; a call for any other widget is ignored.
  if (mModalLayers.empty() || mModalLayers.back().mModalWidget != widget) {
    return;
  }
  // A layer whose saved modal widget has left the tree is discarded with the one above it.
  bool again = true;
  while (again && !mModalLayers.empty()) {
    ModalLayer layer = mModalLayers.back();
    again = layer.mPrevBaseModalWidget == nullptr && mModalLayers.size() > 1;
    ApplyModalLayer(layer.mPrevBaseModalWidget, layer.mPrevBelowModalChange);
    // The saved focus returns only if nothing holds focus now, so a widget that still has it keeps
    // it.
    if (mFocusWidget == nullptr) {
      mFocusWidget = layer.mPrevFocusWidget;
      if (mFocusWidget != nullptr) {
        mFocusWidget->OnFocusGained();
      }
    }
    mModalLayers.pop_back();
  }
}

// With the default flags 0x3D and the default modal change removing 0x30, widgets behind the modal
// one walk with 0x0D: update, draw and clip. With no modal widget the above flags apply from the
// start.
PassFlags WidgetManager::MakePassFlags() const {
  PassFlags pass;
  pass.above = mDefaultFlags;
  pass.below = mBelowModalChange.Apply(mDefaultFlags);
  pass.aboveInForce = mBaseModalWidget == nullptr;
  return pass;
}

bool WidgetManager::RunUpdate() {
  ++mUpdateCounter;
  mLastUpdateCount = mUpdateCounter;
  PassFlags pass = MakePassFlags();
  UpdateTree(pass);
  return mDirty;
}

bool WidgetManager::DrawDirtyWidgets() {
  PassFlags pass = MakePassFlags();
  int dirtyCount = static_cast<int>(
      std::count_if(mChildren.begin(), mChildren.end(), [](Widget* widget) { return widget->mDirty; }));
  mOverlayRequests.clear();
  mLowestPendingPriority = NO_OVERLAY_PRIORITY;
  Graphics graphics(mImage);
  // FlushOverlays draws through this pointer. It refers to a local, so it is reset before
  // returning.
  mCurrentGraphics = &graphics;
  PassLock lock(mImage);
  bool drew = false;
  if (dirtyCount > 0) {
    Graphics base(graphics);
    base.Translate(-mAppRect.mX, -mAppRect.mY);
    bool is3D = mApp != nullptr && mApp->IsHardware3DOn();
    // Copy: a widget's draw may add or remove top-level widgets.
    std::vector<Widget*> topLevel(mChildren.begin(), mChildren.end());
    for (Widget* widget : topLevel) {
      // An earlier widget's draw may have removed this one, so membership is checked before the
      // pointer is used.
      if (!HasWidget(widget)) {
        continue;
      }
      // Children run back to front, so the flags switch here for the modal widget and those in
      // front of it, even if it is not dirty itself.
      if (widget == mBaseModalWidget) {
        pass.aboveInForce = true;
      }
      if (widget->mDirty && widget->mVisible) {
        // Each widget gets its own copy of the context, so its translation does not carry over to
        // the next.
        Graphics g(base);
        g.SetQuickStretch(!is3D);
        g.SetSmoothSampling(is3D);
        g.Translate(widget->mX, widget->mY);
        widget->DrawTree(pass, &g);
        drew = true;
        widget->mDirty = false;
      }
    }
  }
  FlushOverlays(NO_OVERLAY_PRIORITY);
  mCurrentGraphics = nullptr;
  return drew;
}

void WidgetManager::QueueOverlay(Widget* widget, int priority) {
  mOverlayRequests.push_back(OverlayRequest{widget, priority});
  mLowestPendingPriority = std::min(mLowestPendingPriority, priority);
}

// Draws in rounds of rising priority, in queue order within a round. Priorities 5, 2, 5, 9 with a
// limit of 9 draw 2, then both 5s, and leave 9 pending for a later call.
void WidgetManager::FlushOverlays(int limit) {
  if (mCurrentGraphics == nullptr) {
    return;
  }
  while (true) {
    int drawing = mLowestPendingPriority;
    int nextLowest = NO_OVERLAY_PRIORITY;
    // By index: an overlay's draw may queue further requests.
    for (std::size_t i = 0; i < mOverlayRequests.size(); ++i) {
      // Copied because a request queued by the draw can reallocate the vector and would leave a
      // reference dangling.
      OverlayRequest request = mOverlayRequests[i];
      if (request.mWidget == nullptr) {
        continue;
      }
      if (request.mPriority != drawing) {
        nextLowest = std::min(nextLowest, request.mPriority);
        continue;
      }
      Graphics g(*mCurrentGraphics);
      g.Translate(-mAppRect.mX, -mAppRect.mY);
      g.Translate(request.mWidget->mX, request.mWidget->mY);
      g.SetQuickStretch(!g.destIs3D);
      g.SetSmoothSampling(g.destIs3D);
      // Blanked before drawing, so neither a later round nor a nested flush draws this request
      // again.
      mOverlayRequests[i].mWidget = nullptr;
      request.mWidget->DrawOverlayAt(&g, request.mPriority);
    }
    mLowestPendingPriority = nextLowest;
    if (nextLowest == NO_OVERLAY_PRIORITY) {
      mOverlayRequests.clear();
      return;
    }
    if (nextLowest >= limit) {
      return;
    }
  }
}

void WidgetManager::DismissPopupWidget() {
  Widget* popup = mPopupWidget;
  mPopupWidget = nullptr;
  RemoveWidget(popup);
}

// The total size assumes equal margins on both sides: an application rectangle at x 80 and 640
// wide gives a width of 800.
void WidgetManager::SetCoordinateMapping(const Rect& appRect, const Rect& windowRect) {
  mWidth = 2 * appRect.mX + appRect.mWidth;
  mHeight = 2 * appRect.mY + appRect.mHeight;
  mAppRect = appRect;
  mWindowRect = windowRect;
}

void WidgetManager::MapWindowToApp(int& x, int& y) const {
  // A window of no size would divide by zero; leave the position as it is then.
  if (mWindowRect.mWidth != 0) {
    // Multiplying before dividing keeps the integer precision. For a window at 100 and 1280 wide,
    // mapped to 640 at 80, x 500 becomes 400 * 640 / 1280 + 80 = 280.
    x = (x - mWindowRect.mX) * mAppRect.mWidth / mWindowRect.mWidth + mAppRect.mX;
  }
  if (mWindowRect.mHeight != 0) {
    y = (y - mWindowRect.mY) * mAppRect.mHeight / mWindowRect.mHeight + mAppRect.mY;
  }
}

} // namespace Kivo
