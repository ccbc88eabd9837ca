// The list of players: choose, create or delete one; it cannot be left without a player.
#pragma once

#include "game/CBaseDialog.h"

class sObjListbox;

namespace Kivo {

class CDialogPlayer : public CBaseDialog {
public:
  sObjListbox* list = nullptr;

  CDialogPlayer(const std::string& layoutName, DialogId id) : CBaseDialog(layoutName, id, nullptr) {}

  void OnAttach(WidgetManager* manager) override;
  void FillPlayerList();
  void OnListItem(std::string listName, std::string itemText) override;
  void OnButtonPressed(std::string buttonName) override;
  void OnDialogResult(std::string buttonName) override;
};

// Refreshes the main menu's welcome text when the main menu exists.
void RefreshMainMenuWelcome();

} // namespace Kivo
