// "Leave this level?": yes goes to the main menu and takes the level's menu below along.
#pragma once

#include "game/CBaseDialog.h"

namespace Kivo {

class CDialogGameExit : public CBaseDialog {
public:
  using CBaseDialog::CBaseDialog;
  void OnDialogResult(std::string buttonName) override;
};

} // namespace Kivo
