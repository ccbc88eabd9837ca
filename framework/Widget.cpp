/*
 * Implements the default behaviour of a user interface element. The state setters compare or store
 * the new state, mark what must be redrawn through the inherited invalidation methods, and tell
 * the manager when the widget under the mouse may have changed. A widget without a manager keeps
 * its state but skips those notices. Most input callbacks are empty hooks for subclasses; the
 * working defaults track focus, move it on Tab and split click codes into button and count. The
 * drawing helpers use the font and settings of the Graphics they are given.
 */
#include "framework/Widget.h"

#include "framework/AppServices.h"
#include "framework/WidgetManager.h"
#include "render/Font.h"
#include "render/Graphics.h"
#include "render/Image.h"

#include <algorithm>
#include <cstdlib>

namespace Kivo {

namespace {

constexpr int KEY_TAB = 9;
constexpr int KEY_SHIFT = 16;

// What GetColor hands out for an index past the list; callers may write through it, so it is
// reset before each use.
Color gMissingColor = Color::Black;

} // namespace

Widget::Widget() = default;

Widget::~Widget() = default;

void Widget::Update() {
  ++mUpdateCounter;
}

void Widget::OnOrderChanged() {}

// Hiding takes the full form of invalidation because the siblings behind the widget come into view
// and must be redrawn too.
void Widget::SetVisible(bool visible) {
  if (mVisible == visible) {
    return;
  }
  mVisible = visible;
  if (visible) {
    Invalidate();
  } else {
    InvalidateFull();
  }
  if (mManager != nullptr) {
    mManager->RecheckMouseOver();
  }
}

// Clearing first lets the list shrink to the new count. The closing Invalidate also covers a count
// of zero, where SetColor never runs.
void Widget::SetColors(const int colors[][4], int count) {
  mColors.clear();
  for (int i = 0; i < count; ++i) {
    SetColor(i, Color(colors[i][0], colors[i][1], colors[i][2], colors[i][3]));
  }
  Invalidate();
}

void Widget::SetColorsRgb(const int colors[][3], int count) {
  mColors.clear();
  for (int i = 0; i < count; ++i) {
    SetColor(i, Color(colors[i][0], colors[i][1], colors[i][2], 255));
  }
  Invalidate();
}

// An index past the end grows the list and fills the gap with black: setting index 3 on an empty
// list leaves four entries, 0 to 2 black.
void Widget::SetColor(int index, const Color& color) {
  if (index < 0) {
    return;
  }
  auto at = static_cast<std::size_t>(index);
  if (at >= mColors.size()) {
    mColors.resize(at + 1, Color::Black);
  }
  mColors[at] = color;
  Invalidate();
}

Color Widget::GetColorOr(int index, const Color& fallback) {
  if (index < 0 || static_cast<std::size_t>(index) >= mColors.size()) {
    return fallback;
  }
  return mColors[static_cast<std::size_t>(index)];
}

// The reference points into mColors, so it is good only until SetColor grows the list or SetColors
// replaces it. Writing through it does not invalidate the widget.
Color& Widget::GetColor(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= mColors.size()) {
    gMissingColor = Color::Black;
    return gMissingColor;
  }
  return mColors[static_cast<std::size_t>(index)];
}

void Widget::SetDisabled(bool disabled) {
  if (mDisabled == disabled) {
    return;
  }
  mDisabled = disabled;
  // The manager drops its references to the widget here, after mDisabled is set, so anything it
  // calls back already sees the disabled state.
  if (disabled && mManager != nullptr) {
    mManager->ForgetWidget(this);
  }
  Invalidate();
  // The mouse may be resting on the widget as it is enabled, so the last known position is played
  // again instead of waiting for a real movement.
  if (!disabled && mManager != nullptr && Contains(mManager->mLastMouseX, mManager->mLastMouseY)) {
    mManager->MouseMove(mManager->mLastMouseX, mManager->mLastMouseY);
  }
}

