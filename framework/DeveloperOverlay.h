// The developer overlays' pictures: the corner image (frames per second or the mouse position)
// and the demo clock, each a small opaque display image with its own font.
#pragma once

#include <memory>
#include <string>

namespace Kivo {

class DDImage;
class DDInterface;
class Font;
class KivoAppBase;
class MemoryImage;

struct OverlayPicture {
  std::unique_ptr<Font> font;
  std::unique_ptr<DDImage> image;
  // Drawn here, then handed to the image whole: a display image's own surface may be dropped
  // when its pixels change.
  std::unique_ptr<MemoryImage> canvas;
};

class DeveloperOverlay {
public:
  explicit DeveloperOverlay(KivoAppBase* app);
  ~DeveloperOverlay();

  // Made on first use: 50 pixels wide and the font's height + 4 high.
  OverlayPicture& Corner();
  OverlayPicture& Clock();
  // Black, with the text in white at (2, ascent).
  void Refresh(OverlayPicture& picture, const std::string& text);

  int frameCounter = 0;
  int shownRate = 0;
  bool rateReset = false;
  unsigned lastClockDraw = 0;
  bool clockDrawn = false;

private:
  void Make(OverlayPicture& picture);

  KivoAppBase* mApp;
  OverlayPicture mCorner;
  OverlayPicture mClock;
};

} // namespace Kivo
