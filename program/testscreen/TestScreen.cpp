/*
 * Exercises drawing, text, widgets and dialogs from a single widget. The constructor builds the
 * fonts, two pictures and a button, each update advances one counter, and each draw repaints the
 * whole area from that counter. Both rotation angles come from the counter, so drawing alone does
 * not move the animation. A click on the button opens a dialog with the screen as its listener,
 * and the dialog's first button closes it. The destructor has to undo both links, the listener
 * pointer and the child widget.
 */
#include "program/testscreen/TestScreen.h"

#include "framework/ButtonWidget.h"
#include "framework/Dialog.h"
#include "framework/KivoAppBase.h"
#include "platform/d3d7/D3D7.h"
#include "program/testscreen/TestImageFont.h"
#include "render/Graphics.h"
#include "render/ImageFont.h"
#include "render/MemoryImage.h"
#include "render/SysFont.h"
#include "render/Vertex3D.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;
// One turn every four seconds at 100 updates a second.
constexpr double kTurnPerUpdate = 2 * kPi / 400;

// Channels must lie within 0..255, because they are shifted without masking and a larger value
// would spill into its neighbour. The dark checker colour (200, 40, 40) with alpha 255 becomes
// 0xFFC82828.
std::uint32_t Pack(const Kivo::Color& c) {
  return static_cast<std::uint32_t>(c.mAlpha) << 24 | static_cast<std::uint32_t>(c.mRed) << 16 |
         static_cast<std::uint32_t>(c.mGreen) << 8 | static_cast<std::uint32_t>(c.mBlue);
}

std::unique_ptr<Kivo::MemoryImage> MakeChecker() {
  auto image = std::make_unique<Kivo::MemoryImage>();
  // The width serves for both sides, so the rectangle has to stay square; 128 pixels in cells of
  // 16 give 8 by 8 cells.
  const int size = TestScreen::kCheckerRect.mWidth;
  image->Create(size, size);
  // Without pixel memory the picture is still returned, only without its pattern.
  if (std::uint32_t* bits = image->GetBits()) {
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        // Integer division yields the cell, and the parity of the two cell numbers picks the
        // colour. Pixel (20, 5) is in cell 1, 0: the sum 1 is odd, so it is dark; (20, 20) sums to
        // 2 and is light.
        bool light = ((x / TestScreen::kCheckerCell) + (y / TestScreen::kCheckerCell)) % 2 == 0;
        bits[y * size + x] = Pack(light ? TestScreen::kCheckerLight : TestScreen::kCheckerDark);
      }
    }
    // The pixels were written through a raw pointer, so the image has to be told that they
    // changed.
    image->NoteBitsChanged();
  }
  return image;
}

// Red to the right, green downwards, a blue frame: every edge and the orientation show.
std::unique_ptr<Kivo::MemoryImage> MakeGradient() {
  auto image = std::make_unique<Kivo::MemoryImage>();
  const int size = TestScreen::kSpinnerRect.mWidth;
  image->Create(size, size);
  if (std::uint32_t* bits = image->GetBits()) {
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        bool frame = x < 6 || y < 6 || x >= size - 6 || y >= size - 6;
        // Multiplying before dividing keeps the ramp in integers: x = 64 of 128 gives 127. As x
        // stays below size, the result stays below 255 and fits what Pack needs.
        Kivo::Color c = frame ? Kivo::Color(40, 80, 255) : Kivo::Color(x * 255 / size, y * 255 / size, 96);
        bits[y * size + x] = Pack(c);
      }
    }
    image->NoteBitsChanged();
  }
  return image;
}

} // namespace

TestScreen::TestScreen(Kivo::KivoAppBase* app) : mApp(app) {
  Resize(0, 0, app->width, app->height);
  mTitleFont = std::make_unique<Kivo::SysFont>(app, "Arial", 20, 0);
  mTextFont = std::make_unique<Kivo::SysFont>(app, "Arial", 11, 0);
  mImageFont = MakeTestImageFont();
  mChecker = MakeChecker();
  mGradient = MakeGradient();

  mButton = std::make_unique<Kivo::ButtonWidget>(kButtonId, this);
  mButton->mLabel = "Open a dialog";
  // The button receives a bare pointer, so mTextFont has to be created before this point.
  mButton->SetFont(mTextFont.get());
  mButton->SetColor(Kivo::ButtonWidget::COLOR_FACE, kButtonFace);
  mButton->SetColor(Kivo::ButtonWidget::COLOR_LABEL, Kivo::Color(0, 0, 0));
  mButton->SetColor(Kivo::ButtonWidget::COLOR_LABEL_OVER, Kivo::Color(0, 0, 0));
  mButton->ResizeTo(kButtonRect);
  // The screen keeps ownership through mButton; the widget tree only gets the pointer, which the
  // destructor takes out again.
  AddWidget(mButton.get());
}

TestScreen::~TestScreen() {
  // The dialog outlives the screen only until the application deletes it; it must not call back.
  if (Kivo::Dialog* dialog = mApp->GetDialog(kDialogId);
      dialog != nullptr && dialog->mDialogListener == this) {
    // Cleared only while this screen is still the listener, so another listener set in the
    // meantime stays in place.
    dialog->mDialogListener = nullptr;
  }
  // The destructor body runs before the members are destroyed, so the button is detached while it
  // still exists.
  RemoveWidget(mButton.get());
}

void TestScreen::Update() {
  Kivo::Widget::Update();
  ++mUpdates;
  // Asks for a repaint after every update; otherwise the counter would advance without the picture
  // following.
  Invalidate();
}

