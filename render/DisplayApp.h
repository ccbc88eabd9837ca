// What the display needs of the application object: its configuration, the presentation
// rectangle and refresh-guessed flag it keeps, its popup state and hooks, and the hardware tester.
// The application implements it; tests use a double.
#pragma once

#include "platform/ddraw/DDraw.h"
#include "render/Ratio.h"
#include "render/Rect.h"

#include <memory>
#include <string>

namespace Kivo {

class ImageRegistry;

// The verdict of the hardware test as the display reads it (the tester of the Direct3D side).
class DisplayTester {
public:
  virtual ~DisplayTester() = default;
  virtual void SetVideoMemoryLimits(int minimumMB, int recommendedMB) = 0;
  virtual void Run(IDirectDraw7* directDraw, HWND window) = 0;
  virtual bool NewVerdict() const = 0; // mNewVerdict
  virtual std::string FailureReason() const = 0;
  virtual std::string Warning() const = 0;
};

// The application's settings the display reads at each set-up, with their defaults.
struct DisplaySettings {
  int width = 640;
  int height = 480;
  int fullScreenDepth = 32;
  bool widenToAspect = false;
  Ratio hackAspect{4, 3};
  bool useHackAspect = false;
  bool pageFlipAllowed = true;
  bool autoEnable3D = true;
  bool forceHardwareTest = false;
  int minVideoMemoryMB = 6;
  int recommendedVideoMemoryMB = 14;
};

class DisplayApp {
public:
  virtual ~DisplayApp() = default;

  virtual DisplaySettings GetDisplaySettings() const = 0;
  // The application's copy of where the picture lands in the window's client area.
  virtual void SetPresentationRect(const Rect& rect) = 0;
  // Set when the monitor's refresh rate was unreadable or out of range and a guess is used.
  virtual void SetRefreshGuessed(bool guessed) = 0;
  // A popup (message box over full screen) is showing: presents go by blit, not flip.
  virtual bool IsPopupShowing() const = 0;
  // Called when the hardware test has reached a new verdict (empty in the engine).
  virtual void OnHardwareTestResult() = 0;
  // The tester, made at the first hardware test; null when there is none.
  virtual std::unique_ptr<DisplayTester> CreateHardwareTester() = 0;
  // The registry of live images the display's images belong to (may be null).
  virtual ImageRegistry* GetImageRegistry() = 0;
  // Stores "Test3D\RuntimeError" under the application's key.
  virtual void WriteRuntimeError(const std::string& text) = 0;
};

} // namespace Kivo