void Widget::SetHandCursor(bool on) {
  if (mManager != nullptr && mManager->mApp != nullptr) {
    mManager->mApp->SetCursorKind(on ? 1 : 0);
  }
}

void Widget::ResizeTo(const Rect& rect) {
  Resize(rect.mX, rect.mY, rect.mWidth, rect.mHeight);
}

void Widget::Resize(int x, int y, int width, int height) {
  if (mX == x && mY == y && mWidth == width && mHeight == height) {
    return;
  }
  // This has to run before the fields change: it reads the old bounds to find the siblings that
  // the widget is about to uncover.
  InvalidateFull();
  mX = x;
  mY = y;
  mWidth = width;
  mHeight = height;
  Invalidate();
  if (mManager != nullptr) {
    mManager->RecheckMouseOver();
  }
}

// Goes through the virtual Resize, so an override of Resize sees plain moves as well.
void Widget::Move(int x, int y) {
  Resize(x, y, mWidth, mHeight);
}

bool Widget::WantsFocus() {
  return mWantsFocus;
}

// The default drops the priority. A widget that queues overlays at several priorities overrides
// this method to tell them apart.
void Widget::DrawOverlayAt(Graphics* g, int) {
  DrawOverlay(g);
}

void Widget::DrawOverlay(Graphics*) {}

void Widget::OnFocusGained() {
  mHasFocus = true;
}

void Widget::OnFocusLost() {
  mHasFocus = false;
}

void Widget::OnKeyChar(char) {}

// Tab goes to mTabNext, or to mTabPrev while Shift is held; a null neighbour leaves the focus
// where it is. An override that does not call this base method loses Tab movement.
void Widget::OnKeyDown(int key) {
  if (key != KEY_TAB || mManager == nullptr) {
    return;
  }
  Widget* target = mManager->mKeyStates[KEY_SHIFT] ? mTabPrev : mTabNext;
  if (target != nullptr) {
    mManager->SetFocus(target);
  }
}

void Widget::OnKeyUp(int) {}

void Widget::OnMouseEnter() {}

void Widget::OnMouseLeave() {}

void Widget::OnMouseMove(int, int) {}

void Widget::OnMouseDown(int, int, int, int) {}

// The sign of the code picks the button and its size the click count: 2 is a left double click, -2
// a right double click. The value 3 is reserved for a single middle click, so it can't mean three
// left clicks.
void Widget::OnMouseDownCode(int x, int y, int clickCode) {
  if (clickCode == 3) {
    OnMouseDown(x, y, 2, 1);
  } else if (clickCode >= 0) {
    OnMouseDown(x, y, 0, clickCode);
  } else {
    OnMouseDown(x, y, 1, -clickCode);
  }
}

void Widget::OnMouseUp(int, int, int, int) {}

void Widget::OnMouseUpCode(int x, int y, int clickCode) {
  // The variant without a button runs first, for whichever button was released.
  OnMouseUpAt(x, y);
  if (clickCode == 3) {
    OnMouseUp(x, y, 2, 1);
  } else if (clickCode >= 0) {
    OnMouseUp(x, y, 0, clickCode);
  } else {
    OnMouseUp(x, y, 1, -clickCode);
  }
}

void Widget::OnMouseUpAt(int, int) {}

void Widget::OnMouseDrag(int, int) {}

void Widget::OnMouseWheel(int) {}

bool Widget::AcceptsPoint(int, int) {
  return true;
}

// For 100 the power goes 10, 100, 1000 and the count ends at 3. Zero and negative numbers give 1.
int Widget::CountDigits(int number) {
  int count = 1;
  // 64-bit so that numbers of ten digits do not overflow the power.
  long long power = 10;
  while (number >= power) {
    power *= 10;
    ++count;
  }
  return count;
}

