/*
 * Keeps the list object in step with the stored profiles and makes a clicked entry the current
 * profile at once. Create and delete open dialogs with this one as parent, and those call
 * FillPlayerList when they end. Closing refreshes the main menu's welcome text, since the current
 * player may have changed.
 */
#include "game/CDialogPlayer.h"

#include "game/CDialogDelete.h"
#include "game/CDialogName.h"
#include "game/CMainMenu.h"
#include "game/DialogIds.h"
#include "game/GameApp.h"
#include "scene/PlayerProfiles.h"
#include "scene/sObjListbox.h"

namespace Kivo {

void RefreshMainMenuWelcome() {
  if (auto* menu = dynamic_cast<CMainMenu*>(gGameApp->ScreenAt(kScreenMainMenu)); menu != nullptr) {
    menu->UpdateWelcomeText();
  }
}

void CDialogPlayer::OnAttach(WidgetManager* manager) {
  CBaseDialog::OnAttach(manager);
  list = dynamic_cast<sObjListbox*>(FindObject(scene, "listPlayers"));
  FillPlayerList();
}

void CDialogPlayer::FillPlayerList() {
  if (list == nullptr) {
    return;
  }
  // Emptied first, so that a refill does not double the entries, and so that the list is blank
  // when the last profile is gone.
  list->Clear();
  if (gProfiles.empty()) {
    return;
  }
  for (const PlayerProfile& profile : gProfiles) {
    list->AddItem(profile.name);
  }
  // Selected after the loop, when the current player's entry is in the list.
  if (gCurrentProfile != nullptr) {
    list->SelectByText(gCurrentProfile->name);
  }
}

void CDialogPlayer::OnListItem(std::string listName, std::string itemText) {
  if (listName == "listPlayers") {
    SelectProfile(itemText);
  }
}

void CDialogPlayer::OnButtonPressed(std::string buttonName) {
  if (buttonName == "btnCreate") {
    (new CDialogName("dlgName", kDialogName, this))->Show(nullptr);
  } else if (buttonName == "btnDelete") {
    if (!gProfiles.empty()) {
      (new CDialogDelete("dlgDelete", kDialogDelete, this))->Show(nullptr);
    }
  } else if (buttonName == "btnUp") {
    if (list != nullptr) {
      list->ScrollUp(20);
    }
  } else if (buttonName == "btnDown") {
    if (list != nullptr) {
      list->ScrollDown(20);
    }
  } else if (!gProfiles.empty()) {
    // The remaining buttons close the dialog only while at least one profile exists.
    CBaseDialog::OnButtonPressed(buttonName);
  }
}

void CDialogPlayer::OnDialogResult(std::string) {
  RefreshMainMenuWelcome();
  Close();
}

} // namespace Kivo
