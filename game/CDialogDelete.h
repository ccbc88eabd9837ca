// "Delete the player X?": yes deletes the current profile.
#pragma once

#include "game/CBaseDialog.h"

namespace Kivo {

class CDialogDelete : public CBaseDialog {
public:
  // The question's "%s" becomes the current player's name.
  CDialogDelete(const std::string& layoutName, DialogId id, Widget* parentWidget = nullptr);
  void OnDialogResult(std::string buttonName) override;
};

} // namespace Kivo
