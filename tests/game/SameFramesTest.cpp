// The game's screens drawn by the rasterizer's fastest routines (texels copied where a quad places
// them one to one, eight pixels at a time) give the frames of its plain routines, byte for byte.
#include "GameFixture.h"

#include "framework/WidgetManager.h"
#include "game/CBaseDialog.h"
#include "game/CFade.h"
#include "game/CGame.h"
#include "game/DialogIds.h"
#include "platform/d3d7/Rasterizer.h"
#include "platform/ddraw/SurfaceAccess.h"
#include "platform/win32/user/WindowHost.h"
#include "render/DDInterface.h"
#include "scene/PlayerProfiles.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::uint64_t Hash(const std::vector<std::uint32_t>& pixels) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::uint32_t p : pixels) {
    h = (h ^ p) * 1099511628211ull;
  }
  return h;
}

class SameFrames : public GameRun {
protected:
  void TearDown() override {
    d3d7::LimitSimdLevel(d3d7::SimdLevel::Avx2);
    GameRun::TearDown();
  }

  // The shown frame redrawn whole by the best routines and by the plain ones.
  void ExpectSameFrames(const char* screen) {
    ASSERT_TRUE(app->IsHardware3DOn()) << screen;
    d3d7::LimitSimdLevel(d3d7::SimdLevel::Avx2);
    Frame();
    const std::vector<std::uint32_t> best = frame;
    d3d7::LimitSimdLevel(d3d7::SimdLevel::Plain);
    Frame();
    d3d7::LimitSimdLevel(d3d7::SimdLevel::Avx2);
    ASSERT_FALSE(best.empty());
    EXPECT_EQ(Hash(best), Hash(frame)) << screen;
    EXPECT_TRUE(best == frame) << screen;
  }

  // The screen as the main loop draws and shows it, with the pointer moving; every frame the
  // window shows must be the screen surface's picture, and that the draw surface's (stretched into
  // the picture's place in full screen), but under the cursor.
  void ExpectReusedFrames(const char* screen, int frames) {
    Kivo::DDInterface* display = app->display;
    for (int i = 0; i < frames; ++i) {
      Step(2);
      Hover(400, 300);
      // As the cursor thread does: it moves the cursor on the screen between frames, or leaves
      // the place for the next frame while one is due.
      const int x = 300 + 37 * (i % 9);
      const int y = 200 + 23 * (i % 5);
      if (i % 2 == 0) {
        display->SetSoftwareCursorPos(x, y);
      }
      display->mCursorWantX = x + 5 * (i % 2);
      display->mCursorWantY = y;
      app->widgetManager->DrawDirtyWidgets();
      ASSERT_TRUE(display->Redraw(nullptr)) << screen;
      ASSERT_TRUE(display->mCursorShown) << screen << ": the game's cursor is drawn";
      ASSERT_TRUE(Kivo::ReadWindowFrame(app->hwnd, frame, frameWidth, frameHeight));
      Kivo::DDSurfaceMemory primary;
      Kivo::DDSurfaceMemory draw;
      ASSERT_TRUE(Kivo::GetDDSurfaceMemory(display->mPrimary, primary));
      ASSERT_TRUE(Kivo::GetDDSurfaceMemory(display->mDrawSurface, draw));
      const POINT origin = display->mWindowed ? ClientOrigin() : POINT{0, 0};
      const Kivo::Rect picture =
          display->mWindowed ? Kivo::Rect(0, 0, draw.width, draw.height) : display->mPresentRect;
      const int cx = display->mCursorX - display->mCursorAreaWidth / 2;
      const int cy = display->mCursorY - display->mCursorAreaHeight / 2;
      int shownWrong = 0;
      int pictureWrong = 0;
      for (int y = 0; y < frameHeight; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            primary.bits + static_cast<std::ptrdiff_t>(y + origin.y) * primary.pitch);
        for (int x = 0; x < frameWidth; ++x) {
          const std::uint32_t onScreen = row[x + origin.x] & 0xFFFFFFu;
          shownWrong += (frame[static_cast<std::size_t>(y) * frameWidth + x] & 0xFFFFFFu) != onScreen;
          if (x >= cx && x < cx + display->mCursorAreaWidth && y >= cy &&
              y < cy + display->mCursorAreaHeight) {
            continue;
          }
          std::uint32_t expected = 0;
          if (x >= picture.mX && x < picture.mX + picture.mWidth && y >= picture.mY &&
              y < picture.mY + picture.mHeight) {
            // The screen's nearest-pixel stretch.
            const int sx =
                static_cast<int>((2LL * (x - picture.mX) + 1) * draw.width / (2LL * picture.mWidth));
            const int sy =
                static_cast<int>((2LL * (y - picture.mY) + 1) * draw.height / (2LL * picture.mHeight));
            expected = reinterpret_cast<const std::uint32_t*>(draw.bits + static_cast<std::ptrdiff_t>(sy) *
                                                                              draw.pitch)[sx] &
                       0xFFFFFFu;
          }
          pictureWrong += onScreen != expected;
        }
      }
      ASSERT_EQ(shownWrong, 0) << screen << ", frame " << i << ": the window differs from the screen surface";
      ASSERT_EQ(pictureWrong, 0) << screen << ", frame " << i << ": the screen differs from the draw surface";
    }
  }

  POINT ClientOrigin() const {
    POINT origin{0, 0};
    ClientToScreen(app->hwnd, &origin);
    return origin;
  }

  // Fades to the screen, dropping the one in slot `drop`; the player's place chooses the level.
  void Open(int screen, int drop, int stage, int location, int levelsDone) {
    gCurrentProfile->stage = stage;
    gCurrentProfile->location = location;
    gCurrentProfile->levelsDone = levelsDone;
    app->FadeToScreen(screen, drop, 0);
    StepUntilIdle(600);
    ASSERT_NE(app->ScreenAt(screen), nullptr);
    Step(60);
  }

  void CloseNotebook() {
    auto* level = dynamic_cast<Kivo::CGame*>(app->ScreenAt(Kivo::kScreenLevel));
    ASSERT_NE(level, nullptr);
    for (int i = 0; i < 200 && level->playState != Kivo::CGame::kPlaying; ++i) {
      Step();
      if (auto* dialog = dynamic_cast<Kivo::CBaseDialog*>(app->widgetManager->mBaseModalWidget)) {
        dialog->OnDialogResult("btnOk");
      }
    }
    ASSERT_EQ(level->playState, Kivo::CGame::kPlaying);
    Step(60);
  }
};

