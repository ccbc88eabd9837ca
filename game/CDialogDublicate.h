// "That name exists": any button closes it and the name dialog below gets the focus back.
#pragma once

#include "game/CBaseDialog.h"

namespace Kivo {

class CDialogDublicate : public CBaseDialog {
public:
  using CBaseDialog::CBaseDialog;
};

} // namespace Kivo
