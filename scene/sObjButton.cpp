/*
 * Turns mouse events into the four button states and draws the image column of the current one,
 * with the previous column fading out on top. A move into the quad that wins the focus gives
 * hover, a press is accepted from hover, and a release from pressed calls OnClick, which tells the
 * listener. ApplyProperties has to load the image before SetListener, which works out the columns
 * from it.
 */
#include "scene/sObjButton.h"

#include "render/DrawnTextWatch.h"
#include "render/Font.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "scene/AnimationLibrary.h"
#include "scene/DataArchive.h"
#include "scene/KindProperties.h"
#include "scene/ObjectFactory.h"
#include "scene/sListener.h"
#include "scene/TextTable.h"
#include "scene/UiKindSupport.h"

#include <algorithm>

void sObjButton::ApplyProperties() {
  for (const auto& [key, value] : properties) {
    if (ReadColourKey(*this, key, value)) {
      continue;
    }
    if (key == "_keyImg") {
      image = GetResImage(value);
    } else if (key == "_keyText") {
      caption = GetText(value);
    } else if (key == "_sFont") {
      captionFontName = value;
    } else if (key == "_iDeltaX") {
      captionOffsetX = DataToInt(value);
    } else if (key == "_iDeltaY") {
      captionOffsetY = DataToInt(value);
    }
  }
  // If the font name is not recognised, the base class's ApplyProperties is not run either.
  bool named = false;
  Kivo::Font* font = FontByResourceName(captionFontName, named);
  if (named) {
    captionFont = font;
    sObj::ApplyProperties();
  }
}

void sObjButton::ReleaseResources() {
  if (image != nullptr) {
    ReleaseResImage(GetProperty(this, "_keyImg"));
    image = nullptr;
  }
}

void sObjButton::SetListener(sListener* value) {
  listener = value;
  if (image == nullptr) {
    return;
  }
  // One row each for 2, 3 and 4 columns, with entries in the order of State. With 3 columns,
  // disabled and normal share column 1, hover takes 2 and pressed 3. Another count uses column 1
  // throughout.
  static const int kCels[][4] = {{1, 1, 2, 2}, {1, 1, 2, 3}, {1, 2, 3, 4}};
  const int columns = image->mCelColumns;
  for (int i = 0; i < 4; ++i) {
    stateCels[i] = columns >= 2 && columns <= 4 ? kCels[columns - 2][i] : 1;
  }
}

// Must be called before state changes, as it records the column being left. Update takes off 15
// each time, so the fade lasts 255 / 15 = 17 updates.
void sObjButton::BeginStateFade() {
  fadingCel = stateCels[std::clamp(state, 0, 3)];
  fadeAlpha = 255;
}

void sObjButton::OnClick() {
  if (listener != nullptr) {
    listener->OnButtonPressed(name);
  }
}

void sObjButton::OnMouseMove(int x, int y) {
  if (!visible || state == kDisabled) {
    return;
  }
  if (!IsPointInQuad(quad, static_cast<float>(x), static_cast<float>(y))) {
    // Leaving the quad also drops a press, so a release outside does not click.
    if (state != kNormal) {
      BeginStateFade();
    }
    state = kNormal;
    return;
  }
  if (!NegotiateFocus(*this) || state == kPressed) {
    return;
  }
  if (state != kHover) {
    BeginStateFade();
  }
  state = kHover;
}

void sObjButton::TrackMouseLeave(int x, int y) {
  if (!visible || state == kDisabled || parent == nullptr || parent->focusChild != this ||
      IsPointInQuad(quad, static_cast<float>(x), static_cast<float>(y))) {
    return;
  }
  parent->focusChild = nullptr;
  if (state != kNormal) {
    BeginStateFade();
  }
  state = kNormal;
}

// Goes by the hover state the last move left, not by the point passed in.
bool sObjButton::OnMouseDown(int, int, int clickCode) {
  if (state != kHover || clickCode < 0 || currentAnimation != nullptr || alpha != 255) {
    return false;
  }
  BeginStateFade();
  state = kPressed;
  return true;
}

bool sObjButton::OnMouseUp(int, int, int) {
  if (state != kPressed) {
    return false;
  }
  fadingCel = stateCels[kPressed];
  fadeAlpha = 255;
  // Set before OnClick, so the listener finds the button already released.
  state = kHover;
  OnClick();
  return true;
}

// An invisible button stops here, so its fade and animation hold still until it is visible again.
void sObjButton::Update(int updateCount) {
  if (!visible) {
    return;
  }
  sObj::Update(updateCount);
  fadeAlpha = std::max(fadeAlpha - 15, 0);
}

void sObjButton::Draw(Kivo::Graphics* g) {
  if (!visible) {
    return;
  }
  SetObjectColour(g, *this);
  const sQuad* target = &quad;
  if (currentAnimation != nullptr) {
    ApplyCurrentFrame();
    target = &animatedQuad;
  }
  const int cel = stateCels[std::clamp(state, 0, 3)];
  if (image != nullptr && cel != 0) {
    g->DrawCellQuad(image, *target, cel, 1);
  }
  if (fadeAlpha != 0 && image != nullptr && fadingCel != 0) {
    // Capped by the object's own alpha: a fadeAlpha of 200 on a button with alpha 128 is drawn at
    // 128.
    g->GetColor().mAlpha = std::min(fadeAlpha, alpha & 0xFF);
    g->DrawCellQuad(image, *target, fadingCel, 1);
  }
  g->GetColor().mAlpha = alpha & 0xFF;
  if (caption.empty()) {
    return;
  }
  int x = 0;
  int y = 0;
  if (captionFont != nullptr) {
    x = TruncateToInt(center.x - static_cast<float>(captionFont->StringWidth(caption) / 2));
    y = TruncateToInt(center.y + static_cast<float>(CaptionBaselineOffset(captionFont)));
  }
  const int pressedShift = state == kPressed ? 1 : 0;
  g->SetFont(captionFont);
  g->DrawString(caption, x + captionOffsetX + pressedShift, y + captionOffsetY + pressedShift);
  if (captionFont != nullptr && Kivo::DrawnTextWatched()) {
    const sVector2& lu = quad.corners[0];
    const Kivo::Rect box(TruncateToInt(lu.x), TruncateToInt(lu.y), TruncateToInt(quad.corners[1].x - lu.x),
                         TruncateToInt(quad.corners[3].y - lu.y));
    Kivo::ReportDrawnText({caption, box, captionFont->StringWidth(caption), 0, false});
  }
}

KIVO_REGISTER_OBJECT_KIND(4, sObjButton)
