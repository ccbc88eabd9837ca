// The root of the widget tree: owns the input state (focus, mouse-over, pressed widget, held
// buttons and keys), turns the application's input into widget calls, keeps the modal layers,
// runs the update and draw passes, draws requested overlays and maps window to application
// coordinates.
#pragma once

#include "framework/WidgetContainer.h"

#include <climits>
#include <cstdint>
#include <vector>

namespace Kivo {

class AppServices;
class Image;

struct ModalLayer {
  Widget* mModalWidget = nullptr;
  // The manager's state when the layer was pushed.
  Widget* mPrevBaseModalWidget = nullptr;
  Widget* mPrevFocusWidget = nullptr;
  FlagChange mPrevBelowModalChange;
};

struct OverlayRequest {
  Widget* mWidget = nullptr;
  int mPriority = 0;
};

// Held-button bits.
enum : int { MOUSE_BIT_LEFT = 1, MOUSE_BIT_RIGHT = 2, MOUSE_BIT_MIDDLE = 4 };

inline constexpr int NO_OVERLAY_PRIORITY = INT_MAX;
inline constexpr int KEY_STATE_COUNT = 255;

class WidgetManager : public WidgetContainer {
public:
  AppServices* mApp = nullptr;
  Image* mImage = nullptr;
  // The context of the draw pass in progress.
  Graphics* mCurrentGraphics = nullptr;
  // Removed by the next press outside it.
  Widget* mPopupWidget = nullptr;
  // Receives a Tab character typed with Ctrl down.
  Widget* mCtrlTabTarget = nullptr;
  std::vector<OverlayRequest> mOverlayRequests;
  int mLowestPendingPriority = NO_OVERLAY_PRIORITY;
  bool mAppActive = true;
  Widget* mFocusWidget = nullptr;
  Widget* mMouseDownWidget = nullptr;
  Widget* mMouseOverWidget = nullptr;
  Widget* mBaseModalWidget = nullptr;
  FlagChange mBelowModalChange;
  FlagChange mDefaultModalChange{0, WF_MOUSE | WF_FOCUS};
  std::vector<ModalLayer> mModalLayers;
  Rect mAppRect;
  Rect mWindowRect;
  bool mMouseInWindow = false;
  int mLastMouseX = 0;
  int mLastMouseY = 0;
  int mHeldButtons = 0;
  bool mKeyStates[KEY_STATE_COUNT] = {};
  std::uint32_t mDefaultFlags = WF_DEFAULT_FLAGS;

  explicit WidgetManager(AppServices* app);
  // Releases the overlay requests and modal layers; deletes no widget.
  ~WidgetManager() override;

  void ForgetWidget(Widget* widget) override;
  void SetFocus(Widget* widget) override;

  // The number of update passes run so far.
  int UpdateCount() const { return mUpdateCounter; }

  // Input entry points, in application coordinates. Click codes: 1 left, 2 left double,
  // -1 right, -2 right double, 3 middle.
  bool MouseDrag(int x, int y);
  bool MouseDown(int x, int y, int clickCode);
  bool MouseUp(int x, int y, int clickCode);
  bool MouseExit();
  void MouseWheel(int delta);
  bool KeyChar(char character);
  bool KeyDown(int key);
  bool KeyUp(int key);
  void MapWindowToApp(int& x, int& y) const;
  void SetCoordinateMapping(const Rect& appRect, const Rect& windowRect);

  // True once any widget has ever been invalidated.
  bool RunUpdate();
  // True when something was drawn.
  bool DrawDirtyWidgets();

  void OnAppFocusGained();
  void OnAppFocusLost();
  void ReleaseHeldButtons();

  void PushModal(Widget* widget);
  void PushModalLayer(Widget* widget, const FlagChange& belowChange);
  void PopModal(Widget* widget);

  void QueueOverlay(Widget* widget, int priority);

  Widget* FindWidgetAt(int x, int y, int* localX = nullptr, int* localY = nullptr);
  // Null when the widget there is disabled; nothing behind it is looked at.
  Widget* FindEnabledWidgetAt(int x, int y, int* localX = nullptr, int* localY = nullptr);

  void MouseMove(int x, int y);
  void MouseDragHeld(int x, int y);
  void RecheckMouseOver();
  void EnterWidget(Widget* widget);
  void LeaveWidget(Widget* widget);
  void SendHeldButtonsUp(Widget* widget, int buttonBits);
  void ApplyModalLayer(Widget* widget, const FlagChange& belowChange);
  PassFlags MakePassFlags() const;
  std::uint32_t GetBaseFlags() const { return mDefaultFlags; }
  void FlushOverlays(int limit);
  void DismissPopupWidget();

  // The held-button bit of a click code.
  static int ButtonBitOf(int clickCode);
};

} // namespace Kivo
