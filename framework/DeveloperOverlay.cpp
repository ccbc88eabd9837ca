/*
 * Builds small text pictures in two stages: text is drawn on a memory canvas, and the finished
 * pixels are copied to a display image. Corner and Clock create their picture through Make when
 * first asked, and Refresh replaces its text. Callers must fetch a picture through these accessors
 * before refreshing it, since Refresh ignores one without an image.
 */
#include "framework/DeveloperOverlay.h"

#include "framework/KivoAppBase.h"
#include "render/DDImage.h"
#include "render/Graphics.h"
#include "render/MemoryImage.h"
#include "render/SysFont.h"

namespace Kivo {

DeveloperOverlay::DeveloperOverlay(KivoAppBase* app) : mApp(app) {}

// Defined here because the header only declares the picture classes, and unique_ptr needs the full
// types to delete them.
DeveloperOverlay::~DeveloperOverlay() = default;

OverlayPicture& DeveloperOverlay::Corner() {
  Make(mCorner);
  return mCorner;
}

OverlayPicture& DeveloperOverlay::Clock() {
  Make(mClock);
  return mClock;
}

void DeveloperOverlay::Make(OverlayPicture& picture) {
  // Without a display nothing is made, and the next access tries again.
  if (picture.image != nullptr || mApp->display == nullptr) {
    return;
  }
  picture.font = std::make_unique<SysFont>(mApp, "Tahoma", 8, ANSI_CHARSET);
  picture.image = std::make_unique<DDImage>(mApp->display);
  picture.image->Create(50, picture.font->GetHeight() + 4);
  picture.image->ForceAlphaMode(false, false);
  picture.image->SetVolatile(true);
  picture.image->mSurfaceWanted = true;
  picture.image->mPurgeWanted = false;
  picture.canvas = std::make_unique<MemoryImage>();
  picture.canvas->Create(picture.image->GetWidth(), picture.image->GetHeight());
}

void DeveloperOverlay::Refresh(OverlayPicture& picture, const std::string& text) {
  if (picture.image == nullptr) {
    return;
  }
  {
    // The inner scope ends the drawing before the canvas pixels are read.
    Graphics g(picture.canvas.get());
    g.SetFont(picture.font.get());
    g.SetColor(Color(0, 0, 0));
    g.FillRect(0, 0, picture.canvas->GetWidth(), picture.canvas->GetHeight());
    g.SetColor(Color(255, 255, 255));
    g.DrawString(text, 2, picture.font->GetAscent());
  }
  if (const std::uint32_t* bits = picture.canvas->GetBits()) {
    picture.image->SetBits(bits, picture.canvas->GetWidth(), picture.canvas->GetHeight(), false);
    picture.image->ForceAlphaMode(false, false);
  }
}

} // namespace Kivo
