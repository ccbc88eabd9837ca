#include "game/CLoadingMenuGame.h"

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
  if (gLoadingState == 1) {
    if (auto* text = dynamic_cast<sObjText*>(FindObject(scene, "txtLoading")); text != nullptr) {
      text->text = GetText("click");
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
