// Windows version answers and the shared application-data folder.
#pragma once

#include <string>

namespace Kivo {

bool IsWin9x();
bool IsVistaOrLater();

// Empty until set; set only on Windows Vista or later, always ending with a separator.
std::string GetSharedDataFolder();
void SetSharedDataFolder(const std::string& folder);

} // namespace Kivo
