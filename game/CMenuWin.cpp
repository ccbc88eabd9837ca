/*
 * Runs the shared particle manager together with the final screen, drawing its particles over the
 * screen's objects, and on leaving clears them and stops every sound, so neither carries over into
 * the main menu.
 */
#include "game/CMenuWin.h"

#include "game/GameApp.h"
#include "scene/ParticleManager.h"

namespace Kivo {

CMenuWin::CMenuWin(const std::string& layoutName) : CBaseMenu(layoutName) {
  gGameApp->PlaySound(SoundById(ResId::SOUND_APPLAUSE));
}

CMenuWin::~CMenuWin() {
  gParticleManager.Clear();
  gGameApp->StopAllSounds();
}

void CMenuWin::Update() {
  CBaseMenu::Update();
  gParticleManager.Update();
}

void CMenuWin::Draw(Graphics* g) {
  CBaseMenu::Draw(g);
  gParticleManager.Draw(g);
}

void CMenuWin::OnButtonPressed(std::string buttonName) {
  if (buttonName == "btnMenu") {
    gGameApp->FadeToScreen(kScreenMainMenu, kScreenWin, 0);
  }
}

} // namespace Kivo
