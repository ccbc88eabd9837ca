// The game's screens drawn by the rasterizer's fastest routines (texels copied where a quad places
// them one to one, eight pixels at a time) give the frames of its plain routines, byte for byte.
#include "GameFixture.h"

#include "framework/WidgetManager.h"
#include "game/CBaseDialog.h"
#include "game/CFade.h"
#include "game/CGame.h"
#include "game/DialogIds.h"
#include "platform/d3d7/Rasterizer.h"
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
