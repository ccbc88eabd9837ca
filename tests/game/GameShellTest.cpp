// The game shell from a first start: splash, loading, the click, the player's name, the main
// menu, options, exit; then a second run with the saved player.
#include "GameFixture.h"

#include "audio/MusicInterface.h"
#include "game/CBaseDialog.h"
#include "game/CFade.h"
#include "game/CMainMenu.h"
#include "game/DialogIds.h"
#include "scene/PlayerProfiles.h"
#include "scene/sObjText.h"

#include <cstdio>

TEST_F(GameRun, Explore) {
  Start();
  for (int i = 0; i < 2000 && ShownScreen() != Kivo::kScreenLoading; ++i) {
    Step();
    if (i % 50 == 0) {
      Frame();
      std::printf("%d screen %d alpha %d fade %d bright %.1f\n", i, ShownScreen(), gFadeAlpha,
                  app->fader->state, Brightness(0, 0, 800, 600));
    }
  }
  StepUntilLoaded();
  StepUntilIdle();
  Frame();
  std::printf("loading: screen %d state %d bright %.1f\n", ShownScreen(), gLoadingState,
              Brightness(0, 0, 800, 600));
  Click(400, 300);
  StepUntilIdle();
  Step(5);
  Frame();
  std::printf("menu: screen %d bright %.1f music %d dialog %p\n", ShownScreen(), Brightness(0, 0, 800, 600),
              app->musicInterface->IsSongPlaying(0), (void*)app->GetDialog(Kivo::kDialogName));
}
