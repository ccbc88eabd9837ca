/*
 * Maps each button to a dialog or a fade and keeps the greeting in step with the current profile.
 * Update steps the global particle pool and, with no profile, raises the name dialog. The flag
 * nameDialogPending ties these together: while it is set Update does neither, and
 * UpdateWelcomeText clears it.
 */
#include "game/CMainMenu.h"

#include "game/CBaseDialog.h"
#include "game/CDialogContinue.h"
#include "game/CDialogExit.h"
#include "game/CDialogName.h"
#include "game/CDialogOptions.h"
#include "game/CDialogPlayer.h"
#include "game/CFade.h"
#include "game/DialogIds.h"
#include "game/GameApp.h"
#include "scene/ParticleManager.h"
#include "scene/PlayerProfiles.h"
#include "scene/sObjText.h"

namespace Kivo {

CMainMenu::CMainMenu(const std::string& layoutName) : CBaseMenu(layoutName) {
  UpdateWelcomeText();
}

CMainMenu::~CMainMenu() {
  // The pool is global and outlives the menu, so particles left here would show up on the next
  // screen that draws it.
  gParticleManager.Clear();
}

void CMainMenu::Draw(Graphics* g) {
  CBaseMenu::Draw(g);
  gParticleManager.Draw(g);
}

bool CMainMenu::MayRest() const {
  return gParticleManager.LiveParticles() == 0;
}

void CMainMenu::UpdateWelcomeText() {
  nameDialogPending = false;
  auto* welcome = dynamic_cast<sObjText*>(FindObject(scene, "welcome"));
  if (welcome == nullptr) {
    return;
  }
  // The layout's text is kept once, before a name is added; rereading it later would pile up
  // names: "Hi Ann" would become "Hi Ann Ann".
  if (welcomeBase.empty()) {
    welcomeBase = welcome->text;
  }
  // Before the first player is named there is nobody to greet.
  const bool named = !gProfiles.empty() && gCurrentProfile != nullptr;
  welcome->text = named ? welcomeBase + " " + gCurrentProfile->name : "";
}

void CMainMenu::OnAttach(WidgetManager* manager) {
  CBaseMenu::OnAttach(manager);
  UpdateWelcomeText();
}

void CMainMenu::Update() {
  CBaseMenu::Update();
  if (nameDialogPending) {
    return;
  }
  gParticleManager.Update();
  // Waits for the fader to rest, since it takes the presses until then.
  if (gProfiles.empty() && gGameApp->fader != nullptr && gGameApp->fader->state == Idle) {
    auto* dialog = new CDialogName("dlgName", kDialogName, nullptr);
    dialog->Show(this);
    nameDialogPending = true;
  }
}

void CMainMenu::OnButtonPressed(std::string buttonName) {
  gGameApp->PlaySound(SoundById(ResId::SOUND_BTN_CLK));
  CBaseDialog* dialog = nullptr;
  if (buttonName == "btnStart") {
    // The map's constructor sets levelsDone to 0, so a player with levels done is asked first.
    if (gCurrentProfile != nullptr && gCurrentProfile->levelsDone != 0) {
      dialog = new CDialogContinue("dlgGameContinue", kDialogContinue);
    } else {
      gGameApp->FadeToScreen(kScreenMap, kScreenMainMenu, 0);
    }
  } else if (buttonName == "btnOptions") {
    if (gCurrentProfile != nullptr) {
      dialog = new CDialogOptions("dlgOptions", kDialogOptions, nullptr);
    }
  } else if (buttonName == "btnExit") {
    dialog = new CDialogExit("dlgExit", kDialogExit);
  } else if (buttonName == "btnWelcome") {
    dialog = new CDialogPlayer("dlgPlayer", kDialogPlayer);
    nameDialogPending = true;
  } else if (buttonName == "btnCredits") {
    dialog = new CBaseDialog("dlgCredits", kDialogCredits, nullptr);
  }
  if (dialog != nullptr) {
    dialog->Show(this);
  }
}

} // namespace Kivo
