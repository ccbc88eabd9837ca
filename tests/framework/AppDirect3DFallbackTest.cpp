// The switch from Direct3D to software: the wanted flag follows what the display runs, and a frame
// whose Direct3D drawing failed leaves the application in software for good.
#include "framework/KivoAppBase.h"
#include "platform/host/headless/HeadlessHost.h"
#include "platform/host/Host.h"
#include "render/D3DInterface.h"
#include "render/DDInterface.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class FallbackApp : public Kivo::KivoAppBase {
public:
  FallbackApp() {
    width = 800;
    height = 600;
    productName = "FallbackTest";
    registryKey = "FallbackTest";
    commandLineRead = true;
  }
};

void UseDesktop() {
  Kivo::GetHost();
  Kivo::HeadlessHost* host = Kivo::HeadlessHost::Active();
  if (host == nullptr) {
    std::abort();
  }
  host->SetDesktopMode({1024, 768, 32, 60});
}

TEST(Direct3DFallback, AFailedFrameSwitchesToSoftwareWhicheverWayDirect3DCameOn) {
  enum class Start { StoredChoice, ScreenModeKey };
  for (Start start : {Start::StoredChoice, Start::ScreenModeKey}) {
    SCOPED_TRACE(start == Start::StoredChoice ? "stored choice" : "screen-mode switch");
    UseDesktop();
    FallbackApp app;
    app.WriteRegistryBoolean("Is3D", start == Start::StoredChoice);
    app.InitApp();
    ASSERT_TRUE(app.initialized);
    if (start == Start::ScreenModeKey) {
      EXPECT_FALSE(app.IsHardware3DOn());
      app.SwitchScreenMode(!app.windowed, true, false);
    }
    if (!app.IsHardware3DOn()) {
      app.ShutdownApp();
      GTEST_SKIP() << "Direct3D does not start here: " << app.display->mErrorText;
    }
    EXPECT_TRUE(app.wanted3D) << "the wanted flag follows the display";

    // Every later frame fails too while Direct3D runs.
    for (int frame = 0; frame < 3; ++frame) {
      if (app.IsHardware3DOn()) {
        Kivo::D3DErrorText = "DrawPrimitive (TriList): DDERR_GENERIC";
      }
      app.PresentScreen(nullptr);
      Kivo::D3DErrorText.clear();
      EXPECT_FALSE(app.IsHardware3DOn()) << "frame " << frame;
      EXPECT_FALSE(app.wanted3D) << "frame " << frame;
      EXPECT_TRUE(app.display->mInitialized);
    }
    // Still software after the screen mode is applied again.
    app.ReapplyScreenMode();
    EXPECT_FALSE(app.IsHardware3DOn());
    app.ShutdownApp();
  }
}

} // namespace
