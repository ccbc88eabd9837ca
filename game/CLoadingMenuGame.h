// The loading bar while the loading thread runs, then "click" and a press to the main menu.
#pragma once

#include "game/CBaseMenu.h"

class sObjProgress;

// The loading screen's bar, which the archive's preloading moves; never cleared.
extern sObjProgress* gLoadingBar;

namespace Kivo {

class CLoadingMenuGame : public CBaseMenu {
public:
  sObjProgress* bar = nullptr;

  explicit CLoadingMenuGame(const std::string& layoutName);

  void Update() override;
  void OnMouseDownCode(int x, int y, int clickCode) override;

protected:
  // Nothing but its scene: at rest once the bar is full and the text says "click".
  bool MayRest() const override { return true; }
};

} // namespace Kivo
