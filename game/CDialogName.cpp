/*
 * Reads the edit box at any press, adds the text as a new profile and closes. A refused name opens
 * the duplicate dialog on top and leaves this one open for another try. At the end the player list
 * that opened it is refilled, or, without a parent, the main menu's welcome text is refreshed.
 */
#include "game/CDialogName.h"

#include "game/CDialogDublicate.h"
#include "game/CDialogPlayer.h"
#include "game/DialogIds.h"
#include "game/GameApp.h"
#include "scene/PlayerProfiles.h"
#include "scene/sObjEditBox.h"

namespace Kivo {

void CDialogName::OnAttach(WidgetManager* manager) {
  CBaseDialog::OnAttach(manager);
  editBox = dynamic_cast<sObjEditBox*>(FindObject(scene, "editBox"));
  if (editBox != nullptr) {
    editBox->SetText("");
  }
}

void CDialogName::OnKeyChar(char character) {
  CBaseDialog::OnKeyChar(character);
  if (character == 13) {
    OnButtonPressed("btnYes");
  }
}

void CDialogName::OnButtonPressed(std::string buttonName) {
  if (!pressedName.empty()) {
    return; // already closing with a name
  }
  // A layout without the edit box is treated as an empty name.
  const std::string text = editBox != nullptr ? editBox->GetText() : "";
  if (text.empty()) {
    // An empty name closes the dialog only if some profile exists already; otherwise the press is
    // ignored and a name must be typed.
    if (!gProfiles.empty()) {
      CBaseDialog::OnButtonPressed(buttonName);
    }
    return;
  }
  if (AddProfile(text)) {
    CBaseDialog::OnButtonPressed(buttonName);
  } else {
    (new CDialogDublicate("dlgDublicate", kDialogDublicate, this))->Show(nullptr);
  }
}

void CDialogName::OnDialogResult(std::string) {
  if (parent == nullptr) {
    RefreshMainMenuWelcome();
  } else if (auto* players = dynamic_cast<CDialogPlayer*>(parent); players != nullptr) {
    players->FillPlayerList();
  }
  Close();
}

} // namespace Kivo
