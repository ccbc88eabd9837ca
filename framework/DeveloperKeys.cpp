// The developer aids behind Ctrl+Alt+D: function keys, the corner overlays and the statistics.
#include "audio/SoundManager.h"
#include "framework/DeveloperOverlay.h"
#include "framework/KivoAppBase.h"
#include "framework/PerfTimer.h"
#include "framework/Profiler.h"
#include "framework/StringUtils.h"
#include "framework/Tweaker.h"
#include "framework/WidgetManager.h"
#include "render/D3DInterface.h"
#include "render/DDImage.h"
#include "render/DDInterface.h"
#include "render/Graphics.h"
#include "render/MemoryImage.h"
#include "render/TextureTiles.h"

#include <cmath>

namespace Kivo {

namespace {

constexpr const char* kConfirmSound = "c:\\windows\\media\\Windows XP Menu Command.wav";

} // namespace

bool KivoAppBase::FilterSystemChar(int character) {
  // Alt+Enter and Alt+R would beep otherwise.
  return character == '\r' || character == 'r' || character == 'R';
}

// The modifiers come from the widget manager's own key table, not from the keyboard. R, F2 and F3
// return false even when they have acted; F8, F10 and F11 return true.
bool KivoAppBase::HandleDeveloperKey(int key) {
  if (widgetManager == nullptr) {
    return false;
  }
  const bool shift = widgetManager->mKeyStates[VK_SHIFT];
  const bool ctrl = widgetManager->mKeyStates[VK_CONTROL];
  const bool alt = widgetManager->mKeyStates[VK_MENU];
  switch (key) {
  case 'R':
    if (alt) {
      if (ReparseTweakableValues()) {
        PlaySoundA(kConfirmSound, nullptr, SND_ASYNC);
      } else {
        // Forgetting all held keys, Alt included, keeps the next key press from being taken as an
        // Alt combination.
        for (bool& state : widgetManager->mKeyStates) {
          state = false;
        }
      }
    }
    return false;
  case VK_F2:
    if (!Profiler::IsRunning()) {
      ResetFrameTiming();
      Profiler::Start();
    } else {
      Profiler::Stop();
      // The frame timing is reset after the box, so that the time spent on it does not count as
      // frame time.
      ShowMessageBox(Profiler::Report(), "Perf Results", 0);
      ResetFrameTiming();
    }
    return false;
  case VK_F3:
    if (shift) {
      // Shift steps through kinds 0 (frame rate) and 1 (mouse position), so 1 wraps to 0, and it
      // makes the overlay visible. Plain F3 only shows or hides the current kind.
      overlayKind = overlayKind + 1 >= 2 ? 0 : overlayKind + 1;
      overlayVisible = true;
    } else {
      overlayVisible = !overlayVisible;
    }
    // Needed when hiding as well, so that the widgets paint over the picture left on the screen.
    widgetManager->InvalidateAll();
    if (overlayVisible) {
      if (developerOverlay == nullptr) {
        developerOverlay = std::make_unique<DeveloperOverlay>(this);
      }
      // Starts a new measurement. With rateReset set, the next DrawFpsOverlay shows 0 instead of a
      // rate taken over a partial interval.
      gPrecisionTimer.Start();
      developerOverlay->frameCounter = 0;
      developerOverlay->shownRate = 0;
      developerOverlay->rateReset = true;
    }
    return false;
  case VK_F8:
    if (shift) {
      SetHardware3D(!IsHardware3DOn(), true);
      // The box asks for the mode again after the switch, so it reports what is in effect rather
      // than what was requested.
      ShowMessageBox(FormatString("3D-Mode: %s", IsHardware3DOn() ? "ON" : "OFF"), "Mode Switch", 0);
    } else {
      ShowVideoStats();
    }
    return true;
  case VK_F10:
    if (ctrl) {
      // The exact comparison works because 0.25 has an exact binary form. Any other speed goes to
      // a quarter first, and the next press returns to 1.
      updateSpeed = updateSpeed == 0.25 ? 1.0 : 0.25;
    } else if (shift) {
      frameStepMode = 0;
      // Without the reset, the time spent in step mode would be counted as elapsed frame time.
      ResetFrameTiming();
    } else {
      frameStepMode = 1;
    }
    return true;
  case VK_F11:
    if (shift) {
      WriteImageDump();
    } else {
      SaveScreenshot();
    }
    return true;
  default:
    return false;
  }
}

// Brings only the pictures up to date; DrawDeveloperOverlays puts them on the screen. The demo
// clock is refreshed besides the corner picture, whichever kind that is.
void KivoAppBase::RefreshDeveloperOverlays() {
  if (!overlayVisible) {
    return;
  }
  if (overlayKind == 0) {
    DrawFpsOverlay();
  } else if (overlayKind == 1 && widgetManager != nullptr) {
    DrawMouseOverlay(widgetManager->mLastMouseX, widgetManager->mLastMouseY);
  }
  if (playingDemo) {
    DrawDemoClockOverlay();
  }
}

void KivoAppBase::DrawDeveloperOverlays() {
  if (!overlayVisible || developerOverlay == nullptr || display == nullptr) {
    return;
  }
  Graphics g(display->GetScreenImage());
  const OverlayPicture& corner = developerOverlay->Corner();
  // Corner() tries to make the picture but can still return one without an image.
  if (corner.image == nullptr) {
    return;
  }
  const int cornerHeight = corner.image->GetHeight();
  // The picture keeps 10 pixels from the right and bottom edges: on an 800x600 screen, a 50x17
  // picture goes to (740, 573).
  g.DrawImage(corner.image.get(), width - corner.image->GetWidth() - 10, height - cornerHeight - 10);
  if (playingDemo) {
    const OverlayPicture& clock = developerOverlay->Clock();
    // The clock stands above the corner picture with 5 pixels between them, since 15 is the
    // corner's margin of 10 plus that gap.
    g.DrawImage(clock.image.get(), width - clock.image->GetWidth() - 10,
                height - cornerHeight - clock.image->GetHeight() - 15);
  }
}

// Counts one frame per call, but redraws the text only after a full second or a reset, so most
// calls end early.
void KivoAppBase::DrawFpsOverlay() {
  if (developerOverlay == nullptr) {
    developerOverlay = std::make_unique<DeveloperOverlay>(this);
  }
  DeveloperOverlay& overlay = *developerOverlay;
  ++overlay.frameCounter;
  const double elapsed = gPrecisionTimer.GetDurationMs();
  if (elapsed < 1000 && !overlay.rateReset) {
    return;
  }
  gPrecisionTimer.Stop();
  if (overlay.rateReset) {
    overlay.rateReset = false;
    overlay.shownRate = 0;
  } else {
    // Divides by the time that really passed, which can exceed a second, and rounds: 90 frames in
    // 1500 ms give 60.
    overlay.shownRate = static_cast<int>(overlay.frameCounter * 1000 / elapsed + 0.5);
  }
  gPrecisionTimer.Start();
  overlay.frameCounter = 0;
  overlay.Refresh(overlay.Corner(), FormatString("FPS: %d", overlay.shownRate));
}

void KivoAppBase::DrawMouseOverlay(int x, int y) {
  if (developerOverlay == nullptr) {
    developerOverlay = std::make_unique<DeveloperOverlay>(this);
  }
  developerOverlay->Refresh(developerOverlay->Corner(), FormatString("%d,%d", x, y));
}

void KivoAppBase::DrawDemoClockOverlay() {
  if (developerOverlay == nullptr) {
    developerOverlay = std::make_unique<DeveloperOverlay>(this);
  }
  DeveloperOverlay& overlay = *developerOverlay;
  const DWORD now = GetTickCount();
  // The clock is redrawn once per second of game time, so at speed 0.25 it waits 4000 ms. A speed
  // of 0 or less counts as 1, which avoids a division by zero.
  const double speed = updateSpeed > 0 ? updateSpeed : 1.0;
  // The unsigned subtraction stays right when the tick count wraps around to 0.
  if (overlay.clockDrawn && now - overlay.lastClockDraw < 1000 / speed) {
    return;
  }
  overlay.clockDrawn = true;
  overlay.lastClockDraw = now;
  // Time left in the demo in milliseconds, widened to 64 bits before the multiplication so that
  // long demos do not overflow. With 37500 updates left at 10 ms each, t is 375000, shown as
  // 00:06:15.
  const long long t = static_cast<long long>(DemoLastUpdate() - updateCount) * updatePeriod;
  overlay.Refresh(overlay.Clock(),
                  FormatString("%02lld:%02lld:%02lld", t / 3600000, (t / 60000) % 60, (t / 1000) % 60));
}

void KivoAppBase::ShowVideoStats() {
  const char* verdict = HardwareTestRecommends3D() ? "Recommended"
                        : HardwareTestPassed()     ? "Supported"
                                                   : "Unsupported";
  std::string text = FormatString("3D-Mode is %s (3D is %s on this system)\r\n\r\n",
                                  IsHardware3DOn() ? "On" : "Off", verdict);

  long long textureBytes = 0;
  // Count and bytes per texture format, in the order the box lists them.
  const TextureFormat formats[] = {TextureFormat::A8R8G8B8, TextureFormat::A4R4G4B4, TextureFormat::R5G6B5,
                                   TextureFormat::Palette8};
  int formatImages[4] = {};
  long long formatBytes[4] = {};
  int imageCount = 0;
  // The lock covers only the walk over liveImages. The text is built after it is released, from
  // the totals gathered here.
  LockDisplay();
  imageCount = static_cast<int>(liveImages.size());
  for (MemoryImage* image : liveImages) {
    const TextureTiles* tiles = image->mTextureTiles;
    // An image without texture tiles counts in the number of images but adds nothing to the
    // texture figures.
    if (tiles == nullptr) {
      continue;
    }
    textureBytes += tiles->mTextureBytes;
    for (int i = 0; i < 4; ++i) {
      // A format outside the table adds to the total only, so the four format lines can sum to
      // less than the texture memory shown.
      if (tiles->mFormat == static_cast<int>(formats[i])) {
        ++formatImages[i];
        formatBytes[i] += tiles->mTextureBytes;
      }
    }
  }
  UnlockDisplay();
  text += FormatString("Num Images: %d\r\n", imageCount);
  text += FormatString("Num Sounds: %d\r\n", soundManager != nullptr ? soundManager->CountLoadedSounds() : 0);

  // Both stay 0 when there is no DirectDraw object or the query fails, and the box then shows 0/0
  // KB.
  DWORD total = 0;
  DWORD free = 0;
  if (display != nullptr && display->mDirectDraw7 != nullptr) {
    DDSCAPS2 caps{};
    caps.dwCaps = DDSCAPS_VIDEOMEMORY;
    if (FAILED(display->mDirectDraw7->GetAvailableVidMem(&caps, &total, &free))) {
      total = free = 0;
    }
  }
  // Reduced to kilobytes before the casts to int: 3 GB in bytes would not fit, but 3145728 KB
  // does.
  total >>= 10;
  free >>= 10;
  text +=
      FormatString("Video Memory: %s/%s KB\r\n", ThousandsSeparated(static_cast<int>(total - free)).c_str(),
                   ThousandsSeparated(static_cast<int>(total)).c_str());
  text += FormatString("Texture Memory: %s KB\r\n",
                       ThousandsSeparated(static_cast<int>(textureBytes / 1024)).c_str());
  // Must keep the order of the formats array, because one index serves both.
  static const char* const kNames[] = {"A8R8G8B8", "A4R4G4B4", "R5G6B5", "Palette8"};
  for (int i = 0; i < 4; ++i) {
    text += FormatString("%s: %d - %s KB\r\n", kNames[i], formatImages[i],
                         ThousandsSeparated(static_cast<int>(formatBytes[i] / 1024)).c_str());
  }
  ShowMessageBox(text, "Video Stats", 0);
}

} // namespace Kivo
