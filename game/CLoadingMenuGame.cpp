#include "game/CLoadingMenuGame.h"

#include "game/CFade.h"
#include "game/GameApp.h"
#include "scene/sObjProgress.h"
#include "scene/sObjText.h"
#include "scene/TextTable.h"

sObjProgress* gLoadingBar = nullptr;

namespace Kivo {

CLoadingMenuGame::CLoadingMenuGame(const std::string& layoutName) : CBaseMenu(layoutName) {
  bar = dynamic_cast<sObjProgress*>(FindObject(scene, "loadingBar"));
  gLoadingBar = bar;
}

void CLoadingMenuGame::Update() {
  CBaseMenu::Update();
  // While the fader still brightens the screen it takes every press: "click" shows once a click
  // would reach this screen.
  const bool fading = gGameApp != nullptr && gGameApp->fader != nullptr && gGameApp->fader->state != Idle;
  if (gLoadingState == 1 && !fading) {
    if (auto* text = dynamic_cast<sObjText*>(FindObject(scene, "txtLoading")); text != nullptr) {
      text->text = GetText("click");
    }
    // Asked to click, the player sees the bar full, not still gliding towards its end.
    if (bar != nullptr) {
      bar->SetTarget(1.0f);
      bar->value = 1.0f;
    }
    gLoadingState = 2;
  }
}

void CLoadingMenuGame::OnMouseDownCode(int, int, int) {
  if (gLoadingState != 2) {
    return;
  }
  gGameApp->PlaySound(SoundById(ResId::SOUND_BTN_CLK));
  gGameApp->FadeToScreen(kScreenMainMenu, kScreenLoading, 0);
}

} // namespace Kivo
