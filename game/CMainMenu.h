// The main menu: greets the current player and opens the dialogs; asks for a name by itself
// while no profile exists.
#pragma once

#include "game/CBaseMenu.h"

namespace Kivo {

class CMainMenu : public CBaseMenu {
public:
  bool nameDialogPending = false;
  std::string welcomeBase;

  explicit CMainMenu(const std::string& layoutName);
  ~CMainMenu() override;

  void UpdateWelcomeText();
  void OnAttach(WidgetManager* manager) override;
  void Update() override;
  // The scene, then the particles of the global pool; the map screen draws the same way.
  void Draw(Graphics* g) override;
  void OnButtonPressed(std::string buttonName) override;

protected:
  bool MayRest() const override;
};

} // namespace Kivo
