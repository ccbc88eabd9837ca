// "Delete this player?": yes deletes the current profile.
#pragma once

#include "game/CBaseDialog.h"

namespace Kivo {

class CDialogDelete : public CBaseDialog {
public:
  using CBaseDialog::CBaseDialog;
  void OnDialogResult(std::string buttonName) override;
};

} // namespace Kivo
