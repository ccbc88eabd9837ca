// "Really quit?": yes quits the game.
#pragma once

#include "game/CBaseDialog.h"

namespace Kivo {

class CDialogExit : public CBaseDialog {
public:
  CDialogExit(const std::string& layoutName, DialogId id) : CBaseDialog(layoutName, id, nullptr) {}
  void OnDialogResult(std::string buttonName) override;
};

} // namespace Kivo
