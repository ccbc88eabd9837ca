// The push button: drawn from per-state images or cels of one image, or as a bevelled rectangle
// in its colours; reports presses, clicks, holds and hovering to its listener under its id and
// can fade its hover image in and out.
#pragma once

#include "framework/Widget.h"

#include <string>

namespace Kivo {

class ButtonListener;
class Font;

class ButtonWidget : public Widget {
public:
  // Colour indexes.
  enum { COLOR_LABEL, COLOR_LABEL_OVER, COLOR_DARK_EDGE, COLOR_LIGHT_EDGE, COLOR_INNER_SHADOW, COLOR_FACE };

  int mId = 0;
  // Not owned.
  ButtonListener* mListener = nullptr;
  std::string mLabel;
  // 0 centred, 1 right-aligned, any other value left.
  int mLabelJustification = 0;
  // Owned copy.
  Font* mLabelFont = nullptr;
  // Not owned.
  Image* mNormalImage = nullptr;
  Image* mOverImage = nullptr;
  Image* mDownImage = nullptr;
  Image* mDisabledImage = nullptr;
  // Source rectangles inside the normal image; a cel is used when its width is not 0.
  Rect mNormalCel;
  Rect mOverCel;
  Rect mDownCel;
  Rect mDisabledCel;
  bool mInvertPressed = false;
  bool mDrawNothing = false;
  bool mFrameless = false;
  // 0 to 1: strength of the over image blended over the normal one.
  double mHoverFade = 0.0;
  // Per update while hovered; 0 = no fade in.
  double mFadeInSpeed = 0.0;
  // Per update while neither hovered nor pressed; 0 = no fade out.
  double mFadeOutSpeed = 0.0;
  int mLabelOffsetX = 0;
  int mLabelOffsetY = 0;
  Color mTintColor{255, 255, 255, 255};
  bool mTintImages = false;

  ButtonWidget(int id, ButtonListener* listener);
  ~ButtonWidget() override;

  void Update() override;
  void Draw(Graphics* g) override;
  void SetDisabled(bool disabled) override;
  void OnMouseEnter() override;
  void OnMouseLeave() override;
  void OnMouseMove(int x, int y) override;
  void OnMouseDown(int x, int y, int button, int clickCount) override;
  void OnMouseDownCode(int x, int y, int clickCode) override;
  void OnMouseUp(int x, int y, int button, int clickCount) override;
  void OnMouseUpCode(int x, int y, int clickCode) override;

  virtual void DrawButtonImage(Graphics* g, Image* image, const Rect& cel, int x, int y);
  virtual void SetFont(Font* font);
  virtual bool IsPressed();

  bool HasNormalImage() const { return mNormalImage != nullptr || mNormalCel.mWidth != 0; }
  bool HasOverImage() const { return mOverImage != nullptr || mOverCel.mWidth != 0; }
  bool HasDownImage() const { return mDownImage != nullptr || mDownCel.mWidth != 0; }
  bool HasDisabledImage() const { return mDisabledImage != nullptr || mDisabledCel.mWidth != 0; }

protected:
  // The label font of the given size, created on first use when none was set.
  void EnsureLabelFont(int points, int charset);
};

} // namespace Kivo
