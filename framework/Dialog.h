// The engine's dialog box: a header, wrapped lines and a footer in a box, up to two buttons,
// dragging with the mouse and the id of the button that ended it.
#pragma once

#include "framework/ButtonListener.h"
#include "framework/Widget.h"

#include <climits>
#include <memory>
#include <string>

namespace Kivo {

class DialogButton;
class DialogListener;
class Font;

// Which buttons a dialog has.
enum DialogButtonMode : int {
  BUTTONS_NONE = 0,
  BUTTONS_YES_NO = 1,
  BUTTONS_OK_CANCEL = 2,
  BUTTONS_FOOTER = 3,
};

inline constexpr int ID_DIALOG_FIRST_BUTTON = 1000;
inline constexpr int ID_DIALOG_SECOND_BUTTON = 1001;
// The result of a dialog no button has ended yet.
inline constexpr int DIALOG_NO_RESULT = INT_MAX;

struct DialogInsets {
  int mLeft = 0;
  int mTop = 0;
  int mRight = 0;
  int mBottom = 0;
};

class Dialog : public Widget, public ButtonListener {
public:
  // Colour indexes.
  enum {
    COLOR_HEADER,
    COLOR_LINES,
    COLOR_FOOTER,
    COLOR_BUTTON_LABEL,
    COLOR_BUTTON_LABEL_OVER,
    COLOR_BOX_FILL,
    COLOR_BOX_EDGE
  };

  // Not owned; null draws a box.
  Image* mBoxImage = nullptr;
  Image* mButtonImage = nullptr;
  DialogListener* mDialogListener = nullptr;
  int mId = 0;
  bool mModal = false;
  int mResult = DIALOG_NO_RESULT;
  std::string mHeader;
  std::string mLines;
  std::string mFooter;
  int mButtonMode = 0;
  // Owned; ids 1000 and 1001.
  DialogButton* mFirstButton = nullptr;
  DialogButton* mSecondButton = nullptr;
  // Owned copies, created on first use when null.
  Font* mHeaderFont = nullptr;
  Font* mLinesFont = nullptr;
  int mLinesJustification = 0;
  int mExtraLineSpacing = 0;
  int mButtonHeight = 24;
  DialogInsets mBoxInsets;
  DialogInsets mContentInsets{24, 24, 24, 24};
  int mHeaderGap = 10;
  int mButtonGap = 8;
  int mButtonMargin = 0;
  bool mDragging = false;
  int mGrabX = 0;
  int mGrabY = 0;

  Dialog(Image* boxImage, Image* buttonImage, int dialogId, bool modal, const std::string& header,
         const std::string& lines, const std::string& footer, int buttonMode);
  ~Dialog() override;

  void OnAttach(WidgetManager* manager) override;
  void OnDetach(WidgetManager* manager) override;
  void Update() override;
  void Draw(Graphics* g) override;
  void OnOrderChanged() override;
  void SetColor(int index, const Color& color) override;
  void Resize(int x, int y, int width, int height) override;
  void OnMouseDown(int x, int y, int button, int clickCount) override;
  void OnMouseDownCode(int x, int y, int clickCode) override;
  void OnMouseUp(int x, int y, int button, int clickCount) override;
  void OnMouseUpCode(int x, int y, int clickCode) override;
  void OnMouseDrag(int x, int y) override;

  virtual void SetButtonFont(Font* font);
  virtual void SetHeaderFont(Font* font);
  virtual void SetLinesFont(Font* font);
  virtual int GetPreferredHeight(int width);
  virtual bool IsModal();
  // Pumps the application's messages until a button ends the dialog or it leaves the tree.
  virtual int WaitForResult(bool closeAfter);

  void OnButtonDown(int id) override;
  void OnButtonClicked(int id) override;

private:
  void EnsureFonts();
  // Lets a wait that outlives the dialog see that it is gone and what it ended with.
  struct Liveness {
    bool mAlive = true;
    int mResult = DIALOG_NO_RESULT;
  };
  std::shared_ptr<Liveness> mLiveness = std::make_shared<Liveness>();
};

} // namespace Kivo
