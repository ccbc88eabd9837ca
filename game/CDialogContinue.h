// A game in progress: yes goes on with the story of the current level, no opens the map.
#pragma once

#include "game/CBaseDialog.h"

namespace Kivo {

class CDialogContinue : public CBaseDialog {
public:
  CDialogContinue(const std::string& layoutName, DialogId id) : CBaseDialog(layoutName, id, nullptr) {}
  void OnDialogResult(std::string buttonName) override;
};

} // namespace Kivo