void TestScreen::Draw(Kivo::Graphics* g) {
  g->SetColor(kBackground);
  g->FillRect(0, 0, mWidth, mHeight);

  g->SetFont(mTitleFont.get());
  g->SetColor(Kivo::Color(255, 255, 255));
  g->DrawString("Kivo test screen", 40, 60);
  g->SetFont(mTextFont.get());
  g->SetColor(Kivo::Color(200, 220, 255));
  g->DrawString("The engine runs this screen until the game exists.", 40, 88);

  // The software path: a plain blit and a rotated blit.
  g->DrawImage(mChecker.get(), kCheckerRect.mX, kCheckerRect.mY);
  // The angle follows from the update count, not from the number of draws, so skipped draws do not
  // slow the turn. After 100 updates it is a quarter turn, pi / 2.
  const double angle = mUpdates * kTurnPerUpdate;
  // Half the side, 64, is the rotation centre within the picture, so it spins in place.
  const float half = kSpinnerRect.mWidth / 2.0f;
  g->DrawImageRotated(mGradient.get(), static_cast<float>(kSpinnerRect.mX),
                      static_cast<float>(kSpinnerRect.mY), half, half, nullptr, angle);
  g->SetColor(Kivo::Color(200, 220, 255));
  g->DrawString(g->destIs3D ? "2D blits, drawn through Direct3D" : "2D blits, drawn in software",
                kCheckerRect.mX, kCheckerRect.mY + kCheckerRect.mHeight + 40);

  if (g->destIs3D) {
    DrawQuad(g);
    g->SetColor(Kivo::Color(200, 220, 255));
    g->DrawString("3D-only quad (Direct3D)", kQuadRect.mX, kQuadRect.mY + kQuadRect.mHeight + 40);
  } else {
    g->SetColor(Kivo::Color(200, 220, 255));
    g->DrawString("Direct3D is off: no 3D-only quad", kQuadRect.mX, kQuadRect.mY + kQuadRect.mHeight / 2);
  }

  g->SetFont(mImageFont.get());
  g->SetColor(kImageFontColor);
  g->DrawString("IMAGE FONT: ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789", 40, 340);
  g->DrawString("UPDATES: " + std::to_string(mUpdates), 40, 370);

  g->SetFont(mTextFont.get());
  g->SetColor(Kivo::Color(255, 255, 255));
  g->DrawString("System font: updates so far " + std::to_string(mUpdates) + " (100 a second)", 40, 410);
  g->DrawString("Alt+Enter: window / full screen", 40, 450);
  g->DrawString("The button opens a dialog; its OK closes it.", kButtonRect.mX + kButtonRect.mWidth + 20,
                kButtonRect.mY + 30);
}

// A square turning the other way, as two triangles in the 3D-only space: x to the right, y
// negated, z 1; the corners go bottom-left, top-left, bottom-right, top-right. The projection
// maps that centred pixel space straight onto the screen.
void TestScreen::DrawQuad(Kivo::Graphics* g) {
  const Kivo::Image* target = g->destImage;
  D3DMATRIX identity{};
  identity._11 = identity._22 = identity._33 = identity._44 = 1;
  D3DMATRIX projection{};
  // Scales centred pixels to the -1..1 range of clip space: on a target 800 wide, x = 400 becomes
  // 1.
  projection._11 = 2.0f / static_cast<float>(target->GetWidth());
  projection._22 = 2.0f / static_cast<float>(target->GetHeight());
  // The corners' z of 1 becomes depth 0.5, inside the 0..1 range, and w stays 1, so there is no
  // perspective.
  projection._33 = 0.5f;
  projection._44 = 1;
  const double angle = -mUpdates * kTurnPerUpdate;
  const float cx = kQuadRect.mX + kQuadRect.mWidth / 2.0f;
  const float cy = kQuadRect.mY + kQuadRect.mHeight / 2.0f;
  const float half = kQuadRect.mWidth / 2.0f;
  const float corners[4][4] = {
      {-half, half, 0, 1}, {-half, -half, 0, 0}, {half, half, 1, 1}, {half, -half, 1, 0}};
  Kivo::Vertex3D strip[4];
  const float c = static_cast<float>(std::cos(angle));
  const float s = static_cast<float>(std::sin(angle));
  for (int i = 0; i < 4; ++i) {
    const float x = corners[i][0];
    const float y = corners[i][1];
    // Rotates the corner about the origin, then moves it to the quad's centre in screen pixels. At
    // angle 0 the corner (-64, -64) lands on (460, -110), the rectangle's top left with y negated.
    strip[i].x = cx + x * c - y * s;
    strip[i].y = -(cy + x * s + y * c);
    strip[i].z = 1.0f;
    strip[i].u = corners[i][2];
    strip[i].v = corners[i][3];
    strip[i].u2 = 0;
    strip[i].v2 = 0;
    strip[i].color = 0;
  }
  // The transforms must surround the draw: the first call saves the previous matrices and
  // End3DTransforms puts them back.
  g->Begin3DTransforms(identity, projection, identity);
  g->DrawTriangleStrip3D(mGradient.get(), strip, 2);
  g->End3DTransforms();
  ++mQuadDraws;
}

void TestScreen::OnButtonClicked(int id) {
  if (id != kButtonId) {
    return;
  }
  Kivo::Dialog* dialog = mApp->ShowDialog(
      kDialogId, true, "Test dialog", "The button opened this dialog through the application. OK closes it.",
      "OK", Kivo::BUTTONS_FOOTER);
  // Sends the dialog's button clicks to OnDialogButtonClicked.
  dialog->mDialogListener = this;
}

void TestScreen::OnDialogButtonClicked(int dialogId, int buttonId) {
  if (dialogId == kDialogId && buttonId == Kivo::ID_DIALOG_FIRST_BUTTON) {
    mApp->CloseDialog(kDialogId);
  }
}
