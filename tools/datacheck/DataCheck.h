// The data check: opens a game folder's scene archive and text tables as the game does and
// reports every fault it finds, one line each.
#pragma once

#include <ostream>
#include <string>

namespace Kivo {
class KivoAppBase;
}

namespace datacheck {

struct CheckResult {
  int faults = 0;
  int layouts = 0;
  int objects = 0;
  int resources = 0;
};

// Works in `folder` (the program folder, holding "data\data.dtm", "data\data.txt",
// "data\dialog.txt" and "settings.ini") and restores the working folder afterwards. Font and sound
// names of the objects must be identifiers of the game. With an application, the resource
// manifest is loaded through its resource manager too: both groups load and bind (sounds only
// when the application has a sound manager), and the music, splash pictures, music table and map
// are checked as the game reads them, and so is everything the game looks up by name (each level
// loaded by its kind, the panel, the map, the notebook, stories and tutorials).
CheckResult CheckGameData(const std::string& folder, std::ostream& report, Kivo::KivoAppBase* app = nullptr);

} // namespace datacheck
