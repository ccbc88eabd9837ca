// The test screen inside a widget manager that draws into a memory image: what it shows, that
// it moves every update, and that its button opens a modal dialog whose OK closes it.
#include "program/testscreen/TestScreen.h"

#include "framework/ButtonWidget.h"
#include "framework/Dialog.h"
#include "framework/DialogButton.h"
#include "framework/KivoAppBase.h"
#include "framework/WidgetManager.h"
#include "render/MemoryImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

std::uint32_t Rgb(const Kivo::Color& c) {
  return static_cast<std::uint32_t>(c.mRed) << 16 | static_cast<std::uint32_t>(c.mGreen) << 8 |
         static_cast<std::uint32_t>(c.mBlue);
}

// The software blits round opaque colours down by a step or two.
bool NearColour(std::uint32_t a, std::uint32_t b) {
  for (int shift = 0; shift <= 16; shift += 8) {
    int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d < -4 || d > 4) {
      return false;
    }
  }
  return true;
}

struct ScreenFixture {
  Kivo::KivoAppBase app;
  Kivo::MemoryImage target;
  std::unique_ptr<TestScreen> screen;

  ScreenFixture() {
    app.width = 800;
    app.height = 600;
    target.Create(800, 600);
    app.widgetManager->mImage = &target;
    app.widgetManager->SetCoordinateMapping({0, 0, 800, 600}, {0, 0, 800, 600});
    screen = std::make_unique<TestScreen>(&app);
    app.widgetManager->AddWidget(screen.get());
  }
  ~ScreenFixture() {
    app.widgetManager->RemoveWidget(screen.get());
    screen.reset();
  }

  std::uint32_t Pixel(int x, int y) { return target.GetBits()[y * 800 + x] & 0xFFFFFFu; }
  std::vector<std::uint32_t> Region(const Kivo::Rect& r) {
    std::vector<std::uint32_t> out;
    for (int y = r.mY; y < r.mY + r.mHeight; ++y) {
      for (int x = r.mX; x < r.mX + r.mWidth; ++x) {
        out.push_back(Pixel(x, y));
      }
    }
    return out;
  }
  int CountColor(const Kivo::Rect& r, std::uint32_t rgb) {
    int n = 0;
    for (std::uint32_t p : Region(r)) {
      n += NearColour(p, rgb);
    }
    return n;
  }
  int CountNot(const Kivo::Rect& r, std::uint32_t rgb) {
    int n = 0;
    for (std::uint32_t p : Region(r)) {
      n += !NearColour(p, rgb);
    }
    return n;
  }
  void Click(int x, int y) {
    app.widgetManager->MouseMove(x, y);
    app.widgetManager->MouseDown(x, y, 1);
    app.widgetManager->MouseUp(x, y, 1);
  }
};

TEST(TestScreen, FillsTheAreaAndShowsPicturesTheButtonAndBothFonts) {
  ScreenFixture f;
  EXPECT_EQ(f.screen->GetBounds(), Kivo::Rect(0, 0, 800, 600));
  ASSERT_TRUE(f.app.widgetManager->DrawDirtyWidgets());
  const std::uint32_t background = Rgb(TestScreen::kBackground);
  EXPECT_EQ(f.Pixel(790, 10), background);
  EXPECT_EQ(f.Pixel(5, 595), background);

  const Kivo::Rect& checker = TestScreen::kCheckerRect;
  const int cell = TestScreen::kCheckerCell;
  EXPECT_PRED2(NearColour, f.Pixel(checker.mX + 2, checker.mY + 2), Rgb(TestScreen::kCheckerLight));
  EXPECT_PRED2(NearColour, f.Pixel(checker.mX + cell + 2, checker.mY + 2), Rgb(TestScreen::kCheckerDark));
  EXPECT_PRED2(NearColour, f.Pixel(checker.mX + cell + 2, checker.mY + cell + 2),
               Rgb(TestScreen::kCheckerLight));

  const Kivo::Rect& button = TestScreen::kButtonRect;
  EXPECT_EQ(f.Pixel(button.mX + 6, button.mY + 6), Rgb(TestScreen::kButtonFace));
  EXPECT_GT(f.CountNot({button.mX + 2, button.mY + 2, button.mWidth - 4, button.mHeight - 4},
                       Rgb(TestScreen::kButtonFace)),
            20)
      << "the label";

  // The spinner starts unrotated: the gradient's blue frame at its top-left.
  EXPECT_PRED2(NearColour, f.Pixel(TestScreen::kSpinnerRect.mX + 2, TestScreen::kSpinnerRect.mY + 40),
               0x2850FFu);

  // Image-font glyphs are tinted with the text colour; the system font's title antialiases white.
  EXPECT_GT(f.CountColor({40, 326, 700, 14}, Rgb(TestScreen::kImageFontColor)), 300);
  EXPECT_GT(f.CountColor({40, 356, 300, 14}, Rgb(TestScreen::kImageFontColor)), 50);
  EXPECT_GT(f.CountColor({40, 35, 250, 30}, 0xFFFFFFu), 50);
  EXPECT_GT(f.CountNot({40, 435, 300, 20}, background), 50) << "the help text";

  // A memory image does not draw through Direct3D: the 3D-only quad is left out.
  EXPECT_EQ(f.screen->QuadDraws(), 0);
}

