// A new player's name: Enter or any button takes it; a name that exists is refused.
#pragma once

#include "game/CBaseDialog.h"

class sObjEditBox;

namespace Kivo {

class CDialogName : public CBaseDialog {
public:
  sObjEditBox* editBox = nullptr;

  using CBaseDialog::CBaseDialog;

  void OnAttach(WidgetManager* manager) override;
  void OnKeyChar(char character) override;
  void OnButtonPressed(std::string buttonName) override;
  void OnDialogResult(std::string buttonName) override;
};

} // namespace Kivo
