// The level screen's clock in every level of the demo: it shows the time left, never the format
// it is written with (a level without a time limit keeps the HUD's layout text, the format).
#include "GameFixture.h"

#include "game/CBaseDialog.h"
#include "game/CGame.h"
#include "game/DialogIds.h"
#include "scene/DataArchive.h"
#include "scene/PlayerProfiles.h"
#include "scene/sObjText.h"

#include <cstdio>

TEST_F(GameRun, EveryLevelsClockShowsTheTimeLeft) {
  ToMainMenu("Anna");
  int levels = 0;
  for (int stage = 0; stage < 2; ++stage) {
    for (int location = 0; location < 5; ++location) {
      for (int done = 0; done < 6; ++done) {
        char name[32];
        std::snprintf(name, sizeof name, "Level_%d_%d_%d", stage + 1, location + 1, done + 1);
        if (!HasScene(name)) {
          continue;
        }
        SCOPED_TRACE(name);
        ++levels;
        gCurrentProfile->stage = stage;
        gCurrentProfile->highestStage = stage;
        gCurrentProfile->location = location;
        gCurrentProfile->levelsDone = done;
        app->FadeToScreen(Kivo::kScreenLevel, ShownScreen(), 0);
        StepUntilIdle();
        Step();
        StepUntilIdle();
        auto* level = dynamic_cast<Kivo::CGame*>(app->ScreenAt(Kivo::kScreenLevel));
        ASSERT_NE(level, nullptr);
        for (int i = 0; i < 50 && level->playState != Kivo::CGame::kPlaying; ++i) {
          if (auto* note = dynamic_cast<Kivo::CBaseDialog*>(app->GetDialog(Kivo::kDialogNote))) {
            note->OnDialogResult("btnOk");
          }
          Step();
        }
        ASSERT_EQ(level->playState, Kivo::CGame::kPlaying);
        Step(120);
        ASSERT_NE(level->timeText, nullptr);
        EXPECT_EQ(level->timeText->text.find('%'), std::string::npos) << level->timeText->text;
        EXPECT_NE(level->timeText->text.find(':'), std::string::npos) << level->timeText->text;
      }
    }
  }
  EXPECT_GE(levels, 19) << "the demo's levels";
}
