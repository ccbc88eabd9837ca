/*
 * Puts the current player's name into the question, deletes that profile on btnYes, and has the
 * player list below refilled before closing.
 */
#include "game/CDialogDelete.h"

#include "game/CDialogPlayer.h"
#include "scene/PlayerProfiles.h"
#include "scene/sObjText.h"

namespace Kivo {

CDialogDelete::CDialogDelete(const std::string& layoutName, DialogId id, Widget* parentWidget)
    : CBaseDialog(layoutName, id, parentWidget) {
  auto* ask = dynamic_cast<sObjText*>(FindObject(scene, "txtAsk"));
  const std::size_t at = ask != nullptr ? ask->text.find("%s") : std::string::npos;
  if (at != std::string::npos) {
    // Replaced, not formatted: a name may hold a '%'.
    ask->text.replace(at, 2, gCurrentProfile != nullptr ? gCurrentProfile->name : "");
  }
}

void CDialogDelete::OnDialogResult(std::string buttonName) {
  if (buttonName == "btnYes" && gCurrentProfile != nullptr) {
    // A copy, so that the argument does not refer into the profile being deleted.
    const std::string name = gCurrentProfile->name;
    DeleteProfile(name);
  }
  // The cast gives null for a missing parent or one of another kind, and the refill is skipped.
  if (auto* players = dynamic_cast<CDialogPlayer*>(parent); players != nullptr) {
    players->FillPlayerList();
  }
  Close();
}

} // namespace Kivo
