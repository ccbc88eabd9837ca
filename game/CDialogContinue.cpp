/*
 * Sends btnYes to the story and any other answer to the map, then closes.
 */
#include "game/CDialogContinue.h"

#include "game/GameApp.h"

namespace Kivo {

void CDialogContinue::OnDialogResult(std::string buttonName) {
  gGameApp->FadeToScreen(buttonName == "btnYes" ? kScreenStory : kScreenMap, kScreenMainMenu, 0);
  Close();
}

} // namespace Kivo
