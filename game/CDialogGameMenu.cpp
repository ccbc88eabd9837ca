/*
 * Keeps the level in its open-dialog state while the menu is up, and turns the buttons into screen
 * changes, further dialogs or a plain close. LeaveLevel starts the screen fade and drops the level
 * pointer, so the menu's own end no longer reports to the level. In the other case OnDialogResult
 * sets the level playing again and gives it the focus.
 */
#include "game/CDialogGameMenu.h"

#include "framework/WidgetManager.h"
#include "game/CDialogGameExit.h"
#include "game/CDialogOptions.h"
#include "game/CGame.h"
#include "game/DialogIds.h"
#include "game/GameApp.h"
#include "game/ResourceIds.h"

namespace Kivo {

CDialogGameMenu::CDialogGameMenu(const std::string& layoutName, DialogId id, CGame* levelScreen)
    : CBaseDialog(layoutName, id, nullptr), level(levelScreen) {
  if (level != nullptr) {
    level->playState = CGame::kDialogOpen;
  }
}

void CDialogGameMenu::LeaveLevel(int screen, const std::string& buttonName) {
  if (leaving) {
    return;
  }
  leaving = true;
  gGameApp->FadeToScreen(screen, kScreenLevel, 0);
  level = nullptr;
  // The base version is named because leaving is already set, and this class's override would
  // return at once.
  CBaseDialog::OnButtonPressed(buttonName);
}

void CDialogGameMenu::OnButtonPressed(std::string buttonName) {
  // Presses during the fade-out are dropped, so no second screen change or dialog can start.
  if (leaving || !pressedName.empty()) {
    return;
  }
  if (buttonName == kButtonReplay) {
    LeaveLevel(kScreenLevel, buttonName);
  } else if (buttonName == kButtonMap) {
    LeaveLevel(kScreenMap, buttonName);
  } else if (buttonName == kButtonSettings) {
    gGameApp->PlaySound(SoundById(ResId::SOUND_BTN_CLK));
    (new CDialogOptions("dlgOptions", kDialogOptions, this))->Show(nullptr);
  } else if (buttonName == kButtonLeave) {
    gGameApp->PlaySound(SoundById(ResId::SOUND_BTN_CLK));
    (new CDialogGameExit("dlgGameExit", kDialogGameExit, this))->Show(nullptr);
  } else {
    CBaseDialog::OnButtonPressed(buttonName);
  }
}

void CDialogGameMenu::OnKeyChar(char character) {
  if (character == 27) {
    OnButtonPressed("");
  }
}

bool CDialogGameMenu::BelongsTo(const Widget* owner) const {
  return owner != nullptr && (static_cast<const Widget*>(level) == owner || CBaseDialog::BelongsTo(owner));
}

void CDialogGameMenu::ForgetOwner() {
  level = nullptr;
  CBaseDialog::ForgetOwner();
}

void CDialogGameMenu::OnDialogResult(std::string buttonName) {
  // Both pointers are copied first, since the base call may close this dialog and no member should
  // be read after it.
  CGame* screen = level;
  WidgetManager* manager = mManager;
  CBaseDialog::OnDialogResult(std::move(buttonName));
  if (screen != nullptr) {
    screen->OnLevelDialogClosed(false);
    if (manager != nullptr) {
      manager->SetFocus(screen);
    }
  }
}

} // namespace Kivo
