/*
 * Lays out and draws a message box, lets the mouse drag it, and turns a button click into a
 * result. The buttons are separate widgets in the same manager, not children, so attaching,
 * detaching, resizing and reordering the dialog must each be passed on to them. A click stores the
 * result and tells the listener; WaitForResult pumps messages until it sees that result. A shared
 * liveness record lets this wait survive the deletion of the dialog by a handler.
 */
#include "framework/Dialog.h"

#include "framework/AppServices.h"
#include "framework/DefaultSystemFont.h"
#include "framework/DialogButton.h"
#include "framework/DialogListener.h"
#include "framework/GlobalObjects.h"
#include "framework/WidgetManager.h"
#include "render/Font.h"
#include "render/Graphics.h"
#include "render/Image.h"

namespace Kivo {

namespace {

// One row per COLOR_ index of Dialog, in the same order, as red, green and blue.
constexpr int DIALOG_COLORS[][3] = {
    {255, 255, 255}, {255, 255, 0}, {255, 255, 255}, {255, 255, 255},
    {255, 255, 255}, {80, 80, 80},  {255, 255, 255},
};
// Grey bevelled buttons (no button image) get black labels.
constexpr int DIALOG_COLORS_PLAIN_BUTTONS[][3] = {
    {255, 255, 255}, {255, 255, 0}, {255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {80, 80, 80}, {255, 255, 255},
};

constexpr int DRAG_CURSOR = 2;
constexpr int ARROW_CURSOR = 0;

// This and the next three helpers count a missing font as 0, so layout still works without one.
int FontHeight(Font* font) {
  return font != nullptr ? font->GetHeight() : 0;
}
int FontAscent(Font* font) {
  return font != nullptr ? font->GetAscent() : 0;
}
int FontAscentPadding(Font* font) {
  return font != nullptr ? font->GetAscentPadding() : 0;
}
int FontLineSpacing(Font* font) {
  return font != nullptr ? font->GetLineSpacing() : 0;
}

} // namespace

Dialog::Dialog(Image* boxImage, Image* buttonImage, int dialogId, bool modal, const std::string& header,
               const std::string& lines, const std::string& footer, int buttonMode)
    : mBoxImage(boxImage), mButtonImage(buttonImage), mDialogListener(gAppServices), mId(dialogId),
      mModal(modal), mHeader(header), mLines(lines), mFooter(footer), mButtonMode(buttonMode) {
  // Without a button image the default height of 24 stays.
  if (buttonImage != nullptr) {
    mButtonHeight = buttonImage->GetHeight();
  }
  const char* firstLabel = nullptr;
  const char* secondLabel = nullptr;
  switch (buttonMode) {
  case BUTTONS_YES_NO:
    firstLabel = DialogYesLabel.c_str();
    secondLabel = DialogNoLabel.c_str();
    break;
  case BUTTONS_OK_CANCEL:
    firstLabel = DialogOkLabel.c_str();
    secondLabel = DialogCancelLabel.c_str();
    break;
  case BUTTONS_FOOTER:
    // In this mode the footer text becomes the label of the only button, so measuring and drawing
    // leave it out as text.
    firstLabel = mFooter.c_str();
    break;
  default:
    break;
  }
  if (firstLabel != nullptr) {
    // The button is owned from here on, but joins the widget tree only in OnAttach.
    mFirstButton = new DialogButton(ID_DIALOG_FIRST_BUTTON, buttonImage, this);
    mFirstButton->mLabel = firstLabel;
  }
  if (secondLabel != nullptr) {
    mSecondButton = new DialogButton(ID_DIALOG_SECOND_BUTTON, buttonImage, this);
    mSecondButton->mLabel = secondLabel;
  }
  mHasTransparencies = true;
  mHasAlpha = true;
  // Overlays of priority 0 are drawn before a dialog.
  mDrawPriority = 1;
  SetColorsRgb(buttonImage != nullptr ? DIALOG_COLORS : DIALOG_COLORS_PLAIN_BUTTONS, 7);
}

Dialog::~Dialog() {
  // A running WaitForResult holds its own reference to this record and reads the result from it
  // once the dialog is gone.
  mLiveness->mAlive = false;
  mLiveness->mResult = mResult;
  for (DialogButton* button : {mFirstButton, mSecondButton}) {
    // A dialog deleted while still in the tree must not leave its buttons there.
    if (button != nullptr && button->mParent != nullptr) {
      button->mParent->RemoveWidget(button);
    }
    delete button;
  }
  delete mHeaderFont;
  delete mLinesFont;
}

// Fills in only the fonts that are null, so a font set by a caller is kept. Measuring and drawing
// both call this first and therefore use the same fonts.
void Dialog::EnsureFonts() {
  AppServices* app = mManager != nullptr ? mManager->mApp : gAppServices;
  if (mHeaderFont == nullptr) {
    mHeaderFont = CreateDefaultSystemFont(app, 14, 0);
  }
  if (mLinesFont == nullptr) {
    mLinesFont = CreateDefaultSystemFont(app, 12, 0);
  }
}

void Dialog::OnAttach(WidgetManager* manager) {
  Widget::OnAttach(manager);
  for (DialogButton* button : {mFirstButton, mSecondButton}) {
    if (button != nullptr) {
      manager->AddWidget(button);
    }
  }
}

void Dialog::OnDetach(WidgetManager* manager) {
  Widget::OnDetach(manager);
  for (DialogButton* button : {mFirstButton, mSecondButton}) {
    if (button != nullptr) {
      manager->RemoveWidget(button);
    }
  }
}

void Dialog::Update() {
  Widget::Update();
}

// When the dialog moves up in the order, its buttons must be lifted too, or it would cover them.
void Dialog::OnOrderChanged() {
  if (mManager == nullptr) {
    return;
  }
  for (DialogButton* button : {mFirstButton, mSecondButton}) {
    if (button != nullptr) {
      mManager->MoveInFront(button, this);
    }
  }
}

void Dialog::SetColor(int index, const Color& color) {
  Widget::SetColor(index, color);
  if (index != COLOR_BUTTON_LABEL && index != COLOR_BUTTON_LABEL_OVER) {
    return;
  }
  for (DialogButton* button : {mFirstButton, mSecondButton}) {
    if (button != nullptr) {
      // The dialog's label colours 3 and 4 become the button's colours 0 and 1.
      button->SetColor(index - COLOR_BUTTON_LABEL, color);
    }
  }
}

void Dialog::Resize(int x, int y, int width, int height) {
  Widget::Resize(x, y, width, height);
  if (mFirstButton == nullptr) {
    return;
  }
  // Buttons are placed in the manager's coordinates, measured up from the bottom edge. With
  // default insets, a 300x200 dialog at (100,50) has its row at y 202, starting at x 124 and 252
  // wide. Two buttons get (252 - 8) / 2 = 122 each, at x 124 and 254.
  int rowY = y + height - mContentInsets.mBottom - mBoxInsets.mBottom - mButtonHeight;
  int left = x + mBoxInsets.mLeft + mContentInsets.mLeft;
  int inner = width - mBoxInsets.mLeft - mContentInsets.mLeft - mContentInsets.mRight - mBoxInsets.mRight;
  if (mSecondButton != nullptr) {
    int buttonWidth = (inner - mButtonGap - 2 * mButtonMargin) / 2;
    mFirstButton->Resize(left + mButtonMargin, rowY, buttonWidth, mButtonHeight);
    mSecondButton->Resize(mFirstButton->mX + buttonWidth + mButtonGap, rowY, buttonWidth, mButtonHeight);
  } else {
    // A single button takes the whole inner width and ignores mButtonMargin.
    mFirstButton->Resize(left, rowY, inner, mButtonHeight);
  }
}

void Dialog::SetButtonFont(Font* font) {
  for (DialogButton* button : {mFirstButton, mSecondButton}) {
    if (button != nullptr) {
      button->SetFont(font);
    }
  }
}

// The dialog keeps its own clone, so the caller still owns the font passed in. Null brings back
// the default font at the next EnsureFonts.
void Dialog::SetHeaderFont(Font* font) {
  delete mHeaderFont;
  mHeaderFont = font != nullptr ? font->Clone() : nullptr;
}

void Dialog::SetLinesFont(Font* font) {
  delete mLinesFont;
  mLinesFont = font != nullptr ? font->Clone() : nullptr;
}

// Adds up the same blocks that Draw lays out, so a change to the spacing in one has to be made in
// the other. The counted flag adds a gap only when some block stands above.
int Dialog::GetPreferredHeight(int width) {
  EnsureFonts();
  int height = mContentInsets.mTop + mContentInsets.mBottom + mBoxInsets.mTop + mBoxInsets.mBottom;
  bool counted = false;
  if (!mHeader.empty()) {
    height += FontHeight(mHeaderFont) - FontAscentPadding(mHeaderFont);
    counted = true;
  }
  if (!mLines.empty()) {
    if (counted) {
      height += mHeaderGap;
    }
    Graphics measure(nullptr);
    measure.SetFont(mLinesFont);
    // Must equal the width of the text area in Draw, or the lines would wrap differently from what
    // was measured. With default insets, a width of 300 leaves 300 - 48 - 4 = 248.
    int textWidth =
        width - mContentInsets.mLeft - mContentInsets.mRight - mBoxInsets.mLeft - mBoxInsets.mRight - 4;
    if (mLinesFont != nullptr) {
      height +=
          measure.MeasureWrappedText(textWidth, mLines, FontLineSpacing(mLinesFont) + mExtraLineSpacing);
    }
    counted = true;
  }
  if (!mFooter.empty() && mButtonMode != BUTTONS_FOOTER) {
    if (counted) {
      height += 8;
    }
    height += FontLineSpacing(mHeaderFont);
    counted = true;
  }
  if (mFirstButton != nullptr) {
    if (counted) {
      height += 8;
    }
    height += mButtonHeight + 8;
  }
  return height;
}

bool Dialog::IsModal() {
  return mModal;
}

void Dialog::Draw(Graphics* g) {
  EnsureFonts();
  Rect box(mBoxInsets.mLeft, mBoxInsets.mTop, mWidth - mBoxInsets.mLeft - mBoxInsets.mRight,
           mHeight - mBoxInsets.mTop - mBoxInsets.mBottom);
  if (mBoxImage != nullptr) {
    g->DrawImageNineSlice(mBoxImage, box);
  } else {
    g->SetColor(GetColor(COLOR_BOX_EDGE));
    g->DrawRect(12, 12, mWidth - 25, mHeight - 25);
    g->SetColor(GetColor(COLOR_BOX_FILL));
    g->FillRect(13, 13, mWidth - 26, mHeight - 26);
    // Half-transparent strips at the right and bottom form a shadow. The right strip ends where
    // the bottom one begins, so the corner is not darkened twice.
    g->SetColor(Color(0, 0, 0, 128));
    g->FillRect(mWidth - 12, 24, 12, mHeight - 36);
    g->FillRect(24, mHeight - 12, mWidth - 24, 12);
  }
  int y = mContentInsets.mTop + mBoxInsets.mTop;
  if (!mHeader.empty()) {
    // Text is placed by its baseline, so y moves down by the ascent first and by the rest of the
    // font height after drawing.
    y += FontAscent(mHeaderFont) - FontAscentPadding(mHeaderFont);
    if (mHeaderFont != nullptr) {
      g->SetFont(mHeaderFont);
      g->SetColor(GetColor(COLOR_HEADER));
      DrawCenteredText(g, y, mHeader);
    }
    y += FontHeight(mHeaderFont) - FontAscent(mHeaderFont) + mHeaderGap;
  }
  if (mLinesFont != nullptr) {
    g->SetFont(mLinesFont);
    g->SetColor(GetColor(COLOR_LINES));
    Rect area(
        mBoxInsets.mLeft + mContentInsets.mLeft + 2, y,
        mWidth - mContentInsets.mRight - mBoxInsets.mLeft - mContentInsets.mLeft - mBoxInsets.mRight - 4, 0);
    y += DrawWrappedText(g, area, mLines, FontLineSpacing(mLinesFont) + mExtraLineSpacing,
                         mLinesJustification);
  }
  if (!mFooter.empty() && mButtonMode != BUTTONS_FOOTER) {
    y += FontLineSpacing(mHeaderFont) + 8;
    if (mHeaderFont != nullptr) {
      g->SetFont(mHeaderFont);
      g->SetColor(GetColor(COLOR_FOOTER));
      DrawCenteredText(g, y, mFooter);
    }
  }
}

void Dialog::OnMouseDown(int x, int y, int button, int clickCount) {
  Widget::OnMouseDown(x, y, button, clickCount);
  // A double click does not start a drag.
  if (clickCount != 1) {
    return;
  }
  AppServices* app = mManager != nullptr ? mManager->mApp : gAppServices;
  if (app != nullptr) {
    app->SetCursorKind(DRAG_CURSOR);
  }
  mDragging = true;
  // The grab point is kept in the dialog's own coordinates.
  mGrabX = x;
  mGrabY = y;
}

void Dialog::OnMouseDownCode(int x, int y, int clickCode) {
  Widget::OnMouseDownCode(x, y, clickCode);
}

void Dialog::OnMouseUp(int x, int y, int button, int clickCount) {
  Widget::OnMouseUp(x, y, button, clickCount);
  if (!mDragging) {
    return;
  }
  AppServices* app = mManager != nullptr ? mManager->mApp : gAppServices;
  if (app != nullptr) {
    app->SetCursorKind(ARROW_CURSOR);
  }
  mDragging = false;
}

void Dialog::OnMouseUpCode(int x, int y, int clickCode) {
  Widget::OnMouseUpCode(x, y, clickCode);
}

void Dialog::OnMouseDrag(int x, int y) {
  if (!mDragging) {
    return;
  }
  int managerWidth = mManager != nullptr ? mManager->mWidth : 0;
  int managerHeight = mManager != nullptr ? mManager->mHeight : 0;
  // Keeps the grabbed point under the mouse: for a dialog at 100 grabbed at 30, a mouse at 50
  // gives 120.
  int newX = mX + x - mGrabX;
  int newY = mY + y - mGrabY;
  // The dialog may stick out by up to 8 pixels on each side.
  if (newX < -8) {
    newX = -8;
  }
  // Applied after the left limit, so it wins when the dialog is more than 16 pixels wider than the
  // manager.
  if (newX + mWidth > managerWidth + 8) {
    newX = managerWidth - mWidth + 8;
  }
  if (newY < -8) {
    newY = -8;
  }
  if (newY + mHeight > managerHeight + 8) {
    newY = managerHeight - mHeight + 8;
  }
  // Finds the grab point again relative to the new position. An unhindered move leaves it
  // unchanged, but a limited one shifts it: from 0, grabbed at 30 with the mouse at 10, the dialog
  // stops at -8 and the grab becomes 18.
  mGrabX = mX - newX + x;
  mGrabY = mY - newY + y;
  // Holding the grab point at least 8 pixels inside the dialog makes it wait, when the mouse has
  // run past its edge, until the mouse comes back.
  if (mGrabX < 8) {
    mGrabX = 8;
  }
  if (mGrabX > mWidth - 9) {
    mGrabX = mWidth - 9;
  }
  if (mGrabY < 8) {
    mGrabY = 8;
  }
  if (mGrabY > mHeight - 9) {
    mGrabY = mHeight - 9;
  }
  Move(newX, newY);
}

void Dialog::OnButtonDown(int id) {
  if ((id == ID_DIALOG_FIRST_BUTTON || id == ID_DIALOG_SECOND_BUTTON) && mDialogListener != nullptr) {
    mDialogListener->OnDialogButtonDown(mId, id);
  }
}

void Dialog::OnButtonClicked(int id) {
  if (id != ID_DIALOG_FIRST_BUTTON && id != ID_DIALOG_SECOND_BUTTON) {
    return;
  }
  // Stored before the listener is told, because the listener may delete the dialog, whose
  // destructor hands this value to a waiting caller. No member is touched after that call.
  mResult = id;
  if (mDialogListener != nullptr) {
    mDialogListener->OnDialogButtonClicked(mId, id);
  }
}

// Returns DIALOG_NO_RESULT when the wait ends without a click, for instance because the pump stops
// or the dialog leaves the tree.
int Dialog::WaitForResult(bool closeAfter) {
  AppServices* app = gAppServices;
  if (app == nullptr) {
    return mResult;
  }
  // A handler inside the pump may close and delete this dialog.
  std::shared_ptr<Liveness> liveness = mLiveness;
  int dialogId = mId;
  while (true) {
    bool more = app->PumpStep(nullptr);
    // The liveness test must come first, since the tests after it read members that are gone once
    // the dialog is deleted.
    if (!liveness->mAlive || !more || mManager == nullptr || mResult != DIALOG_NO_RESULT) {
      break;
    }
  }
  if (!liveness->mAlive) {
    return liveness->mResult;
  }
  // Copied before closing, as CloseDialog may delete this object.
  int result = mResult;
  if (closeAfter) {
    app->CloseDialog(dialogId);
  }
  return result;
}

} // namespace Kivo
