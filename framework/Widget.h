// The base of every element of the user interface: visibility, enabled state, focus, mouse-over
// and mouse-down state, indexed colours, hit-area insets, tab order, the input callbacks the
// widget manager calls and text helpers.
#pragma once

#include "framework/WidgetContainer.h"
#include "render/Color.h"

#include <string>
#include <vector>

namespace Kivo {

class Image;

class Widget : public WidgetContainer {
public:
  bool mVisible = true;
  // The widget itself can be returned by the hit test; its children can regardless.
  bool mMouseVisible = true;
  bool mDisabled = false;
  bool mHasFocus = false;
  bool mIsDown = false;
  bool mIsOver = false;
  // Never counts as covering what lies behind it.
  bool mHasAlpha = false;
  std::vector<Color> mColors;
  // Left, top, right, bottom.
  Rect mInsets;
  bool mHandCursor = false;
  bool mWantsFocus = false;
  Widget* mTabPrev = nullptr;
  Widget* mTabNext = nullptr;

  Widget();
  ~Widget() override;

  void Update() override;

  virtual void OnOrderChanged();
  virtual void SetVisible(bool visible);
  // Rows of {red, green, blue, alpha}.
  virtual void SetColors(const int colors[][4], int count);
  // Rows of {red, green, blue}, made opaque.
  virtual void SetColorsRgb(const int colors[][3], int count);
  virtual void SetColor(int index, const Color& color);
  virtual Color GetColorOr(int index, const Color& fallback);
  virtual Color& GetColor(int index);
  virtual void SetDisabled(bool disabled);
  virtual void SetHandCursor(bool on);
  virtual void ResizeTo(const Rect& rect);
  virtual void Resize(int x, int y, int width, int height);
  virtual void Move(int x, int y);
  virtual bool WantsFocus();
  virtual void DrawOverlayAt(Graphics* g, int priority);
  virtual void DrawOverlay(Graphics* g);
  virtual void OnFocusGained();
  virtual void OnFocusLost();
  virtual void OnKeyChar(char character);
  virtual void OnKeyDown(int key);
  virtual void OnKeyUp(int key);
  virtual void OnMouseEnter();
  virtual void OnMouseLeave();
  // Coordinates are the widget's own; button 0 left, 1 right, 2 middle.
  virtual void OnMouseMove(int x, int y);
  virtual void OnMouseDown(int x, int y, int button, int clickCount);
  virtual void OnMouseDownCode(int x, int y, int clickCode);
  virtual void OnMouseUp(int x, int y, int button, int clickCount);
  virtual void OnMouseUpCode(int x, int y, int clickCode);
  virtual void OnMouseUpAt(int x, int y);
  virtual void OnMouseDrag(int x, int y);
  // In notches, positive away from the user.
  virtual void OnMouseWheel(int delta);
  // Refines the inner-rectangle test, in the widget's own coordinates.
  virtual bool AcceptsPoint(int x, int y);
  virtual Rect DrawCenteredTextShadowed(Graphics* g, int y, const std::string& text, Color textColor,
                                        Color shadowColor, POINT offset);
  virtual Rect DrawCenteredText(Graphics* g, int y, const std::string& text);
  virtual int DrawJustifiedText(Graphics* g, const std::string& text, int x, int y, int width,
                                int justification, bool draw, int start, int length);
  virtual int DrawWrappedText(Graphics* g, const Rect& rect, const std::string& text, int lineSpacing,
                              int justification);
  virtual int MeasureWrappedText(Graphics* g, int width, const std::string& text, int lineSpacing);
  virtual int CountDigits(int number);
  // The strip holds the digits 0 to 9 side by side.
  virtual void DrawDigitStripNumber(Graphics* g, int number, int x, int y, Image* strip, int spacing);
  // Parent coordinates.
  virtual bool Contains(int x, int y);
  virtual Rect GetInnerRect();

  // Has the manager call DrawOverlayAt after the tree is drawn; only attached widgets may ask.
  void RequestOverlay(int priority);
};

} // namespace Kivo
