// The developer keys on the headless host, on the program's test screen: Ctrl+Alt+D switches them
// on and off; with them off every key reaches the widgets and does nothing else; with them on
// each does its job, and the consumed ones never reach the widgets. The corner overlay shows in
// the presented frame.
#include "DevToolsFixture.h"

#include "framework/DeveloperOverlay.h"
#include "framework/Profiler.h"
#include "platform/win32/kernel/Clock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace Kivo::test {
namespace {

// Runs one table of key cases twice against a started DevApp: with the developer keys off, the
// check a case carries must fail, and with them on the same check must hold. For a case, the tests
// reset the app, run the optional preparation, create the box watcher, press the key and then look
// at the app, the boxes and the widget manager's key states. The watcher must exist before the
// press, since a check may compare with what it knew then. The remaining tests follow sequences of
// presses, the presented frame, the frame rate and the statistics text.
struct KeyCase {
  const char* name;
  int key;
  std::vector<int> modifiers;
  bool consumed;
  std::function<void(DevApp&)> before;
  std::function<bool(DevApp&, const BoxWatch&)> done;
};

// Order has an effect when the keys are on: Shift+F8 leaves the other drawing mode behind, as
// Reset does not touch it, so the cases after it run in that mode.
std::vector<KeyCase> Cases() {
  return {
      {"F3 shows the overlay",
       VK_F3,
       {},
       false,
       nullptr,
       [](DevApp& app, const BoxWatch&) { return app.overlayVisible; }},
      {"Shift+F3 shows the mouse position",
       VK_F3,
       {VK_SHIFT},
       false,
       nullptr,
       [](DevApp& app, const BoxWatch&) { return app.overlayVisible && app.overlayKind == 1; }},
      {"F10 freezes",
       VK_F10,
       {},
       true,
       nullptr,
       [](DevApp& app, const BoxWatch&) { return app.frameStepMode == 1; }},
      {"Shift+F10 runs again",
       VK_F10,
       {VK_SHIFT},
       true,
       [](DevApp& app) { app.frameStepMode = 2; },
       [](DevApp& app, const BoxWatch&) { return app.frameStepMode == 0; }},
      {"Ctrl+F10 slows down",
       VK_F10,
       {VK_CONTROL},
       true,
       nullptr,
       [](DevApp& app, const BoxWatch&) { return app.updateSpeed == 0.25; }},
      {"F8 shows the video statistics",
       VK_F8,
       {},
       true,
       nullptr,
       [](DevApp&, const BoxWatch& boxes) {
         return boxes.NewCaption() == "Video Stats" && boxes.NewText().rfind("3D-Mode is ", 0) == 0 &&
                boxes.NewText().find("Num Images: ") != std::string::npos;
       }},
      {"Shift+F8 switches Direct3D",
       VK_F8,
       {VK_SHIFT},
       true,
       nullptr,
       [](DevApp& app, const BoxWatch& boxes) {
         // Comparing with the mode before the press catches a box that reports a mode without a
         // switch having happened.
         return boxes.NewCaption() == "Mode Switch" &&
                boxes.NewText() == (app.IsHardware3DOn() ? "3D-Mode: ON" : "3D-Mode: OFF") &&
                app.IsHardware3DOn() != boxes.threeDBefore;
       }},
      {"F2 starts the profiler",
       VK_F2,
       {},
       false,
       nullptr,
       [](DevApp&, const BoxWatch&) { return Profiler::IsRunning(); }},
      {"F11 takes a screenshot",
       VK_F11,
       {},
       true,
       nullptr,
       [](DevApp& app, const BoxWatch&) {
         // Number 1 is sure because Reset has just removed the pictures folder; an older
         // screenshot would move the number on.
         return std::filesystem::exists(app.ScreenshotFolder() / "image1.png");
       }},
      {"Shift+F11 dumps the images",
       VK_F11,
       {VK_SHIFT},
       true,
       nullptr,
       [](DevApp& app, const BoxWatch&) {
         return std::filesystem::exists(app.DumpFolder() / "imagelist.html");
       }},
      {"Alt+R reparses the marked constants",
       'R',
       {VK_MENU},
       false,
       nullptr,
       [](DevApp& app, const BoxWatch& boxes) {
         // Nothing is marked here: the warning lists no file, and the failure clears the key states.
         return boxes.NewCaption() == "MODVAL WARNING!" &&
                boxes.NewText() == "WARNING: No file changes detected.  Files parsed: \r\n  none" &&
                !app.widgetManager->mKeyStates[VK_MENU];
       }},
  };
}

class DeveloperKeys : public DevToolsTest {
protected:
  // Called between cases, because all cases of a test share one app. It leaves
  // developerKeysEnabled alone, so the loop with the keys on has to switch them on just once.
  void Reset() {
    app.overlayVisible = false;
    app.overlayKind = 0;
    app.frameStepMode = 0;
    app.updateSpeed = 1.0;
    // F2 toggles the profiler, so a run left from an earlier case would be stopped by the next F2
    // instead of started.
    if (Profiler::IsRunning()) {
      Profiler::Stop();
    }
    // A pressed key stays marked as down, and F10 occurs in three cases: without clearing, an
    // earlier mark could pass for the present press.
    for (bool& state : app.widgetManager->mKeyStates) {
      state = false;
    }
    std::filesystem::remove_all(app.PicturesFolder());
  }
};

TEST_F(DeveloperKeys, CtrlAltDSwitchesThemOnAndOff) {
  EXPECT_FALSE(app.developerKeysEnabled);
  app.Press('D', {VK_CONTROL, VK_MENU});
  EXPECT_TRUE(app.developerKeysEnabled);
  app.Press('D', {VK_CONTROL, VK_MENU});
  EXPECT_FALSE(app.developerKeysEnabled);
  app.Press('D', {VK_CONTROL});
  EXPECT_FALSE(app.developerKeysEnabled) << "Alt is needed too";
}

TEST_F(DeveloperKeys, OffEveryKeyReachesTheWidgetsAndDoesNothingElse) {
  for (const KeyCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    Reset();
    if (c.before) {
      c.before(app);
    }
    BoxWatch boxes(app);
    app.Press(c.key, c.modifiers);
    EXPECT_TRUE(app.widgetManager->mKeyStates[c.key]) << "the widgets see the key";
    // Shift+F10 needs its preparation here: from mode 2 the check for mode 0 fails unless the key
    // acts, while after Reset alone it would hold at once.
    EXPECT_FALSE(c.done(app, boxes));
    EXPECT_EQ(boxes.Count(), 0u);
  }
  Reset();
}

TEST_F(DeveloperKeys, OnEachKeyDoesItsJob) {
  app.Press('D', {VK_CONTROL, VK_MENU});
  ASSERT_TRUE(app.developerKeysEnabled);
  for (const KeyCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    Reset();
    if (c.before) {
      c.before(app);
    }
    BoxWatch boxes(app);
    app.Press(c.key, c.modifiers);
    EXPECT_TRUE(c.done(app, boxes));
    // For Alt+R this expects R to be down although the case also wants Alt cleared, so the
    // clearing has to come before R reaches the widgets.
    EXPECT_EQ(app.widgetManager->mKeyStates[c.key], !c.consumed) << "consumed keys never reach the widgets";
  }
  Reset();
}

TEST_F(DeveloperKeys, SecondPressesUndoOrCycle) {
  app.Press('D', {VK_CONTROL, VK_MENU});
  BoxWatch boxes(app);
  app.Press(VK_F3, {VK_SHIFT});
  app.Press(VK_F3, {VK_SHIFT});
  EXPECT_EQ(app.overlayKind, 0) << "a second Shift+F3 shows the frame rate again";
  EXPECT_TRUE(app.overlayVisible);
  app.Press(VK_F3);
  EXPECT_FALSE(app.overlayVisible);

  app.Press(VK_F10, {VK_CONTROL});
  app.Press(VK_F10, {VK_CONTROL});
  EXPECT_EQ(app.updateSpeed, 1.0);
  app.updateSpeed = 2.0; // as the demo keys may leave it
  app.Press(VK_F10, {VK_CONTROL});
  // From 1.0 the key goes to 0.25 and back. From 2.0 it goes to 0.25 too, so the slow speed is a
  // fixed value and not a quarter of the current one, which would be 0.5.
  EXPECT_EQ(app.updateSpeed, 0.25);
  app.updateSpeed = 1.0;

  app.Press(VK_F2);
  app.Press(VK_F2);
  EXPECT_FALSE(Profiler::IsRunning());
  EXPECT_EQ(boxes.NewCaption(), "Perf Results");
  EXPECT_EQ(boxes.NewText().rfind("Total Time: ", 0), 0u);
}

// The developer keys are still off here, so the filter must hold without them. On Windows an Alt
// character that nobody handles makes the default window procedure beep.
TEST_F(DeveloperKeys, AltEnterAndAltRMakeNoSystemBeep) {
  EXPECT_TRUE(app.FilterSystemChar('\r'));
  EXPECT_TRUE(app.FilterSystemChar('r'));
  EXPECT_TRUE(app.FilterSystemChar('R'));
  EXPECT_FALSE(app.FilterSystemChar('x'));
}

// The corner image sits 10 pixels from the bottom-right corner of the presented frame: black with
// white text, where the test screen shows its background.
TEST_F(DeveloperKeys, TheOverlayShowsInTheCornerOfThePresentedFrame) {
  // Left 740, top 582: a patch of 50 x 8 = 400 pixels, so more than 200 black ones means over half
  // of it.
  const Rect corner{800 - 10 - 50, 600 - 10 - 8, 50, 8};
  app.Press('D', {VK_CONTROL, VK_MENU});
  for (bool threeD : {true, false}) {
    SCOPED_TRACE(threeD ? "Direct3D" : "software");
    app.SetHardware3D(threeD, true);
    app.DrawNow();
    EXPECT_EQ(app.CountInShownFrame(corner, 0x000000), 0);
    app.Press(VK_F3);
    app.DrawNow();
    EXPECT_GT(app.CountInShownFrame(corner, 0x000000), 200);
    EXPECT_GT(app.CountInShownFrame(corner, 0, 0x808080), 5) << "the text, antialiased white";
    app.Press(VK_F3);
    app.DrawNow();
    EXPECT_EQ(app.CountInShownFrame(corner, 0x000000), 0);
  }
}

// The first frame after F3 shows 0; then the rate is the frames counted over about a second.
TEST_F(DeveloperKeys, TheFrameRateStartsAtZeroAndIsCountedOverASecond) {
  KivoClock::UseVirtualTime(KivoClock::NowMilliseconds());
  app.Press('D', {VK_CONTROL, VK_MENU});
  app.Press(VK_F3);
  app.DrawNow();
  ASSERT_NE(app.developerOverlay, nullptr);
  EXPECT_EQ(app.developerOverlay->shownRate, 0);
  // Nine steps reach 900 ms. The tenth reaches 1000 ms with ten frames drawn since the first one,
  // which gives the rate of 10; the first frame itself is not counted.
  for (int frame = 0; frame < 9; ++frame) {
    KivoClock::Advance(100);
    app.DrawNow();
  }
  EXPECT_EQ(app.developerOverlay->shownRate, 0) << "not yet a second";
  KivoClock::Advance(100);
  app.DrawNow();
  EXPECT_EQ(app.developerOverlay->shownRate, 10);
  KivoClock::UseRealTime();
}

// The statistics count the live images and the textures of those drawn through Direct3D.
TEST_F(DeveloperKeys, VideoStatsCountImagesAndTextures) {
  app.SetHardware3D(true, true);
  ASSERT_TRUE(app.IsHardware3DOn());
  // Drawn once first, so that the pictures have become textures before the figures are taken.
  app.DrawNow();
  BoxWatch boxes(app);
  app.ShowVideoStats();
  const std::string text = boxes.NewText();
  EXPECT_EQ(text.rfind("3D-Mode is On (3D is ", 0), 0u) << text;
  // The line end belongs to the match: without it a count of 12 would also be found in 120.
  EXPECT_NE(text.find("Num Images: " + std::to_string(app.liveImages.size()) + "\r\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("\r\nNum Sounds: "), std::string::npos);
  EXPECT_NE(text.find("\r\nVideo Memory: "), std::string::npos);
  EXPECT_EQ(text.find("Texture Memory: 0 KB"), std::string::npos)
      << "the test screen's pictures are textures";
  for (const char* format : {"\r\nA8R8G8B8: ", "\r\nA4R4G4B4: ", "\r\nR5G6B5: ", "\r\nPalette8: "}) {
    EXPECT_NE(text.find(format), std::string::npos) << format;
  }
  EXPECT_EQ(text.substr(text.size() - 5), " KB\r\n");
}

} // namespace
} // namespace Kivo::test