// The y coordinate is the baseline, hence the ascent subtracted in the result. The shadow is drawn
// first so that the text covers it, and the text colour stays set on the Graphics.
Rect Widget::DrawCenteredTextShadowed(Graphics* g, int y, const std::string& text, Color textColor,
                                      Color shadowColor, POINT offset) {
  Font* font = g->GetFont();
  if (font == nullptr) {
    return Rect();
  }
  int textWidth = font->StringWidth(text);
  int left = (mWidth - textWidth) / 2;
  int ox = offset.x;
  int oy = offset.y;
  g->SetColor(shadowColor);
  g->DrawString(text, left + ox, y + oy);
  g->SetColor(textColor);
  g->DrawString(text, left, y);
  // The rectangle covers text and shadow together: an offset of (-2, 3) moves the left edge by -2,
  // keeps the top, and adds 2 to the width and 3 to the height.
  return Rect(left + std::min(ox, 0), y + std::min(oy, 0) - font->GetAscent(), textWidth + std::abs(ox),
              font->GetHeight() + std::abs(oy));
}

Rect Widget::DrawCenteredText(Graphics* g, int y, const std::string& text) {
  Font* font = g->GetFont();
  if (font == nullptr) {
    return Rect();
  }
  int textWidth = font->StringWidth(text);
  int left = (mWidth - textWidth) / 2;
  g->DrawString(text, left, y);
  return Rect(left, y - font->GetAscent(), textWidth, font->GetHeight());
}

int Widget::DrawJustifiedText(Graphics* g, const std::string& text, int x, int y, int width,
                              int justification, bool draw, int start, int length) {
  // Colour codes are switched on for this call only; the caller's setting is put back afterwards.
  bool previous = g->colorCodes;
  g->colorCodes = true;
  int result = g->WriteColoredString(text, x, y, width, justification, draw, start, length, -1);
  g->colorCodes = previous;
  return result;
}

int Widget::DrawWrappedText(Graphics* g, const Rect& rect, const std::string& text, int lineSpacing,
                            int justification) {
  bool previous = g->colorCodes;
  g->colorCodes = true;
  int height = g->WriteWrappedText(rect, text, lineSpacing, justification, nullptr, -1, nullptr);
  g->colorCodes = previous;
  return height;
}

int Widget::MeasureWrappedText(Graphics* g, int width, const std::string& text, int lineSpacing) {
  return g->MeasureWrappedText(width, text, lineSpacing);
}

// Digits are drawn from the highest down: 407 starts with divisor 100 and yields 4, 0 and 7. The
// shift along the strip needs digits of 0 to 9, so the number must be zero or more.
void Widget::DrawDigitStripNumber(Graphics* g, int number, int x, int y, Image* strip, int spacing) {
  if (strip == nullptr) {
    return;
  }
  int cellWidth = strip->GetWidth() / 10;
  int digits = CountDigits(number);
  long long divisor = 1;
  for (int i = 1; i < digits; ++i) {
    divisor *= 10;
  }
  int offset = 0;
  for (; divisor > 0; divisor /= 10) {
    int digit = static_cast<int>(number / divisor % 10);
    // Each digit clips a clone of its own, because clips intersect and one digit's cell would
    // otherwise cut off the next. The strip is shifted left by whole cells until the wanted digit
    // lies in the clip.
    std::unique_ptr<Graphics> cell = g->Clone();
    cell->IntersectClip(x + offset, y, cellWidth, strip->GetHeight());
    cell->DrawImage(strip, x + offset - digit * cellWidth, y);
    offset += cellWidth + spacing;
  }
}

bool Widget::Contains(int x, int y) {
  return x >= mX && x < mX + mWidth && y >= mY && y < mY + mHeight;
}

// With a width of 100, a left inset of 5 and a right inset of 10, the inner width is 85.
Rect Widget::GetInnerRect() {
  // The insets rectangle holds left, top, right and bottom.
  return Rect(mX + mInsets.mX, mY + mInsets.mY, mWidth - mInsets.mWidth - mInsets.mX,
              mHeight - mInsets.mHeight - mInsets.mY);
}

void Widget::RequestOverlay(int priority) {
  if (mManager != nullptr) {
    mManager->QueueOverlay(this, priority);
  }
}

} // namespace Kivo
