/*
 * Paints a button face nine-sliced from an image, picks the cel that fits the current state, and
 * draws the label centred over it. Without a component image the base class does the painting. The
 * pressed offset is applied by translating the Graphics and is taken back at the end, so code
 * added in between must not return early.
 */
#include "framework/DialogButton.h"

#include "render/Font.h"
#include "render/Graphics.h"
#include "render/Image.h"

namespace Kivo {

namespace {

// The constructor passes the row count separately, so adding or removing a row means changing the
// 6 there too.
constexpr int DIALOG_BUTTON_COLORS[][3] = {
    {255, 255, 255}, {255, 255, 255}, {0, 0, 0}, {255, 255, 255}, {132, 132, 132}, {212, 212, 212},
};

} // namespace

DialogButton::DialogButton(int id, Image* componentImage, ButtonListener* listener)
    : ButtonWidget(id, listener), mComponentImage(componentImage) {
  mHandCursor = true;
  SetColorsRgb(DIALOG_BUTTON_COLORS, 6);
}

void DialogButton::Draw(Graphics* g) {
  if (mDrawNothing) {
    return;
  }
  if (mComponentImage == nullptr) {
    ButtonWidget::Draw(g);
    return;
  }
  EnsureLabelFont(12, 1);
  bool pressed = IsPressed();
  Rect whole(0, 0, mWidth, mHeight);
  // A zero-width normal cel selects the whole image as the face, and the face then shifts with the
  // label. With cels the face stays put and only the label shifts.
  if (mNormalCel.mWidth == 0) {
    if (pressed) {
      g->Translate(mPressedOffsetX, mPressedOffsetY);
    }
    g->DrawImageNineSlice(mComponentImage, whole);
  } else {
    if (mDisabled && mDisabledCel.mWidth > 0 && mDisabledCel.mHeight > 0) {
      g->DrawImageNineSliceRegion(mComponentImage, whole, mDisabledCel);
    } else if (pressed) {
      g->DrawImageNineSliceRegion(mComponentImage, whole, mDownCel);
    } else if (mHoverFade > 0) {
      // A fade of 0.5 draws the normal cel first, then the over cel at alpha 127; a full fade
      // needs no base.
      if (mHoverFade < 1) {
        g->DrawImageNineSliceRegion(mComponentImage, whole, mNormalCel);
      }
      g->SetImageTinting(true);
      g->SetColor(Color(255, 255, 255, static_cast<int>(mHoverFade * 255)));
      g->DrawImageNineSliceRegion(mComponentImage, whole, mOverCel);
      g->SetImageTinting(false);
    } else if (mIsOver) {
      g->DrawImageNineSliceRegion(mComponentImage, whole, mOverCel);
    } else {
      g->DrawImageNineSliceRegion(mComponentImage, whole, mNormalCel);
    }
    if (pressed) {
      g->Translate(mPressedOffsetX, mPressedOffsetY);
    }
  }
  if (mLabelFont != nullptr) {
    g->SetFont(mLabelFont);
    g->SetColor(GetColor(mIsOver ? COLOR_LABEL_OVER : COLOR_LABEL));
    int x = (mWidth - mLabelFont->StringWidth(mLabel)) / 2;
    int ascent = mLabelFont->GetAscent();
    int padding = mLabelFont->GetAscentPadding();
    // With height 40, ascent 18 and padding 2 this gives (40 - 3 - 2 - 1 + 18) / 2 = 26.
    int y = (mHeight - ascent / 6 - padding - 1 + ascent) / 2;
    g->DrawString(mLabel, x + mLabelOffsetX, y + mLabelOffsetY);
  }
  if (pressed) {
    g->Translate(-mPressedOffsetX, -mPressedOffsetY);
  }
}

} // namespace Kivo
