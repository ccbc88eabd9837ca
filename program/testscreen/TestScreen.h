// What the program shows until the game exists: pictures through the 2D blits (in software, or
// through Direct3D when the display runs it) and, with Direct3D, through the 3D-only path; text in a system
// font and in an image font; a button that opens a dialog; and a picture and a counter that move every
// update.
#pragma once

#include "framework/ButtonListener.h"
#include "framework/DialogListener.h"
#include "framework/Widget.h"
#include "render/Color.h"
#include "render/Rect.h"

#include <memory>

namespace Kivo {
class ButtonWidget;
class Font;
class ImageFont;
class KivoAppBase;
class MemoryImage;
} // namespace Kivo

class TestScreen : public Kivo::Widget, public Kivo::ButtonListener, public Kivo::DialogListener {
public:
  static constexpr int kButtonId = 1;
  static constexpr int kDialogId = 100;
  static constexpr Kivo::Color kBackground{24, 56, 96};
  static constexpr Kivo::Color kButtonFace{232, 168, 32};
  static constexpr Kivo::Color kImageFontColor{255, 224, 96};
  // Positions in the screen's own coordinates.
  static constexpr Kivo::Rect kButtonRect{40, 500, 240, 48};
  static constexpr Kivo::Rect kCheckerRect{40, 110, 128, 128};
  static constexpr Kivo::Rect kSpinnerRect{232, 110, 128, 128};
  static constexpr Kivo::Rect kQuadRect{460, 110, 128, 128};
  static constexpr int kCheckerCell = 16;
  static constexpr Kivo::Color kCheckerLight{250, 250, 250};
  static constexpr Kivo::Color kCheckerDark{200, 40, 40};

  // Fills the application's drawing area.
  explicit TestScreen(Kivo::KivoAppBase* app);
  ~TestScreen() override;

  void Update() override;
  void Draw(Kivo::Graphics* g) override;

  void OnButtonClicked(int id) override;
  void OnDialogButtonClicked(int dialogId, int buttonId) override;

  Kivo::ButtonWidget* GetButton() const { return mButton.get(); }
  int UpdatesSeen() const { return mUpdates; }
  // Draws of the 3D-only quad so far (only a Direct3D destination gets one).
  int QuadDraws() const { return mQuadDraws; }

private:
  void DrawQuad(Kivo::Graphics* g);

  Kivo::KivoAppBase* mApp;
  std::unique_ptr<Kivo::ButtonWidget> mButton;
  std::unique_ptr<Kivo::Font> mTitleFont;
  std::unique_ptr<Kivo::Font> mTextFont;
  std::unique_ptr<Kivo::ImageFont> mImageFont;
  std::unique_ptr<Kivo::MemoryImage> mChecker;
  std::unique_ptr<Kivo::MemoryImage> mGradient;
  int mUpdates = 0;
  int mQuadDraws = 0;
};
