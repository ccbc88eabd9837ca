// The level screen's notebook, menu and defeat menu, registered with it by layout name.
#include "game/CDialogGameMenu.h"
#include "game/CDialogNote.h"
#include "game/CGame.h"

namespace Kivo {

namespace {

const bool registered = [] {
  CGame::RegisterDialog("dlgNoteBook",
                        [](CGame& level, const std::string& layoutName, int id) -> CBaseDialog* {
                          return new CDialogNote(layoutName, id, &level);
                        });
  const auto menu = [](CGame& level, const std::string& layoutName, int id) -> CBaseDialog* {
    return new CDialogGameMenu(layoutName, id, &level);
  };
  CGame::RegisterDialog("dlgGameMenu", menu);
  CGame::RegisterDialog("dlgDefeatMenu", menu);
  return true;
}();

} // namespace

} // namespace Kivo
