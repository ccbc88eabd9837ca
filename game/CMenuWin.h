// Shown after the final stage, with applause; its menu button leads back to the main menu.
#pragma once

#include "game/CBaseMenu.h"

namespace Kivo {

class CMenuWin : public CBaseMenu {
public:
  explicit CMenuWin(const std::string& layoutName);
  ~CMenuWin() override;

  void Update() override;
  void Draw(Graphics* g) override;
  void OnButtonPressed(std::string buttonName) override;
};

} // namespace Kivo
