// The data check: opens a game folder's scene archive and text tables as the game does and
// reports every fault it finds, one line each.
#pragma once

#include <ostream>
#include <string>

namespace datacheck {

struct CheckResult {
  int faults = 0;
  int layouts = 0;
  int objects = 0;
  int resources = 0;
};

// Works in `folder` (the program folder, holding "data\data.dtm", "data\data.txt",
// "data\dialog.txt" and "settings.ini") and restores the working folder afterwards.
CheckResult CheckGameData(const std::string& folder, std::ostream& report);

} // namespace datacheck
