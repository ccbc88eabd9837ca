/*
 * On btnYes leaves through the level menu that opened it, so that the menu closes too, or fades
 * directly when there is none.
 */
#include "game/CDialogGameExit.h"

#include "game/CDialogGameMenu.h"
#include "game/GameApp.h"

namespace Kivo {

void CDialogGameExit::OnDialogResult(std::string buttonName) {
  if (buttonName == "btnYes") {
    if (auto* menu = dynamic_cast<CDialogGameMenu*>(parent); menu != nullptr) {
      menu->LeaveLevel(kScreenMainMenu, "");
    } else {
      gGameApp->FadeToScreen(kScreenMainMenu, kScreenLevel, 0);
    }
  }
  Close();
}

} // namespace Kivo
