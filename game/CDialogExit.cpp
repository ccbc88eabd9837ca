/*
 * Starts the fade to the quit screen on btnYes; any answer closes the dialog.
 */
#include "game/CDialogExit.h"

#include "game/GameApp.h"

namespace Kivo {

void CDialogExit::OnDialogResult(std::string buttonName) {
  if (buttonName == "btnYes") {
    gGameApp->FadeToScreen(kScreenQuit, kScreenMainMenu, 0);
  }
  Close();
}

} // namespace Kivo
