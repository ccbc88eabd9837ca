#include "game/CDialogDelete.h"

#include "game/CDialogPlayer.h"
#include "scene/PlayerProfiles.h"

namespace Kivo {

void CDialogDelete::OnDialogResult(std::string buttonName) {
  if (buttonName == "btnYes" && gCurrentProfile != nullptr) {
    const std::string name = gCurrentProfile->name;
    DeleteProfile(name);
  }
  if (auto* players = dynamic_cast<CDialogPlayer*>(parent); players != nullptr) {
    players->FillPlayerList();
  }
  Close();
}

} // namespace Kivo