TEST_F(SameFrames, EveryScreenFamilyInAWindowAndFullScreen) {
  ToMainMenu("Hash");
  for (bool windowed : {true, false}) {
    const std::string mode = windowed ? " in a window" : " full screen";
    app->SetWindowed(windowed);
    Step(10);
    ExpectSameFrames(("main menu" + mode).c_str());
    Open(Kivo::kScreenMap, Kivo::kScreenMainMenu, 0, 1, 1);
    ExpectSameFrames(("map" + mode).c_str());
    struct Level {
      const char* name;
      int stage, location, levelsDone;
    } const levels[] = {{"find level", 0, 0, 1}, {"picture puzzle", 0, 1, 0}, {"node game", 1, 0, 0}};
    int drop = Kivo::kScreenMap;
    for (const Level& level : levels) {
      Open(Kivo::kScreenLevel, drop, level.stage, level.location, level.levelsDone);
      drop = Kivo::kScreenLevel;
      ASSERT_NE(app->GetDialog(Kivo::kDialogNote), nullptr) << level.name;
      ExpectSameFrames((std::string(level.name) + " under its notebook" + mode).c_str());
      CloseNotebook();
      ExpectSameFrames((std::string(level.name) + mode).c_str());
    }
    // The story scene of the forest's first level, with that level built behind it.
    Open(Kivo::kScreenStory, Kivo::kScreenLevel, 0, 0, 0);
    ExpectSameFrames(("story scene" + mode).c_str());
    Open(Kivo::kScreenMap, Kivo::kScreenStory, 0, 1, 1);
    Open(Kivo::kScreenMainMenu, Kivo::kScreenLevel, 0, 1, 1);
    Open(Kivo::kScreenMainMenu, Kivo::kScreenMap, 0, 1, 1);
    ASSERT_EQ(ShownScreen(), Kivo::kScreenMainMenu);
  }
}

} // namespace

namespace {

// Frames that repeat the last one but for a few draws are rendered and shown only where they
// changed; rendered whole they give the same pixels, and the window shows what a whole copy would.
TEST_F(SameFrames, ReusedFramesAreTheFramesOfAWholeRedraw) {
  ToMainMenu("Reuse");
  d3d7::CheckFrameReuse(true);
  const std::uint64_t mismatches = d3d7::FrameReuseMismatches();
  const std::uint64_t partials = d3d7::PartialFlushCount();
  for (bool windowed : {true, false}) {
    const std::string mode = windowed ? " in a window" : " full screen";
    app->SetWindowed(windowed);
    Step(10);
    Open(Kivo::kScreenMap, Kivo::kScreenMainMenu, 0, 1, 1);
    ExpectReusedFrames(("map" + mode).c_str(), 12);
    Open(Kivo::kScreenLevel, Kivo::kScreenMap, 0, 0, 1);
    ExpectReusedFrames(("find level under its notebook" + mode).c_str(), 3);
    CloseNotebook();
    ExpectReusedFrames(("find level" + mode).c_str(), 20);
    Open(Kivo::kScreenStory, Kivo::kScreenLevel, 0, 0, 0);
    ExpectReusedFrames(("story scene" + mode).c_str(), 12);
    Open(Kivo::kScreenMap, Kivo::kScreenStory, 0, 1, 1);
    Open(Kivo::kScreenMainMenu, Kivo::kScreenLevel, 0, 1, 1);
    Open(Kivo::kScreenMainMenu, Kivo::kScreenMap, 0, 1, 1);
    ExpectReusedFrames(("main menu" + mode).c_str(), 6);
  }
  d3d7::CheckFrameReuse(false);
  EXPECT_EQ(d3d7::FrameReuseMismatches(), mismatches)
      << "pixels where a reused frame differs from a whole one";
  EXPECT_GT(d3d7::PartialFlushCount() - partials, 60u) << "frames were rendered only in part";
}

} // namespace
