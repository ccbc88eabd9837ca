#include "game/CMenuWin.h"

#include "game/GameApp.h"

namespace Kivo {

CMenuWin::CMenuWin(const std::string& layoutName) : CBaseMenu(layoutName) {
  gGameApp->PlaySound(SoundById(ResId::SOUND_APPLAUSE));
}

CMenuWin::~CMenuWin() {
  gGameApp->StopAllSounds();
}

void CMenuWin::OnButtonPressed(std::string buttonName) {
  if (buttonName == "btnMenu") {
    gGameApp->FadeToScreen(kScreenMainMenu, kScreenWin, 0);
  }
}

} // namespace Kivo
