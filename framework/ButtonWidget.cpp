/*
 * Draws a push button and turns the mouse events it receives into listener calls. The handlers
 * call the Widget base first, then notify the listener if there is one, and ask for a repaint
 * where the look may change. Update reports holding and moves mHoverFade between 0 and 1, and Draw
 * uses that value as the opacity of the over image. Pressing, hovering and disabling are read from
 * mIsDown, mIsOver and mDisabled, which this code does not set itself.
 */
#include "framework/ButtonWidget.h"

#include "framework/AppServices.h"
#include "framework/ButtonListener.h"
#include "framework/DefaultSystemFont.h"
#include "framework/WidgetManager.h"
#include "render/Font.h"
#include "render/Graphics.h"

#include <algorithm>

namespace Kivo {

namespace {

// The rows follow the order of the colour enum. Both label colours start out black, so hovering
// does not repaint a plain button until one of them is changed.
constexpr int BUTTON_COLORS[][3] = {
    {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}, {132, 132, 132}, {212, 212, 212},
};

} // namespace

ButtonWidget::ButtonWidget(int id, ButtonListener* listener) : mId(id), mListener(listener) {
  mHasTransparencies = true;
  SetColorsRgb(BUTTON_COLORS, 6);
}

ButtonWidget::~ButtonWidget() {
  delete mLabelFont;
}

// Creates nothing while the label is empty. Once a font exists, later calls keep it whatever size
// they ask for.
void ButtonWidget::EnsureLabelFont(int points, int charset) {
  if (mLabelFont != nullptr || mLabel.empty()) {
    return;
  }
  AppServices* app = mManager != nullptr ? mManager->mApp : gAppServices;
  mLabelFont = CreateDefaultSystemFont(app, points, charset);
}

// Null drops the font, and the next Draw with a label creates the default one again.
void ButtonWidget::SetFont(Font* font) {
  delete mLabelFont;
  mLabelFont = font != nullptr ? font->Clone() : nullptr;
}

// Dragging the mouse off a held button ends the pressed look, and dragging it back restores it.
bool ButtonWidget::IsPressed() {
  return mIsDown && mIsOver && !mDisabled;
}

void ButtonWidget::DrawButtonImage(Graphics* g, Image* image, const Rect& cel, int x, int y) {
  // A cel takes precedence over the state's own image and is cut from the normal image; without a
  // normal image nothing is drawn for it.
  if (cel.mWidth != 0) {
    if (mNormalImage != nullptr) {
      g->DrawImageRegion(mNormalImage, x, y, cel);
    }
  } else if (image != nullptr) {
    g->DrawImage(image, x, y);
  }
}

void ButtonWidget::Draw(Graphics* g) {
  if (mDrawNothing) {
    return;
  }
  EnsureLabelFont(10, 0);
  bool pressed = IsPressed();
  if (mInvertPressed) {
    pressed = !pressed;
  }
  int labelX = 0;
  int labelY = 0;
  if (mLabelFont != nullptr) {
    int textWidth = mLabelFont->StringWidth(mLabel);
    if (mLabelJustification == 0) {
      labelX = (mWidth - textWidth) / 2;
    } else if (mLabelJustification == 1) {
      labelX = mWidth - textWidth;
    }
    int ascent = mLabelFont->GetAscent();
    // For a height of 30 and an ascent of 12 this gives (30 - 2 - 1 + 12) / 2 = 19.
    labelY = (mHeight - ascent / 6 - 1 + ascent) / 2;
  }
  g->SetFont(mLabelFont);
  labelX += mLabelOffsetX;
  labelY += mLabelOffsetY;

  // The normal and down images alone decide between the two looks; an over or disabled image does
  // not turn the bevel off.
  if (mNormalImage == nullptr && mDownImage == nullptr) {
    if (!mFrameless) {
      g->SetColor(GetColor(COLOR_FACE));
      g->FillRect(0, 0, mWidth, mHeight);
    }
    // Pressed, the edges swap and the label sinks one pixel.
    int topLeft = pressed ? COLOR_DARK_EDGE : COLOR_LIGHT_EDGE;
    int bottomRight = pressed ? COLOR_LIGHT_EDGE : COLOR_DARK_EDGE;
    if (!mFrameless) {
      g->SetColor(GetColor(topLeft));
      g->FillRect(0, 0, mWidth - 1, 1);
      g->FillRect(0, 0, 1, mHeight - 1);
      g->SetColor(GetColor(bottomRight));
      g->FillRect(0, mHeight - 1, mWidth, 1);
      g->FillRect(mWidth - 1, 0, 1, mHeight);
      g->SetColor(GetColor(COLOR_INNER_SHADOW));
      // The inner shadow lies inside the dark edge: top and left when pressed, bottom and right
      // otherwise.
      if (pressed) {
        g->FillRect(1, 1, mWidth - 3, 1);
        g->FillRect(1, 1, 1, mHeight - 3);
      } else {
        g->FillRect(1, mHeight - 2, mWidth - 2, 1);
        g->FillRect(mWidth - 2, 1, 1, mHeight - 2);
      }
    }
    g->SetColor(GetColor(mIsOver ? COLOR_LABEL_OVER : COLOR_LABEL));
    int sink = pressed ? 1 : 0;
    g->DrawString(mLabel, labelX + sink, labelY + sink);
    return;
  }

  if (mTintImages) {
    g->SetImageTinting(true);
    g->SetColor(mTintColor);
  }
  if (!pressed) {
    // The order is the precedence: disabled, then a running or finished fade, then plain hovering,
    // then normal.
    if (mDisabled && HasDisabledImage()) {
      DrawButtonImage(g, mDisabledImage, mDisabledCel, 0, 0);
    } else if (mHoverFade > 0 && HasOverImage()) {
      // The normal image is needed underneath only while the over image is partly transparent. At
      // a fade of 0.5 the alpha below is 127.
      if (HasNormalImage() && mHoverFade < 1) {
        DrawButtonImage(g, mNormalImage, mNormalCel, 0, 0);
      }
      g->SetImageTinting(true);
      g->SetColor(Color(255, 255, 255, static_cast<int>(mHoverFade * 255)));
      DrawButtonImage(g, mOverImage, mOverCel, 0, 0);
      g->SetImageTinting(false);
    } else if ((mIsOver || mIsDown) && HasOverImage()) {
      DrawButtonImage(g, mOverImage, mOverCel, 0, 0);
    } else if (HasNormalImage()) {
      DrawButtonImage(g, mNormalImage, mNormalCel, 0, 0);
    }
    g->SetColor(GetColor(mIsOver ? COLOR_LABEL_OVER : COLOR_LABEL));
    g->DrawString(mLabel, labelX, labelY);
  } else {
    if (HasDownImage()) {
      DrawButtonImage(g, mDownImage, mDownCel, 0, 0);
    } else if (HasOverImage()) {
      // Without a down image the over or normal image is shifted by one pixel to show the press.
      DrawButtonImage(g, mOverImage, mOverCel, 1, 1);
    } else {
      DrawButtonImage(g, mNormalImage, mNormalCel, 1, 1);
    }
    g->SetColor(GetColor(COLOR_LABEL_OVER));
    g->DrawString(mLabel, labelX + 1, labelY + 1);
  }
  if (mTintImages) {
    g->SetImageTinting(false);
  }
}

void ButtonWidget::Update() {
  Widget::Update();
  if (mIsDown && mIsOver && mListener != nullptr) {
    mListener->OnButtonHeld(mId);
  }
  // A button still held keeps its fade even when the mouse has left it. A speed of 0.25 takes a
  // full fade to 0 in four updates, and the clamps keep it within 0 and 1.
  if (!mIsDown && !mIsOver && mHoverFade > 0) {
    if (mFadeOutSpeed > 0) {
      mHoverFade = std::max(mHoverFade - mFadeOutSpeed, 0.0);
    } else {
      mHoverFade = 0;
    }
    Invalidate();
  } else if (mIsOver && mFadeInSpeed > 0 && mHoverFade < 1) {
    mHoverFade = std::min(mHoverFade + mFadeInSpeed, 1.0);
    Invalidate();
  }
}

void ButtonWidget::SetDisabled(bool disabled) {
  Widget::SetDisabled(disabled);
  if (HasDisabledImage()) {
    Invalidate();
  }
}

void ButtonWidget::OnMouseEnter() {
  Widget::OnMouseEnter();
  // Without a fade in, Update would leave a remainder of an earlier fade out as it is, and Draw
  // would show the over image at that partial strength.
  if (mFadeInSpeed == 0 && mHoverFade > 0) {
    mHoverFade = 0;
  }
  if (mIsDown || HasOverImage() || GetColor(COLOR_LABEL) != GetColor(COLOR_LABEL_OVER)) {
    Invalidate();
  }
  if (mListener != nullptr) {
    mListener->OnButtonHoverEnter(mId);
  }
}

void ButtonWidget::OnMouseLeave() {
  Widget::OnMouseLeave();
  if (mFadeOutSpeed == 0 && mHoverFade > 0) {
    mHoverFade = 0;
  } else if (mFadeOutSpeed > 0 && mHoverFade == 0) {
    // Fade the over image out from full strength.
    mHoverFade = 1;
  }
  if (mIsDown || HasOverImage() || GetColor(COLOR_LABEL) != GetColor(COLOR_LABEL_OVER)) {
    Invalidate();
  }
  if (mListener != nullptr) {
    mListener->OnButtonHoverLeave(mId);
  }
}

void ButtonWidget::OnMouseMove(int x, int y) {
  Widget::OnMouseMove(x, y);
  if (mListener != nullptr) {
    mListener->OnButtonHoverMove(mId, x, y);
  }
}

void ButtonWidget::OnMouseDown(int x, int y, int button, int clickCount) {
  Widget::OnMouseDown(x, y, button, clickCount);
  if (mListener != nullptr) {
    mListener->OnButtonDownClicks(mId, clickCount);
  }
  Invalidate();
}

void ButtonWidget::OnMouseDownCode(int x, int y, int clickCode) {
  Widget::OnMouseDownCode(x, y, clickCode);
}

void ButtonWidget::OnMouseUp(int x, int y, int button, int clickCount) {
  Widget::OnMouseUp(x, y, button, clickCount);
  // A release counts as a click only over the button and with the application active; a button
  // without a manager reports none.
  if (mIsOver && mManager != nullptr && mManager->mAppActive && mListener != nullptr) {
    // The button is used again after this call, so the listener must not delete it from inside the
    // callback.
    mListener->OnButtonClicked(mId);
  }
  Invalidate();
}

void ButtonWidget::OnMouseUpCode(int x, int y, int clickCode) {
  Widget::OnMouseUpCode(x, y, clickCode);
}

} // namespace Kivo