TEST(TestScreen, EveryUpdateTurnsThePictureAndCountsOn) {
  ScreenFixture f;
  f.app.widgetManager->DrawDirtyWidgets();
  std::vector<std::uint32_t> spinner = f.Region(TestScreen::kSpinnerRect);
  std::vector<std::uint32_t> counter = f.Region({40, 356, 300, 14});

  f.app.widgetManager->RunUpdate();
  EXPECT_TRUE(f.screen->mDirty) << "each update redraws";
  for (int i = 1; i < 25; ++i) {
    f.app.widgetManager->RunUpdate();
  }
  EXPECT_EQ(f.screen->UpdatesSeen(), 25);
  ASSERT_TRUE(f.app.widgetManager->DrawDirtyWidgets());
  EXPECT_NE(f.Region(TestScreen::kSpinnerRect), spinner);
  EXPECT_NE(f.Region({40, 356, 300, 14}), counter);
  // The checker stands still.
  EXPECT_PRED2(NearColour, f.Pixel(TestScreen::kCheckerRect.mX + 2, TestScreen::kCheckerRect.mY + 2),
               Rgb(TestScreen::kCheckerLight));
}

TEST(TestScreen, TheButtonOpensAModalDialogAndItsOkClosesIt) {
  ScreenFixture f;
  const Kivo::Rect& button = TestScreen::kButtonRect;
  const int bx = button.mX + button.mWidth / 2;
  const int by = button.mY + button.mHeight / 2;

  // Pressing and releasing outside the button opens nothing.
  f.app.widgetManager->MouseMove(bx, by);
  f.app.widgetManager->MouseDown(bx, by, 1);
  f.app.widgetManager->MouseMove(bx + 400, by);
  f.app.widgetManager->MouseUp(bx + 400, by, 1);
  EXPECT_EQ(f.app.GetDialog(TestScreen::kDialogId), nullptr);

  f.Click(bx, by);
  Kivo::Dialog* dialog = f.app.GetDialog(TestScreen::kDialogId);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->IsModal());
  EXPECT_TRUE(f.app.widgetManager->HasWidget(dialog));
  ASSERT_NE(dialog->mFirstButton, nullptr);
  EXPECT_EQ(dialog->mSecondButton, nullptr);
  EXPECT_EQ(dialog->mFirstButton->mLabel, "OK");

  // The dialog is drawn over the screen: its box fill appears inside its bounds.
  f.app.widgetManager->DrawDirtyWidgets();
  EXPECT_GT(f.CountColor(dialog->GetBounds(), 0x505050u), 100);

  // While the dialog is up the button behind it takes no clicks.
  f.Click(bx, by);
  EXPECT_EQ(f.app.GetDialog(TestScreen::kDialogId), dialog);
  EXPECT_EQ(f.app.DialogCount(), 1);

  Kivo::DialogButton* ok = dialog->mFirstButton;
  f.Click(ok->mX + ok->mWidth / 2, ok->mY + ok->mHeight / 2);
  EXPECT_EQ(f.app.GetDialog(TestScreen::kDialogId), nullptr);
  EXPECT_FALSE(f.app.widgetManager->HasWidget(dialog));
  EXPECT_TRUE(f.app.widgetManager->mModalLayers.empty());
  f.app.RunDeferredDeletes();

  // Clicks reach the button again.
  f.Click(bx, by);
  EXPECT_NE(f.app.GetDialog(TestScreen::kDialogId), nullptr);
}

} // namespace
